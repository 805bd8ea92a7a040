// Command line of the headless physics demo that `zephyra` runs until the game exists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct DemoOptions {
    int frames = 600;          // 1/60 s frames to run (10 s)
    std::uint64_t seed = 1;    // drives the ball sizes and drop positions
    int balls = 12;            // balls to drop
    bool help = false;
};

struct ParsedOptions {
    DemoOptions options;
    std::string error;  // empty when the command line was good
};

// Accepts "--frames N", "--frames=N", "--seed N", "--balls N", "--help" / "-h".
ParsedOptions ParseDemoOptions(const std::vector<std::string_view>& args);
ParsedOptions ParseDemoOptions(int argc, const char* const* argv);

std::string DemoUsage();

} // namespace demo
