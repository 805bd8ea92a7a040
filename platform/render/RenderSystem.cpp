#include "platform/render/RenderSystem.h"

#include <cstdlib>
#include <string_view>

#include "platform/core/Log.h"
#include "platform/render/OverlayPainter.h"
#include "platform/render/WindowInput.h"
#include "platform/ui/UiSystem.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace zp {
namespace {

constexpr int kMaxTargetSide = 16384;

} // namespace

RenderSystem::RenderSystem(Runtime& runtime, RenderOptions options)
    : m_runtime(runtime), m_options(std::move(options)), m_mode(m_options.mode) {
    m_graphics = std::make_unique<SdlGraphics>(runtime, m_options.graphics);
    UiSystem& ui = UiSystem::Of(runtime);
    ui.SetGraphics(m_graphics.get());
    if (m_mode == RenderMode::Windowed && !OpenWindow()) {
        Log::Error("RenderSystem: the window cannot be opened; carrying on without one (headless)");
        m_mode = RenderMode::Headless;
    }
    if (m_mode == RenderMode::Windowed) {
        ui.AddInputSource(this);
        UpdateScreenSize();
    } else {
        // The offscreen target is made when the first frame is captured.
        ui.SetScreenSize(std::clamp(m_options.width, 1, kMaxTargetSide), std::clamp(m_options.height, 1, kMaxTargetSide));
    }
}

// The runtime tears its systems down together, so the UI is not told; a render system
// always lives in its runtime (see Install).
RenderSystem::~RenderSystem() {
    // The overlays may outlive us (the ad SDK holds its presenter): tell them we are gone.
    const auto overlays = std::move(m_overlays);
    m_overlays.clear();
    for (const auto& o : overlays) o->OnDetached();
    m_renderer.reset();
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    if (m_window) SDL_DestroyWindow(m_window);
    if (m_target) SDL_FreeSurface(m_target);
    if (m_videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

RenderSystem& RenderSystem::Install(Runtime& runtime, RenderOptions options) {
    return *runtime.AddSystem(std::make_unique<RenderSystem>(runtime, std::move(options)));
}

bool RenderSystem::OpenWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Log::Error(std::string("RenderSystem: no display: ") + SDL_GetError());
        return false;
    }
    m_videoStarted = true;
    // With no display SDL falls back to a driver that draws nowhere; a window nobody can see
    // is no window, unless that driver was asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const std::string_view chosen = driver ? driver : "";
    if ((chosen == "offscreen" || chosen == "dummy") && (!asked || !*asked)) {
        Log::Error("RenderSystem: no display: SDL found only its \"" + std::string(chosen) + "\" video driver");
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoStarted = false;
        return false;
    }
    const int w = std::clamp(m_options.width, 1, kMaxTargetSide), h = std::clamp(m_options.height, 1, kMaxTargetSide);
    m_window = SDL_CreateWindow(m_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!m_window) {
        Log::Error(std::string("RenderSystem: cannot create the window: ") + SDL_GetError());
        return false;
    }
    if (!m_options.forceSoftware) {
        m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_ACCELERATED | (m_options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        if (!m_sdlRenderer) {
            Log::Warning(std::string("RenderSystem: no accelerated renderer (") + SDL_GetError() + "); drawing in software");
        }
    }
    if (!m_sdlRenderer) {
        // Drawing in software, the window's framebuffer is plain memory: SDL would otherwise
        // back it with an OpenGL renderer, which is what failed or was not wanted.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        m_sdlRenderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!m_sdlRenderer) {
        Log::Error(std::string("RenderSystem: cannot create a renderer for the window: ") + SDL_GetError());
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_sdlRenderer, &info);
    m_vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
    const bool accelerated = (info.flags & SDL_RENDERER_ACCELERATED) != 0;
    Log::Info(std::string("RenderSystem: window ") + std::to_string(w) + "x" + std::to_string(h) + " drawn by \"" +
              (info.name ? info.name : "?") + "\"" + (m_vsync ? " with vsync" : ", paced without vsync"));
    m_renderer = std::make_unique<Renderer>(m_sdlRenderer, m_graphics.get());
    m_renderer->SetClearColor(m_options.clearColor);
    (void)accelerated;
    m_renderer->SetLinearFiltering(true);
    SDL_SetWindowMinimumSize(m_window, 180, 320);
    SDL_StartTextInput();
    return true;
}

bool RenderSystem::EnsureHeadlessTarget(int width, int height) {
    width = std::clamp(width, 1, kMaxTargetSide);
    height = std::clamp(height, 1, kMaxTargetSide);
    if (m_target && m_target->w == width && m_target->h == height && m_renderer) return true;
    // Textures belong to the SDL renderer, so a new target starts with none.
    m_renderer.reset();
    if (m_sdlRenderer) SDL_DestroyRenderer(m_sdlRenderer);
    m_sdlRenderer = nullptr;
    if (m_target) SDL_FreeSurface(m_target);
    m_target = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!m_target) {
        Log::Error(std::string("RenderSystem: cannot make an offscreen target: ") + SDL_GetError());
        return false;
    }
    m_sdlRenderer = SDL_CreateSoftwareRenderer(m_target);
    if (!m_sdlRenderer) {
        Log::Error(std::string("RenderSystem: cannot make the software renderer: ") + SDL_GetError());
        SDL_FreeSurface(m_target);
        m_target = nullptr;
        return false;
    }
    m_renderer = std::make_unique<Renderer>(m_sdlRenderer, m_graphics.get());
    m_renderer->SetClearColor(m_options.clearColor);
    // Sprites are drawn scaled down (a 1080-unit canvas on a 540-pixel target): sample them
    // smoothly, or their edges and digits come out jagged.
    m_renderer->SetLinearFiltering(true);
    return true;
}

