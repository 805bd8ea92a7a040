// The desktop WeChat app's authorisation page in the game window: a full-screen overlay
// above the game (and above the ads) with a white card: the WeChat badge, the app's name,
// "申请获得你的公开信息（昵称、头像）" and the buttons "同意" and "取消". Drawn with simple
// shapes and the UI's CJK font; no picture files needed.
//
// The presenter call comes from any thread (the native layer's own); it is queued and shown
// from the start of the next frame's input stage. While a page shows it takes every tap and
// key. A tap on "同意" answers true, a tap on "取消" false, and so do Escape and the back
// key (false). Questions asked while one shows wait for it and follow in order. `answer` is
// called on the frame loop, exactly once, never while a lock is held.
//
// Once the render system is gone (the window closed) every question still open or waiting is
// answered false at once, and so is every later one, on the caller's thread.
#pragma once

#include "platform/render/OverlayPainter.h"
#include "platform/render/ScreenOverlay.h"
#include "platform/sdk/WxAuthPresenter.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace zp {

class RenderSystem;

class WxAuthOverlay final : public sdk::WxAuthPresenter, public ScreenOverlay {
public:
    // Makes the overlay and puts it on top of the render system's overlays (call it on the
    // frame loop). Hand the result to the desktop WeChat stand-in as its presenter.
    static std::shared_ptr<WxAuthOverlay> Install(RenderSystem& render);

    ~WxAuthOverlay() override;
    WxAuthOverlay(const WxAuthOverlay&) = delete;
    WxAuthOverlay& operator=(const WxAuthOverlay&) = delete;

    // --- sdk::WxAuthPresenter (any thread) ---
    void PresentWxAuthorization(const sdk::WxAuthRequest& request, std::function<void(bool approved)> answer) override;

    // --- what is on the screen (frame loop; as of the latest applied calls) ---
    bool Showing() const { return m_current.has_value(); }
    int Waiting() const { return static_cast<int>(m_waiting.size()); }
    std::optional<sdk::WxAuthRequest> ShowingRequest() const;
    // In overlay pixels (origin top-left, y down); nothing while no page shows.
    std::optional<PixelRect> Card() const;
    std::optional<PixelRect> AgreeButton() const;
    std::optional<PixelRect> CancelButton() const;
    std::optional<PixelRect> Badge() const;

    // --- ScreenOverlay (frame loop) ---
    void Sync(int screenWidth, int screenHeight) override;
    void Paint(OverlayPainter& painter) override;
    bool CapturesInput() const override { return m_current.has_value(); }
    bool Contains(Vec2 point) const override;
    void OnPointer(const PointerEvent& event) override;
    void OnKey(Key key) override;
    void OnDetached() override;

private:
    struct Token {
        explicit Token() = default;
    };

public:
    explicit WxAuthOverlay(Token) {}  // made by Install only

private:
    struct Question {
        sdk::WxAuthRequest request;
        std::function<void(bool)> answer;
    };
    struct Layout {
        PixelRect card, badge, name, product, rule, line, agree, cancel;
    };
    enum class PressTarget { None, Agree, Cancel, Elsewhere };

    Layout LayoutNow() const;
    PressTarget TargetAt(Vec2 point) const;
    // Takes the page off, shows the next one and answers (after the state is settled).
    void Answer(bool approved);
    void StartNext();

    mutable std::mutex m_mutex;
    std::vector<Question> m_inbox;
    bool m_detached = false;

    // Frame loop only.
    int m_screenWidth = 0, m_screenHeight = 0;
    std::optional<Question> m_current;
    std::deque<Question> m_waiting;
    PressTarget m_press = PressTarget::None;
};

} // namespace zp
