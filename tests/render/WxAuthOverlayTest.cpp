/*
 * Runs WeChat's authorization page headless over a small game scene and checks its look, its
 * answers and its effect on the game's input. A question goes in through PresentWxAuthorization,
 * appears when a frame runs, and is answered through its callback after a queued tap or key is
 * polled by a later frame. Page, feed and game button share one Runtime, so nothing moves until
 * RunFrame is called. The last test puts the page behind DesktopWeChat, with a local issuer server
 * handing out the codes.
 */
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/WxAuthOverlay.h"
#include "platform/sdk/DesktopWeChat.h"
#include "platform/ui/Ui.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/sdk/WxIssuerServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <thread>
#include <vector>

namespace zp {
namespace {

constexpr Rgba8 kGameRed{255, 0, 0, 255};
constexpr Rgba8 kWhite{255, 255, 255, 255};
constexpr Rgba8 kWeChatGreen{0x07, 0xc1, 0x60, 255};
constexpr Rgba8 kCancelGrey{0xed, 0xed, 0xed, 255};

// Input queued by a test stays here until the next frame polls it. Poll empties both lists, so
// each entry is delivered once; pointer events go in before keys.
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

// What a callback reported. The call count exposes a double answer, an empty approved means no
// answer yet, and the thread shows where the callback ran.
struct Answer {
    int calls = 0;
    std::optional<bool> approved;
    std::thread::id thread;
};

// A headless window: a red game button over the whole canvas that counts its clicks, the
// test's pointer feed, and WeChat's page on top.
class WxAuthOverlayTest : public ::testing::Test {
protected:
    // The renderer is installed before the UI system is fetched, and the page goes in after the
    // game scene. The closing frame lets the scene settle before a test asks its first question.
    void SetUp() override {
        RuntimeOptions o;
        o.fixedStep = true;
        o.clock = std::make_shared<ManualClock>();
        rt = std::make_unique<Runtime>(o);
        RenderOptions ro;
        ro.width = 540;
        ro.height = 960;
        ro.clearColor = Color::FromRgba8(20, 20, 60);
        render = &RenderSystem::Install(*rt, ro);
        ui = &UiSystem::Of(*rt);
        ui->AddInputSource(&feed);
        Node* canvas = rt->CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<GraphicRaycaster>();
        Node* n = rt->CreateNode("GameButton", canvas);
        // Anchors at the corners with no size delta stretch the button over its parent, so a tap
        // the page lets through anywhere would raise gameClicks.
        n->SetAnchors({0, 0}, {1, 1});
        n->SetSizeDelta({0, 0});
        n->AddComponent<Image>()->color = Color::FromRgba8(255, 0, 0);
        n->AddComponent<Button>()->onClick.AddListener([this] { ++gameClicks; });
        page = WxAuthOverlay::Install(*render);
        rt->RunFrame();
    }
    // The feed has to leave the UI system while the runtime still exists. A test that ends the
    // runtime itself sets ui to null first, and then this step is skipped.
    void TearDown() override {
        if (ui) ui->RemoveInputSource(&feed);
        rt.reset();
    }

    // The page's rectangles count y down from the top, pointer positions count it up from the
    // bottom. With a screen height of 960, {4, 4} becomes {4, 956}.
    Vec2 ToScreen(Vec2 overlay) const { return {overlay.x, static_cast<float>(ui->ScreenHeight()) - overlay.y}; }
    void Press(Vec2 at) { feed.queued.push_back({PointerEvent::Type::Down, ToScreen(at), 0, 0}); }
    void Release(Vec2 at) { feed.queued.push_back({PointerEvent::Type::Up, ToScreen(at), 0, 0}); }
    // Press and release are queued together and handled within a single frame.
    void Tap(Vec2 at) {
        Press(at);
        Release(at);
        rt->RunFrame();
    }
    // The callback keeps a reference to the answer, so the Answer must live until the question is
    // settled or the window is gone.
    std::function<void(bool)> Record(Answer& out) {
        return [&out](bool approved) {
            ++out.calls;
            out.approved = approved;
            out.thread = std::this_thread::get_id();
        };
    }
    void Ask(Answer& out) { page->PresentWxAuthorization({"合成数字球", "Zephyra"}, Record(out)); }
    // Counts pixels within the tolerance of a colour. The edges are cut to whole pixels, with the
    // right and bottom ones excluded.
    static int PixelsNear(const Bitmap& b, const PixelRect& r, Rgba8 colour, int tolerance) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.Bottom()); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.Right()); ++x) {
                if (test::Near(b.At(x, y), colour, tolerance)) ++n;
            }
        }
        return n;
    }
    static int DarkPixels(const Bitmap& b, const PixelRect& r) {
        int n = 0;
        for (int y = static_cast<int>(r.y); y < static_cast<int>(r.Bottom()); ++y) {
            for (int x = static_cast<int>(r.x); x < static_cast<int>(r.Right()); ++x) {
                const Rgba8 c = b.At(x, y);
                // All three channels must be low, so white, the cancel grey and the green (whose g
                // is 193) do not count, while dark glyph pixels do.
                if (c.r < 90 && c.g < 90 && c.b < 90) ++n;
            }
        }
        return n;
    }

    std::unique_ptr<Runtime> rt;
    RenderSystem* render = nullptr;
    UiSystem* ui = nullptr;
    Feed feed;
    // Shared ownership lets the page outlive the runtime, which the test of the closing window
    // relies on.
    std::shared_ptr<WxAuthOverlay> page;
    int gameClicks = 0;
    Answer out, second, later;
};

