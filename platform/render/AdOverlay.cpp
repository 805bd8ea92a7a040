/*
 * Shows simulated advertisements over the game: queued full-screen ones (rewarded videos and
 * interstitials), plus banners and native layouts that stay until removed. Callers' requests
 * become commands in an inbox guarded by a mutex; Sync takes them out on the frame loop's side and
 * Apply turns them into state. Advance then runs the countdown, OnPointer and OnKey handle clicks
 * and closing, and Paint draws from the same rectangles that hit-testing uses. The mutex covers
 * the inbox and the detached flag, so the remaining state belongs to the frame loop. Sync has to
 * run before painting or input, because the layout depends on the screen size it stores. Callbacks
 * run with the mutex released and after the state is settled, so they may ask for another ad.
 */
#include "platform/render/AdOverlay.h"

#include "platform/core/Log.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zp {
namespace {

// A countdown this close to its end counts as over: frame times are summed in floats.
constexpr double kTimeEpsilon = 1e-6;
// Bound on sizes and coordinates taken from callers. It keeps the integer sums in the layout far
// from overflow: an element at 16384 inside a frame at 16384 ends up at 32768.
constexpr int kMaxSide = 16384;

// The hue may be any finite angle, since callers add a growing time to it. Hue 210 with s = v = 1
// gives c = 1, h / 60 = 3.5 and x = 0.5; it falls in the 180 to 240 sector, so the result is (0,
// 0.5, 1).
Color Hsv(float hueDegrees, float s, float v, float a = 1) {
    float h = std::fmod(hueDegrees, 360.0f);
    // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here. Without this, a
    // negative hue would land in the first sector below.
    if (h < 0) h += 360;
    const float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0f, 2.0f) - 1)), m = v - c;
    float r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x;
    else if (h < 120) r = x, g = c;
    else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c;
    else if (h < 300) r = x, b = c;
    else r = c, b = x;
    return {r + m, g + m, b + m, a};
}

// Returns -1 for a character that is not a hex digit, which ParseLayoutColor takes as a reason to
// refuse the whole text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int Clamped(int v, int lo, int hi) { return std::clamp(v, lo, hi); }

const Color kBrand = Color::FromRgba8(0x21, 0xbc, 0xab);
const Color kWhite = Color::White();

// The "广告" mark every ad carries.
void PaintBadge(OverlayPainter& p, float x, float y, int px) {
    // PaintBanner repeats this width formula to right-align its badge, and PaintRewarded repeats
    // the 1.35 height factor to place its own above the progress bar. Change them together.
    const float w = p.TextWidth("广告", px) + px * 0.6f, h = px * 1.35f;
    const PixelRect r{std::round(x), std::round(y), std::round(w), std::round(h)};
    p.FillRoundedRect(r, h * 0.2f, Color(0, 0, 0, 0.55f));
    p.Text("广告", r, px, Color(1, 1, 1, 0.92f), OverlayPainter::Align::Centre);
}

// A made-up advertising picture: a sky gradient, a sun, hills and a few bright shapes. `t`
// moves it (the video); a fixed `t` gives a still picture.
void PaintPicture(OverlayPainter& p, const PixelRect& r, float hue, float t, bool moving) {
    if (r.Empty()) return;
    p.FillVerticalGradient(r, Hsv(hue, 0.55f, 0.98f), Hsv(hue + 50, 0.75f, 0.85f));
    const float s = std::min(r.width, r.height);
    // Moving, the sun's centre stays between 0.2 and 0.8 of the width and between 0.24 and 0.40 of
    // the height. With a radius of 0.16 of the shorter side it cannot leave the picture, so it
    // needs no clamping.
    const float sunX = r.x + r.width * (moving ? 0.5f + 0.3f * std::sin(t * 0.7f) : 0.72f);
    const float sunY = r.y + r.height * (moving ? 0.32f + 0.08f * std::cos(t * 1.1f) : 0.3f);
    p.FillCircle({sunX, sunY}, s * 0.16f, Hsv(48, 0.7f, 1.0f, 0.95f));
    // Hills: wide circles whose tops rise above the bottom band.
    const float groundY = r.y + r.height * 0.78f;
    p.FillRect({r.x, groundY, r.width, r.Bottom() - groundY}, Hsv(hue + 150, 0.6f, 0.55f));
    const int shapes = 5;
    for (int i = 0; i < shapes; ++i) {
        const float phase = static_cast<float>(i) * 1.3f;
        // The speed and phase differ per shape, so the shapes do not move in unison. In a still
        // picture they are spread evenly from 0.12 to 0.88 of the width.
        const float fx = moving ? 0.5f + 0.4f * std::sin(t * (0.9f + 0.23f * i) + phase) : 0.12f + 0.19f * i;
        const float fy = moving ? 0.55f + 0.18f * std::cos(t * (1.3f + 0.17f * i) + phase) : 0.62f - 0.05f * (i % 2);
        const float radius = s * (0.05f + 0.015f * static_cast<float>(i % 3));
        // The radius is at most 0.08 of the shorter side, so a shape's diameter always fits and
        // the lower bound stays below the upper one, as std::clamp requires.
        const float cx = std::clamp(r.x + r.width * fx, r.x + radius, r.Right() - radius);
        const float cy = std::clamp(r.y + r.height * fy, r.y + radius, r.Bottom() - radius);
        p.FillCircle({cx, cy}, radius, Hsv(hue + 70.0f * static_cast<float>(i) + (moving ? t * 60 : 0), 0.8f, 1.0f, 0.9f));
    }
}

} // namespace

