/*
 * Queues authorisation questions from other threads and shows them one at a time as a modal card.
 * PresentWxAuthorization puts a question in m_inbox under m_mutex; Sync moves the inbox to
 * m_waiting on the frame loop, and StartNext makes the front one m_current. Pointer and key input
 * end in Answer, which takes the question off before calling back. Painting and hit testing both
 * use LayoutNow, so what is drawn and what reacts stay in step. OnDetached closes the inbox and
 * answers whatever is left with false.
 */
#include "platform/render/WxAuthOverlay.h"

#include "platform/render/RenderSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zp {
namespace {

const Color kWeChatGreen = Color::FromRgba8(0x07, 0xc1, 0x60);
const Color kInk = Color::FromRgba8(0x19, 0x19, 0x19);
const Color kMuted = Color::FromRgba8(0x88, 0x88, 0x88);
const Color kRule = Color::FromRgba8(0xe6, 0xe6, 0xe6);
const Color kCancelFill = Color::FromRgba8(0xed, 0xed, 0xed);
const Color kWhite = Color::White();

constexpr const char* kPermissionLine = "申请获得你的公开信息（昵称、头像）";

// Rounds to whole pixels but not below 8, so even a zero-sized layout asks for a positive font
// size.
int Px(float size) { return std::max(8, static_cast<int>(std::lround(size))); }

PixelRect Rounded(float x, float y, float w, float h) { return {std::round(x), std::round(y), std::round(w), std::round(h)}; }

// The badge: a green rounded square with two white speech bubbles, the small one in front.
void PaintBadge(OverlayPainter& p, const PixelRect& r) {
    const float s = r.width;
    p.FillRoundedRect(r, s * 0.22f, kWeChatGreen);
    const Vec2 c = r.Centre();
    auto bubble = [&](Vec2 centre, float radius, float eyes, bool outlined) {
        // The green disc is wider than the bubble by 0.035 of the badge, which leaves a visible
        // gap where the small bubble overlaps the big one.
        if (outlined) p.FillCircle(centre, radius + s * 0.035f, kWeChatGreen);
        p.FillCircle(centre, radius, kWhite);
        // The tail at the lower left (right for the small one), a few discs that taper.
        const float dir = outlined ? 1.0f : -1.0f;
        // The discs step outwards and shrink: the radius goes from about 0.203 of the bubble's to
        // 0.17.
        for (int i = 1; i <= 3; ++i) {
            const float t = static_cast<float>(i) / 3.0f;
            p.FillCircle({centre.x + dir * radius * (0.35f + 0.2f * t), centre.y + radius * (0.75f + 0.18f * t)},
                         radius * (0.22f - 0.05f * t), kWhite);
        }
        p.FillCircle({centre.x - radius * 0.36f, centre.y - radius * 0.12f}, eyes, kWeChatGreen);
        p.FillCircle({centre.x + radius * 0.36f, centre.y - radius * 0.12f}, eyes, kWeChatGreen);
    };
    bubble({c.x - s * 0.1f, c.y - s * 0.08f}, s * 0.27f, s * 0.038f, false);
    bubble({c.x + s * 0.15f, c.y + s * 0.13f}, s * 0.21f, s * 0.03f, true);
}

} // namespace

std::shared_ptr<WxAuthOverlay> WxAuthOverlay::Install(RenderSystem& render) {
    // Token is private, so other code cannot name it, while make_shared still finds a public
    // constructor.
    auto overlay = std::make_shared<WxAuthOverlay>(Token{});
    render.AddOverlay(overlay);
    return overlay;
}

WxAuthOverlay::~WxAuthOverlay() {
    // Normally OnDetached has answered everything; an overlay never installed still owes
    // its callers an answer.
    OnDetached();
}

void WxAuthOverlay::PresentWxAuthorization(const sdk::WxAuthRequest& request, std::function<void(bool)> answer) {
    {
        // The check and the push share one lock: a question is either in the inbox when OnDetached
        // empties it, or it sees m_detached here. Split them and a question could be left without
        // an answer.
        std::lock_guard lock(m_mutex);
        if (!m_detached) {
            m_inbox.push_back({request, std::move(answer)});
            return;
        }
    }
    // Nobody will ever see it: the player did not agree.
    if (answer) answer(false);
}

