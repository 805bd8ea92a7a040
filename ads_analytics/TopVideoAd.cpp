/*
 * Loads and shows one rewarded-video placement and turns the SDK's callbacks into ad events,
 * statistics and reward counting. Create builds the ad and its Listener; loadAd hands that
 * Listener to the SDK. Callbacks arrive on the SDK's thread, where they log and set atomic flags,
 * and the work on the ad itself is posted through ad_detail::Post. A rewarded view runs from
 * OnPlayStart, which clears isReward, through OnReward, which sets it, to OnClose, which reads it.
 */
#include "ads_analytics/TopVideoAd.h"

#include "ads_analytics/Ad_Location.h"
#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/RewardCounter.h"
#include "ads_analytics/StatisticUtil.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/ProgressRewardManager.h"
#include "state/DataManager.h"

#include <atomic>

namespace {
constexpr const char* kTag = "TopVideoAd";
}

// What the SDK holds and calls on its own thread: logs, flags, and posts to the frame loop.
class TopVideoAd::Listener final : public zp::sdk::RewardedVideoListener {
public:
    // Weak because the ad owns this listener and the SDK is handed it too: a strong pointer back
    // would form a cycle and keep the ad alive.
    explicit Listener(std::weak_ptr<TopVideoAd> ad) : m_ad(std::move(ad)) {}

    // Atomic because the SDK's thread writes them while the ad's methods read them from another.
    std::atomic<bool> isLoading{false};
    std::atomic<bool> isReward{false};

    void OnLoaded(const std::string& id) override {
        isLoading = false;
        LogUtil::D(kTag, "onRewardedVideoAdLoaded " + id);
        ad_detail::Post(m_ad, kTag, "load success", id, [](TopVideoAd& ad) { ad.onAdLoadSuccess.Invoke(ad.adId); });
    }

    void OnLoadFailed(const std::string& id, const zp::sdk::AdError& error) override {
        isLoading = false;
        LogUtil::D(kTag, "onRewardedVideoAdFailed " + id + " " + error.code + " " + error.message);
        // The error is captured by value, since the reference may be gone by the time the posted
        // call runs.
        ad_detail::Post(m_ad, kTag, "load failure", id,
                        [error](TopVideoAd& ad) { ad.onAdLoadError.Invoke(ad.adId, error.code, error.message); });
    }

    void OnPlayStart(const std::string& id, const zp::sdk::AdImpression& impression) override {
        // Clears the last view's result, so a video that is abandoned does not inherit the reward
        // of the one before.
        isReward = false;
        LogUtil::D(kTag, "onRewardedVideoAdPlayStart " + id);
        ad_detail::Post(m_ad, kTag, "impression", id,
                        [impression](TopVideoAd& ad) { ad.HandlePlayStart(impression); });
    }

    void OnPlayEnd(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onRewardedVideoAdPlayEnd " + id);
    }

    void OnPlayFailed(const std::string& id, const zp::sdk::AdError& error) override {
        LogUtil::D(kTag, "onRewardedVideoAdPlayFailed " + id + " " + error.code + " " + error.message);
    }

    void OnReward(const std::string& id, const zp::sdk::AdImpression&) override {
        // Set here rather than in the posted half, so that OnClose sees it even if the frame loop
        // has not yet run HandleReward.
        isReward = true;
        LogUtil::D(kTag, "onReward " + id);
        ad_detail::Post(m_ad, kTag, "reward", id, [](TopVideoAd& ad) { ad.HandleReward(); });
    }

    void OnClose(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onRewardedVideoAdClosed " + id + (isReward ? " (rewarded)" : " (not rewarded)"));
        if (!isReward) return;
        ad_detail::Post(m_ad, kTag, "close", id, [](TopVideoAd& ad) { ad.onAdLoadClose.Invoke(ad.adId); });
    }