// --- set-up and the callers' side ---

std::shared_ptr<AdOverlay> AdOverlay::Install(RenderSystem& render) {
    auto overlay = std::make_shared<AdOverlay>(Token{});
    render.AddOverlay(overlay);
    return overlay;
}

AdOverlay::~AdOverlay() {
    // Normally OnDetached has finished everything; an overlay never installed still owes
    // its callers an answer.
    OnDetached();
}

// Queues a command for the next Sync. After OnDetached it answers the callbacks on the calling
// thread instead, once the lock is released, because a callback that presents another ad comes
// back into this method and the mutex is not recursive.
void AdOverlay::Post(Command command) {
    {
        // The flag is tested and the command pushed under one lock, the same one OnDetached holds
        // while it sets the flag and empties the inbox. A command therefore either gets in early
        // enough to be answered there or sees the flag and is answered below; none is stranded
        // between the two.
        std::lock_guard lock(m_mutex);
        if (!m_detached) {
            m_inbox.push_back(std::move(command));
            return;
        }
    }
    // Nothing will ever show it: answer at once.
    if (command.ad.done) command.ad.done(false);
    if (command.ad.closed) command.ad.closed();
}

// Returns before anything is shown. `done` is answered once: true from Advance when the countdown
// ends, or false when the video is closed early or the overlay is detached first. The length is
// checked later, in Apply.
void AdOverlay::PresentRewardedVideo(const std::string& placementId, double seconds, std::function<void(bool)> done) {
    Command c{Command::Type::Rewarded, {}, {}, {}, placementId};
    c.ad.kind = FullScreen::RewardedVideo;
    c.ad.placementId = placementId;
    c.ad.seconds = seconds;
    c.ad.done = std::move(done);
    Post(std::move(c));
}

// `closed` runs when the player dismisses the ad, and also when the overlay is detached before
// that, so a game waiting for it is not left hanging.
void AdOverlay::PresentInterstitial(const std::string& placementId, std::function<void()> closed) {
    Command c{Command::Type::Interstitial, {}, {}, {}, placementId};
    c.ad.kind = FullScreen::Interstitial;
    c.ad.placementId = placementId;
    c.ad.closed = std::move(closed);
    Post(std::move(c));
}

// The size is checked in Apply, so a banner without a usable size is reported at the next Sync and
// not to the caller.
void AdOverlay::PresentBanner(const std::string& placementId, int widthPx, int heightPx) {
    Post({Command::Type::Banner, {}, {placementId, widthPx, heightPx}, {}, placementId});
}

// Removal goes through the same inbox as presentation, which keeps the two in the order they were
// called: present followed by remove within one frame leaves nothing on screen.
void AdOverlay::RemoveBanner(const std::string& placementId) { Post({Command::Type::RemoveBanner, {}, {}, {}, placementId}); }

void AdOverlay::PresentNative(const std::string& placementId, const sdk::NativeLayout& layout) {
    Post({Command::Type::Native, {}, {}, layout, placementId});
}

void AdOverlay::RemoveNative(const std::string& placementId) { Post({Command::Type::RemoveNative, {}, {}, {}, placementId}); }

// Stored without taking the mutex, unlike the commands, so set it on the thread that delivers
// pointer events, where Click reads it.
void AdOverlay::SetClickListener(std::function<void(AdKind, const std::string&)> listener) { m_clickListener = std::move(listener); }

// --- the frame loop's side ---

void AdOverlay::Sync(int screenWidth, int screenHeight) {
    // The new size is stored before the natives are laid out again and before any command is
    // applied, because both read it. Natives need the new layout since their text size follows the
    // screen width; banner rectangles are computed on each use and need nothing here.
    const bool resized = screenWidth != m_screenWidth || screenHeight != m_screenHeight;
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    if (resized) {
        for (Native& n : m_natives) Relayout(n);
    }
    std::vector<Command> commands;
    {
        std::lock_guard lock(m_mutex);
        // Swapping keeps the lock short and lets other threads go on posting while the commands
        // are applied. What they post from here on waits for the next Sync.
        commands.swap(m_inbox);
    }
    for (Command& c : commands) Apply(c);
}