void RenderSystem::SetClearColor(Color color) {
    m_options.clearColor = color;
    if (m_renderer) m_renderer->SetClearColor(color);
}

void RenderSystem::SetTargetSize(int width, int height) {
    width = std::clamp(width, 1, kMaxTargetSide);
    height = std::clamp(height, 1, kMaxTargetSide);
    if (m_window) {
        SDL_SetWindowSize(m_window, width, height);
        UpdateScreenSize();
    } else {
        UiSystem::Of(m_runtime).SetScreenSize(width, height);
    }
}

void RenderSystem::UpdateScreenSize() {
    if (!m_sdlRenderer) return;
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h) == 0 && w > 0 && h > 0) UiSystem::Of(m_runtime).SetScreenSize(w, h);
}

void RenderSystem::DrawNow(Vec2 offset) {
    UiSystem& ui = UiSystem::Of(m_runtime);
    if (m_mode == RenderMode::Headless) {
        // Headless, the UI's screen is the target: whoever sets its size sizes the pictures.
        if (!EnsureHeadlessTarget(ui.ScreenWidth(), ui.ScreenHeight())) return;
    }
    if (!m_renderer) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m_sdlRenderer, &w, &h);
    if (m_mode == RenderMode::Windowed && (ui.ScreenWidth() != w || ui.ScreenHeight() != h) && w > 0 && h > 0) {
        ui.SetScreenSize(w, h);
    }
    m_drawList.Clear();
    ui.BuildDrawList(m_drawList);
    m_renderer->Draw(m_drawList, {w, h, ui.Viewport(), ui.PixelsPerUnit()}, offset);
    DrawOverlays(w, h);
    ++m_framesDrawn;
}

void RenderSystem::DrawOverlays(int width, int height) {
    if (m_overlays.empty()) return;
    m_overlayList.Clear();
    OverlayPainter painter(m_overlayList, m_graphics.get(), width, height);
    const auto overlays = m_overlays;
    for (const auto& o : overlays) o->Paint(painter);
    m_renderer->DrawOverlay(m_overlayList);
}

void RenderSystem::AddOverlay(std::shared_ptr<ScreenOverlay> overlay) {
    if (!overlay || std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end()) return;
    m_overlays.push_back(std::move(overlay));
    UiSystem& ui = UiSystem::Of(m_runtime);
    if (!m_router) m_router = std::make_unique<OverlayInputRouter>(ui, m_overlays);
    ui.AddInputSource(m_router.get());
}

void RenderSystem::RemoveOverlay(const ScreenOverlay* overlay) {
    auto it = std::find_if(m_overlays.begin(), m_overlays.end(), [overlay](const auto& o) { return o.get() == overlay; });
    if (it == m_overlays.end()) return;
    const std::shared_ptr<ScreenOverlay> removed = *it;
    m_overlays.erase(it);
    removed->OnDetached();
}

void RenderSystem::AdvanceOverlays(Runtime& runtime) {
    if (m_overlays.empty()) return;
    const UiSystem& ui = UiSystem::Of(runtime);
    const auto overlays = m_overlays;
    for (const auto& o : overlays) o->Sync(ui.ScreenWidth(), ui.ScreenHeight());
    for (const auto& o : overlays) o->Advance(runtime.Time().unscaledDeltaTime);
}

