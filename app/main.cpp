// zephyra: the game (consent, loading screen, board), or the drop demo, the widget gallery
// or the start scene alone, as the command line asks (see App.h and CommandLine.h).
#include "app/App.h"
#include "app/CommandLine.h"

#include <iostream>

int main(int argc, char** argv) {
    const zephyra::ParsedOptions parsed = zephyra::ParseCommandLine(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << "zephyra: " << parsed.error << "\nTry 'zephyra --help' for the options.\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << zephyra::CommandLineUsage();
        return 0;
    }
    return zephyra::RunApp(parsed.options, std::cout, std::cerr);
}