void AdOverlay::Apply(Command& c) {
    switch (c.type) {
    case Command::Type::Rewarded:
        // NaN, infinite and negative lengths become zero. Advance then finds the countdown already
        // over on its next call, even with a time step of zero, and pays the reward, so the caller
        // still gets its answer.
        if (!std::isfinite(c.ad.seconds) || c.ad.seconds < 0) {
            Log::Warning("AdOverlay: rewarded video '" + c.placementId + "' has no valid length (" +
                         std::to_string(c.ad.seconds) + " s); it rewards at once");
            c.ad.seconds = 0;
        }
        [[fallthrough]];
    case Command::Type::Interstitial:
        // Both full-screen kinds share this one queue and show one at a time in order of arrival.
        m_waiting.push_back(std::move(c.ad));
        StartNext();
        break;
    case Command::Type::Banner: {
        // A refused banner leaves one already showing under the same placement as it was.
        if (c.banner.width <= 0 || c.banner.height <= 0) {
            Log::Warning("AdOverlay: banner '" + c.placementId + "' has no size (" + std::to_string(c.banner.width) + "x" +
                         std::to_string(c.banner.height) + "); not shown");
            break;
        }
        c.banner.width = std::min(c.banner.width, kMaxSide);
        c.banner.height = std::min(c.banner.height, kMaxSide);
        // A placement has at most one banner. Presenting it again replaces it in place, so it
        // keeps its position in the drawing and hit-testing order.
        auto it = std::find_if(m_banners.begin(), m_banners.end(), [&](const Banner& b) { return b.placementId == c.placementId; });
        if (it != m_banners.end()) {
            *it = c.banner;
        } else {
            m_banners.push_back(c.banner);
        }
        break;
    }
    case Command::Type::RemoveBanner:
        std::erase_if(m_banners, [&](const Banner& b) { return b.placementId == c.placementId; });
        break;
    case Command::Type::Native: {
        auto it = std::find_if(m_natives.begin(), m_natives.end(), [&](const Native& n) { return n.placementId == c.placementId; });
        // A new native starts empty and goes to the end, on top of the others. An existing one
        // keeps its place and just receives the new layout, and Relayout then fills in its
        // rectangles and colours either way.
        if (it == m_natives.end()) it = m_natives.insert(m_natives.end(), Native{c.placementId, {}, {}});
        it->layout = c.layout;
        Relayout(*it);
        break;
    }
    case Command::Type::RemoveNative:
        std::erase_if(m_natives, [&](const Native& n) { return n.placementId == c.placementId; });
        break;
    }
}

// Safe to call at any time: it does nothing while an ad is showing or when none waits, so Apply
// calls it after each addition and Finish after each end.
void AdOverlay::StartNext() {
    if (m_current || m_waiting.empty()) return;
    m_current = std::move(m_waiting.front());
    m_waiting.pop_front();
}

// Ends the current ad and brings up the next. `rewarded` reaches the caller only if `done` is
// still set; Advance takes it out when it pays, so closing a video after the reward with false
// does not withdraw it or answer twice.
void AdOverlay::Finish(bool rewarded) {
    if (!m_current) return;
    // The ad is moved out first because StartNext overwrites m_current, while its callbacks still
    // have to run afterwards.
    FullScreenAd ad = std::move(*m_current);
    m_current.reset();
    StartNext();
    // The state is settled first: a callback may well ask for the next ad.
    if (ad.done) ad.done(rewarded);
    if (ad.closed) ad.closed();
}

void AdOverlay::Advance(float seconds) {
    // A negative, NaN or infinite frame time counts as zero. Once added, a NaN would stay in the
    // sums and the countdown would never end properly.
    const double dt = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    m_clock += dt;
    if (!m_current) return;
    FullScreenAd& ad = *m_current;
    // An interstitial has no countdown; it stays until the player closes it or the overlay is
    // detached.
    if (ad.kind != FullScreen::RewardedVideo) {
        ad.elapsed += dt;
        return;
    }
    // The linger time starts with the frame after the payment. `elapsed` no longer grows from then
    // on, which also freezes the video picture in PaintRewarded.
    if (ad.rewarded) {
        ad.lingered += dt;
        if (ad.lingered + kTimeEpsilon >= kRewardedLingerSeconds) Finish(true);  // done already called
        return;
    }
    ad.elapsed += dt;
    // With a 30 s video, frame times that add up to 29.9999995 already pay here, thanks to the
    // epsilon, and not one frame later.
    if (ad.elapsed + kTimeEpsilon < ad.seconds) return;
    ad.rewarded = true;
    // The reward is paid the moment the countdown ends; the overlay lingers on its own.
    std::function<void(bool)> done = std::move(ad.done);
    // A moved-from std::function is not guaranteed to be empty, so it is cleared explicitly.
    // Finish and OnDetached rely on an empty `done` to know that the caller has been answered.
    ad.done = nullptr;
    // Must stay the last step: `ad` refers into m_current, which the callback may change by way of
    // the overlay's other methods.
    if (done) done(true);
}

