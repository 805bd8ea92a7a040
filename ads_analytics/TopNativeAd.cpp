/*
 * Loads a native ad at a pixel size derived from the canvas scale and lays out its parts for
 * display. loadAd stores the requested size, and showNativeAd later builds the rectangles from
 * that stored size and the screen as it is then. The Listener clears its atomic loading flag on
 * the SDK's thread and posts the events to the frame loop. mNativeAdView holds the last layout the
 * SDK accepted, until removeAd clears it.
 */
#include "ads_analytics/TopNativeAd.h"

#include "device/LogUtil.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {

constexpr const char* kTag = "TopNativeAd";

// The layout's factors are single-precision, as the SDK's layout was tuned with them.
constexpr float kImageShare = 0.667f;
constexpr float kSideShare = 0.33f;
// Both are shares of the full ad height: 0.1089 is 0.33 x 0.33 and 0.22011 is 0.33 x 0.667.
// Together they make about 0.329, so title and description fill the strip beside the icon.
constexpr float kTitleShare = 0.1089f;
constexpr float kDescriptionShare = 0.22011f;

// Truncation toward zero, kept inside int.
int T(float x) {
    // Must come before the clamp: fmin and fmax skip a NaN and would return the limit, 2000000000,
    // instead of 0.
    if (!std::isfinite(x)) return 0;
    constexpr float kLimit = 2.0e9f;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, x))));
}

zp::sdk::NativeElement Element(int x, int y, int width, int height, const char* background, const char* text,
                               int textSize) {
    zp::sdk::NativeElement e;
    e.x = x;
    e.y = y;
    e.width = width;
    e.height = height;
    e.backgroundColor = background;
    e.textColor = text;
    e.textSize = textSize;
    return e;
}

} // namespace

// What the SDK holds and calls on its own thread: logs, flags, and posts to the frame loop.
class TopNativeAd::Listener final : public zp::sdk::NativeListener {
public:
    explicit Listener(std::weak_ptr<TopNativeAd> ad) : m_ad(std::move(ad)) {}

    std::atomic<bool> isLoading{false};

    void OnLoaded(const std::string& id) override {
        isLoading = false;
        LogUtil::D(kTag, "onNativeAdLoaded " + id);
        ad_detail::Post(m_ad, kTag, "load success", id, [](TopNativeAd& ad) { ad.onAdLoadSuccess.Invoke(ad.adId); });
    }

    void OnLoadFailed(const std::string& id, const zp::sdk::AdError& error) override {
        // Cleared before the post, so a handler that retries from onAdLoadError gets past the
        // check in loadAd.
        isLoading = false;
        LogUtil::D(kTag, "onNativeAdLoadFail " + id + " " + error.code + " " + error.message);
        ad_detail::Post(m_ad, kTag, "load failure", id,
                        [error](TopNativeAd& ad) { ad.onAdLoadError.Invoke(ad.adId, error.code, error.message); });
    }

    void OnImpression(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onAdImpressed " + id);
        ad_detail::Post(m_ad, kTag, "impression", id, [](TopNativeAd& ad) { ad.onAdLoadShow.Invoke(ad.adId); });
    }

    void OnClick(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onAdClicked " + id);
        ad_detail::Post(m_ad, kTag, "click", id, [](TopNativeAd& ad) { ad.onAdLoadClick.Invoke(ad.adId); });
    }

private:
    std::weak_ptr<TopNativeAd> m_ad;
};

std::shared_ptr<TopNativeAd> TopNativeAd::Create(std::string adId) {
    auto ad = std::make_shared<TopNativeAd>(Private{}, std::move(adId));
    ad->m_listener = std::make_shared<Listener>(ad);
    return ad;
}

TopNativeAd::TopNativeAd(Private, std::string id) : NativeAdWrap(std::move(id)) {}

TopNativeAd::~TopNativeAd() = default;

