#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/AdOverlay.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Ui.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace zp {
namespace {

constexpr Rgba8 kBackdrop{20, 20, 60, 255};  // the render system's clear colour here
constexpr Rgba8 kGameRed{255, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kTeal{0x21, 0xbc, 0xab, 255};

// Pointer events queued by the test, pushed at the next frame's input stage.
class Feed : public InputSource {
public:
    std::vector<PointerEvent> queued;
    std::vector<Key> keys;
    void Poll(PointerInput& pointer, Runtime&) override {
        for (const PointerEvent& e : queued) pointer.Push(e);
        for (Key k : keys) pointer.PressKey(k);
        queued.clear();
        keys.clear();
    }
};

// Results of one full-screen ad, with the thread its callback came on.
struct Outcome {
    int calls = 0;
    std::optional<bool> rewarded;
    std::thread::id thread;
};

// A headless game window: a red game button over the whole canvas that counts its clicks,
// the test's pointer feed, and the ad overlay on top.
class AdOverlayTest : public ::testing::Test {
protected:
    void Start(int width = 540, int height = 960) {
        RuntimeOptions o;
        o.fixedStep = true;
        o.clock = std::make_shared<ManualClock>();
        rt = std::make_unique<Runtime>(o);
        RenderOptions ro;
        ro.width = width;
        ro.height = height;
        ro.clearColor = Color::FromRgba8(kBackdrop.r, kBackdrop.g, kBackdrop.b);
        render = &RenderSystem::Install(*rt, ro);
        ui = &UiSystem::Of(*rt);
        ui->AddInputSource(&feed);
        Node* canvas = rt->CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        Node* n = rt->CreateNode("GameButton", canvas);
        n->SetAnchors({0, 0}, {1, 1});
        n->SetSizeDelta({0, 0});
        n->AddComponent<Image>()->color = Color::FromRgba8(255, 0, 0);
        n->AddComponent<Button>()->onClick.AddListener([this] { ++gameClicks; });
        ads = AdOverlay::Install(*render);
        rt->RunFrame();
    }
    void TearDown() override {
        if (ui) ui->RemoveInputSource(&feed);
        rt.reset();
    }

    // Screen pixels have their origin bottom-left; overlay pixels top-left.
    Vec2 ToScreen(Vec2 overlay) const { return {overlay.x, static_cast<float>(ui->ScreenHeight()) - overlay.y}; }
    void Press(Vec2 at) { feed.queued.push_back({PointerEvent::Type::Down, ToScreen(at), 0, 0}); }
    void Release(Vec2 at) { feed.queued.push_back({PointerEvent::Type::Up, ToScreen(at), 0, 0}); }
    void Tap(Vec2 at) {
        Press(at);
        Release(at);
        rt->RunFrame();
    }
    // The game saw nothing of this frame's pointer input.
    ::testing::AssertionResult GameSawNothing(Vec2 positionBefore) const {
        const PointerInput& p = ui->Pointer();
        if (!p.Events().empty()) return ::testing::AssertionFailure() << p.Events().size() << " events reached the game";
        if (p.Held() || p.PressedThisFrame() || p.ReleasedThisFrame()) return ::testing::AssertionFailure() << "buttons changed";
        if (p.Position() != positionBefore) return ::testing::AssertionFailure() << "the position moved";
        return ::testing::AssertionSuccess();
    }
    std::function<void(bool)> Record(Outcome& out) {
        return [&out](bool rewarded) {
            ++out.calls;
            out.rewarded = rewarded;
            out.thread = std::this_thread::get_id();
        };
    }
    // How many pixels of a rectangle are brighter than `level` on every channel.
    static int BrightPixels(const Bitmap& b, const PixelRect& r, int level = 220) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.Bottom()); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.Right()); ++x) {
                const Rgba8 c = b.At(x, y);
                if (c.r > level && c.g > level && c.b > level) ++n;
            }
        }
        return n;
    }

    std::unique_ptr<Runtime> rt;
    RenderSystem* render = nullptr;
    UiSystem* ui = nullptr;
    Feed feed;
    std::shared_ptr<AdOverlay> ads;
    int gameClicks = 0;
    // Outlive the test body: ads still showing are answered when the fixture tears down.
    Outcome out, first, second, third, later;
    int closed = 0;
};