// Answers everything still open: the current ad, then those waiting, then full-screen commands not
// yet applied. It does not go through Finish, which would start the next ad. A second call, such
// as the destructor's after a normal detach, finds nothing left and calls nobody.
void AdOverlay::OnDetached() {
    std::vector<Command> inbox;
    {
        std::lock_guard lock(m_mutex);
        m_detached = true;
        inbox.swap(m_inbox);
    }
    std::vector<FullScreenAd> owed;
    if (m_current) owed.push_back(std::move(*m_current));
    m_current.reset();
    for (FullScreenAd& ad : m_waiting) owed.push_back(std::move(ad));
    m_waiting.clear();
    for (Command& c : inbox) {
        if (c.ad.done || c.ad.closed) owed.push_back(std::move(c.ad));
    }
    m_banners.clear();
    m_natives.clear();
    m_press = PressTarget::None;
    // The callbacks come after all state is cleared and with the mutex free. One that asks for
    // another ad is refused at once by Post, as the flag is already set.
    for (FullScreenAd& ad : owed) {
        if (ad.done) ad.done(false);
        if (ad.closed) ad.closed();
    }
}

// --- queries ---

AdOverlay::FullScreen AdOverlay::Showing() const { return m_current ? m_current->kind : FullScreen::None; }

std::string AdOverlay::ShowingPlacement() const { return m_current ? m_current->placementId : std::string(); }

std::optional<double> AdOverlay::RewardSecondsLeft() const {
    if (!m_current || m_current->kind != FullScreen::RewardedVideo) return std::nullopt;
    // The flag decides, not the subtraction: the epsilon in Advance can pay while a tiny remainder
    // is still left.
    if (m_current->rewarded) return 0.0;
    return std::max(0.0, m_current->seconds - m_current->elapsed);
}

std::string AdOverlay::CountdownText() const {
    const std::optional<double> left = RewardSecondsLeft();
    if (!left) return {};
    if (m_current->rewarded) return "奖励已获得";
    // Rounds up, so 4.2 s left reads as 5, while the epsilon keeps 5.0000005 from reading as 6.
    // The minimum of 1 below means the text never shows 0 before the reward is paid.
    const int whole = static_cast<int>(std::ceil(*left - kTimeEpsilon));
    return std::to_string(std::max(whole, 1)) + " 秒后可获得奖励";
}

std::optional<PixelRect> AdOverlay::CloseButton() const {
    if (!m_current) return std::nullopt;
    return CloseRect();
}

std::optional<PixelRect> AdOverlay::BannerRect(const std::string& placementId) const {
    for (const Banner& b : m_banners) {
        if (b.placementId == placementId) return BannerRectOf(b);
    }
    return std::nullopt;
}

std::optional<PixelRect> AdOverlay::NativeFrame(const std::string& placementId) const {
    return NativeElementRect(placementId, kFrame);
}

// `element` is an index in the order Relayout fills; one out of range gives nullopt, as does a
// placement that is not showing. The rectangles are those of the last layout, in screen pixels.
std::optional<PixelRect> AdOverlay::NativeElementRect(const std::string& placementId, int element) const {
    if (element < 0 || element >= kNativeElementCount) return std::nullopt;
    for (const Native& n : m_natives) {
        if (n.placementId == placementId) return n.elements[element].rect;
    }
    return std::nullopt;
}

int AdOverlay::ClickCount(AdKind kind, const std::string& placementId) const {
    for (const ClickRecord& r : m_clicks) {
        if (r.kind == kind && r.placementId == placementId) return r.count;
    }
    return 0;
}

void AdOverlay::Click(AdKind kind, const std::string& placementId) {
    auto it = std::find_if(m_clicks.begin(), m_clicks.end(),
                           [&](const ClickRecord& r) { return r.kind == kind && r.placementId == placementId; });
    if (it == m_clicks.end()) {
        m_clicks.push_back({kind, placementId, 1});
    } else {
        ++it->count;
    }
    if (m_clickListener) {
        auto listener = m_clickListener;  // it may replace itself
        listener(kind, placementId);
    }
}

// --- layout ---

std::optional<Color> AdOverlay::ParseLayoutColor(const std::string& text) {
    if (text == "clearColor") return Color::Clear();
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
    // Held as alpha, red, green, blue, with alpha opaque unless given. Six digits fill slots 1 to
    // 3 and eight fill all four: "#80ff0000" gives {128, 255, 0, 0}, which is passed on below as
    // red 255 with alpha 128.
    int bytes[4] = {255, 0, 0, 0};
    const int count = static_cast<int>(text.size() - 1) / 2;
    for (int i = 0; i < count; ++i) {
        const int hi = HexDigit(text[1 + 2 * i]), lo = HexDigit(text[2 + 2 * i]);
        if (hi < 0 || lo < 0) return std::nullopt;
        bytes[count == 3 ? i + 1 : i] = hi * 16 + lo;
    }
    return Color::FromRgba8(static_cast<std::uint8_t>(bytes[1]), static_cast<std::uint8_t>(bytes[2]),
                            static_cast<std::uint8_t>(bytes[3]), static_cast<std::uint8_t>(bytes[0]));
}

