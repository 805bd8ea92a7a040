/*
 * Runs one interstitial placement and reports its shows and clicks to the statistics services.
 * Create registers the ad's Listener with WrapATInterstitialAd, which passes on the SDK's
 * callbacks, so loadAd gives the SDK only the id. The listener updates its atomic loading flag on
 * the SDK's thread and posts everything else to the frame loop, where HandleShow does the counting
 * and reporting for a show.
 */
#include "ads_analytics/TopInterstitialAd.h"

#include "ads_analytics/Ad_Location.h"
#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "ads_analytics/WrapATInterstitialAd.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "state/DataManager.h"

#include <atomic>

namespace {
constexpr const char* kTag = "TopInterstitialAd";
}

// Called by WrapATInterstitialAd on the SDK's thread: logs, flags, and posts to the frame loop.
class TopInterstitialAd::Listener final : public zp::sdk::InterstitialListener {
public:
    explicit Listener(std::weak_ptr<TopInterstitialAd> ad) : m_ad(std::move(ad)) {}

    // True from the request in loadAd until OnLoaded or OnLoadFailed; loadAd turns away further
    // requests meanwhile.
    std::atomic<bool> isLoading{false};

    void OnLoaded(const std::string& id) override {
        isLoading = false;
        LogUtil::D(kTag, "onInterstitialAdLoaded " + id);
        ad_detail::Post(m_ad, kTag, "load success", id,
                        [](TopInterstitialAd& ad) { ad.onAdLoadSuccess.Invoke(ad.adId); });
    }

    void OnLoadFailed(const std::string& id, const zp::sdk::AdError& error) override {
        // Cleared before the post, so an onAdLoadError handler that calls loadAd again is not
        // stopped by the load that just failed.
        isLoading = false;
        LogUtil::D(kTag, "onInterstitialAdLoadFail " + id + " " + error.code + " " + error.message);
        ad_detail::Post(m_ad, kTag, "load failure", id,
                        [error](TopInterstitialAd& ad) { ad.onAdLoadError.Invoke(ad.adId, error.code, error.message); });
    }

    void OnShow(const std::string& id, const zp::sdk::AdImpression& impression) override {
        LogUtil::D(kTag, "onInterstitialAdShow " + id);
        // The impression is copied into the task because HandleShow needs its revenue data after
        // this callback has returned.
        ad_detail::Post(m_ad, kTag, "impression", id,
                        [impression](TopInterstitialAd& ad) { ad.HandleShow(impression); });
    }

    void OnShowFailed(const std::string& id, const zp::sdk::AdError& error) override {
        LogUtil::D(kTag, "onInterstitialAdVideoError " + id + " " + error.code + " " + error.message);
    }

    void OnClose(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onInterstitialAdClose " + id);
        ad_detail::Post(m_ad, kTag, "close", id, [](TopInterstitialAd& ad) { ad.onAdLoadClose.Invoke(ad.adId); });
    }

    void OnClick(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onInterstitialAdClicked " + id);
        ad_detail::Post(m_ad, kTag, "click", id, [](TopInterstitialAd& ad) {
            ad.onAdLoadClick.Invoke(ad.adId);
            // Sent inside the posted task, so it leaves from the frame loop, after the click
            // handlers have been invoked.
            AfStatisticUtil::senEvent("ad_inter_click");
        });
    }

    // The video callbacks only log; a show is counted in HandleShow, not here.
    void OnVideoStart(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onInterstitialAdVideoStart " + id);
    }

    void OnVideoEnd(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onInterstitialAdVideoEnd " + id);
    }

private:
    std::weak_ptr<TopInterstitialAd> m_ad;
};

std::shared_ptr<TopInterstitialAd> TopInterstitialAd::Create(std::string adId) {
    auto ad = std::make_shared<TopInterstitialAd>(Private{}, std::move(adId));
    ad->m_listener = std::make_shared<Listener>(ad);
    // An ad with an empty id is still created but not registered; its load, show and ready calls
    // all stop at their own empty checks.
    if (!ad->adId.empty()) WrapATInterstitialAd::Instance()->Register(ad->adId, ad->m_listener);
    return ad;
}

TopInterstitialAd::TopInterstitialAd(Private, std::string id) : AdWrap(std::move(id)) {}

TopInterstitialAd::~TopInterstitialAd() = default;

void TopInterstitialAd::loadAd() {
    if (adId.empty() || m_listener->isLoading) return;
    const auto sdk = ad_detail::Sdk();
    // Comes before the load request so that the shared listener is attached to this SDK object
    // when the answer arrives.
    WrapATInterstitialAd::Instance()->ListenTo(sdk);
    // Set before asking: the answer may come back on the SDK's thread before the call returns.
    m_listener->isLoading = true;
    sdk->LoadInterstitial(adId);
}

void TopInterstitialAd::showAd() {
    if (adId.empty()) return;
    ad_detail::Sdk()->ShowInterstitial(adId);
}

// Readiness is asked of the SDK each time rather than kept in a flag, so there is no local copy to
// keep in step.
bool TopInterstitialAd::isAdReady() { return !adId.empty() && ad_detail::Sdk()->IsInterstitialReady(adId); }

bool TopInterstitialAd::isLoading() const { return m_listener->isLoading; }

void TopInterstitialAd::HandleShow(const zp::sdk::AdImpression& impression) {
    onAdLoadShow.Invoke(adId);
    DataManager::addInter();
    AfStatisticUtil::senEvent("ad_inter_show");
    // showType is read when this task runs, not at the moment the SDK reported the show.
    StatisticUtil::sendEvent("ad_inter_show", {{"rv_location", Ad_Location::showType}});
    StatisticUtil::adAdd();
    StatisticUtil::sendILRD(ad_detail::ToImpressionInfo(impression));
    AndroidSend::send("ad_inter_show");
}
