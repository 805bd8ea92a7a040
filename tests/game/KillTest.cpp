// The game killed (SIGKILL) at random moments of an autoplaying run, started again on the
// same data folder each time. After every kill the folder must hold one moment of the game,
// whole: "Config.txt" parses, it is the very text the preference store committed with its
// preferences (so score, balls and money come from one commit), the best score in the
// record and in the preferences agree (both follow every score the game ever had, so two
// moments would show), nothing that was committed went back, and no damaged file was set
// aside. Every few kills, and after the last, a plain run on the folder must reach the board
// with the saved balls (less those that merge as they settle).
//
//   zephyra_kill_test --zephyra PATH [--kills N] [--seed S] [--keep]
//
// Exit status 0 when every kill came back whole; 1 with the reasons on stderr otherwise.
#include "platform/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/store/FileIO.h"
#include "platform/store/PreferenceStore.h"
#include "state/ClassPlayerInfo.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path program;
    int kills = 50;
    unsigned seed = 1;
    bool keep = false;
};

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program with its output thrown away; the child's id, or -1.
pid_t Spawn(const Options& options, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{options.program.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// What one check found; `problems` empty when the folder holds one whole moment.
struct Moment {
    std::vector<std::string> problems;
    bool saved = false;  // a record was there
    ClassPlayerInfo record;
    float money = 0;
    int bestInPreferences = 0;
};

Moment Inspect(const fs::path& folder) {
    Moment found;
    auto problem = [&](std::string text) { found.problems.push_back(std::move(text)); };
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".damaged-") != std::string::npos) problem("a damaged file was set aside: " + name);
    }
    // What the next start does first: the store opens, bringing the save up to its last
    // commit if the kill fell between the commit and the file.
    zp::LogCapture quiet;
    zp::PreferenceStore store;
    const zp::PreferenceStore::OpenResult opened = store.Open(folder / "prefs.db");
    if (opened.status != zp::PreferenceStore::Status::Opened) {
        problem("the preference store did not open cleanly: " + opened.message);
        return found;
    }
    found.money = store.GetFloat("key_current_money", 0);
    found.bestInPreferences = store.GetInt("key_max_score", 0);
    if (!std::isfinite(found.money) || found.money < 0) problem("the balance is " + std::to_string(found.money));

    const fs::path save = folder / "Config.txt";
    if (!fs::exists(save)) {
        if (store.CommittedFile("Config.txt")) problem("a record was committed but Config.txt is missing");
        return found;
    }
    const std::string text = ReadAll(save);
    const std::string line = text.substr(0, text.find_first_of("\r\n"));
    if (const zp::json::Result decoded = zp::json::FromJsonText(line, found.record); !decoded) {
        problem("Config.txt does not parse (" + decoded.error + "): " + line);
        return found;
    }
    found.saved = true;
    const std::optional<std::string> committed = store.CommittedFile("Config.txt");
    if (!committed) {
        problem("Config.txt was never committed with the preferences");
    } else if (*committed != text) {
        problem("Config.txt is not the record committed with the preferences:\n  file:      " + line +
                "\n  committed: " + *committed);
    }
    const ClassPlayerInfo& record = found.record;
    if (record.score > record.maxScore) problem("the score is above the record's best score");
    if (record.maxScore != found.bestInPreferences) {
        problem("the best score is " + std::to_string(record.maxScore) + " in the record and " +
                std::to_string(found.bestInPreferences) + " in the preferences: two moments");
    }
    for (const SphereInfo& ball : record.listSphereInfo) {
        const double exponent = std::log2(ball.num);
        if (ball.pos.size() != 2 || ball.num < 2 || exponent != std::floor(exponent)) {
            problem("a saved ball is not a ball of the board: " + line);
            break;
        }
    }
    return found;
}

struct Report {
    bool ok = false;
    nlohmann::json values;
};

// A plain run (no bot) on the folder, long enough to pass the loading screen and settle.
Report PlainRun(const Options& options, const fs::path& folder, unsigned seed) {
    const fs::path report = folder / "check-report.json";
    fs::remove(report);
    const pid_t pid = Spawn(options, {"--headless", "--fixed-step", "--seed", std::to_string(seed), "--frames", "900",
                                      "--data-dir", folder.string(), "--report", report.string()});
    if (pid < 0) return {};
    const int status = Wait(pid);
    Report result;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return result;
    result.values = nlohmann::json::parse(ReadAll(report), nullptr, false);
    result.ok = !result.values.is_discarded();
    fs::remove(report);
    return result;
}