void WxAuthOverlay::Sync(int screenWidth, int screenHeight) {
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    std::vector<Question> questions;
    {
        std::lock_guard lock(m_mutex);
        // Swapping keeps the lock short and leaves m_waiting to the frame loop alone.
        questions.swap(m_inbox);
    }
    for (Question& q : questions) m_waiting.push_back(std::move(q));
    StartNext();
}

void WxAuthOverlay::StartNext() {
    if (m_current || m_waiting.empty()) return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
    // A press begun on the previous page must not count on this one, whose buttons lie in the same
    // place.
    m_press = PressTarget::None;
}

void WxAuthOverlay::Answer(bool approved) {
    if (!m_current) return;
    // The question leaves m_current and the next page is up before the callback runs, so a
    // callback that looks at the overlay sees the settled state, and the same question cannot be
    // answered again from inside it.
    Question q = std::move(*m_current);
    m_current.reset();
    StartNext();
    if (q.answer) q.answer(approved);
}

// A second run finds the lists empty and answers nothing more, so the destructor can call it after
// a normal detach. The callbacks run after the lock is released, since one may ask a new question
// and take m_mutex again.
void WxAuthOverlay::OnDetached() {
    std::vector<Question> owed;
    {
        std::lock_guard lock(m_mutex);
        m_detached = true;
        for (Question& q : m_inbox) owed.push_back(std::move(q));
        m_inbox.clear();
    }
    if (m_current) owed.insert(owed.begin(), std::move(*m_current));
    m_current.reset();
    for (Question& q : m_waiting) owed.push_back(std::move(q));
    m_waiting.clear();
    m_press = PressTarget::None;
    for (Question& q : owed) {
        if (q.answer) q.answer(false);
    }
}

// --- layout ---

WxAuthOverlay::Layout WxAuthOverlay::LayoutNow() const {
    const float w = static_cast<float>(m_screenWidth), h = static_cast<float>(m_screenHeight);
    // Laid out for a 1080-pixel-wide portrait screen, smaller when the screen is squat.
    const float u = std::min(w / 1080.0f, h / 1300.0f);
    const float cardW = std::min(w * 0.86f, 920 * u);
    const float pad = 60 * u;
    Layout l;
    // The terms are the rows and gaps that y walks below plus a bottom margin of 60, so a changed
    // height must change in both places. They add up to 974: on a 1080x1920 screen u is 1, the
    // card is 920 wide at x 80 and y 473, and the agree button starts at y 1119.
    const float contentH = 70 + 180 + 40 + 90 + 56 + 34 + 2 + 40 + 70 + 64 + 120 + 28 + 120 + 60;
    l.card = Rounded((w - cardW) * 0.5f, (h - contentH * u) * 0.5f, cardW, contentH * u);
    float y = l.card.y + 70 * u;
    const float badge = 180 * u;
    l.badge = Rounded(l.card.Centre().x - badge * 0.5f, y, badge, badge);
    y += badge + 40 * u;
    l.name = Rounded(l.card.x + pad, y, cardW - 2 * pad, 90 * u);
    y += 90 * u;
    l.product = Rounded(l.card.x + pad, y, cardW - 2 * pad, 56 * u);
    y += 56 * u + 34 * u;
    l.rule = Rounded(l.card.x + pad, y, cardW - 2 * pad, std::max(1.0f, 2 * u));
    y += 2 * u + 40 * u;
    l.line = Rounded(l.card.x + pad, y, cardW - 2 * pad, 70 * u);
    y += 70 * u + 64 * u;
    l.agree = Rounded(l.card.x + pad, y, cardW - 2 * pad, 120 * u);
    y += 120 * u + 28 * u;
    l.cancel = Rounded(l.card.x + pad, y, cardW - 2 * pad, 120 * u);
    return l;
}

