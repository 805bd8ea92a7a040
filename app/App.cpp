#include "app/App.h"

#include "app/DropDemo.h"
#include "board/BoardComponents.h"
#include "shell/base/ShellBaseComponents.h"
#include "shell/controls/ControlComponents.h"
#include "shell/tweens/TweenComponents.h"
#include "shell/views/ViewComponents.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/ScriptedInput.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

#include <memory>

namespace demo {

using namespace zp;

int RunApp(const DemoOptions& options, std::ostream& out, std::ostream& err) {
    RegisterPhysicsComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
    RegisterControlComponents();
    RegisterTweenComponents();
    RegisterViewComponents();
    RegisterShellBaseComponents();
    RegisterBoardComponents();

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

    int frames = options.frames;
    bool untilClosed = false;
    if (!options.headless && !options.framesGiven) {
        if (renderer.WindowOpen()) {
            untilClosed = true;
        } else {
            err << "zephyra: no window could be opened; running " << frames << " frames headless\n";
        }
    }

    bool scriptOk = true;
    if (!options.script.empty()) {
        auto script = std::make_unique<ScriptedInput>();
        scriptOk = script->LoadFile(options.script);
        ui.AddInputSource(std::move(script));
    }

    // Every run opens the start scene first; the chosen scene goes on top of it.
    if (!Templates::Instantiate("StartScene", nullptr)) {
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

    for (int frame = 0; untilClosed || frame < frames; ++frame) {
        runtime.RunFrame();
        if (runtime.QuitRequested()) break;
    }

    bool screenshotOk = true;
    if (!options.screenshot.empty()) {
        screenshotOk = renderer.SaveScreenshot(options.screenshot);
        if (!screenshotOk) err << "zephyra: could not write the screenshot " << options.screenshot << "\n";
    }
    int status = (screenshotOk && scriptOk) ? 0 : 1;
    if (director) {
        const DemoReport report = Report(*director);
        PrintDemoReport(report, out);
        if (report.escaped != 0) status = 1;
    }
    return status;
}

} // namespace demo