TEST_F(WxAuthOverlayTest, ThePageDimsTheGameAndShowsTheCardWithItsBadgeNameLineAndButtons) {
    Ask(out);
    EXPECT_FALSE(page->Showing()) << "a question shows from the next frame";
    rt->RunFrame();
    ASSERT_TRUE(page->Showing());
    const Bitmap frame = render->CaptureFrame();
    ASSERT_FALSE(frame.Empty());
    EXPECT_TRUE(SavePng(frame, std::filesystem::path(ZEPHYRA_TEST_OUTPUT_DIR) / "wx-auth-overlay.png"));

    // The game shows through the dim screen, darkened.
    const Rgba8 corner = frame.At(4, 4);
    // The corner lies outside the card, where full red would read 255. A value between 60 and 140
    // shows that the game is neither hidden nor left undimmed.
    EXPECT_FALSE(test::Near(corner, kGameRed, 40));
    EXPECT_GT(corner.r, 60);
    EXPECT_LT(corner.r, 140);
    // A white card in the middle, the two buttons on it: 同意 green over 取消 grey, each
    // labelled (dark or white glyph pixels inside).
    const PixelRect card = *page->Card(), agree = *page->AgreeButton(), cancel = *page->CancelButton();
    // Eight pixels in from the left edge, at half height, the card is plain and no text or button
    // disturbs the sample.
    EXPECT_TRUE(test::Near(frame.At(static_cast<int>(card.x + 8), static_cast<int>(card.Centre().y)), kWhite, 2));
    EXPECT_GT(card.width, frame.width * 0.7f);
    EXPECT_LT(agree.Bottom(), cancel.y);
    const float agreeArea = agree.width * agree.height;
    EXPECT_GT(PixelsNear(frame, agree, kWeChatGreen, 6), agreeArea * 0.7f);
    // The wide tolerance also takes in the softened edges of the glyphs, yet stays far from the
    // green around them.
    EXPECT_GT(PixelsNear(frame, agree, kWhite, 40), 30) << "the 同意 label";
    EXPECT_GT(PixelsNear(frame, cancel, kCancelGrey, 4), cancel.width * cancel.height * 0.7f);
    EXPECT_GT(DarkPixels(frame, cancel), 30) << "the 取消 label";
    // The badge: mostly green with white bubbles in it.
    const PixelRect badge = *page->Badge();
    EXPECT_GT(PixelsNear(frame, badge, kWeChatGreen, 6), badge.width * badge.height * 0.35f);
    EXPECT_GT(PixelsNear(frame, badge, kWhite, 6), badge.width * badge.height * 0.15f);
    // The app's name and the line about the player's public information, between the badge
    // and the buttons.
    const PixelRect text{card.x, badge.Bottom(), card.width, agree.y - badge.Bottom()};
    EXPECT_GT(DarkPixels(frame, text), 400);
    EXPECT_EQ(out.calls, 0);
}

TEST_F(WxAuthOverlayTest, TheButtonsAndKeysAnswerOnceAndTheGameSeesNothing) {
    enum class Act { TapAgree, TapCancel, Escape, Back };
    struct Case {
        const char* name;
        Act act;
        bool approved;
    };
    for (const Case& c : {Case{"同意", Act::TapAgree, true}, Case{"取消", Act::TapCancel, false},
                          Case{"Escape", Act::Escape, false}, Case{"back key", Act::Back, false}}) {
        // A fresh answer for each round keeps the count of one meaningful, while the page and
        // gameClicks carry over from round to round.
        Answer answer;
        Ask(answer);
        rt->RunFrame();
        ASSERT_TRUE(page->Showing()) << c.name;
        // Taps on the dim screen and on the card away from the buttons do nothing.
        Tap({4, 4});
        Tap(page->Card()->Centre());
        Tap({page->Card()->x + 4, page->Card()->y + 4});
        // A press on one button released on the other is no tap.
        Press(page->AgreeButton()->Centre());
        Release(page->CancelButton()->Centre());
        // The queued press and release are both delivered in this frame, so the release meets the
        // button state the press left.
        rt->RunFrame();
        EXPECT_EQ(answer.calls, 0) << c.name;
        switch (c.act) {
        case Act::TapAgree: Tap(page->AgreeButton()->Centre()); break;
        case Act::TapCancel: Tap(page->CancelButton()->Centre()); break;
        case Act::Escape: feed.keys.push_back(Key::Escape); rt->RunFrame(); break;
        case Act::Back: feed.keys.push_back(Key::Back); rt->RunFrame(); break;
        }
        EXPECT_EQ(answer.calls, 1) << c.name;
        EXPECT_EQ(answer.approved, std::optional<bool>(c.approved)) << c.name;
        EXPECT_EQ(answer.thread, std::this_thread::get_id()) << c.name << ": answered on the frame loop";
        EXPECT_FALSE(page->Showing()) << c.name;
        // The page took the key out of the frame's list, so code that reads the keys afterwards
        // does not act on it too.
        EXPECT_TRUE(ui->Pointer().Keys().empty()) << c.name;
        EXPECT_EQ(gameClicks, 0) << c.name;
    }
    // The page gone, the game has its pointer back.
    Tap({270, 480});
    EXPECT_EQ(gameClicks, 1);
}