AdOverlay::NativeElementLook AdOverlay::LookOf(const sdk::NativeElement& e, int originX, int originY, bool isFrame,
                                               const std::string& placementId, const char* name) const {
    NativeElementLook look;
    // Only the warning is given here; the clamp below turns the negative size into zero.
    if (e.width < 0 || e.height < 0) {
        Log::Warning("AdOverlay: native ad '" + placementId + "': " + name + " has a negative size; not drawn");
    }
    // The frame is placed on the screen, the other elements relative to it: an element at x = 20
    // in a frame at x = 100 lands at 120.
    const int x = Clamped(e.x, -kMaxSide, kMaxSide) + (isFrame ? 0 : originX);
    const int y = Clamped(e.y, -kMaxSide, kMaxSide) + (isFrame ? 0 : originY);
    look.rect = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(Clamped(e.width, 0, kMaxSide)),
                 static_cast<float>(Clamped(e.height, 0, kMaxSide))};
    auto colour = [&](const std::string& text, Color fallback, const char* what) {
        // An empty colour means the layout did not set one, so the default applies without a
        // warning; text that cannot be read gets the same default with one.
        if (text.empty()) return fallback;
        if (const std::optional<Color> c = ParseLayoutColor(text)) return *c;
        Log::Warning("AdOverlay: native ad '" + placementId + "': " + name + " has an unreadable " + what + " colour '" +
                     text + "'");
        return fallback;
    };
    look.background = colour(e.backgroundColor, Color::Clear(), "background");
    look.text = colour(e.textColor, Color::Black(), "text");
    // Text grows with the screen width but never shrinks below its nominal size. A missing or
    // non-positive size counts as 14, and the limit of 512 applies both before and after scaling.
    const float density = std::max(1.0f, static_cast<float>(m_screenWidth) / kNativeTextBaseWidth);
    const int size = e.textSize > 0 ? std::min(e.textSize, 512) : 14;
    look.textPixels = std::clamp(static_cast<int>(std::lround(static_cast<float>(size) * density)), 1, 512);
    return look;
}

void AdOverlay::Relayout(Native& n) const {
    const sdk::NativeLayout& l = n.layout;
    // The order of this table and of kNames must match the element constants, because the results
    // are stored by position and read back with kFrame, kMainImage and the rest.
    const sdk::NativeElement* elements[kNativeElementCount] = {&l.frame, &l.mainImage, &l.icon, &l.title,
                                                               &l.description, &l.callToAction, &l.adLogo};
    static constexpr const char* kNames[kNativeElementCount] = {"frame", "main image", "icon", "title",
                                                                "description", "call-to-action button", "ad logo"};
    // Clamped just as LookOf clamps the frame itself, so the elements stay aligned with the frame
    // even when its position is out of range.
    const int ox = Clamped(l.frame.x, -kMaxSide, kMaxSide), oy = Clamped(l.frame.y, -kMaxSide, kMaxSide);
    for (int i = 0; i < kNativeElementCount; ++i) n.elements[i] = LookOf(*elements[i], ox, oy, i == kFrame, n.placementId, kNames[i]);
}

PixelRect AdOverlay::BannerRectOf(const Banner& b) const {
    // Centred at the bottom; whole pixels, as the SDK places views.
    const int x = (m_screenWidth - b.width) / 2;
    // On a 1080x1920 screen a 600x100 banner gets x = 240 and y = 1820. One wider than the screen
    // gets a negative x and sticks out equally on both sides, give or take the halved pixel.
    return {static_cast<float>(x), static_cast<float>(m_screenHeight - b.height), static_cast<float>(b.width),
            static_cast<float>(b.height)};
}

PixelRect AdOverlay::CloseRect() const {
    // On a 1080 pixel wide screen the side is 97 and the margin 39, so the button starts at x =
    // 944, y = 39. The 32 pixel minimum keeps it usable on small screens. OnPointer tests this
    // same rectangle.
    const float side = std::max(32.0f, std::round(static_cast<float>(m_screenWidth) * 0.09f));
    const float margin = std::round(side * 0.4f);
    return {static_cast<float>(m_screenWidth) - margin - side, margin, side, side};
}

PixelRect AdOverlay::VideoRect() const {
    const float w = static_cast<float>(m_screenWidth), h = static_cast<float>(m_screenHeight);
    const float top = std::round(h * 0.13f);
    // The bottom edge is rounded and the top subtracted, so both edges fall on whole pixels: at a
    // height of 1920 the video runs from 250 to 1536.
    return {0, top, w, std::round(h * 0.80f) - top};
}

// --- input ---

bool AdOverlay::CapturesInput() const { return m_current.has_value(); }

// Finds what lies topmost under a point, searching in the reverse of the order Paint draws in. A
// full-screen ad takes every point, so nothing beneath it can be pressed. `placementId` is left
// untouched when nothing is hit.
AdOverlay::PressTarget AdOverlay::TargetAt(Vec2 point, std::string* placementId) const {
    if (m_current) {
        *placementId = m_current->placementId;
        return CloseRect().Contains(point) ? PressTarget::Close : PressTarget::FullScreenContent;
    }
    for (auto it = m_natives.rbegin(); it != m_natives.rend(); ++it) {
        if (it->elements[kFrame].rect.Contains(point)) {
            *placementId = it->placementId;
            return PressTarget::Native;
        }
    }
    for (auto it = m_banners.rbegin(); it != m_banners.rend(); ++it) {
        if (BannerRectOf(*it).Contains(point)) {
            *placementId = it->placementId;
            return PressTarget::Banner;
        }
    }
    return PressTarget::None;
}