std::optional<Options> Parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (argument == "--zephyra") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.program = *v;
        } else if (argument == "--kills") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.kills = std::atoi(v->c_str());
        } else if (argument == "--seed") {
            const auto v = value();
            if (!v) return std::nullopt;
            options.seed = static_cast<unsigned>(std::strtoul(v->c_str(), nullptr, 10));
        } else if (argument == "--keep") {
            options.keep = true;
        } else {
            return std::nullopt;
        }
    }
    if (options.program.empty() || options.kills < 1) return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> parsed = Parse(argc, argv);
    if (!parsed) {
        std::cerr << "usage: zephyra_kill_test --zephyra PATH [--kills N] [--seed S] [--keep]\n";
        return 2;
    }
    const Options& options = *parsed;
    std::string pattern = (fs::temp_directory_path() / "zephyra-kill-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "zephyra_kill_test: no temporary folder\n";
        return 1;
    }
    const fs::path folder = pattern;
    std::mt19937 random(options.seed);
    // From the first frames (start-up, the loading screen) to well into the game.
    std::uniform_int_distribution<int> lifetimeMs(30, 1500);

    int failures = 0;
    int boards = 0;
    int bestSeen = 0;
    int lastBest = 0;
    float lastMoney = 0;
    int moneyChanges = 0;
    const auto started = std::chrono::steady_clock::now();
    int stretch = 1;  // a slow machine may spend the first lifetimes on the start-up alone
    for (int kill = 1; kill <= options.kills; ++kill) {
        if (kill % 10 == 1 && kill > 1 && bestSeen == 0 && stretch < 8) stretch *= 2;
        const pid_t pid = Spawn(options, {"--headless", "--fixed-step", "--autoplay", "--seed",
                                          std::to_string(options.seed * 1000 + static_cast<unsigned>(kill)),
                                          "--frames", "10000000", "--data-dir", folder.string()});
        if (pid < 0) {
            std::cerr << "zephyra_kill_test: cannot start " << options.program << "\n";
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(lifetimeMs(random) * stretch));
        ::kill(pid, SIGKILL);
        const int status = Wait(pid);
        if (!WIFSIGNALED(status)) {
            std::cerr << "kill " << kill << ": the game ended by itself before the kill (status " << status << ")\n";
            ++failures;
            continue;
        }

        Moment moment = Inspect(folder);
        if (moment.saved && moment.record.maxScore < lastBest) {
            moment.problems.push_back("the best score went back from " + std::to_string(lastBest) + " to " +
                                      std::to_string(moment.record.maxScore) + ": a committed moment was lost");
        }
        if (moment.saved) lastBest = moment.record.maxScore;
        bestSeen = std::max(bestSeen, lastBest);
        if (moment.money != lastMoney) ++moneyChanges;
        lastMoney = moment.money;

        // The next start shows that moment: the balls come back (less those that merge as
        // they settle), the score and the best score with them.
        if (moment.problems.empty() && moment.saved && (kill % 5 == 0 || kill == options.kills)) {
            const Report run = PlainRun(options, folder, static_cast<unsigned>(kill));
            if (!run.ok) {
                moment.problems.push_back("the plain run after the kill did not finish with a report");
            } else {
                const nlohmann::json& r = run.values;
                const int balls = r.value("ballsOnBoard", -1);
                const int merges = r.value("merges", -1);
                const int saved = static_cast<int>(moment.record.listSphereInfo.size());
                if (r.value("scene", std::string()) != "Scene_Main") {
                    moment.problems.push_back("the plain run did not reach the board: " + r.dump());
                } else if (r.value("gamesLost", 0) == 0 && balls + merges != saved) {
                    moment.problems.push_back("the board came back with " + std::to_string(balls) + " balls and " +
                                              std::to_string(merges) + " merges for " + std::to_string(saved) +
                                              " saved: " + r.dump());
                } else if (r.value("score", -1) < moment.record.score || r.value("maxScore", -1) < moment.record.maxScore) {
                    moment.problems.push_back("the board came back with a lower score than saved: " + r.dump());
                }
                ++boards;
            }
            // That run quit cleanly; its own save is checked like a kill's.
            Moment after = Inspect(folder);
            for (std::string& text : after.problems) moment.problems.push_back("after the plain run: " + text);
            if (after.saved) lastBest = after.record.maxScore;
        }
        for (const std::string& text : moment.problems) std::cerr << "kill " << kill << ": " << text << "\n";
        if (!moment.problems.empty()) ++failures;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "zephyra_kill_test: " << options.kills << " kills in " << seconds << " s, " << failures
              << " with problems; best score reached " << bestSeen << ", balance changed across " << moneyChanges
              << " kills, " << boards << " plain runs reached the board\n";
    if (options.keep) {
        std::cout << "zephyra_kill_test: the folder is kept: " << folder << "\n";
    } else {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    if (bestSeen == 0) {
        std::cerr << "zephyra_kill_test: no run ever scored; the kills tested nothing of the board\n";
        return 1;
    }
    return failures == 0 ? 0 : 1;
}
