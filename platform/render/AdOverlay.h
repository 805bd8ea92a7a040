// The ad-mediation stand-in's screen in the game window: rewarded videos and interstitials as
// full-screen overlays above the game, the bottom banner and native ads at their pixel
// rectangles. Drawn with simple shapes and the UI's CJK font; no picture files needed.
//
// The presenter calls come from any thread (the SDK's own); they are queued and applied on
// the frame loop at the start of the next frame's input stage (or, for calls made during a
// frame, before that frame is drawn). `done` and `closed` are called on the frame loop,
// exactly once each, never while a lock is held.
//
// Rewarded video: a countdown of the given seconds on the render system's frame time
// ("N 秒后可获得奖励"); the close button (X, top-right) skips it while it runs: done(false).
// When it runs out, done(true) is called in that very frame and the overlay shows
// "奖励已获得" for kRewardedLingerSeconds more (a tap on the close button ends that sooner),
// then goes by itself, so an unattended window never stays blocked behind a finished video.
// Interstitial: an ad picture with a close button; closed() when the button is tapped (or
// Escape / the back key is pressed). Full-screen ads asked for while one is up wait for it
// and follow in order. Taps elsewhere on a full-screen ad, and taps on a banner or native
// ad, count as clicks (ClickCount, SetClickListener); a press that moved further than the
// UI's drag threshold is no click. None of them reach the game.
//
// Once the render system is gone every ad still waiting or showing is finished at once
// (done(false), closed()), and so is every later one, on the caller's thread.
#pragma once

#include "platform/render/OverlayPainter.h"
#include "platform/render/ScreenOverlay.h"
#include "platform/sdk/AdPresenter.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zp {

class RenderSystem;

class AdOverlay final : public sdk::AdPresenter, public ScreenOverlay {
public:
    enum class AdKind { RewardedVideo, Interstitial, Banner, Native };
    enum class FullScreen { None, RewardedVideo, Interstitial };

    static constexpr double kRewardedLingerSeconds = 1.5;
    // Native text sizes are scale-independent pixels: a 360-pixel-wide screen shows them
    // one to one, a 1080-pixel one three times larger, as on a phone.
    static constexpr float kNativeTextBaseWidth = 360;

    // Makes the presenter and puts it on top of the render system's overlays (call it on the
    // frame loop). Hand the result to the ad-mediation service as its presenter.
    static std::shared_ptr<AdOverlay> Install(RenderSystem& render);

    ~AdOverlay() override;
    AdOverlay(const AdOverlay&) = delete;
    AdOverlay& operator=(const AdOverlay&) = delete;

    // --- sdk::AdPresenter (any thread) ---
    void PresentRewardedVideo(const std::string& placementId, double seconds, std::function<void(bool rewarded)> done) override;
    void PresentInterstitial(const std::string& placementId, std::function<void()> closed) override;
    void PresentBanner(const std::string& placementId, int widthPx, int heightPx) override;
    void RemoveBanner(const std::string& placementId) override;
    void PresentNative(const std::string& placementId, const sdk::NativeLayout& layout) override;
    void RemoveNative(const std::string& placementId) override;

    // --- what is on the screen (frame loop; as of the latest applied calls) ---
    FullScreen Showing() const;
    std::string ShowingPlacement() const;  // the full-screen ad's placement id, empty when none
    int QueuedFullScreen() const { return static_cast<int>(m_waiting.size()); }
    // Seconds left on the rewarded countdown (0 once it ran out); nothing without a video.
    std::optional<double> RewardSecondsLeft() const;
    // The text the countdown shows now ("15 秒后可获得奖励", "奖励已获得").
    std::string CountdownText() const;
    // The close button of the full-screen ad, in overlay pixels (origin top-left, y down).
    std::optional<PixelRect> CloseButton() const;
    std::optional<PixelRect> BannerRect(const std::string& placementId) const;
    // The native ad's frame on the screen, and one of its elements in screen pixels.
    std::optional<PixelRect> NativeFrame(const std::string& placementId) const;
    std::optional<PixelRect> NativeElementRect(const std::string& placementId, int element) const;
    int ClickCount(AdKind kind, const std::string& placementId) const;
    // Called on the frame loop for every click; the mediation stand-in reports it onwards.
    void SetClickListener(std::function<void(AdKind, const std::string& placementId)> listener);

