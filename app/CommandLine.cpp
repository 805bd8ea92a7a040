/*
 * Turns the program's arguments into a CommandLine value or one error message, and holds the help
 * text. The argc/argv overload only builds a list of views; the other overload walks it once from
 * left to right, storing each option as it is met, so a repeated option takes its last value. The
 * first bad argument ends the walk with the earlier options already stored, so a caller has to
 * look at the error before using the options. File and folder names are only stored here, not
 * opened or checked.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <limits>

namespace zephyra {
namespace {

// Upper limits for --frames and --balls. The help text repeats both numbers by hand, so a change
// here needs one there too.
constexpr int kMaxFrames = 10'000'000;
constexpr int kMaxBalls = 500;

// Whole decimal number, nothing else around it.
template <class T>
bool ParseNumber(std::string_view text, T& out) {
    // Emptiness is tested first because front() needs at least one character. Signs are refused
    // here because from_chars accepts a minus for a signed type: "-0" would otherwise pass as a
    // zero for --balls.
    if (text.empty() || text.front() == '+' || text.front() == '-') return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars stops at the first character that doesn't fit, so "12x" gives 12 without an
    // error; comparing the end pointer refuses it. A number too large for T comes back as an error
    // code and leaves `out` as it was.
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

ParsedOptions ParseCommandLine(const std::vector<std::string_view>& args) {
    ParsedOptions result;
    CommandLine& o = result.options;
    // Stores the message and returns a copy of the result so far, so every failure is a single
    // `return fail(...)`.
    auto fail = [&result](std::string message) {
        result.error = std::move(message);
        return result;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        // The flags are compared with the whole argument, so "--headless=1" matches none of them
        // and is refused further down as unknown. Help doesn't end the walk either: a bad argument
        // after --help still sets the error.
        if (arg == "--help" || arg == "-h") {
            o.help = true;
            continue;
        }
        if (arg == "--headless") {
            o.headless = true;
            continue;
        }
        if (arg == "--fixed-step") {
            o.fixedStep = true;
            continue;
        }
        if (arg == "--autoplay") {
            o.autoplay = true;
            continue;
        }
        if (arg == "--accept-consent") {
            o.acceptConsent = true;
            continue;
        }
        std::string_view name = arg;
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only, so "--config=a=b" gives the value "a=b". hasValue keeps
        // "--config=" (a value that is empty) apart from "--config" (the value is the next
        // argument).
        if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string_view::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            hasValue = true;
        }
        // Each name here needs its own branch in the chain below, because the last else takes what
        // is left as --report: a name added only here would overwrite the report file.
        const bool textOption = name == "--scene" || name == "--script" || name == "--screenshot" ||
                                name == "--data-dir" || name == "--config" || name == "--report" ||
                                name == "--backend" || name == "--wechat" || name == "--frame-times";
        // Tested before a value is fetched, so an unknown name at the end of the line is reported
        // as unknown and not as lacking a value. Arguments without dashes end here too.
        if (name != "--frames" && name != "--seed" && name != "--balls" && !textOption) {
            return fail("unknown option '" + std::string(arg) + "'");
        }
        // The next argument is taken as it stands, even if it begins with dashes, and moving `i`
        // on keeps the loop from reading it again as an option.
        if (!hasValue) {
            if (i + 1 >= args.size()) return fail("option '" + std::string(name) + "' needs a value");
            value = args[++i];
        }
        if (textOption) {
            // In CommandLine an empty string means the default or none, so an explicit empty value
            // is refused here. For the numeric options ParseNumber does the same.
            if (value.empty()) return fail("option '" + std::string(name) + "' needs a value");
            if (name == "--scene") {
                if (value == "main") {
                    o.scene = Scene::Main;
                } else if (value == "demo") {
                    o.scene = Scene::Demo;
                } else if (value == "gallery") {
                    o.scene = Scene::Gallery;
                } else if (value == "start") {
                    o.scene = Scene::Start;
                } else {
                    return fail("option '--scene' is 'main', 'demo', 'gallery' or 'start', not '" + std::string(value) + "'");
                }
            } else if (name == "--script") {
                o.script = std::string(value);
            } else if (name == "--screenshot") {
                o.screenshot = std::string(value);
            } else if (name == "--data-dir") {
                o.dataDir = std::string(value);
            } else if (name == "--config") {
                o.config = std::string(value);
            } else if (name == "--frame-times") {
                o.frameTimes = std::string(value);
            } else if (name == "--backend") {
                // Only the beginning is compared, and in lower case; the rest of the address is
                // stored as given.
                const bool address = value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
                if (value != "embedded" && !address) {
                    return fail("option '--backend' is 'embedded' or an http:// or https:// address, not '" +
                                std::string(value) + "'");
                }
                o.backend = std::string(value);
            } else if (name == "--wechat") {
                if (value != "approve" && value != "refuse") {
                    return fail("option '--wechat' is 'approve' or 'refuse', not '" + std::string(value) + "'");
                }
                // Assigned for both answers, so a later "--wechat approve" undoes an earlier
                // "refuse".
                o.wechatRefuses = value == "refuse";
            } else {
                o.report = std::string(value);
            }
            continue;
        }
        // Parsed straight into the 64-bit field, since the whole unsigned range is allowed and the
        // int used below couldn't hold it.
        if (name == "--seed") {
            if (!ParseNumber(value, o.seed)) {
                return fail("option '--seed' needs a whole number from 0 to " +
                            std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not '" + std::string(value) + "'");
            }
            continue;
        }
        // --frames and --balls share this path and differ only in their limits: "--balls 0" is a
        // valid run without drops, while "--frames 0" is refused. A number too large for int fails
        // in ParseNumber and gets the same message as one out of range.
        int n = 0;
        const int maximum = name == "--frames" ? kMaxFrames : kMaxBalls;
        const int minimum = name == "--frames" ? 1 : 0;
        if (!ParseNumber(value, n) || n < minimum || n > maximum) {
            return fail("option '" + std::string(name) + "' needs a whole number from " + std::to_string(minimum) +
                        " to " + std::to_string(maximum) + ", not '" + std::string(value) + "'");
        }
        (name == "--frames" ? o.frames : o.balls) = n;
        // Needed because `frames` already holds 600 by default, so its value alone can't tell
        // "--frames 600" from no option at all.
        if (name == "--frames") o.framesGiven = true;
    }
    return result;
}

// Skips argv[0], the program's name. The views point into argv, but the parser copies the texts it
// keeps into strings, so the result may outlive argv.
ParsedOptions ParseCommandLine(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return ParseCommandLine(args);
}

// The defaults and limits in this text are typed by hand and have to follow the CommandLine fields
// and the constants above.
std::string CommandLineUsage() {
    return "Usage: zephyra [options]\n"
           "\n"
           "Zephyra starts the game: the consent on the first launch, the loading screen while\n"
           "the backend answers, then the board: drag the waiting ball along the top, release\n"
           "to drop it, and equal balls merge. It also shows the drop demo (balls dropped into\n"
           "a walled box; it prints where they settled) and the widget gallery.\n"
           "\n"
           "  --scene NAME       main (the game, default), demo, gallery, or start (the\n"
           "                     start scene alone)\n"
           "  --data-dir DIR     the folder of the saved board, settings and logs (default:\n"
           "                     $XDG_DATA_HOME/zephyra or ~/.local/share/zephyra), private to\n"
           "                     you; one game at a time: a second one on it is turned away\n"
           "  --config FILE      the build settings (default: config.json in the data folder,\n"
           "                     written with fresh keys on the first run; with the embedded\n"
           "                     backend a damaged one is kept as FILE.damaged-N and replaced)\n"
           "  --backend WHERE    embedded (default: a local backend inside the game, kept in\n"
           "                     the data folder) or the address of one, for example\n"
           "                     http://127.0.0.1:8600/ for a running zephyra-backend\n"
           "  --wechat ANSWER    approve (default) or refuse: how WeChat's authorisation is\n"
           "                     answered in headless runs and for the bot (a window asks you)\n"
           "  --accept-consent   answer the first-launch consent with Yes (headless runs and\n"
           "                     the bot always do)\n"
           "  --autoplay         a bot plays: it drops balls where merges are likely and\n"
           "                     restarts lost games\n"
           "  --report FILE      write a JSON summary of the run (scene, score, merges, ...,\n"
           "                     storage: disk, failing or memory, saveFailures, and the\n"
           "                     panels shown and asked for)\n"
           "  --headless         no window: draw offscreen, only for screenshots\n"
           "  --frames N         frames to run (default: until the window closes; headless 600;\n"
           "                     at most 10000000)\n"
           "  --fixed-step       every frame lasts exactly 1/60 s (always so when headless)\n"
           "  --seed N           random seed for sizes and drop places (default 1)\n"
           "  --balls N          balls to drop (default 12, at most 500)\n"
           "  --script FILE      timed pointer input, a JSON list of steps\n"
           "  --screenshot FILE  write the last frame as a PNG\n"
           "  --frame-times FILE write a line per frame with the milliseconds of its work on\n"
           "                     the main thread (processor time, so the wait for the next\n"
           "                     frame's pacing or the vsync is left out)\n"
           "  -h, --help         show this text\n"
           "\n"
           "Exit status: 0 on success; 1 when a ball escaped the walls, a screenshot, script,\n"
           "report or frame-times file failed, the data folder cannot be used or another game\n"
           "has it, the settings file cannot be used with the backend given, or a headless run\n"
           "could not always save the game's progress; 2 for a bad command line.\n";
}

} // namespace zephyra
