// zephyra: until the game exists, a headless physics demo (see DropDemo.h).
#include "app/DemoOptions.h"
#include "app/DropDemo.h"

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
    const demo::DemoReport report = demo::RunDropDemo(parsed.options);
    demo::PrintDemoReport(report, std::cout);
    return report.escaped == 0 ? 0 : 1;
}