TEST_F(AdOverlayTest, RewardedVideoCoversTheGameWithItsCountdownAndCloseButton) {
    Start();
    ads->PresentRewardedVideo("video-1", 15, Record(out));
    rt->RunFrame();
    ASSERT_EQ(ads->Showing(), AdOverlay::FullScreen::RewardedVideo);
    EXPECT_EQ(ads->ShowingPlacement(), "video-1");
    EXPECT_EQ(ads->CountdownText(), "15 秒后可获得奖励");

    const Bitmap frame = render->CaptureFrame();
    ASSERT_FALSE(frame.Empty());
    EXPECT_TRUE(SavePng(frame, "/tmp/adoverlay-rewarded.png"));
    // Nothing of the red game shows anywhere on the sampled grid.
    for (int y = 5; y < frame.height; y += 40) {
        for (int x = 5; x < frame.width; x += 40) ASSERT_FALSE(test::Near(frame.At(x, y), kGameRed, 40)) << x << "," << y;
    }
    // The close button: a dark disc at the top-right with a white cross through its centre.
    const std::optional<PixelRect> close = ads->CloseButton();
    ASSERT_TRUE(close.has_value());
    EXPECT_GT(close->x, frame.width * 0.75f);
    EXPECT_LT(close->y, frame.height * 0.1f);
    const Vec2 c = close->Centre();
    EXPECT_TRUE(test::Near(frame.At(static_cast<int>(c.x), static_cast<int>(c.y)), kWhite, 10));
    const Rgba8 rim = frame.At(static_cast<int>(c.x), static_cast<int>(close->y + close->height * 0.12f));
    EXPECT_LT(rim.r, 90);
    // The countdown label is drawn at the top-left, and the video area below is colourful.
    EXPECT_GT(BrightPixels(frame, {0, close->y, frame.width * 0.6f, close->height}), 40);
    const Rgba8 video = frame.At(frame.width / 2, frame.height / 2);
    EXPECT_GT(std::max({video.r, video.g, video.b}) - std::min({video.r, video.g, video.b}), 40);

    // Five seconds later the countdown says so and the picture has moved.
    rt->RunFrames(300);
    EXPECT_EQ(ads->CountdownText(), "10 秒后可获得奖励");
    const Bitmap later = render->CaptureFrame();
    EXPECT_NE(later.rgba, frame.rgba);
    EXPECT_EQ(out.calls, 0);
}

TEST_F(AdOverlayTest, TheCloseButtonSkipsTheVideoAndTheGameSeesNoneOfThePointer) {
    Start();
    ads->PresentRewardedVideo("video-1", 15, Record(out));
    rt->RunFrame();
    const Vec2 before = ui->Pointer().Position();

    // A tap on the video itself (a click on the ad), and a drag across it (none), stay with the ad.
    Tap({100, 500});
    EXPECT_TRUE(GameSawNothing(before));
    Press({200, 300});
    feed.queued.push_back({PointerEvent::Type::Move, ToScreen({260, 700}), 0, 0});
    rt->RunFrame();
    EXPECT_TRUE(GameSawNothing(before));
    Release({260, 700});
    rt->RunFrame();
    EXPECT_TRUE(GameSawNothing(before));
    EXPECT_EQ(ads->ClickCount(AdOverlay::AdKind::RewardedVideo, "video-1"), 1);
    EXPECT_EQ(out.calls, 0);

    const Vec2 close = ads->CloseButton()->Centre();
    Tap(close);
    EXPECT_TRUE(GameSawNothing(before));
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.rewarded, std::optional<bool>(false));
    EXPECT_EQ(out.thread, std::this_thread::get_id());
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
    EXPECT_EQ(gameClicks, 0);

    // With the overlay gone the same tap is the game's again.
    Tap(close);
    EXPECT_EQ(gameClicks, 1);
    EXPECT_EQ(out.calls, 1);
}