    void OnClick(const std::string& id, const zp::sdk::AdImpression&) override {
        LogUtil::D(kTag, "onRewardedVideoAdPlayClicked " + id);
        ad_detail::Post(m_ad, kTag, "click", id, [](TopVideoAd& ad) {
            ad.onAdLoadClose.Invoke(ad.adId);
            AfStatisticUtil::senEvent("ad_rv_click");
        });
    }

private:
    std::weak_ptr<TopVideoAd> m_ad;
};

// Two steps are needed: the listener's weak pointer can only be taken once a shared pointer owns
// the ad. Until the second step m_listener is null, and loadAd, isLoading and isReward dereference
// it unchecked.
std::shared_ptr<TopVideoAd> TopVideoAd::Create(std::string adId) {
    auto ad = std::make_shared<TopVideoAd>(Private{}, std::move(adId));
    ad->m_listener = std::make_shared<Listener>(ad);
    return ad;
}

TopVideoAd::TopVideoAd(Private, std::string id) : AdWrap(std::move(id)) {}

TopVideoAd::~TopVideoAd() = default;

void TopVideoAd::loadAd() {
    // A running load blocks further requests until OnLoaded or OnLoadFailed clears the flag.
    if (adId.empty() || m_listener->isLoading) return;
    StatisticUtil::sendEvent("ad_rv_readyshow");
    // Set before asking: the answer may come back on the SDK's thread before the call returns.
    m_listener->isLoading = true;
    ad_detail::Sdk()->LoadRewardedVideo(adId, m_listener);
}

void TopVideoAd::showAd() {
    if (adId.empty()) return;
    ad_detail::Sdk()->ShowRewardedVideo(adId);
}

// The empty id is tested first, so the SDK is not asked about a placement that does not exist.
bool TopVideoAd::isAdReady() { return !adId.empty() && ad_detail::Sdk()->IsRewardedVideoReady(adId); }

bool TopVideoAd::isLoading() const { return m_listener->isLoading; }

bool TopVideoAd::isReward() const { return m_listener->isReward; }

void TopVideoAd::HandlePlayStart(const zp::sdk::AdImpression& impression) {
    // Counted in addition to the general reporting below, which runs for every network.
    if (impression.networkFirmId == kShoppingNetworkFirmId) {
        DataManager::setShowAli(DataManager::getShowAli() + 1);
        StatisticUtil::sendEvent("ad_tao_bao_show");
    }
    const int e = ad_detail::EcpmOf(impression.publisherRevenue);
    AfStatisticUtil::senEvent("ad_rv_show");
    StatisticUtil::sendEvent("ad_rv_show", {{"rv_location", Ad_Location::showType}});
    StatisticUtil::adAdd();
    StatisticUtil::sendILRD(ad_detail::ToImpressionInfo(impression));
    DataManager::addRvILRD(e);
    // Takes the raw revenue, unlike the calls around it that take the converted value e.
    ProgressRewardManager::getReward(impression.publisherRevenue);
    ProgressRewardManager::set03RvNum(e);
    AndroidSend::send("ad_rv_show");
    AndroidSend::sendWithUserId("ad_rv_show");
    const int count = DataManager::getRvCount();
    // Zero needs its own test because 0 % 10 is 0 too; counts of 10, 20 and 30 send the event, 11
    // does not.
    if (count != 0 && count % 10 == 0) AndroidSend::send("adRVshow_over10");
}

void TopVideoAd::HandleReward() {
    // Runs before the counter is looked up, so the player's reward does not depend on a
    // RewardCounter being there.
    onAdLoadReward.Invoke(adId);
    RewardCounter* counter = RewardCounter::Current();
    if (!counter) {
        LogUtil::Error(kTag, "no Config: the reward was not counted in RVNUM");
        return;
    }
    const int count = counter->RVNUM() + 1;
    counter->SetRVNUM(count);
    // Tests the new total: a stored 2 becomes 3 and sends "ad_show_3", while a stored 3 becomes 4
    // and sends nothing.
    if (count == 3 || count == 5 || count == 7) AfStatisticUtil::senEvent("ad_show_" + std::to_string(count));
}
