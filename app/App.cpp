#include "app/App.h"

#include "app/DropDemo.h"
#include "app/Game.h"
#include "game/GameComponents.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/render/MessageBox.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <initializer_list>
#include <string_view>
#include <memory>

namespace zephyra {

using namespace zp;

namespace {

bool WriteReport(const std::string& file, const nlohmann::ordered_json& report, std::ostream& err) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << report.dump(2) << "\n";
    out.flush();
    if (!out) {
        err << "zephyra: could not write the report " << file << "\n";
        return false;
    }
    return true;
}

// A windowed run needs a window; playing on unseen is no use to anybody.
bool WindowAsAsked(const CommandLine& options, RenderSystem& renderer, std::ostream& err) {
    if (options.headless || renderer.WindowOpen()) return true;
    err << "zephyra: no display was found, so no window can be opened (is DISPLAY set?); run with --headless, "
           "or under a virtual display such as xvfb-run\n";
    return false;
}

// How many frames to run: the given count, or until the window closes.
bool RunsUntilClosed(const CommandLine& options) { return !options.headless && !options.framesGiven; }

// The --script input, kept by the UI for the run; null without one (or when unreadable,
// which is reported on err).
ScriptedInput* AddScript(const CommandLine& options, UiSystem& ui, bool& ok) {
    ok = true;
    if (options.script.empty()) return nullptr;
    auto script = std::make_unique<ScriptedInput>();
    ok = script->LoadFile(options.script);
    if (!ok) return nullptr;
    return static_cast<ScriptedInput*>(ui.AddInputSource(std::move(script)));
}

// A script that did not run to its end fails the run, naming the step and its node.
bool ScriptFinished(const CommandLine& options, const ScriptedInput* script, std::ostream& err) {
    if (!script) return true;
    const std::string problem = script->Problem();
    if (problem.empty()) return true;
    err << "zephyra: the input script " << options.script << " did not finish: " << problem << "\n";
    return false;
}

// The calling thread's processor time in milliseconds. A frame's waits for its pacing (the
// sleep to the frame's due time, a present held back by the vsync) take none of it, so the
// difference over a frame is the frame's own work on the main thread.
double ThreadMilliseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The --frame-times file, opened before the first frame; null without the option, and when
// it cannot be made (reported on err, `ok` false).
std::unique_ptr<std::ofstream> OpenFrameTimes(const CommandLine& options, std::ostream& err, bool& ok) {
    ok = true;
    if (options.frameTimes.empty()) return nullptr;
    auto file = std::make_unique<std::ofstream>(options.frameTimes, std::ios::binary | std::ios::trunc);
    if (*file) return file;
    err << "zephyra: could not write the frame times " << options.frameTimes << "\n";
    ok = false;
    return nullptr;
}

bool CloseFrameTimes(const CommandLine& options, std::unique_ptr<std::ofstream> file, std::ostream& err) {
    if (!file) return true;
    file->flush();
    if (*file) return true;
    err << "zephyra: could not write the frame times " << options.frameTimes << "\n";
    return false;
}

// Runs the frames; with `frameTimes`, writes a line per frame with the milliseconds of its work.
void RunLoop(Runtime& runtime, int frames, bool untilClosed, std::ostream* frameTimes) {
    for (int frame = 0; untilClosed || frame < frames; ++frame) {
        const double start = frameTimes ? ThreadMilliseconds() : 0;
        runtime.RunFrame();
        if (frameTimes) {
            char line[32];
            std::snprintf(line, sizeof line, "%.3f\n", ThreadMilliseconds() - start);
            // Written out at once (after the frame's time was taken), so that whoever watches
            // the file while the game runs knows which frames have come.
            *frameTimes << line << std::flush;
        }
        if (runtime.QuitRequested()) break;
    }
}

bool Screenshot(const CommandLine& options, RenderSystem& renderer, std::ostream& err) {
    if (options.screenshot.empty()) return true;
    if (renderer.SaveScreenshot(options.screenshot)) return true;
    err << "zephyra: could not write the screenshot " << options.screenshot << "\n";
    return false;
}

// Removes every node of these names, at any depth, from a template's JSON.
void StripNodes(nlohmann::json& node, std::initializer_list<std::string_view> names) {
    auto children = node.find("children");
    if (children == node.end() || !children->is_array()) return;
    auto& list = *children;
    for (auto it = list.begin(); it != list.end();) {
        const auto name = it->is_object() ? it->find("name") : it->end();
        const bool strip = name != it->end() && name->is_string() &&
                           std::find(names.begin(), names.end(), name->get<std::string>()) != names.end();
        if (strip) {
            it = list.erase(it);
        } else {
            StripNodes(*it, names);
            ++it;
        }
    }
}

// `text` in lines of about `width` characters, broken between words (message boxes do not
// wrap; a word longer than a line, such as a path, keeps a line of its own).
std::string Wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::size_t word = end - start;
        if (line > 0 && line + 1 + word > width) {
            out += '\n';
            line = 0;
        } else if (line > 0) {
            out += ' ';
            ++line;
        }
        out.append(text, start, word);
        line += word;
        start = end + 1;
    }
    return out;
}

