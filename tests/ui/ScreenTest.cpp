// Screen <-> canvas mapping with letterboxing, the camera, raw pointer state and vibration.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

struct ScreenCase {
    int width, height;
    float canvasHeight;
    float ppu;
    ScreenRect viewport;
};

class ScreenMapping : public UiTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(ScreenMapping, LetterboxesTheCanvasAndMapsBothWays) {
    const ScreenCase c = GetParam();
    ui->SetScreenSize(c.width, c.height);
    EXPECT_FLOAT_EQ(ui->CanvasSize().x, 1080);
    EXPECT_FLOAT_EQ(ui->CanvasSize().y, c.canvasHeight);
    EXPECT_NEAR(ui->PixelsPerUnit(), c.ppu, 1e-5);
    const ScreenRect vp = ui->Viewport();
    EXPECT_NEAR(vp.x, c.viewport.x, 1e-3);
    EXPECT_NEAR(vp.y, c.viewport.y, 1e-3);
    EXPECT_NEAR(vp.width, c.viewport.width, 1e-3);
    EXPECT_NEAR(vp.height, c.viewport.height, 1e-3);

    // The viewport's corners are the canvas corners; its centre is the canvas origin.
    const Vec2 half = ui->CanvasSize() * 0.5f;
    const Vec2 lowerLeft = ui->ScreenToCanvas({vp.x, vp.y});
    const Vec2 upperRight = ui->ScreenToCanvas({vp.x + vp.width, vp.y + vp.height});
    EXPECT_NEAR(lowerLeft.x, -half.x, 1e-2);
    EXPECT_NEAR(lowerLeft.y, -half.y, 1e-2);
    EXPECT_NEAR(upperRight.x, half.x, 1e-2);
    EXPECT_NEAR(upperRight.y, half.y, 1e-2);
    const Vec2 centre = ui->ScreenToCanvas({c.width * 0.5f, c.height * 0.5f});
    EXPECT_NEAR(centre.x, 0, 1e-3);
    EXPECT_NEAR(centre.y, 0, 1e-3);

    const Vec2 p{-321.5f, 700.25f};
    const Vec2 back = ui->ScreenToCanvas(ui->CanvasToScreen(p));
    EXPECT_NEAR(back.x, p.x, 1e-2);
    EXPECT_NEAR(back.y, p.y, 1e-2);

    // Bars are outside the canvas.
    EXPECT_TRUE(ui->ScreenPointInCanvas({c.width * 0.5f, c.height * 0.5f}));
    if (vp.x > 1) {
        EXPECT_FALSE(ui->ScreenPointInCanvas({vp.x - 1, c.height * 0.5f}));
    }
    if (vp.y > 1) {
        EXPECT_FALSE(ui->ScreenPointInCanvas({c.width * 0.5f, vp.y - 1}));
    }

    // The root canvas takes the canvas size in the next frame.
    Frame();
    EXPECT_FLOAT_EQ(canvas->RectSize().x, 1080);
    EXPECT_FLOAT_EQ(canvas->RectSize().y, c.canvasHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, ScreenMapping,
    ::testing::Values(
        // 9:16 fills the screen.
        ScreenCase{540, 960, 1920, 0.5f, {0, 0, 540, 960}},
        // Wider than 9:16: 1080x1920 with bars left and right.
        ScreenCase{1000, 800, 1920, 800.0f / 1920, {275, 0, 450, 800}},
        // Taller than 9:20: 1080x2400 with bars above and below.
        ScreenCase{400, 1000, 2400, 400.0f / 1080, {0, (1000 - 2400 * 400.0f / 1080) / 2, 400, 2400 * 400.0f / 1080}},
        // Between 9:16 and 9:20 the height follows the aspect.
        ScreenCase{900, 1800, 2160, 900.0f / 1080, {0, 0, 900, 1800}}));

TEST_F(UiTest, RootCanvasIsSizedAtOnceAndNestedCanvasesAreLeftAlone) {
    EXPECT_FLOAT_EQ(canvas->RectSize().y, 1920);  // sized when it was enabled
    Node* nested = rt->CreateNode("Nested", canvas);
    nested->SetSizeDelta({100, 100});
    nested->AddComponent<Canvas>();
    ui->SetScreenSize(400, 1000);
    Frame();
    EXPECT_FLOAT_EQ(canvas->RectSize().y, 2400);
    EXPECT_FLOAT_EQ(nested->RectSize().x, 100);
}

TEST_F(UiTest, MainCameraIsFoundByNameThenByTag) {
    EXPECT_EQ(Camera::Main(*rt), nullptr);
    Node* tagged = rt->CreateNode("Cam2");
    tagged->SetTag("MainCamera");
    auto* byTag = tagged->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(*rt), byTag);
    Node* named = rt->CreateNode("Main Camera");
    auto* byName = named->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(*rt), byName);
    named->SetActive(false);
    EXPECT_EQ(Camera::Main(*rt), byTag);
    byTag->SetEnabled(false);
    EXPECT_EQ(Camera::Main(*rt), nullptr);
}

