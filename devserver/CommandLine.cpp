/*
 * Turns the argument list into backend options in two stages. ParseCommandLine reads the arguments
 * once from left to right, storing values in a CommandLine, and then rejects combinations that
 * cannot run together. ResolveOptions takes that result and layers the game's config file, the
 * explicit overrides and the environment into one BackendOptions, which must end up with a 16-byte
 * key and IV. Both report a problem by returning nothing and writing one message through the error
 * pointer.
 */
#include "devserver/CommandLine.h"

#include "platform/json/NumberFormat.h"

#include <utility>

namespace zp::devserver {
namespace {

// Returns false so that the option lambdas can write "return Fail(...)" and hand the failure on in
// one step. A null error pointer is allowed and just drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// Both bounds are inclusive, and text that is no number gives the same empty result as a number
// out of range. With 0 and 65535, "65535" passes and "70000" gives nothing. Callers choose bounds
// that fit the target type, which is what keeps their casts to int lossless.
std::optional<long long> ParseWhole(const std::string& text, long long low, long long high) {
    std::optional<std::int64_t> value = ParseInt64(text);
    if (!value || *value < low || *value > high) return std::nullopt;
    return *value;
}

} // namespace

// The defaults and limits quoted here are plain text, not derived from the parser or from
// BackendOptions, so a change there has to be repeated here by hand.
std::string UsageText() {
    return "usage: zephyra-backend [options]\n"
           "       zephyra-backend --db FILE --pay ID | --pay-due [--payout-delay SECONDS]\n"
           "       zephyra-backend --db FILE [--advance-days N] [--grant-active-days N --user ID]\n"
           "\n"
           "The game's local backend: the encrypted \"en/...\" API, the tools delete path, a\n"
           "public-IP echo (/ip), a WeChat OAuth stand-in and the app's update packages.\n"
           "\n"
           "  --host HOST             address to listen on (default 127.0.0.1)\n"
           "  --port N                port (default 0: a free port)\n"
           "  --db FILE               SQLite database, created when missing (default: in memory)\n"
           "  --records FILE          JSON file of the remote configuration records; written with\n"
           "                          the defaults when missing (default: built-in defaults)\n"
           "  --packages DIR          files served as /packages/<name> (the update's package); a\n"
           "                          name without a file gets a stand-in package\n"
           "  --config FILE           the game's config.json: keys, app ids, WeChat app, tier key\n"
           "  --aes-key KEY           payload key (16 characters); or ZEPHYRA_AES_KEY\n"
           "  --aes-iv IV             IV (16 characters); or ZEPHYRA_AES_IV\n"
           "  --app-id N              accepted app id, repeatable (default: any positive id)\n"
           "  --config-key KEY        key of the withdrawal tier table (default tixian_config)\n"
           "  --wx-app-id ID          WeChat app id the stand-in accepts; the secret comes from\n"
           "                          --config or ZEPHYRA_WX_APP_SECRET\n"
           "  --cert FILE --key FILE  serve HTTPS with this certificate and key (PEM)\n"
           "  --payout-delay SECONDS  a withdrawal is paid this long after it is requested\n"
           "                          (default 30; negative: only by --pay or --pay-due)\n"
           "  --threads N             worker threads kept ready (default 4)\n"
           "  --pay ID                pay one withdrawal in the database now and exit\n"
           "  --pay-due               pay every due withdrawal (every pending one with a negative\n"
           "                          delay) and exit\n"
           "  --grant-active-days N   add N active days (the latest ones before today not counted\n"
           "  --user ID               yet) to the user in the database and exit\n"
           "  --advance-days N        move the backend's today N days forward for every user of\n"
           "                          the database (first, when given with the above) and exit\n"
           "  --help                  this text\n"
           "\n"
           "Prints \"listening on <base url>\" when up; stops on SIGINT or SIGTERM.\n"
           "Prefer the environment or --config for keys: command lines are visible to others.\n";
}

// Each round handles one option, and the value reader may move the index past a second argument.
// Conflicts between options are checked only after the loop, so the order of options on the
// command line does not matter.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args, std::string* error) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only names starting with "--" are split, and at the first '=', so a value may itself
        // contain one: "--db=a=b" gives the name "--db" and the value "a=b". "-h=x" stays whole
        // and ends up as an unknown option.
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        // For options without a value: "--pay-due=1" is refused rather than having its "1"
        // ignored.
        auto flag = [&]() {
            if (inlineValue) return Fail(error, "option " + name + " takes no value");
            return true;
        };
        std::string value;
        // An inline value wins and leaves the next argument alone; otherwise the next argument is
        // consumed.
        auto take = [&]() {
            if (inlineValue) {
                value = *inlineValue;
            } else if (i + 1 < args.size()) {
                // The argument is taken whatever it looks like, which is how "--payout-delay -1"
                // gets its negative number. The increment also keeps the loop from reading the
                // value as an option of its own.
                value = args[++i];
            } else {
                return Fail(error, "option " + name + " needs a value");
            }
            // Refusing empty values lets later code treat an empty database file or key as "not
            // given".
            if (value.empty()) return Fail(error, "option " + name + " needs a non-empty value");
            return true;
        };
        // The value is never quoted back: it may be a key.
        auto bad = [&](const std::string& what) { return Fail(error, "option " + name + ": " + what); };