void TopNativeAd::loadAd() {
    // isAdReady stands last because it asks the SDK; the two cheaper checks can end the call
    // first.
    if (adId.empty() || m_listener->isLoading || isAdReady()) return;
    const ad_detail::ScreenMetrics screen = ad_detail::CurrentScreen(kTag);
    scale = screen.unitsPerPixel;
    const Size size = SizeFor(scale);
    // Kept for showNativeAd, which must lay out the ad at the size that was requested even if the
    // scale has changed since.
    newAdWidth = size.widthPx;
    newAdHeight = size.heightPx;
    LogUtil::D(kTag, "load " + adId + " " + std::to_string(newAdWidth) + "x" + std::to_string(newAdHeight));
    // Set before asking: the answer may come back on the SDK's thread before the call returns.
    m_listener->isLoading = true;
    ad_detail::Sdk()->LoadNative(adId, newAdWidth, newAdHeight, m_listener);
}

void TopNativeAd::showAd() { LogUtil::D(kTag, "a native ad is shown with showNativeAd"); }

bool TopNativeAd::isAdReady() { return !adId.empty() && ad_detail::Sdk()->IsNativeReady(adId); }

void TopNativeAd::showNativeAd(int height) {
    if (adId.empty()) return;
    const ad_detail::ScreenMetrics screen = ad_detail::CurrentScreen(kTag);
    zp::sdk::NativeLayout layout = LayoutFor(newAdWidth, newAdHeight, screen.widthPx, screen.heightPx);
    LogUtil::D(kTag, "show " + adId + " (asked at y " + std::to_string(height) + ")");
    // On refusal mNativeAdView keeps its earlier value. The layout is moved into it only after
    // this call, which still needs the contents.
    if (!ad_detail::Sdk()->ShowNative(adId, layout)) {
        LogUtil::D(kTag, "no native ad to show for " + adId);
        return;
    }
    mNativeAdView = std::move(layout);
}

void TopNativeAd::removeAd() {
    // Called whether or not a view is recorded, so an ad that was never shown is cleaned too.
    if (!adId.empty()) ad_detail::Sdk()->CleanNative(adId);
    mNativeAdView.reset();
}

bool TopNativeAd::isLoading() const { return m_listener->isLoading; }

TopNativeAd::Size TopNativeAd::SizeFor(float unitsPerPixel) {
    Size size;
    // At 0.75 units per pixel: 1080 / 0.75 = 1440 wide, and 812 / 0.75 = 1082.67, cut to 1082
    // high. A scale of 0 ends as 0 x 0 through T.
    size.widthPx = T(static_cast<float>(kAdWidth) / unitsPerPixel);
    size.heightPx = T(static_cast<float>(kAdHeight) / unitsPerPixel);
    return size;
}

zp::sdk::NativeLayout TopNativeAd::LayoutFor(int W, int H, int screenWidthPx, int screenHeightPx) {
    const float h = static_cast<float>(H);
    // For an ad of 1080 x 812 these four come to k = 261, side = 267, textTop = 544 and
    // titleHeight = 88. k is the edge of the square icon and the height of the button, which is
    // twice as wide.
    const int k = T(kSideShare * h - 6);
    const int side = T(kSideShare * h);
    const int textTop = T(kImageShare * h + 3);
    const int titleHeight = T(kTitleShare * h);

    zp::sdk::NativeLayout l;
    // Only the frame is in screen coordinates; the other elements count from the ad's own top left
    // corner. On a 1440 x 2560 screen a 1080 x 812 ad starts at x 180, y 1748.
    l.frame = Element((screenWidthPx - W) / 2, screenHeightPx - H, W, H, "#ffffff", "#000000", 17);
    l.mainImage = Element(3, 3, W - 6, T(kImageShare * h) - 6, "clearColor", "#000000", 17);
    l.icon = Element(3, textTop, k, k, "clearColor", "#000000", 17);
    // The width leaves room for the button: 1080 - 6 - 267 - 522 = 285, so the title ends at 552,
    // 6 pixels before the button's left edge at 558. The description uses the same width.
    l.title = Element(side, textTop, W - 6 - side - 2 * k, titleHeight, "clearColor", "#000000", 12);
    l.description = Element(side, textTop + titleHeight, W - 6 - 2 * k - side, T(kDescriptionShare * h),
                            "clearColor", "#777777", 10);
    l.callToAction = Element(W - 2 * k, H - k, 2 * k, k, "#ff21bcab", "#ffffff", 17);
    l.adLogo = Element(0, 0, 90, 60, "clearColor", "#000000", 17);
    return l;
}