    // Element indices of NativeElementRect, in the layout's order.
    enum NativeElementIndex { kFrame, kMainImage, kIcon, kTitle, kDescription, kCallToAction, kAdLogo, kNativeElementCount };

    // --- ScreenOverlay (frame loop) ---
    void Sync(int screenWidth, int screenHeight) override;
    void Advance(float seconds) override;
    void Paint(OverlayPainter& painter) override;
    bool CapturesInput() const override;
    bool Contains(Vec2 point) const override;
    void OnPointer(const PointerEvent& event) override;
    void OnKey(Key key) override;
    void OnDetached() override;

    // "#rrggbb", "#aarrggbb" (alpha first, as the SDK's layouts give it) or "clearColor";
    // nothing for anything else.
    static std::optional<Color> ParseLayoutColor(const std::string& text);

private:
    struct Token {
        explicit Token() = default;
    };

public:
    explicit AdOverlay(Token) {}  // made by Install only

private:

    struct FullScreenAd {
        FullScreen kind = FullScreen::None;
        std::string placementId;
        double seconds = 0;   // rewarded: countdown length
        double elapsed = 0;   // time on screen
        bool rewarded = false;
        double lingered = 0;  // after the reward
        std::function<void(bool)> done;
        std::function<void()> closed;
    };
    struct Banner {
        std::string placementId;
        int width = 0, height = 0;
    };
    struct NativeElementLook {
        PixelRect rect;        // screen pixels
        Color background;      // clear for "clearColor"
        Color text;
        int textPixels = 0;
    };
    struct Native {
        std::string placementId;
        sdk::NativeLayout layout;
        NativeElementLook elements[kNativeElementCount];
    };
    struct Command {
        enum class Type { Rewarded, Interstitial, Banner, RemoveBanner, Native, RemoveNative } type;
        FullScreenAd ad;
        Banner banner;
        sdk::NativeLayout layout;
        std::string placementId;
    };
    // Who a press on the overlay started on; a click is a release on the same thing.
    enum class PressTarget { None, Close, FullScreenContent, Banner, Native };

    void Post(Command command);
    void Apply(Command& command);
    void StartNext();
    // Takes the full-screen ad off and calls its callback (after the state is settled).
    void Finish(bool rewarded);
    void Click(AdKind kind, const std::string& placementId);
    NativeElementLook LookOf(const sdk::NativeElement& element, int originX, int originY, bool isFrame,
                             const std::string& placementId, const char* name) const;
    void Relayout(Native& native) const;
    PixelRect BannerRectOf(const Banner& banner) const;
    PixelRect CloseRect() const;
    PixelRect VideoRect() const;
    PressTarget TargetAt(Vec2 point, std::string* placementId) const;

    void PaintRewarded(OverlayPainter& painter, const FullScreenAd& ad) const;
    void PaintInterstitial(OverlayPainter& painter, const FullScreenAd& ad) const;
    void PaintClose(OverlayPainter& painter) const;
    void PaintBanner(OverlayPainter& painter, const Banner& banner) const;
    void PaintNative(OverlayPainter& painter, const Native& native) const;

    // Shared with the callers' threads.
    mutable std::mutex m_mutex;
    std::vector<Command> m_inbox;
    bool m_detached = false;

    // Frame loop only.
    int m_screenWidth = 0, m_screenHeight = 0;
    std::optional<FullScreenAd> m_current;
    std::deque<FullScreenAd> m_waiting;
    std::vector<Banner> m_banners;  // in the order they came, later ones on top
    std::vector<Native> m_natives;
    double m_clock = 0;  // overlay time, drives the animations
    PressTarget m_press = PressTarget::None;
    std::string m_pressPlacement;
    Vec2 m_pressAt;
    struct ClickRecord {
        AdKind kind;
        std::string placementId;
        int count;
    };
    std::vector<ClickRecord> m_clicks;
    std::function<void(AdKind, const std::string&)> m_clickListener;
};

} // namespace zp