Bitmap RenderSystem::CaptureFrame() {
    DrawNow({});
    return m_renderer ? m_renderer->ReadPixels() : Bitmap{};
}

bool RenderSystem::SaveScreenshot(const std::filesystem::path& path) {
    const Bitmap frame = CaptureFrame();
    if (frame.Empty()) {
        Log::Error("RenderSystem: no frame to write to '" + path.string() + "'");
        return false;
    }
    if (!SavePng(frame, path)) return false;
    Log::Info("RenderSystem: screenshot written to '" + path.string() + "'");
    return true;
}

void RenderSystem::RequestScreenshot(std::filesystem::path path) { m_pendingScreenshots.push_back(std::move(path)); }

void RenderSystem::WriteScreenshots(const Bitmap& frame) {
    for (const auto& path : m_pendingScreenshots) {
        m_lastScreenshotResult = !frame.Empty() && SavePng(frame, path);
        if (*m_lastScreenshotResult) Log::Info("RenderSystem: screenshot written to '" + path.string() + "'");
    }
    m_pendingScreenshots.clear();
}

void RenderSystem::PumpEvents(PointerInput& pointer) {
    if (!m_window) return;
    auto metrics = [this] {
        WindowMetrics m;
        SDL_GetWindowSize(m_window, &m.windowWidth, &m.windowHeight);
        SDL_GetRendererOutputSize(m_sdlRenderer, &m.drawableWidth, &m.drawableHeight);
        return m;
    };
    WindowMetrics m = metrics();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            m_runtime.RequestQuit();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
                UpdateScreenSize();
                m = metrics();
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                m_runtime.NotifyApplicationPause(true);
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                m_runtime.NotifyApplicationPause(false);
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // A drag must not stay held when the release happens in another window.
                for (int button = 0; button < 3; ++button) {
                    if (pointer.Held(button)) pointer.Up(pointer.Position(), button);
                }
            }
            break;
        default:
            TranslateInputEvent(event, m, pointer);
            break;
        }
    }
}

void RenderSystem::Poll(PointerInput& pointer, Runtime& runtime) {
    if (m_mode != RenderMode::Windowed) return;
    PumpEvents(pointer);
    m_polledFrame = runtime.Time().frameCount;
}

void RenderSystem::Pace(int framesPerSecond) {
    if (framesPerSecond <= 0) return;
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / framesPerSecond));
    const auto now = Clock::now();
    if (m_lastFrame == Clock::time_point{} || now > m_lastFrame + 2 * period) {
        // First frame, or far behind: start the rhythm afresh instead of rushing to catch up.
        m_lastFrame = now;
        return;
    }
    // A working vsync has already held the frame back; a missing one (or one a driver
    // ignores, as when the window is hidden) leaves the frame early, and then we wait.
    const auto due = m_lastFrame + period;
    if (now + period / 10 < due) {
        std::this_thread::sleep_until(due);
        m_lastFrame = due;
    } else {
        m_lastFrame = now;
    }
}

void RenderSystem::OnRender(Runtime& runtime) {
    // Overlays run on the frame's time whether or not the frame is drawn.
    AdvanceOverlays(runtime);
    if (m_mode == RenderMode::Windowed) {
        // Without the UI polling us this frame the window would stop answering; pump here.
        if (m_polledFrame != runtime.Time().frameCount) PumpEvents(UiSystem::Of(runtime).Pointer());
        UiSystem& ui = UiSystem::Of(runtime);
        const Vec2 shake = ui.VibrationActive() ? ui.VibrationOffset() : Vec2{};
        const bool minimized = (SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
        if (!minimized || !m_pendingScreenshots.empty()) {
            DrawNow(shake);
            if (!m_pendingScreenshots.empty()) WriteScreenshots(m_renderer ? m_renderer->ReadPixels() : Bitmap{});
            SDL_RenderPresent(m_sdlRenderer);
        }
        // The game's own request wins over the start-up setting.
        Pace(runtime.TargetFrameRate() > 0 ? runtime.TargetFrameRate() : m_options.framesPerSecond);
        return;
    }
    // Headless frames are drawn only when someone looks at them.
    if (m_pendingScreenshots.empty()) return;
    DrawNow({});
    WriteScreenshots(m_renderer ? m_renderer->ReadPixels() : Bitmap{});
}

} // namespace zp