TEST_F(AdOverlayTest, TheCountdownEndingRewardsAtOnceThenTheOverlayGoes) {
    Start();
    ads->PresentRewardedVideo("video-1", 1, Record(out));
    // Applied in the first frame and counted from it: 60 frames of 1/60 s.
    rt->RunFrames(59);
    EXPECT_EQ(out.calls, 0);
    EXPECT_EQ(ads->CountdownText(), "1 秒后可获得奖励");
    rt->RunFrame();
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.rewarded, std::optional<bool>(true));
    EXPECT_EQ(ads->CountdownText(), "奖励已获得");
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::RewardedVideo);
    EXPECT_TRUE(render->SaveScreenshot("/tmp/adoverlay-rewarded-done.png"));

    // It lingers, still holding the pointer, then goes by itself; done is not called again.
    Tap({270, 480});
    EXPECT_EQ(gameClicks, 0);
    rt->RunFrames(static_cast<int>(AdOverlay::kRewardedLingerSeconds * 60));
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
    EXPECT_EQ(out.calls, 1);
}

TEST_F(AdOverlayTest, ClosingAfterTheRewardOnlyCloses) {
    Start();
    ads->PresentRewardedVideo("video-1", 0.5, Record(out));
    rt->RunFrames(31);
    ASSERT_EQ(out.calls, 1);
    Tap(ads->CloseButton()->Centre());
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
    EXPECT_EQ(out.calls, 1);
    EXPECT_EQ(out.rewarded, std::optional<bool>(true));
}

TEST_F(AdOverlayTest, AGamePressCutOffByAnAdIsReleasedWhenTheAdGoes) {
    Start();
    Press({270, 480});
    rt->RunFrame();
    ASSERT_TRUE(ui->Pointer().Held());

    ads->PresentRewardedVideo("video-1", 15, Record(out));
    Release({270, 480});
    rt->RunFrame();
    // The release landed on the ad: the game still sees its press, frozen.
    EXPECT_TRUE(ui->Pointer().Held());
    EXPECT_TRUE(ui->Pointer().Events().empty());

    // Once the ad has gone the game gets its release, where it last saw the pointer.
    const Vec2 gameSaw = ui->Pointer().Position();
    Tap(ads->CloseButton()->Centre());
    EXPECT_FALSE(ui->Pointer().Held());
    EXPECT_TRUE(ui->Pointer().ReleasedThisFrame());
    ASSERT_EQ(ui->Pointer().Events().size(), 1u);
    EXPECT_EQ(ui->Pointer().Events()[0].type, PointerEvent::Type::Up);
    EXPECT_EQ(ui->Pointer().Position(), gameSaw);
    EXPECT_EQ(out.calls, 1);
    rt->RunFrame();
    EXPECT_FALSE(ui->Pointer().Held());
    EXPECT_TRUE(ui->Pointer().Events().empty());
}

TEST_F(AdOverlayTest, KeysGoToTheFullScreenAd) {
    Start();
    ads->PresentRewardedVideo("video-1", 15, Record(out));
    ads->PresentInterstitial("inter-1", [&] { ++closed; });
    rt->RunFrame();
    // A running video ignores the back key; the game does not get it either.
    feed.keys.push_back(Key::Back);
    rt->RunFrame();
    EXPECT_TRUE(ui->Pointer().Keys().empty());
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::RewardedVideo);
    Tap(ads->CloseButton()->Centre());
    // The interstitial waited its turn; Escape closes it.
    ASSERT_EQ(ads->Showing(), AdOverlay::FullScreen::Interstitial);
    feed.keys.push_back(Key::Escape);
    rt->RunFrame();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
    feed.keys.push_back(Key::Escape);
    rt->RunFrame();
    EXPECT_EQ(ui->Pointer().Keys(), std::vector<Key>{Key::Escape});
}

TEST_F(AdOverlayTest, InterstitialShowsAPictureAndClosesOnItsButton) {
    Start();
    ads->PresentInterstitial("inter-1", [&] { ++closed; });
    rt->RunFrame();
    ASSERT_EQ(ads->Showing(), AdOverlay::FullScreen::Interstitial);
    const Bitmap frame = render->CaptureFrame();
    EXPECT_TRUE(SavePng(frame, "/tmp/adoverlay-interstitial.png"));
    // The game is dimmed to near black around a white card holding the picture.
    const Rgba8 edge = frame.At(5, frame.height / 2);
    EXPECT_LT(edge.r, 60);
    EXPECT_GT(BrightPixels(frame, {0, frame.height * 0.7f, static_cast<float>(frame.width), 30}), 100);
    const Vec2 close = ads->CloseButton()->Centre();
    EXPECT_TRUE(test::Near(frame.At(static_cast<int>(close.x), static_cast<int>(close.y)), kWhite, 10));

    Tap({270, 400});
    EXPECT_EQ(ads->ClickCount(AdOverlay::AdKind::Interstitial, "inter-1"), 1);
    EXPECT_EQ(closed, 0);
    Tap(close);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(gameClicks, 0);
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
}

