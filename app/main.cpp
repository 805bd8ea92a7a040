// zephyra: until the board exists, the drop demo or the widget gallery (see App.h).
#include "app/App.h"
#include "app/DemoOptions.h"

#include <iostream>

int main(int argc, char** argv) {
    const demo::ParsedOptions parsed = demo::ParseDemoOptions(argc, argv);
    if (!parsed.error.empty()) {
        std::cerr << "zephyra: " << parsed.error << "\nTry 'zephyra --help' for the options.\n";
        return 2;
    }
    if (parsed.options.help) {
        std::cout << demo::DemoUsage();
        return 0;
    }
    return demo::RunApp(parsed.options, std::cout, std::cerr);
}
