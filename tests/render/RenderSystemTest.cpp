/*
 * Runs the render system inside a complete runtime and checks the pixels, counters and logs that
 * result. Each test calls Start, which builds the runtime, installs the renderer and lays out a
 * canvas with one square; the test then changes nodes or options, runs frames and reads the
 * picture back. The headless tests show that drawing happens only on demand, while the windowed
 * ones go through SDL's event queue and draw each frame. Start must come before any use of the
 * fixture's pointers, which stay valid only as long as the runtime.
 */
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Ui.h"
#include "tests/render/RenderTestSupport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace zp {
namespace {

// Most checks against these colours use tolerance 0: flat fills have to arrive unchanged.
constexpr Rgba8 kRed{255, 0, 0, 255};
constexpr Rgba8 kBlack{0, 0, 0, 255};

// A runtime in fixed-step mode whose resources are fixture PNGs, with a root canvas and a
// red 200 x 200 image at its centre (100 x 100 pixels on the default 540 x 960 screen).
class RenderSystemTest : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp, so that a test can choose size and mode first.
    // The clear colour is set here whatever the caller passes, because the tests compare the
    // background with (20, 20, 60).
    void Start(RenderOptions options = {}) {
        test::WriteSprite(dir.Path(), "Sprites/Ball/2", test::Solid(8, 8, {0, 200, 0, 255}));
        RuntimeOptions o;
        o.fixedStep = true;
        o.clock = std::make_shared<ManualClock>();
        o.resourceRoot = dir.Path();
        rt = std::make_unique<Runtime>(o);
        options.clearColor = Color::FromRgba8(20, 20, 60);
        render = &RenderSystem::Install(*rt, options);
        ui = &UiSystem::Of(*rt);
        canvas = rt->CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        square = MakeImage("Square", {0, 0}, {200, 200}, Color::FromRgba8(255, 0, 0));
    }
    // Ends the runtime while the resource folder still exists; the raw pointers below dangle from
    // here on.
    void TearDown() override { rt.reset(); }

    // Positions count from the canvas centre with y up, in canvas units; on the default screen one
    // unit is half a pixel.
    Image* MakeImage(const std::string& name, Vec2 at, Vec2 size, Color color) {
        Node* n = rt->CreateNode(name, canvas);
        n->SetSizeDelta(size);
        n->SetAnchoredPosition(at);
        auto* image = n->AddComponent<Image>();
        image->color = color;
        return image;
    }

    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    RenderSystem* render = nullptr;
    UiSystem* ui = nullptr;
    Node* canvas = nullptr;
    Image* square = nullptr;
};

TEST_F(RenderSystemTest, HeadlessDrawsOnlyTheFramesThatAreLookedAt) {
    Start();
    EXPECT_EQ(render->Mode(), RenderMode::Headless);
    EXPECT_FALSE(render->WindowOpen());
    EXPECT_EQ(ui->Graphics(), &render->Graphics());
    rt->RunFrames(120);
    // Headless frames advance the runtime without drawing, so the counter stays at 0 until a
    // picture is asked for.
    EXPECT_EQ(render->FramesDrawn(), 0);

    render->RequestScreenshot(dir / "frame.png");
    EXPECT_TRUE(render->ScreenshotPending());
    // A requested screenshot waits for the next frame, which draws once, writes the file and
    // clears the request.
    rt->RunFrame();
    EXPECT_EQ(render->FramesDrawn(), 1);
    EXPECT_FALSE(render->ScreenshotPending());
    ASSERT_EQ(render->LastScreenshotResult(), std::optional<bool>(true));
    rt->RunFrames(60);
    EXPECT_EQ(render->FramesDrawn(), 1);

    // CaptureFrame draws a frame of its own without running the runtime, hence the count of 2.
    const Bitmap frame = render->CaptureFrame();
    EXPECT_EQ(render->FramesDrawn(), 2);
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, 960);
    EXPECT_TRUE(test::Near(frame.At(270, 480), kRed, 0));
    // The square covers columns 220 to 319 and rows 430 to 529, so column 218 in the next check is
    // already background.
    EXPECT_TRUE(test::Near(frame.At(221, 431), kRed, 0));  // just inside the 100 x 100 square
    EXPECT_TRUE(test::Near(frame.At(218, 480), {20, 20, 60, 255}, 0));
}