bool AdOverlay::Contains(Vec2 point) const {
    std::string id;
    return TargetAt(point, &id) != PressTarget::None;
}

void AdOverlay::OnPointer(const PointerEvent& e) {
    if (e.button != 0) return;
    if (e.type == PointerEvent::Type::Down) {
        m_press = TargetAt(e.position, &m_pressPlacement);
        m_pressAt = e.position;
        return;
    }
    if (e.type != PointerEvent::Type::Up) return;
    std::string placement;
    // The target is looked up again at release. If the ad was closed or replaced since the press,
    // the kind or the placement differs and no click counts. Exchanging m_press also stops a
    // second release from reusing an old press.
    const PressTarget target = TargetAt(e.position, &placement);
    const PressTarget pressed = std::exchange(m_press, PressTarget::None);
    // A click is a press and a release on the same thing.
    if (target != pressed || placement != m_pressPlacement) return;
    const Vec2 moved = e.position - m_pressAt;
    const bool dragged = std::sqrt(moved.x * moved.x + moved.y * moved.y) > UiSystem::kDragThreshold;
    // A long move between press and release is a drag and not a click on the ad. The close button
    // is exempt: an unsteady press still closes as long as it is released on the button.
    if (dragged && target != PressTarget::Close) return;
    switch (target) {
    case PressTarget::Close:
        // Early on a video this skips it (no reward); after the reward it only closes.
        if (m_current) Finish(false);
        break;
    case PressTarget::FullScreenContent:
        // TargetAt returns this target only while m_current is set, and nothing since then has
        // changed it, so it can be read without a check.
        Click(m_current->kind == FullScreen::RewardedVideo ? AdKind::RewardedVideo : AdKind::Interstitial, placement);
        break;
    case PressTarget::Banner: Click(AdKind::Banner, placement); break;
    case PressTarget::Native: Click(AdKind::Native, placement); break;
    case PressTarget::None: break;
    }
}

void AdOverlay::OnKey(Key key) {
    if (!m_current || (key != Key::Escape && key != Key::Back)) return;
    // A running video ignores the back key, as on a phone; anything else closes.
    if (m_current->kind == FullScreen::RewardedVideo && !m_current->rewarded) return;
    // Reached for an interstitial or an already paid video, so the false never reaches a `done`
    // callback.
    Finish(false);
}

// --- drawing ---

void AdOverlay::Paint(OverlayPainter& p) {
    // Drawing order is also stacking order: banners, natives, then the full-screen ad with its
    // close button on top. TargetAt has to be changed along with it.
    for (const Banner& b : m_banners) PaintBanner(p, b);
    for (const Native& n : m_natives) PaintNative(p, n);
    if (!m_current) return;
    if (m_current->kind == FullScreen::RewardedVideo) {
        PaintRewarded(p, *m_current);
    } else {
        PaintInterstitial(p, *m_current);
    }
    PaintClose(p);
}

void AdOverlay::PaintClose(OverlayPainter& p) const {
    const PixelRect r = CloseRect();
    const Vec2 c = r.Centre();
    p.FillCircle(c, r.width * 0.5f, Color(0, 0, 0, 0.6f));
    // The slightly smaller disc leaves a dark rim of the first one visible, at least one pixel
    // wide, so the button stands out on bright pictures.
    p.FillCircle(c, r.width * 0.5f - std::max(1.0f, r.width * 0.03f), Color(0.25f, 0.25f, 0.28f, 0.85f));
    const float arm = r.width * 0.2f, thickness = std::max(2.0f, r.width * 0.07f);
    p.Line({c.x - arm, c.y - arm}, {c.x + arm, c.y + arm}, thickness, kWhite);
    p.Line({c.x - arm, c.y + arm}, {c.x + arm, c.y - arm}, thickness, kWhite);
}

