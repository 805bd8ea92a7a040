// Command line of `zephyra`: the game's board (by default), the drop demo (balls dropped into
// a walled box) or the widget gallery, in a window or headless.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zephyra {

enum class Scene { Main, Demo, Gallery, Start };

struct CommandLine {
    int frames = 600;          // 1/60 s frames to run (10 s)
    bool framesGiven = false;  // a window without --frames runs until it is closed
    std::uint64_t seed = 1;    // drives the ball sizes and drop positions
    int balls = 12;            // balls to drop
    bool headless = false;     // no window: an offscreen target, fixed 1/60 s frames
    bool fixedStep = false;    // every frame lasts exactly 1/60 s (always so when headless)
    Scene scene = Scene::Main;
    std::string dataDir;       // the persistent data folder; empty for the default one
    std::string config;        // the build settings file; empty for the data folder's own
    bool autoplay = false;     // a bot plays the board
    bool acceptConsent = false;  // answers the first-launch consent with "Yes"
    std::string backend = "embedded";  // "embedded" or the base address of another backend
    std::string report;        // JSON summary of the run, empty for none
    std::string script;        // timed pointer input (JSON), empty for none
    std::string screenshot;    // PNG of the last frame, empty for none
    std::string frameTimes;    // a line per frame with its work in ms, empty for none
    bool wechatRefuses = false;  // headless and the bot: WeChat's authorisation says "取消"
    bool help = false;
};

struct ParsedOptions {
    CommandLine options;
    std::string error;  // empty when the command line was good
};

// Accepts "--frames N" (or "--frames=N"), "--seed N", "--balls N",
// "--scene main|demo|gallery|start", "--script FILE", "--screenshot FILE", "--data-dir DIR",
// "--config FILE", "--report FILE", "--frame-times FILE", "--backend embedded|URL",
// "--wechat approve|refuse", "--autoplay", "--accept-consent", "--headless", "--fixed-step",
// "--help" / "-h".
ParsedOptions ParseCommandLine(const std::vector<std::string_view>& args);
ParsedOptions ParseCommandLine(int argc, const char* const* argv);

std::string CommandLineUsage();

} // namespace zephyra