// A windowed game that cannot start says why in a message box as well: a player who started
// it from a desktop has no terminal to read.
void AlertInWindow(const CommandLine& options, const std::string& text) {
    if (options.headless || text.empty()) return;
    OperatingSystem::SetAlertPresenter(
        [](const std::string& title, const std::string& message) { return ShowErrorMessageBox(title, message); });
    std::string reason = text + ".";
    if (reason.front() >= 'a' && reason.front() <= 'z') reason.front() = static_cast<char>(reason.front() - 'a' + 'A');
    OperatingSystem::Alert("Zephyra", "Zephyra cannot start.\n\n" + Wrapped(reason, 64));
    OperatingSystem::SetAlertPresenter(nullptr);
}

int RunGame(const CommandLine& options, std::ostream& err) {
    GameOptions go;
    go.dataDir = options.dataDir;
    // The bot never plays on the player's own board unless it is told to.
    go.temporaryDataFolder = options.autoplay && options.dataDir.empty();
    go.config = options.config;
    go.headless = options.headless;
    go.fixedStep = options.fixedStep;
    go.seed = options.seed;
    go.autoplay = options.autoplay;
    go.backend = options.backend;
    go.wechat = options.wechatRefuses ? WeChatAnswer::Refuse : WeChatAnswer::Approve;
    // A watched video runs as long as a real one; nobody watches a headless run.
    go.videoSeconds = options.headless ? 3.0 : 15.0;
    Game game(go, err);
    if (!game.Ok()) {
        AlertInWindow(options, game.Failure());
        return 1;
    }
    if (!WindowAsAsked(options, game.Renderer(), err)) return 1;
    if (!options.headless) OperatingSystem::SetLaunchEnabled(true);
    bool scriptOk = true;
    const ScriptedInput* script = AddScript(options, game.Ui(), scriptOk);
    bool timesOk = true;
    auto frameTimes = OpenFrameTimes(options, err, timesOk);
    if (!timesOk) return 1;
    // Nobody can answer the consent of a headless run or of the bot's.
    if (options.acceptConsent || options.headless || options.autoplay) game.AcceptConsent();
    RunLoop(game.GetRuntime(), options.frames, RunsUntilClosed(options), frameTimes.get());
    game.Quit();
    scriptOk = ScriptFinished(options, script, err) && scriptOk;
    timesOk = CloseFrameTimes(options, std::move(frameTimes), err);

    int status = (Screenshot(options, game.Renderer(), err) && scriptOk && timesOk) ? 0 : 1;
    if (!options.report.empty() && !WriteReport(options.report, game.Report(), err)) status = 1;
    if (game.Stats() && game.Stats()->escaped != 0) status = 1;
    // Nobody watched a headless run's toasts: its status says that progress was lost to the disk.
    if (options.headless && game.SaveFailed()) {
        err << "zephyra: the game's progress could not always be saved during this run (storage: "
            << game.StorageState() << "); see the log above\n";
        status = 1;
    }
    return status;
}

} // namespace

int RunApp(const CommandLine& options, std::ostream& out, std::ostream& err) {
    if (options.scene == Scene::Main) return RunGame(options, err);

    RegisterGameComponents();
    RuntimeOptions ro;
    ro.fixedStep = options.headless || options.fixedStep;
    ro.seed = options.seed;
    if (ro.fixedStep) ro.clock = std::make_shared<ManualClock>();
    Runtime runtime(ro);

    UiSystem& ui = UiSystem::Of(runtime);
    AudioSystem::Options audio;
    if (options.headless) audio.device = AudioSystem::Device::Silent;
    AudioSystem::Install(runtime, audio);
    RenderOptions render;
    render.mode = options.headless ? RenderMode::Headless : RenderMode::Windowed;
    render.clearColor = Color::FromRgba8(24, 20, 30);
    RenderSystem& renderer = RenderSystem::Install(runtime, render);
    if (!WindowAsAsked(options, renderer, err)) return 1;
    const bool untilClosed = RunsUntilClosed(options);
    bool scriptOk = true;
    const ScriptedInput* script = AddScript(options, ui, scriptOk);

    // Every run opens the start scene first; the chosen scene goes on top of it. The dev
    // scenes show widgets and physics only: the launch flow (consent, launch chores) and the
    // backend client stay out of them.
    std::shared_ptr<const NodeTemplate> start = Templates::Load("StartScene");
    if (!start) {
        err << "zephyra: the start scene could not be loaded\n";
        return 1;
    }
    NodeTemplate devStart = *start;
    StripNodes(devStart.root, {"PrivacyAgreement", "Main", "HttpWithdrawal"});
    if (!Templates::Instantiate(devStart, nullptr)) {
        err << "zephyra: the start scene could not be loaded\n";
        return 1;
    }
    DropDirector* director = nullptr;
    if (options.scene == Scene::Gallery) {
        if (!Templates::Instantiate("Dev/Gallery", nullptr)) {
            err << "zephyra: the widget gallery could not be loaded\n";
            return 1;
        }
    } else if (options.scene == Scene::Demo) {
        director = &BuildDropScene(runtime, options);
    }
    bool timesOk = true;
    auto frameTimes = OpenFrameTimes(options, err, timesOk);
    if (!timesOk) return 1;
    RunLoop(runtime, options.frames, untilClosed, frameTimes.get());
    scriptOk = ScriptFinished(options, script, err) && scriptOk;
    timesOk = CloseFrameTimes(options, std::move(frameTimes), err);

    int status = (Screenshot(options, renderer, err) && scriptOk && timesOk) ? 0 : 1;
    if (director) {
        const DemoReport report = Report(*director);
        PrintDemoReport(report, out);
        if (report.escaped != 0) status = 1;
    }
    return status;
}

} // namespace zephyra
