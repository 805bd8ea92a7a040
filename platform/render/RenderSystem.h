// The frame loop's drawing stage: a portrait window (or an offscreen target for headless
// runs) showing the UI's draw list, plus captures and screenshots of it. The window is also
// the input source of the mouse pointer and keyboard. While the UI reports a vibration the
// window's content shakes; headless runs have nothing to shake (the UI logs the vibration).
//
// Above the canvas lies the overlay layer: screen overlays (the ad SDK's views) drawn in
// target pixels after everything the game draws, in windowed and headless frames alike, not
// shaken with the content, and routed the pointer ahead of the game (OverlayInputRouter).
#pragma once

#include "platform/core/Runtime.h"
#include "platform/render/Bitmap.h"
#include "platform/render/OverlayInputRouter.h"
#include "platform/render/Renderer.h"
#include "platform/render/ScreenOverlay.h"
#include "platform/render/SdlGraphics.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/InputSource.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;

namespace zp {

enum class RenderMode {
    Windowed,  // a real window; events are polled, frames presented every frame
    Headless,  // an offscreen software target, drawn only for captured frames
};

struct RenderOptions {
    RenderMode mode = RenderMode::Headless;
    int width = 540;  // window size, or the headless target's size in pixels
    int height = 960;
    std::string title = "Zephyra";
    Color clearColor = Color::Black();
    bool vsync = true;
    bool forceSoftware = false;  // windowed: skip the accelerated renderer
    // Windowed frames never come faster than this: without a vsync (or with one the driver
    // ignores) the loop waits out the rest of each frame. 0 runs unpaced.
    int framesPerSecond = 60;
    GraphicsOptions graphics;
};

class RenderSystem : public RuntimeSystem, public InputSource {
public:
    // Hands its graphics to the runtime's UI and sets the UI's screen size. A window that
    // cannot be opened is logged and the system carries on headless (see WindowOpen).
    RenderSystem(Runtime& runtime, RenderOptions options = {});
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Creates the system and adds it to the runtime. It must live and die with the runtime
    // (created this way or added with AddSystem): the UI keeps pointers to it.
    static RenderSystem& Install(Runtime& runtime, RenderOptions options = {});

    RenderMode Mode() const { return m_mode; }
    bool WindowOpen() const { return m_window != nullptr; }
    // Whether the renderer says presenting waits for the display.
    bool VsyncActive() const { return m_vsync; }
    SdlGraphics& Graphics() { return *m_graphics; }
    Renderer* GetRenderer() { return m_renderer.get(); }
    void SetClearColor(Color color);
    // Headless: the target's size (the UI's screen follows). Windowed: the window's size.
    void SetTargetSize(int width, int height);

    // Frames actually drawn (windowed: every shown frame; headless: captured ones only).
    std::int64_t FramesDrawn() const { return m_framesDrawn; }

    // The UI as it stands now, drawn at once; RGBA rows from the top. Empty on failure.
    Bitmap CaptureFrame();
    // CaptureFrame written as a PNG (atomically). Logged on failure.
    bool SaveScreenshot(const std::filesystem::path& path);
    // Writes a PNG of the next drawn frame at the end of its drawing; headless runs draw
    // that frame because of the request.
    void RequestScreenshot(std::filesystem::path path);
    bool ScreenshotPending() const { return !m_pendingScreenshots.empty(); }
    // Whether the latest requested screenshot was written; empty while none finished.
    std::optional<bool> LastScreenshotResult() const { return m_lastScreenshotResult; }

    // --- overlay layer ---
    // Puts an overlay on top of the others (drawn last, routed the pointer first). The render
    // system keeps it until RemoveOverlay or its own end, and tells it OnDetached then.
    void AddOverlay(std::shared_ptr<ScreenOverlay> overlay);
    void RemoveOverlay(const ScreenOverlay* overlay);
    const std::vector<std::shared_ptr<ScreenOverlay>>& Overlays() const { return m_overlays; }

    void OnRender(Runtime& runtime) override;
    void Poll(PointerInput& pointer, Runtime& runtime) override;

private:
    bool OpenWindow();
    bool EnsureHeadlessTarget(int width, int height);
    void DrawNow(Vec2 offset);
    void PumpEvents(PointerInput& pointer);
    void UpdateScreenSize();
    void Pace(int framesPerSecond);
    void WriteScreenshots(const Bitmap& frame);
    void AdvanceOverlays(Runtime& runtime);
    void DrawOverlays(int width, int height);

    Runtime& m_runtime;
    RenderOptions m_options;
    RenderMode m_mode;
    std::unique_ptr<SdlGraphics> m_graphics;
    SDL_Window* m_window = nullptr;
    SDL_Surface* m_target = nullptr;  // headless
    SDL_Renderer* m_sdlRenderer = nullptr;
    std::unique_ptr<Renderer> m_renderer;
    bool m_videoStarted = false;
    bool m_vsync = false;
    DrawList m_drawList;
    std::int64_t m_framesDrawn = 0;
    std::int64_t m_polledFrame = -1;
    std::vector<std::filesystem::path> m_pendingScreenshots;
    std::optional<bool> m_lastScreenshotResult;
    std::chrono::steady_clock::time_point m_lastFrame{};
    std::vector<std::shared_ptr<ScreenOverlay>> m_overlays;  // topmost last
    std::unique_ptr<OverlayInputRouter> m_router;            // made with the first overlay
    DrawList m_overlayList;
};

} // namespace zp