std::optional<sdk::WxAuthRequest> WxAuthOverlay::ShowingRequest() const {
    if (!m_current) return std::nullopt;
    return m_current->request;
}

std::optional<PixelRect> WxAuthOverlay::Card() const {
    if (!m_current) return std::nullopt;
    return LayoutNow().card;
}

std::optional<PixelRect> WxAuthOverlay::AgreeButton() const {
    if (!m_current) return std::nullopt;
    return LayoutNow().agree;
}

std::optional<PixelRect> WxAuthOverlay::CancelButton() const {
    if (!m_current) return std::nullopt;
    return LayoutNow().cancel;
}

std::optional<PixelRect> WxAuthOverlay::Badge() const {
    if (!m_current) return std::nullopt;
    return LayoutNow().badge;
}

// --- input ---

WxAuthOverlay::PressTarget WxAuthOverlay::TargetAt(Vec2 point) const {
    // While a page shows, a point is at least Elsewhere, which makes Contains true for the whole
    // screen and not just the card.
    if (!m_current) return PressTarget::None;
    const Layout l = LayoutNow();
    if (l.agree.Contains(point)) return PressTarget::Agree;
    if (l.cancel.Contains(point)) return PressTarget::Cancel;
    return PressTarget::Elsewhere;
}

bool WxAuthOverlay::Contains(Vec2 point) const { return TargetAt(point) != PressTarget::None; }

void WxAuthOverlay::OnPointer(const PointerEvent& e) {
    if (e.button != 0 || !m_current) return;
    if (e.type == PointerEvent::Type::Down) {
        m_press = TargetAt(e.position);
        return;
    }
    if (e.type != PointerEvent::Type::Up) return;
    // The press is spent by its release wherever that ends. Pressing agree and releasing on cancel
    // does nothing, and a release whose press came before the page gives None, which matches no
    // target while a page shows.
    const PressTarget pressed = std::exchange(m_press, PressTarget::None);
    // A button answers to a press and a release on it, as the UI's buttons do.
    if (TargetAt(e.position) != pressed) return;
    if (pressed == PressTarget::Agree) Answer(true);
    if (pressed == PressTarget::Cancel) Answer(false);
}

void WxAuthOverlay::OnKey(Key key) {
    if (key == Key::Escape || key == Key::Back) Answer(false);
}

// --- drawing ---

void WxAuthOverlay::Paint(OverlayPainter& p) {
    if (!m_current) return;
    const Layout l = LayoutNow();
    // Takes the scale back from the rounded button height: 60 pixels gives 0.5.
    const float u = l.agree.height / 120.0f;
    p.FillRect(p.Screen(), Color(0, 0, 0, 0.6f));
    p.FillRoundedRect(l.card, 28 * u, kWhite);
    PaintBadge(p, l.badge);
    const sdk::WxAuthRequest& r = m_current->request;
    p.Text(r.appName, l.name, Px(60 * u), kInk, OverlayPainter::Align::Centre);
    if (!r.productName.empty()) p.Text(r.productName, l.product, Px(38 * u), kMuted, OverlayPainter::Align::Centre);
    p.FillRect(l.rule, kRule);
    p.Text(kPermissionLine, l.line, Px(40 * u), kInk, OverlayPainter::Align::Centre);
    // A pressed button darkens a little while it is held.
    const bool agreeHeld = m_press == PressTarget::Agree, cancelHeld = m_press == PressTarget::Cancel;
    p.FillRoundedRect(l.agree, 14 * u, agreeHeld ? Color::FromRgba8(0x06, 0xad, 0x56) : kWeChatGreen);
    p.Text("同意", l.agree, Px(46 * u), kWhite, OverlayPainter::Align::Centre);
    p.FillRoundedRect(l.cancel, 14 * u, cancelHeld ? Color::FromRgba8(0xdc, 0xdc, 0xdc) : kCancelFill);
    p.Text("取消", l.cancel, Px(46 * u), kInk, OverlayPainter::Align::Centre);
}

} // namespace zp