TEST_F(AdOverlayTest, FullScreenAdsQueueAndEachAnswersOnce) {
    Start();
    ads->PresentRewardedVideo("video-1", 15, Record(first));
    ads->PresentInterstitial("inter-1", [&] { ++closed; });
    ads->PresentRewardedVideo("video-2", 0.25, Record(second));
    rt->RunFrame();
    EXPECT_EQ(ads->ShowingPlacement(), "video-1");
    EXPECT_EQ(ads->QueuedFullScreen(), 2);
    // Pressing on the close button but letting go elsewhere is no tap.
    Press(ads->CloseButton()->Centre());
    Release({270, 600});
    rt->RunFrame();
    EXPECT_EQ(first.calls, 0);
    Tap(ads->CloseButton()->Centre());
    EXPECT_EQ(first.rewarded, std::optional<bool>(false));
    EXPECT_EQ(ads->ShowingPlacement(), "inter-1");
    Tap(ads->CloseButton()->Centre());
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ads->ShowingPlacement(), "video-2");
    rt->RunFrames(16);
    EXPECT_EQ(second.rewarded, std::optional<bool>(true));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
}

TEST_F(AdOverlayTest, BannerIsAStripAtTheBottomThatTakesOnlyItsOwnTaps) {
    Start(1080, 1920);
    std::vector<std::string> clicks;
    ads->SetClickListener([&](AdOverlay::AdKind kind, const std::string& id) {
        if (kind == AdOverlay::AdKind::Banner) clicks.push_back(id);
    });
    ads->PresentBanner("banner-1", 1080, 150);
    rt->RunFrame();
    EXPECT_EQ(ads->BannerRect("banner-1"), std::optional<PixelRect>(PixelRect{0, 1770, 1080, 150}));
    Bitmap frame = render->CaptureFrame();
    EXPECT_TRUE(SavePng(frame, "/tmp/adoverlay-banner.png"));
    EXPECT_TRUE(test::Near(frame.At(0, 1770), kWhite, 3));
    EXPECT_TRUE(test::Near(frame.At(0, 1769), kGameRed, 12));
    EXPECT_TRUE(test::Near(frame.At(1079, 1919), {226, 236, 248, 255}, 4));

    // The game keeps what lies outside the strip; a tap inside is the banner's.
    Tap({540, 1700});
    EXPECT_EQ(gameClicks, 1);
    Tap({540, 1850});
    EXPECT_EQ(gameClicks, 1);
    EXPECT_EQ(ads->ClickCount(AdOverlay::AdKind::Banner, "banner-1"), 1);
    EXPECT_EQ(clicks, std::vector<std::string>{"banner-1"});

    // A narrower one is centred; presenting the same id again resizes it.
    ads->PresentBanner("banner-1", 600, 100);
    rt->RunFrame();
    frame = render->CaptureFrame();
    EXPECT_TRUE(test::Near(frame.At(239, 1919), kGameRed, 12));
    EXPECT_FALSE(test::Near(frame.At(240, 1919), kGameRed, 60));
    EXPECT_TRUE(test::Near(frame.At(240, 1820), kWhite, 3));
    EXPECT_TRUE(test::Near(frame.At(240, 1819), kGameRed, 12));
    EXPECT_TRUE(test::Near(frame.At(840, 1919), kGameRed, 12));

    ads->RemoveBanner("banner-1");
    rt->RunFrame();
    EXPECT_FALSE(ads->BannerRect("banner-1").has_value());
    Tap({540, 1850});
    EXPECT_EQ(gameClicks, 2);
}