        BackendOptions& options = line.options;
        bool ok = true;
        if (name == "--help" || name == "-h") {
            ok = flag();
            // Help does not stop the parsing, so an error further along still makes the whole call
            // fail.
            line.help = true;
        } else if (name == "--host") {
            ok = take();
            // The assignment runs even when take() failed. That does no harm, because a false ok
            // discards the whole CommandLine at the end of the round; the other text options rely
            // on the same thing.
            options.host = value;
        } else if (name == "--port") {
            ok = take();
            if (ok) {
                // Zero is accepted because it asks for a free port.
                if (auto port = ParseWhole(value, 0, 65535)) options.port = static_cast<int>(*port);
                else ok = bad("expected a port number within 0 and 65535");
            }
        } else if (name == "--db") {
            ok = take();
            options.databaseFile = value;
        } else if (name == "--records") {
            ok = take();
            options.recordsFile = value;
        } else if (name == "--packages") {
            ok = take();
            options.packagesFolder = value;
        } else if (name == "--config") {
            ok = take();
            line.gameConfig = value;
        } else if (name == "--cert") {
            ok = take();
            options.certFile = value;
        } else if (name == "--key") {
            ok = take();
            options.keyFile = value;
        } else if (name == "--payout-delay") {
            ok = take();
            if (ok) {
                // 316,224,000 seconds, counting each year as 366 days. The limit applies in both
                // directions, since a negative delay is a valid setting and means that nothing is
                // paid by itself.
                constexpr long long kTenYears = 10LL * 366 * 24 * 3600;
                if (auto delay = ParseWhole(value, -kTenYears, kTenYears)) options.payoutDelay = std::chrono::seconds(*delay);
                else ok = bad("expected whole seconds (negative: never by itself)");
            }
        } else if (name == "--threads") {
            ok = take();
            if (ok) {
                if (auto threads = ParseWhole(value, 1, 256)) options.threads = static_cast<int>(*threads);
                else ok = bad("expected a count within 1 and 256");
            }
        } else if (name == "--aes-key") {
            ok = take();
            line.aesKey = value;
        } else if (name == "--aes-iv") {
            ok = take();
            line.aesIv = value;
        } else if (name == "--config-key") {
            ok = take();
            line.configKey = value;
        } else if (name == "--wx-app-id") {
            ok = take();
            line.wxAppId = value;
        } else if (name == "--app-id") {
            ok = take();
            if (ok) {
                // Repeated options add up: "--app-id 3 --app-id 5" leaves 3 and 5, in that order.
                // The upper bound is the largest 32-bit int, so the cast keeps the value.
                if (auto id = ParseWhole(value, 1, 2147483647)) line.appIds.push_back(static_cast<int>(*id));
                else ok = bad("expected a positive app id");
            }
        } else if (name == "--pay") {
            ok = take();
            if (ok) {
                if (auto id = ParseWhole(value, 1, 2147483647)) line.payId = *id;
                else ok = bad("expected a withdrawal id");
            }
        } else if (name == "--grant-active-days") {
            ok = take();
            if (ok) {
                if (auto days = ParseWhole(value, 1, 3650)) line.grantDays = static_cast<int>(*days);
                else ok = bad("expected a number of days within 1 and 3650");
            }
        } else if (name == "--advance-days") {
            ok = take();
            if (ok) {
                if (auto days = ParseWhole(value, 1, 3650)) line.advanceDays = static_cast<int>(*days);
                else ok = bad("expected a number of days within 1 and 3650");
            }
        } else if (name == "--user") {
            ok = take();
            if (ok) {
                if (auto id = ParseWhole(value, 1, 2147483647)) line.userId = *id;
                else ok = bad("expected a user id");
            }
        } else if (name == "--pay-due") {
            ok = flag();
            line.payDue = true;
        } else if (name.rfind("-", 0) == 0) {
            // For a "--" option the part from '=' on has already been cut off, so "--foo=abc" is
            // reported as "--foo" and the value stays out of the message.
            ok = Fail(error, "unknown option " + name + " (see --help)");
        } else {
            ok = Fail(error, "unexpected argument " + name + " (see --help)");
        }
        // The first bad option ends the parsing, so the error holds the message of that option and
        // no partly filled result gets out.
        if (!ok) return std::nullopt;
    }
    if (line.payId && line.payDue) {
        Fail(error, "--pay and --pay-due are separate commands");
        return std::nullopt;
    }
    // Without a file the database lives in memory and starts out empty, so there would be no
    // withdrawal to pay.
    if ((line.payId || line.payDue) && line.options.databaseFile.empty()) {
        Fail(error, "--pay and --pay-due work on a database: give it with --db");
        return std::nullopt;
    }
    // True when exactly one of the two was given. "--user 7" alone is refused just like
    // "--grant-active-days 3" alone, while both or neither pass.
    if (line.grantDays.has_value() != line.userId.has_value()) {
        Fail(error, "--grant-active-days and --user go together");
        return std::nullopt;
    }
    // Granting and advancing may be combined with each other, but neither with a payment.
    if ((line.grantDays || line.advanceDays) && (line.payId || line.payDue)) {
        Fail(error, "--grant-active-days, --advance-days and --pay/--pay-due are separate commands");
        return std::nullopt;
    }
    if ((line.grantDays || line.advanceDays) && line.options.databaseFile.empty()) {
        Fail(error, "--grant-active-days and --advance-days work on a database: give it with --db");
        return std::nullopt;
    }
    return line;
}