void AdOverlay::PaintRewarded(OverlayPainter& p, const FullScreenAd& ad) const {
    // These sizes come from the painter, while VideoRect and CloseRect use those of the last Sync.
    // The two must agree for the parts to line up.
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    // Lengths below are written for a 1080 pixel wide screen and scaled by this factor.
    const float u = w / 1080.0f;
    const float t = static_cast<float>(ad.elapsed);
    p.FillRect(p.Screen(), Color::FromRgba8(10, 10, 16));

    // The "video": colours that keep turning and shapes that keep moving.
    const PixelRect video = VideoRect();
    PaintPicture(p, video, 200 + t * 25, t, true);
    // Its progress along the bottom edge.
    const float barH = std::max(3.0f, std::round(8 * u));
    // A video of zero length shows a full bar instead of dividing by zero.
    const float progress = ad.seconds > 0 ? static_cast<float>(std::min(1.0, ad.elapsed / ad.seconds)) : 1.0f;
    p.FillRect({video.x, video.Bottom() - barH, video.width, barH}, Color(1, 1, 1, 0.25f));
    p.FillRect({video.x, video.Bottom() - barH, std::round(video.width * progress), barH}, kBrand);
    PaintBadge(p, video.x + 24 * u, video.Bottom() - barH - 24 * u - 30 * u * 1.35f, std::max(10, static_cast<int>(30 * u)));

    // The countdown, top-left, level with the close button.
    const PixelRect close = CloseRect();
    const int px = std::max(10, static_cast<int>(std::lround(40 * u)));
    // Reads m_current and not `ad`, so this method has to be given the ad that is showing.
    const std::string label = CountdownText();
    const float pillW = p.TextWidth(label, px) + px * 1.2f;
    const PixelRect pill{std::round(36 * u), close.y + std::round((close.height - px * 1.6f) * 0.5f), std::round(pillW),
                         std::round(px * 1.6f)};
    p.FillRoundedRect(pill, pill.height * 0.5f, Color(0, 0, 0, 0.6f));
    p.Text(label, pill, px, ad.rewarded ? Hsv(45, 0.8f, 1.0f) : kWhite, OverlayPainter::Align::Centre);

    // The advertiser's card under the video.
    const float cardTop = video.Bottom() + std::round(40 * u);
    // The card is 220 units high unless the screen ends sooner: at 1080x1920 it runs from 1576 to
    // 1796, whereas at 1920x1080 just 74 pixels remain above the bottom margin. With no room left,
    // it is skipped.
    const PixelRect card{std::round(40 * u), cardTop, w - std::round(80 * u), std::min(h - std::round(40 * u), cardTop + 220 * u) - cardTop};
    if (card.Empty()) return;
    p.FillRoundedRect(card, 24 * u, Color(1, 1, 1, 0.08f));
    const float icon = std::min(card.height - 40 * u, 150 * u);
    const PixelRect iconRect{card.x + 30 * u, card.y + (card.height - icon) * 0.5f, icon, icon};
    p.FillRoundedRect(iconRect, icon * 0.22f, Hsv(20 + t * 25, 0.75f, 0.95f));
    p.Text("玩", iconRect, std::max(8, static_cast<int>(icon * 0.5f)), kWhite, OverlayPainter::Align::Centre);
    const PixelRect button{card.Right() - 30 * u - 260 * u, card.y + (card.height - 96 * u) * 0.5f, 260 * u, 96 * u};
    p.FillRoundedRect(button, button.height * 0.5f, Hsv(28, 0.85f, 1.0f));
    p.Text("立即下载", button, std::max(8, static_cast<int>(38 * u)), kWhite, OverlayPainter::Align::Centre);
    const float textX = iconRect.Right() + 28 * u;
    const PixelRect title{textX, card.y + card.height * 0.18f, button.x - 20 * u - textX, card.height * 0.34f};
    p.Text("超好玩的合成小游戏", title, std::max(8, static_cast<int>(42 * u)), kWhite);
    p.Text("万人在玩 · 免费下载", {title.x, title.Bottom(), title.width, card.height * 0.3f}, std::max(8, static_cast<int>(30 * u)),
           Color(1, 1, 1, 0.6f));
}

void AdOverlay::PaintInterstitial(OverlayPainter& p, const FullScreenAd& ad) const {
    (void)ad;
    const float w = static_cast<float>(p.Width()), h = static_cast<float>(p.Height());
    const float u = w / 1080.0f;
    p.FillRect(p.Screen(), Color(0, 0, 0, 0.88f));
    const float cardW = std::round(w * 0.86f);
    // On a portrait screen the card's height follows its width, 929 by 1254 at 1080x1920. On a
    // wide screen the 72 % limit takes over, so the card still fits.
    const float cardH = std::round(std::min(cardW * 1.35f, h * 0.72f));
    const PixelRect card{std::round((w - cardW) * 0.5f), std::round((h - cardH) * 0.5f), cardW, cardH};
    p.FillRoundedRect(card, 28 * u, kWhite);
    const PixelRect picture{card.x, card.y, card.width, std::round(card.height * 0.68f)};
    PaintPicture(p, picture.Inset(std::round(12 * u)), 330, 0, false);
    PaintBadge(p, picture.x + 30 * u, picture.y + 30 * u, std::max(10, static_cast<int>(30 * u)));
    p.Text("限时特惠", {picture.x, picture.y + picture.height * 0.1f, picture.width, picture.height * 0.2f},
           std::max(10, static_cast<int>(96 * u)), kWhite, OverlayPainter::Align::Centre);
    const float below = picture.Bottom();
    p.Text("新用户专享 · 海量好礼等你拿", {card.x + 40 * u, below + 30 * u, card.width - 80 * u, 70 * u},
           std::max(8, static_cast<int>(44 * u)), Color::FromRgba8(40, 40, 48), OverlayPainter::Align::Centre);
    const PixelRect button{card.x + card.width * 0.2f, card.Bottom() - 40 * u - 120 * u, card.width * 0.6f, 120 * u};
    p.FillRoundedRect(button, button.height * 0.5f, kBrand);
    p.Text("立即体验", button, std::max(8, static_cast<int>(46 * u)), kWhite, OverlayPainter::Align::Centre);
}