TEST_F(RenderSystemTest, ScreenshotsArePngFilesOfTheCurrentFrame) {
    Start();
    rt->RunFrame();
    square->color = Color::FromRgba8(0, 0, 255);  // changed after the frame: the shot shows it
    // Saves at once, with no RunFrame in between, unlike RequestScreenshot.
    ASSERT_TRUE(render->SaveScreenshot(dir / "now.png"));
    const auto saved = LoadBitmap(dir / "now.png");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width, 540);
    EXPECT_EQ(saved->height, 960);
    EXPECT_TRUE(test::Near(saved->At(270, 480), {0, 0, 255, 255}, 0));
    EXPECT_EQ(saved->rgba, render->CaptureFrame().rgba);

    // The folder does not exist, and neither way of saving may create it. The direct call reports
    // failure by its return value, the requested one through LastScreenshotResult after the frame,
    // and both log an error.
    LogCapture log;
    EXPECT_FALSE(render->SaveScreenshot(dir / "missing" / "x.png"));
    render->RequestScreenshot(dir / "missing" / "y.png");
    rt->RunFrame();
    EXPECT_EQ(render->LastScreenshotResult(), std::optional<bool>(false));
    EXPECT_GE(log.Count(LogLevel::Error), 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST_F(RenderSystemTest, TheHeadlessTargetFollowsTheUiScreen) {
    RenderOptions options;
    options.width = 720;
    options.height = 1280;
    Start(options);
    EXPECT_EQ(ui->ScreenWidth(), 720);
    EXPECT_EQ(ui->ScreenHeight(), 1280);
    EXPECT_EQ(render->CaptureFrame().width, 720);

    // A landscape screen shows the 1080 x 1920 canvas between black bars.
    render->SetTargetSize(960, 540);
    rt->RunFrame();
    const Bitmap frame = render->CaptureFrame();
    ASSERT_EQ(frame.width, 960);
    ASSERT_EQ(frame.height, 540);
    const ScreenRect vp = ui->Viewport();
    // The full height of 540 is used, so the width is 540 * 1080 / 1920 = 303.75 and each bar is
    // about 328 pixels wide. Columns 100 and 860 therefore fall in the bars.
    EXPECT_NEAR(vp.width, 540 * 1080 / 1920.0, 0.5);
    EXPECT_TRUE(test::Near(frame.At(100, 270), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(860, 270), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(static_cast<int>(vp.x) + 3, 270), {20, 20, 60, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(480, 270), kRed, 0));
}

TEST_F(RenderSystemTest, SpritesAndTextsOfTheUiAreDrawn) {
    Start();
    square->SetSprite("Sprites/Ball/2");
    // White leaves the sprite's own colours unchanged; the red set by Start would tint them.
    square->color = Color::White();
    Node* label = rt->CreateNode("Txt_Score", canvas);
    label->SetSizeDelta({800, 200});
    label->SetAnchoredPosition({0, -500});
    auto* text = label->AddComponent<Text>();
    text->text = "合成 2048";
    text->fontSize = 120;
    text->color = Color::White();
    rt->RunFrame();
    const Bitmap frame = render->CaptureFrame();
    EXPECT_TRUE(test::Near(frame.At(270, 480), {0, 200, 0, 255}, 0));
    // The skip comes after the sprite check, so that part is tested even without a font.
    if (!render->Graphics().HasFont()) GTEST_SKIP() << "no font installed";
    // The label's rect spans pixels 70..470 across and 680..780 down.
    int lit = 0;
    for (int y = 680; y < 780; ++y) {
        // Counts pixels bright in both red and blue, which neither the dark background nor the
        // green sprite can be.
        for (int x = 70; x < 470; ++x) lit += frame.At(x, y).r > 200 && frame.At(x, y).b > 200;
    }
    EXPECT_GT(lit, 300);
    EXPECT_GT(render->Graphics().AtlasPageCount(), 0);
}

// Windows on SDL's offscreen video driver: real windows, no display needed.
class WindowedTest : public RenderSystemTest {
protected:
    // The driver has to be chosen before Start, since SDL reads the variable when its video part
    // starts.
    void SetUp() override {
        const char* previous = std::getenv("SDL_VIDEODRIVER");
        // Copied into a string, because the pointer from getenv may not survive the setenv below.
        if (previous) m_previousDriver = previous;
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    void TearDown() override {
        // This replaces the base TearDown, so it ends the runtime itself, and does so before the
        // driver variable changes back.
        rt.reset();
        if (m_previousDriver) {
            ::setenv("SDL_VIDEODRIVER", m_previousDriver->c_str(), 1);
        } else {
            ::unsetenv("SDL_VIDEODRIVER");
        }
    }
    void StartWindowed(int framesPerSecond = 0) {
        RenderOptions options;
        options.mode = RenderMode::Windowed;
        options.forceSoftware = true;
        options.framesPerSecond = framesPerSecond;
        Start(options);
        if (!render->WindowOpen()) GTEST_SKIP() << "SDL has no offscreen video driver here";
    }
    // SDL copies the event into its queue, so the caller can reuse its variable. A result of 1
    // means queued; 0 means filtered out and a negative value an error.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

private:
    // Empty when the variable was not set, in which case TearDown removes it instead of restoring
    // a value.
    std::optional<std::string> m_previousDriver;
};

TEST_F(WindowedTest, OpensAPortraitWindowWhoseEventsReachTheUi) {
    StartWindowed();
    EXPECT_EQ(render->Mode(), RenderMode::Windowed);
    EXPECT_EQ(ui->ScreenWidth(), 540);
    EXPECT_EQ(ui->ScreenHeight(), 960);
    SDL_Window* window = nullptr;
    // Looks the window up by trying ids upwards from 1, as SDL uses 0 for no window.
    for (Uint32 id = 1; id < 64 && !window; ++id) window = SDL_GetWindowFromID(id);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Zephyra");
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE, 0u);

    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 100;
    e.motion.y = 200;
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 200;
    Push(e);
    e = {};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", "\xE5\xA5\xBD");  // 好
    Push(e);
    // The pushed events wait in SDL's queue until this frame takes them in, all three at once.
    rt->RunFrame();
    const PointerInput& pointer = ui->Pointer();
    EXPECT_TRUE(pointer.Held(0));
    EXPECT_TRUE(pointer.PressedThisFrame(0));
    // The position is the centre of the pixel, with y turned to run up: 100 + 0.5 and 960 - 200 -
    // 0.5 = 759.5.
    EXPECT_EQ(pointer.Position(), (Vec2{100.5f, 759.5f}));
    EXPECT_EQ(pointer.Text(), "\xE5\xA5\xBD");
    EXPECT_FALSE(rt->QuitRequested());

    e = {};
    e.type = SDL_QUIT;
    Push(e);
    rt->RunFrame();
    EXPECT_TRUE(rt->QuitRequested());
}

TEST_F(WindowedTest, DrawsEveryFrameAndShakesWhileVibrating) {
    StartWindowed();
    rt->RunFrames(5);
    // With a window each frame is drawn, asked for or not. The two screenshots below use the
    // frames' own drawing, so the total becomes 7 and not 9.
    EXPECT_EQ(render->FramesDrawn(), 5);

    render->RequestScreenshot(dir / "still.png");
    rt->RunFrame();
    ui->Vibrate(400);
    render->RequestScreenshot(dir / "shaken.png");
    rt->RunFrame();
    EXPECT_EQ(render->FramesDrawn(), 7);
    const auto still = LoadBitmap(dir / "still.png"), shaken = LoadBitmap(dir / "shaken.png");
    ASSERT_TRUE(still && shaken);
    EXPECT_TRUE(test::Near(still->At(270, 480), kRed, 0));
    // Read before another frame runs, so it is still the offset the shaken picture was drawn with.
    const Vec2 offset = ui->VibrationOffset();
    // An offset that rounds to no whole pixel would leave nothing for the checks below to see.
    ASSERT_TRUE(std::lround(offset.x) != 0 || std::lround(offset.y) != 0);
    EXPECT_NE(still->rgba, shaken->rgba);
    // The square's left edge moved with the offset (x right, y up).
    const int edge = 220 + static_cast<int>(std::lround(offset.x));
    // Rows run down while the offset's y runs up, hence the minus: an offset of (3, -2) puts the
    // edge at column 223 and the middle row at 482.
    const int row = 480 - static_cast<int>(std::lround(offset.y));
    EXPECT_TRUE(test::Near(shaken->At(edge + 1, row), kRed, 0));
    EXPECT_TRUE(test::Near(shaken->At(edge - 2, row), {20, 20, 60, 255}, 0));

    // Once it is over, the content is back in place.
    rt->RunFrames(60);
    render->RequestScreenshot(dir / "after.png");
    rt->RunFrame();
    // Compares the whole pictures byte for byte, so even a shift of one pixel left over would
    // show.
    EXPECT_EQ(LoadBitmap(dir / "after.png")->rgba, still->rgba);
}

TEST_F(WindowedTest, ResizingTheWindowResizesTheUiScreen) {
    StartWindowed();
    // The runtime takes over the new size during the next frame, and the square stays centred, now
    // at (300, 400).
    render->SetTargetSize(600, 800);
    rt->RunFrame();
    EXPECT_EQ(ui->ScreenWidth(), 600);
    EXPECT_EQ(ui->ScreenHeight(), 800);
    const Bitmap frame = render->CaptureFrame();
    EXPECT_EQ(frame.width, 600);
    EXPECT_EQ(frame.height, 800);
    EXPECT_TRUE(test::Near(frame.At(300, 400), kRed, 0));
}

// The offscreen driver presents at once, whatever the renderer says of its vsync.
TEST_F(WindowedTest, FramesNeverComeFasterThanTheFrameRate) {
    StartWindowed(50);
    // One frame runs before timing starts, so that start-up cost is not measured.
    rt->RunFrame();
    const auto start = std::chrono::steady_clock::now();
    rt->RunFrames(6);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // At 50 frames a second each takes 0.02 s, so six need 0.12 s; 5 ms are allowed for timing
    // error. Real time is measured here, as the runtime itself runs on a manual clock.
    EXPECT_GE(seconds, 6 * 0.02 - 0.005);
}

TEST_F(WindowedTest, NoDisplayMeansAnErrorAndAHeadlessRun) {
    ::setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    LogCapture log;
    RenderOptions options;
    options.mode = RenderMode::Windowed;
    // Calls Start directly, because StartWindowed treats a window that did not open as a reason to
    // skip.
    Start(options);
    EXPECT_FALSE(render->WindowOpen());
    EXPECT_EQ(render->Mode(), RenderMode::Headless);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "window cannot be opened"));
    rt->RunFrames(3);
    // After the fallback the headless rule holds again: no frame is drawn until CaptureFrame asks
    // for one.
    EXPECT_EQ(render->FramesDrawn(), 0);
    EXPECT_TRUE(test::Near(render->CaptureFrame().At(270, 480), kRed, 0));
}

} // namespace
} // namespace zp