TEST_F(WxAuthOverlayTest, QuestionsFromAnotherThreadWaitTheirTurn) {
    std::thread native([&] {
        Ask(out);
        Ask(second);
    });
    // Joining before the first frame guarantees that both questions are already queued, in the
    // order they were asked, when the frame loop looks.
    native.join();
    rt->RunFrame();
    ASSERT_TRUE(page->Showing());
    // The count covers the questions behind the one on show, so two questions give 1.
    EXPECT_EQ(page->Waiting(), 1);
    Tap(page->CancelButton()->Centre());
    EXPECT_EQ(out.approved, std::optional<bool>(false));
    // No extra frame is run here: the frame that answered the first question has already brought
    // up the second.
    ASSERT_TRUE(page->Showing()) << "the second question follows";
    Tap(page->AgreeButton()->Centre());
    EXPECT_EQ(second.approved, std::optional<bool>(true));
    EXPECT_EQ(out.calls + second.calls, 2);
}

TEST_F(WxAuthOverlayTest, QuestionsStillOpenAreRefusedWhenTheWindowGoes) {
    Ask(out);
    rt->RunFrame();
    Ask(second);  // never applied
    // The feed is detached by hand and ui cleared because TearDown runs after the runtime is gone
    // and must not reach into its UI system.
    ui->RemoveInputSource(&feed);
    ui = nullptr;
    rt.reset();
    EXPECT_EQ(out.approved, std::optional<bool>(false));
    EXPECT_EQ(second.approved, std::optional<bool>(false));
    // The presenter outlives the window (WeChat's stand-in holds it): it answers at once now.
    Ask(later);
    // No frame runs after this question, so the refusal has to come from within the call itself.
    EXPECT_EQ(later.approved, std::optional<bool>(false));
    EXPECT_EQ(out.calls + second.calls + later.calls, 3);
}

// The page in front of the desktop WeChat app: 同意 brings a code from the issuer, 取消 none
// and no request.
TEST_F(WxAuthOverlayTest, AgreeingBringsACodeFromTheIssuerAndCancellingNothing) {
    LogCapture logs;
    test::WxIssuerServer issuer("wx0123456789abcdef");
    sdk::DesktopWeChat::Options options;
    options.apiUrl = issuer.ApiUrl();
    options.appId = "wx0123456789abcdef";
    options.userKey = "00112233445566778899aabbccddeeff";
    options.request = {"合成数字球", "Zephyra"};
    // The window's answer counts, not the setting.
    options.unattended = sdk::DesktopWeChat::Decision::Refuse;
    sdk::DesktopWeChat wechat(options);
    wechat.SetPresenter(page);

    // Agreeing goes first on purpose: it leaves one request at the issuer, and the cancelled round
    // then has to leave that count at 1.
    for (const bool agree : {true, false}) {
        // Authorize waits for the player's answer, which only comes from frames run on this
        // thread, so it needs a thread of its own.
        auto result = std::async(std::launch::async, [&] { return wechat.Authorize(); });
        // The question comes from another thread: frames run until it is there (a few
        // seconds of real time at most).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!page->Showing() && std::chrono::steady_clock::now() < deadline) {
            rt->RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(page->Showing()) << "the page comes up";
        ASSERT_EQ(page->ShowingRequest()->appName, "合成数字球");
        Tap(agree ? page->AgreeButton()->Centre() : page->CancelButton()->Centre());
        // The tap has already run its frame, so the time allowed here is for the worker to fetch
        // the code and return.
        ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const std::optional<std::string> code = result.get();
        if (agree) {
            ASSERT_TRUE(code.has_value());
            ASSERT_EQ(issuer.Issued().size(), 1u);
            EXPECT_EQ(*code, issuer.Issued()[0]);
        } else {
            EXPECT_EQ(code, std::nullopt);
            EXPECT_EQ(issuer.Requests().size(), 1u) << "取消 asks the issuer for nothing";
        }
    }
}

} // namespace
} // namespace zp