// The native ad's layout on a 1080 x 1920 screen with a 1080-unit canvas, the way the ad
// facade builds it: W = 1080, H = 812, k = trunc(0.33 H - 6) = 261.
sdk::NativeLayout FacadeLayout(int screenW, int screenH, int W, int H) {
    const float h = static_cast<float>(H);
    auto t = [](float v) { return static_cast<int>(v); };
    const int k = t(0.33f * h - 6);
    sdk::NativeLayout l;
    l.frame = {t((screenW - W) / 2.0f), screenH - H, W, H, "#ffffff", "#000000", 17};
    l.mainImage = {3, 3, W - 6, t(0.667f * h) - 6, "clearColor", "#000000", 17};
    l.icon = {3, t(0.667f * h + 3), k, k, "clearColor", "#000000", 17};
    l.title = {t(0.33f * h), t(0.667f * h + 3), W - 6 - t(0.33f * h) - 2 * k, t(0.1089f * h), "clearColor", "#000000", 12};
    l.description = {t(0.33f * h), t(0.667f * h + 3) + t(0.1089f * h), W - 6 - 2 * k - t(0.33f * h), t(0.22011f * h),
                     "clearColor", "#777777", 10};
    l.callToAction = {W - 2 * k, H - k, 2 * k, k, "#ff21bcab", "#ffffff", 17};
    l.adLogo = {0, 0, 90, 60, "clearColor", "#000000", 17};
    return l;
}

TEST_F(AdOverlayTest, NativeAdIsDrawnAtItsLayoutRectangles) {
    Start(1080, 1920);
    ads->PresentNative("native-1", FacadeLayout(1080, 1920, 1080, 812));
    rt->RunFrame();
    EXPECT_EQ(ads->NativeFrame("native-1"), std::optional<PixelRect>(PixelRect{0, 1108, 1080, 812}));
    const std::optional<PixelRect> cta = ads->NativeElementRect("native-1", AdOverlay::kCallToAction);
    EXPECT_EQ(cta, std::optional<PixelRect>(PixelRect{558, 1659, 522, 261}));
    EXPECT_EQ(ads->NativeElementRect("native-1", AdOverlay::kIcon), std::optional<PixelRect>(PixelRect{3, 1652, 261, 261}));

    const Bitmap frame = render->CaptureFrame();
    EXPECT_TRUE(SavePng(frame, "/tmp/adoverlay-native.png"));
    // The white frame from row 1108 down, the game above it.
    EXPECT_TRUE(test::Near(frame.At(0, 1108), kWhite, 0));
    EXPECT_TRUE(test::Near(frame.At(0, 1107), kGameRed, 12));
    EXPECT_TRUE(test::Near(frame.At(0, 1919), kWhite, 0));
    // The call-to-action button: 2k x k in its colour, its corners exactly where they belong.
    EXPECT_TRUE(test::Near(frame.At(558, 1659), kTeal, 0));
    EXPECT_TRUE(test::Near(frame.At(1079, 1919), kTeal, 0));
    EXPECT_TRUE(test::Near(frame.At(557, 1659), kWhite, 0));
    EXPECT_TRUE(test::Near(frame.At(558, 1658), kWhite, 0));
    EXPECT_GT(BrightPixels(frame, *cta, 250), 0);  // its white label
    // The main picture fills its rectangle inside the 3-pixel white edge.
    EXPECT_TRUE(test::Near(frame.At(2, 1200), kWhite, 0));
    EXPECT_FALSE(test::Near(frame.At(3, 1200), kWhite, 30));

    Tap({300, 1300});
    EXPECT_EQ(ads->ClickCount(AdOverlay::AdKind::Native, "native-1"), 1);
    EXPECT_EQ(gameClicks, 0);
    ads->RemoveNative("native-1");
    rt->RunFrame();
    EXPECT_FALSE(ads->NativeFrame("native-1").has_value());
    EXPECT_TRUE(test::Near(render->CaptureFrame().At(0, 1919), kGameRed, 12));
}