// Later layers win, except for the environment, which only fills gaps. For the payload key the
// order is therefore --aes-key, then the config file, then ZEPHYRA_AES_KEY.
std::optional<BackendOptions> ResolveOptions(const CommandLine& line, const EnvironmentLookup& env,
                                             std::string* error) {
    BackendOptions options = line.options;
    if (!line.gameConfig.empty()) {
        std::optional<BackendOptions> fromGame = OptionsFromGameConfig(line.gameConfig, error);
        // A config file that fails to load ends the call even when --aes-key and --aes-iv were
        // given, because the overrides come later.
        if (!fromGame) return std::nullopt;
        // Only the fields the game's config can set are copied one by one. Assigning the whole
        // object would overwrite the host, port, files, delay and threads taken from the command
        // line.
        options.payloadKey = fromGame->payloadKey;
        options.iv = fromGame->iv;
        options.tierConfigKey = fromGame->tierConfigKey;
        options.appIds = fromGame->appIds;
        options.wxAppId = fromGame->wxAppId;
        options.wxAppSecret = fromGame->wxAppSecret;
    }
    if (line.aesKey) options.payloadKey = *line.aesKey;
    if (line.aesIv) options.iv = *line.aesIv;
    if (line.configKey) options.tierConfigKey = *line.configKey;
    if (line.wxAppId) options.wxAppId = *line.wxAppId;
    // Ids from the command line replace the config file's list instead of extending it: a file
    // with 1 and 2 plus "--app-id 9" accepts 9 alone.
    if (!line.appIds.empty()) options.appIds = line.appIds;
    // The lookup may be an empty function, which skips this layer. The WeChat secret has no
    // command line option, so it comes from here or from the config file. An unset variable leaves
    // the field empty for the checks below.
    if (env) {
        if (options.payloadKey.empty()) options.payloadKey = env("ZEPHYRA_AES_KEY").value_or("");
        if (options.iv.empty()) options.iv = env("ZEPHYRA_AES_IV").value_or("");
        if (options.wxAppSecret.empty()) options.wxAppSecret = env("ZEPHYRA_WX_APP_SECRET").value_or("");
    }
    if (options.payloadKey.empty() || options.iv.empty()) {
        Fail(error, "no payload key or IV: give --config, --aes-key and --aes-iv, or set ZEPHYRA_AES_KEY and "
                    "ZEPHYRA_AES_IV");
        return std::nullopt;
    }
    // Needed although the config loader checks the same length, since a key from the command line
    // or the environment has not been measured yet. size() counts bytes, so a non-ASCII character
    // counts more than once.
    if (options.payloadKey.size() != 16) {
        Fail(error, "the payload key must be 16 characters");
        return std::nullopt;
    }
    if (options.iv.size() != 16) {
        Fail(error, "the IV must be 16 characters");
        return std::nullopt;
    }
    return options;
}

} // namespace zp::devserver