TEST_F(UiTest, CameraScreenToWorldFollowsLetterboxPositionAndSize) {
    Node* node = rt->CreateNode("Main Camera");
    auto* cam = node->AddComponent<Camera>();
    ui->SetScreenSize(1000, 800);  // bars left and right, 800/1920 px per unit
    const float ppu = 800.0f / 1920;

    Vec3 w = cam->ScreenToWorldPoint({500, 400, 0});
    EXPECT_NEAR(w.x, 0, 1e-3);
    EXPECT_NEAR(w.y, 0, 1e-3);
    // The right edge of the canvas (not of the window) is world x 540.
    w = cam->ScreenToWorldPoint({725, 400, 0});
    EXPECT_NEAR(w.x, 540, 1e-2);
    w = cam->ScreenToWorldPoint({500 + 100 * ppu, 400 - 200 * ppu, 5});
    EXPECT_NEAR(w.x, 100, 1e-2);
    EXPECT_NEAR(w.y, -200, 1e-2);
    EXPECT_NEAR(w.z, 5, 1e-4);

    // Moving the camera moves the view; a smaller orthographic size zooms in.
    node->SetLocalPosition({30, -40, -10});
    w = cam->ScreenToWorldPoint({500, 400, 10});
    EXPECT_NEAR(w.x, 30, 1e-3);
    EXPECT_NEAR(w.y, -40, 1e-3);
    EXPECT_NEAR(w.z, 0, 1e-4);
    cam->orthographicSize = 480;  // half of the default 960
    w = cam->ScreenToWorldPoint({725, 400, 0});
    EXPECT_NEAR(w.x, 30 + 270, 1e-2);

    const Vec3 s = cam->WorldToScreenPoint({130, 60, 0});
    const Vec3 back = cam->ScreenToWorldPoint(s);
    EXPECT_NEAR(back.x, 130, 1e-2);
    EXPECT_NEAR(back.y, 60, 1e-2);
}

TEST_F(UiTest, RawPointerStateAcrossFrames) {
    const PointerInput& p = ui->Pointer();
    Down({100, 200});
    Frame();
    EXPECT_TRUE(p.Held());
    EXPECT_TRUE(p.PressedThisFrame());
    EXPECT_FALSE(p.ReleasedThisFrame());
    EXPECT_NEAR(ui->ScreenToCanvas(p.Position()).x, 100, 1e-3);

    Frame();  // nothing new: still held, no edge
    EXPECT_TRUE(p.Held());
    EXPECT_FALSE(p.PressedThisFrame());

    Move({-50, 0});
    Frame();
    EXPECT_TRUE(p.Held());
    EXPECT_NEAR(ui->ScreenToCanvas(p.Position()).x, -50, 1e-3);

    Up({-50, 0});
    Frame();
    EXPECT_FALSE(p.Held());
    EXPECT_TRUE(p.ReleasedThisFrame());

    Frame();
    EXPECT_FALSE(p.ReleasedThisFrame());
    EXPECT_NEAR(ui->ScreenToCanvas(p.Position()).x, -50, 1e-3);  // the position stays

    // A press and a release in the same frame: both edges, not held.
    Down({0, 0});
    Up({0, 0});
    Frame();
    EXPECT_TRUE(p.PressedThisFrame());
    EXPECT_TRUE(p.ReleasedThisFrame());
    EXPECT_FALSE(p.Held());
}

TEST_F(UiTest, VibrationIsRecordedAndLastsItsDuration) {
    LogCapture log;
    Frame(2);
    ui->Vibrate(100);
    ASSERT_EQ(ui->Vibrations().size(), 1u);
    EXPECT_EQ(ui->Vibrations()[0].frame, 2);
    EXPECT_EQ(ui->Vibrations()[0].milliseconds, 100);
    EXPECT_TRUE(log.Contains("vibrate 100 ms"));
    EXPECT_TRUE(ui->VibrationActive());
    Frame(3);  // 50 ms
    EXPECT_TRUE(ui->VibrationActive());
    bool moved = false;
    for (int i = 0; i < 2; ++i) {
        moved = moved || ui->VibrationOffset() != Vec2{};
        Frame();
    }
    EXPECT_TRUE(moved);
    Frame(4);  // past 100 ms
    EXPECT_FALSE(ui->VibrationActive());
    EXPECT_EQ(ui->VibrationOffset(), Vec2{});
}

} // namespace