TEST(AdOverlayColors, LayoutColoursReadAsTheSdkWritesThem) {
    struct Case {
        const char* text;
        std::optional<Rgba8> expected;
    };
    const Case cases[] = {
        {"#ffffff", Rgba8{255, 255, 255, 255}},
        {"#777777", Rgba8{0x77, 0x77, 0x77, 255}},
        {"#ff21bcab", Rgba8{0x21, 0xbc, 0xab, 255}},  // alpha first
        {"#8021BCAB", Rgba8{0x21, 0xbc, 0xab, 0x80}},
        {"clearColor", Rgba8{0, 0, 0, 0}},
        {"ffffff", std::nullopt},
        {"#fffff", std::nullopt},
        {"#gg0000", std::nullopt},
        {"", std::nullopt},
        {"red", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Color> got = AdOverlay::ParseLayoutColor(c.text);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.text;
        if (!got) continue;
        const std::uint32_t rgba = got->ToRgba8();
        EXPECT_EQ(rgba, (std::uint32_t{c.expected->r} << 24) | (std::uint32_t{c.expected->g} << 16) |
                            (std::uint32_t{c.expected->b} << 8) | c.expected->a)
            << c.text;
    }
}

TEST_F(AdOverlayTest, BadLayoutValuesAreLoggedAndDrawnSafely) {
    Start(1080, 1920);
    LogCapture log;
    sdk::NativeLayout l = FacadeLayout(1080, 1920, 1080, 812);
    l.frame.backgroundColor = "white-ish";
    l.title.width = -50;
    ads->PresentNative("native-1", l);
    ads->PresentBanner("banner-1", 0, 150);
    ads->PresentRewardedVideo("video-1", std::nan(""), Record(out));
    rt->RunFrame();
    EXPECT_TRUE(log.Contains("unreadable background colour 'white-ish'"));
    EXPECT_TRUE(log.Contains("title has a negative size"));
    EXPECT_TRUE(log.Contains("banner 'banner-1' has no size"));
    EXPECT_TRUE(log.Contains("no valid length"));
    EXPECT_FALSE(ads->BannerRect("banner-1").has_value());
    EXPECT_EQ(ads->NativeElementRect("native-1", AdOverlay::kTitle)->width, 0);
    // A video without a length rewards in its first frame.
    EXPECT_EQ(out.rewarded, std::optional<bool>(true));
    EXPECT_FALSE(render->CaptureFrame().Empty());
}

TEST_F(AdOverlayTest, CallsFromAnotherThreadAreAppliedOnTheNextFrame) {
    Start(1080, 1920);
    std::thread sdk([&] {
        ads->PresentBanner("banner-1", 1080, 150);
        ads->PresentNative("native-1", FacadeLayout(1080, 1920, 1080, 812));
        ads->PresentRewardedVideo("video-1", 0.1, Record(out));
    });
    sdk.join();
    EXPECT_FALSE(ads->BannerRect("banner-1").has_value());
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::None);
    rt->RunFrame();
    EXPECT_TRUE(ads->BannerRect("banner-1").has_value());
    EXPECT_TRUE(ads->NativeFrame("native-1").has_value());
    EXPECT_EQ(ads->Showing(), AdOverlay::FullScreen::RewardedVideo);
    rt->RunFrames(6);
    // The answer comes on the frame loop, not on the caller's thread.
    ASSERT_EQ(out.calls, 1);
    EXPECT_EQ(out.thread, std::this_thread::get_id());

    std::thread remover([&] {
        ads->RemoveBanner("banner-1");
        ads->RemoveNative("native-1");
    });
    remover.join();
    EXPECT_TRUE(ads->BannerRect("banner-1").has_value());
    rt->RunFrame();
    EXPECT_FALSE(ads->BannerRect("banner-1").has_value());
    EXPECT_FALSE(ads->NativeFrame("native-1").has_value());
}

TEST_F(AdOverlayTest, AdsStillOwedAreAnsweredWhenTheWindowGoes) {
    Start();
    Outcome& showing = first;
    Outcome& queued = second;
    Outcome& waiting = third;
    ads->PresentRewardedVideo("video-1", 15, Record(showing));
    ads->PresentRewardedVideo("video-2", 15, Record(queued));
    rt->RunFrame();
    ads->PresentInterstitial("inter-1", [&] { ++closed; });
    ads->PresentRewardedVideo("video-3", 15, Record(waiting));  // never applied
    ui->RemoveInputSource(&feed);
    ui = nullptr;
    rt.reset();
    EXPECT_EQ(showing.rewarded, std::optional<bool>(false));
    EXPECT_EQ(queued.rewarded, std::optional<bool>(false));
    EXPECT_EQ(waiting.rewarded, std::optional<bool>(false));
    EXPECT_EQ(closed, 1);
    // The presenter outlives the window (the SDK holds it): it answers at once from now on.
    ads->PresentRewardedVideo("video-4", 15, Record(later));
    EXPECT_EQ(later.rewarded, std::optional<bool>(false));
    EXPECT_EQ(showing.calls + queued.calls + waiting.calls + later.calls, 4);
}

} // namespace
} // namespace zp