void AdOverlay::PaintBanner(OverlayPainter& p, const Banner& b) const {
    const PixelRect r = BannerRectOf(b);
    p.FillVerticalGradient(r, kWhite, Color::FromRgba8(226, 236, 248));
    // The caller chooses the banner's size, so the parts are measured from its height. At 100
    // pixels the icon is 68 wide and starts 20 from the left, and the button is 150x50 and ends 20
    // from the right; the text gets what lies between, less a gap of 15 on either side.
    const float hgt = r.height;
    const float icon = std::round(hgt * 0.68f);
    const PixelRect iconRect{r.x + std::round(hgt * 0.2f), r.y + std::round((hgt - icon) * 0.5f), icon, icon};
    p.FillRoundedRect(iconRect, icon * 0.22f, Hsv(12, 0.75f, 0.98f));
    p.Text("礼", iconRect, std::max(6, static_cast<int>(icon * 0.55f)), kWhite, OverlayPainter::Align::Centre);
    const PixelRect button{r.Right() - std::round(hgt * 0.2f) - std::round(hgt * 1.5f), r.y + std::round(hgt * 0.25f),
                           std::round(hgt * 1.5f), std::round(hgt * 0.5f)};
    p.FillRoundedRect(button, button.height * 0.5f, kBrand);
    p.Text("查看", button, std::max(6, static_cast<int>(hgt * 0.26f)), kWhite, OverlayPainter::Align::Centre);
    const float textX = iconRect.Right() + std::round(hgt * 0.15f);
    p.Text("精彩推荐：新人礼包免费领", {textX, r.y, button.x - hgt * 0.15f - textX, hgt}, std::max(6, static_cast<int>(hgt * 0.28f)),
           Color::FromRgba8(40, 40, 48));
    // The mark in the top-right corner, above the button.
    const int badgePx = std::max(6, static_cast<int>(hgt * 0.14f));
    // In a banner 100 high the badge text is 14 pixels and the badge 19, so it ends 23 below the
    // top, just clear of the button that starts at 25.
    PaintBadge(p, r.Right() - 4 - std::round(p.TextWidth("广告", badgePx) + badgePx * 0.6f), r.y + 4, badgePx);
}

void AdOverlay::PaintNative(OverlayPainter& p, const Native& n) const {
    const NativeElementLook* e = n.elements;
    // All backgrounds go down before any content, the frame's first, so no element's background
    // can cover another element's picture or text.
    for (int i = 0; i < kNativeElementCount; ++i) p.FillRect(e[i].rect, e[i].background);

    // What the advertiser sent: a picture, an icon, a title, a description and a button text.
    PaintPicture(p, e[kMainImage].rect, 180, 0, false);
    const PixelRect& icon = e[kIcon].rect;
    if (!icon.Empty()) {
        const PixelRect inner = icon.Inset(std::round(std::min(icon.width, icon.height) * 0.08f));
        p.FillRoundedRect(inner, inner.width * 0.22f, Hsv(350, 0.7f, 0.95f));
        p.Text("荐", inner, std::max(6, static_cast<int>(inner.height * 0.5f)), kWhite, OverlayPainter::Align::Centre);
    }
    p.Text("精品好物推荐", e[kTitle].rect, e[kTitle].textPixels, e[kTitle].text);
    p.WrappedText("全场包邮，新人下单立减，品质好物每天上新，点击查看更多优惠详情。", e[kDescription].rect,
                  e[kDescription].textPixels, e[kDescription].text);
    p.Text("立即查看", e[kCallToAction].rect, e[kCallToAction].textPixels, e[kCallToAction].text, OverlayPainter::Align::Centre);
    // The ad logo is the network's little mark, fitted to its rectangle whatever the text size.
    const PixelRect& logo = e[kAdLogo].rect;
    if (!logo.Empty()) {
        // The width limit leaves room for two full-width characters plus the padding of 0.6. A
        // 100x40 logo gives min(18, 35.7) = 18 pixels; the limits on the next line keep the mark
        // inside the rectangle if the font runs wider.
        const int px = static_cast<int>(std::min(logo.height * 0.45f, logo.width / 2.8f));
        const float w = std::min(logo.width, p.TextWidth("广告", px) + px * 0.6f), h = std::min(logo.height, px * 1.35f);
        const PixelRect mark{logo.x + std::round((logo.width - w) * 0.5f), logo.y + std::round((logo.height - h) * 0.5f), std::round(w),
                             std::round(h)};
        p.FillRoundedRect(mark, h * 0.2f, Color(0, 0, 0, 0.45f));
        p.Text("广告", mark, px, kWhite, OverlayPainter::Align::Centre);
    }
}

} // namespace zp
