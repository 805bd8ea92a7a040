/*
 * Carries one banner id from the load request to the game's ad events. Create ties a Listener to
 * the ad, loadAd sizes the banner from the current screen and hands that listener to the SDK, and
 * the answers come back on the SDK's thread. The listener touches only its atomic flag there and
 * posts the rest, so the event handlers run on the frame loop. loadAd and isAdReady read the same
 * flag.
 */
#include "ads_analytics/TopBannerAd.h"

#include "device/LogUtil.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace {
constexpr const char* kTag = "TopBannerAd";
}

// What the SDK holds and calls on its own thread: logs, flags, and posts to the frame loop.
class TopBannerAd::Listener final : public zp::sdk::BannerListener {
public:
    explicit Listener(std::weak_ptr<TopBannerAd> ad) : m_ad(std::move(ad)) {}

    // Written on the SDK's thread and read by loadAd and isAdReady, hence atomic. A failure or a
    // close leaves it alone, so after the first success loadAd asks for nothing more.
    std::atomic<bool> isLoaded{false};

    void OnLoaded(const std::string& id) override {
        isLoaded = true;
        LogUtil::D(kTag, "onBannerLoaded " + id);
        ad_detail::Post(m_ad, kTag, "load success", id, [](TopBannerAd& ad) { ad.onAdLoadSuccess.Invoke(ad.adId); });
    }

    void OnLoadFailed(const std::string& id, const zp::sdk::AdError& error) override {
        LogUtil::D(kTag, "onBannerFailed " + id + " " + error.code + " " + error.message);
        // The error is captured by value because the posted task runs later, when the SDK's
        // reference may no longer be valid.
        ad_detail::Post(m_ad, kTag, "load failure", id,
                        [error](TopBannerAd& ad) { ad.onAdLoadError.Invoke(ad.adId, error.code, error.message); });
    }

    void OnImpression(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onBannerShow " + id);
        ad_detail::Post(m_ad, kTag, "impression", id, [](TopBannerAd& ad) { ad.onAdLoadShow.Invoke(ad.adId); });
    }

    void OnClick(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onBannerClicked " + id);
        ad_detail::Post(m_ad, kTag, "click", id, [](TopBannerAd& ad) { ad.onAdLoadClick.Invoke(ad.adId); });
    }

    void OnClose(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onBannerClose " + id);
        ad_detail::Post(m_ad, kTag, "close", id, [](TopBannerAd& ad) { ad.onAdLoadClose.Invoke(ad.adId); });
    }

    void OnAutoRefresh(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onBannerAutoRefreshed " + id);
    }

    void OnAutoRefreshFailed(const std::string& id, const zp::sdk::AdError& error) override {
        LogUtil::D(kTag, "onBannerAutoRefreshFail " + id + " " + error.code + " " + error.message);
    }

private:
    std::weak_ptr<TopBannerAd> m_ad;
};

TopBannerAd::Size TopBannerAd::SizeFor(int screenWidthPx, float unitsPerPixel) {
    Size size;
    size.widthPx = screenWidthPx;
    // With 0.75 units per pixel this is 150 / 0.75 = 200 pixels; with 1.6 it is 93.75, cut to 93.
    const float height = std::trunc(kHeightUnits / unitsPerPixel);
    // A degenerate canvas must not turn into an undefined conversion.
    if (std::isfinite(height) && height >= 0 && height < static_cast<float>(std::numeric_limits<int>::max())) {
        // INT_MAX as a float rounds up to 2147483648, so the strict comparison above is what keeps
        // this cast in range. A rejected height stays 0.
        size.heightPx = static_cast<int>(height);
    }
    return size;
}

std::shared_ptr<TopBannerAd> TopBannerAd::Create(std::string adId) {
    auto ad = std::make_shared<TopBannerAd>(Private{}, std::move(adId));
    // Needs the finished shared_ptr, so it cannot move into the constructor. The listener keeps
    // only a weak_ptr, since the ad owns the listener and a strong one would form a cycle.
    ad->m_listener = std::make_shared<Listener>(ad);
    return ad;
}

TopBannerAd::TopBannerAd(Private, std::string id) : AdWrap(std::move(id)) {}

TopBannerAd::~TopBannerAd() = default;

void TopBannerAd::loadAd() {
    if (adId.empty() || m_listener->isLoaded) return;
    const ad_detail::ScreenMetrics screen = ad_detail::CurrentScreen(kTag);
    const Size size = SizeFor(screen.widthPx, screen.unitsPerPixel);
    LogUtil::D(kTag, "load " + adId + " " + std::to_string(size.widthPx) + "x" + std::to_string(size.heightPx));
    ad_detail::Sdk()->LoadBanner(adId, size.widthPx, size.heightPx, m_listener);
}

void TopBannerAd::showAd() {
    if (adId.empty()) return;
    ad_detail::Sdk()->ShowBanner(adId);
}

bool TopBannerAd::isAdReady() { return m_listener->isLoaded; }

bool TopBannerAd::isLoaded() const { return m_listener->isLoaded; }
