/*
 * Decides when ads may load and show, and ties each shown ad to the load of the next one. Awake
 * waits for the consent, StartAds then raises m_started, and the load and show methods ask
 * AdsAllowed about that flag first. Ensure makes a wrapper on the first load of its placement and
 * hands back the same one afterwards. For a ready video or interstitial, a show call builds a
 * two-part callback chain: the caller's callback, then a static handler that tidies the slots and
 * reloads. A show call that finds nothing ready only starts a load.
 */
#include "ads_analytics/AdManager.h"

#include "ads_analytics/Ad_Location.h"
#include "ads_analytics/AdUnitId.h"
#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "device/AndroidSend.h"
#include "device/Consent.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include <map>

namespace {

constexpr const char* kTag = "AdManager";

// Makes the wrapper of a placement when it is missing.
template <class W>
std::shared_ptr<W>& Ensure(std::shared_ptr<W>& slot, std::string (*placement)(), const char* role) {
    // The placement function is called only while the slot is empty, so a wrapper keeps the id it
    // was made with even if the settings change later.
    if (!slot) {
        std::string id = placement();
        if (id.empty()) {
            LogUtil::Error(kTag, std::string("no placement id for the ") + role + ": it shows nothing");
        } else if (!AdUnitId::HasIdShape(id)) {
            LogUtil::Error(kTag, std::string("the ") + role + " placement id does not look like one: " + id);
        }
        // A bad id is logged but still gets its wrapper, because the load methods call loadAd() on
        // the returned slot without a null check.
        slot = W::Create(std::move(id));
    }
    return slot;
}

} // namespace

void AdManager::Awake() {
    SingletonGetMono<AdManager>::Awake();
    // A second manager in the scene is not the instance and stays idle.
    if (!IsRegisteredInstance() || m_waitingForConsent || m_started) return;
    // No ad is asked for, and none shows, before the player agreed to the consent.
    m_waitingForConsent = true;
    // Captured in place of a bare this: the consent may come after the manager is destroyed, and
    // Get() then gives null.
    const zp::Ref<AdManager> self(this);
    Consent::Of(GetRuntime()).WhenGiven([self] {
        if (AdManager* manager = self.Get()) manager->StartAds();
    });
}

void AdManager::StartAds() {
    if (m_started) return;
    m_waitingForConsent = false;
    // Must be set before the loads below, since each of them is refused by AdsAllowed while the
    // flag is false.
    m_started = true;
    if (AndroidSend::getNative("is_channel") == "1") StatisticUtil::sendEventWithChannel(AndroidSend::getNative("channel"));
    // Sent in both cases, "1" when isTaoBao() holds and "2" when not, unlike the channel event,
    // which is skipped outside channel builds.
    StatisticUtil::sendEventWithTabao(AndroidSend::isTaoBao() ? "1" : "2");

    loadInterstitialAd();
    loadInterstitialImageAd();
    loadRewardAd();
    loadBannerAd();
    loadNativeAd();
}

void AdManager::OnDestroy() {
    SingletonGetMono<AdManager>::OnDestroy();
    // The SDK keeps only the wrappers' listeners, which hold the wrappers weakly: once these
    // go, later SDK calls find nothing to call.
    mInterstitialAd.reset();
    mInterstitialImageAd.reset();
    mRewardAd.reset();
    mBannerAd.reset();
    mNativeAd.reset();
}

bool AdManager::hasRewardAd() {
    AfStatisticUtil::senEvent("ad_rv_readyshow");
    if (!AdsAllowed("hasRewardAd")) return false;
    // A false answer also starts a load, so a caller that asks again later may find a video ready.
    if (mRewardAd && mRewardAd->isAdReady()) return true;
    loadRewardAd();
    return false;
}

void AdManager::showRewardAd(Callback close, const std::string& locationName) {
    LogUtil::D(kTag, "showRewardAd");
    // Recorded before the checks, so it names the latest request even when that request shows
    // nothing.
    Ad_Location::showType = locationName;
    if (!AdsAllowed("showRewardAd")) return;
    if (!mRewardAd || !mRewardAd->isAdReady()) {
        loadRewardAd();
        return;
    }
    // The whole chain is replaced: only the latest caller hears of the reward.
    mRewardAd->onAdLoadReward = std::move(close);
    zp::Ref<AdManager> self(this);
    // The callback below is stored inside this same wrapper. A shared pointer in it would make the
    // wrapper own itself and outlive the reset() in OnDestroy.
    std::weak_ptr<TopVideoAd> ad = mRewardAd;
    // Appended after the assignment, which replaces the chain. An empty `close` leaves the chain
    // empty, and the reward is still counted through this link.
    mRewardAd->onAdLoadReward += [self, ad](const std::string&) { onRewardGranted(self, ad); };
    mRewardAd->showAd();
}

// Static, so that the counting needs no live manager; only the reload at the end does. The
// counters therefore come before the check of `self`.
void AdManager::onRewardGranted(const zp::Ref<AdManager>& self, const std::weak_ptr<TopVideoAd>& ad) {
    DataManager::addRv();
    DataManager::addRvDNU();
    DataManager::addFirstRv();
    // Leaves onAdLoadReward filled; the next showRewardAd replaces that chain by assignment.
    if (auto video = ad.lock()) video->ClearNonRewardSlots();
    WithdrawalData::AddLookRvNumber();
    if (AdManager* manager = self.Get()) {
        manager->loadRewardAd();
    } else {
        LogUtil::D(kTag, "a reward came after the ad manager was gone: counted, not reloaded");
    }
}

void AdManager::showInterstitialAd(Callback close, const std::string& locationName) {
    showInterstitial(mInterstitialAd, false, std::move(close), locationName);
}

void AdManager::showInterstitialImageAd(Callback close, const std::string& locationName) {
    showInterstitial(mInterstitialImageAd, true, std::move(close), locationName);
}

// One path for both interstitial placements. `image` picks the log name and the placement to
// reload, which `ad` alone cannot tell when it is null.
void AdManager::showInterstitial(const std::shared_ptr<TopInterstitialAd>& ad, bool image, Callback close,
                                 const std::string& locationName) {
    LogUtil::D(kTag, image ? "showInterstitialImageAd" : "showInterstitialAd");
    Ad_Location::showType = locationName;
    AfStatisticUtil::senEvent("ad_inter_readyshow");
    if (!AdsAllowed(image ? "showInterstitialImageAd" : "showInterstitialAd")) return;
    if (!ad || !ad->isAdReady()) {
        if (image) {
            loadInterstitialImageAd();
        } else {
            loadInterstitialAd();
        }
        return;
    }
    ad->onAdLoadClose = std::move(close);
    zp::Ref<AdManager> self(this);
    std::weak_ptr<TopInterstitialAd> weak = ad;
    ad->onAdLoadClose += [self, weak, image](const std::string&) { onInterstitialClosed(self, weak, image); };
    ad->showAd();
}

void AdManager::onInterstitialClosed(const zp::Ref<AdManager>& self, const std::weak_ptr<TopInterstitialAd>& ad,
                                     bool image) {
    // This also empties onAdLoadClose, the slot now being run. That works because
    // AdCallback::Invoke iterates over a copy of the chain.
    if (auto interstitial = ad.lock()) interstitial->ClearNonRewardSlots();
    AdManager* manager = self.Get();
    if (!manager) return;
    if (image) {
        manager->loadInterstitialImageAd();
    } else {
        manager->loadInterstitialAd();
    }
}

void AdManager::showNativeAd(int height, Callback click) {
    if (!AdsAllowed("showNativeAd")) return;
    if (!mNativeAd || !mNativeAd->isAdReady()) {
        loadNativeAd();
        return;
    }
    // Has to come before the click slot is filled, because removeNativeAd clears that slot along
    // with the ad on screen.
    removeNativeAd();
    // Without a `click` the slot stays as removeNativeAd left it, empty, so the previous caller's
    // callback does not run for this ad.
    if (click) mNativeAd->onAdLoadClick = std::move(click);
    mNativeAd->showNativeAd(height);
}

void AdManager::removeNativeAd() {
    if (mNativeAd) {
        mNativeAd->removeAd();
        mNativeAd->onAdLoadClick.Clear();
    }
    // Runs even when there was no wrapper to remove; Ensure then makes one, provided ads have
    // started.
    loadNativeAd();
}

bool AdManager::AdsAllowed(const char* what) const {
    // Only StartAds sets the flag and nothing lowers it again, so a manager that has started stays
    // allowed.
    if (m_started) return true;
    LogUtil::D(kTag, std::string(what) + ": 用户尚未同意隐私政策，不请求广告");
    return false;
}

void AdManager::loadRewardAd() {
    if (AdsAllowed("loadRewardAd")) Ensure(mRewardAd, &AdUnitId::AD_ID_REWARD, "rewarded video")->loadAd();
}

void AdManager::loadInterstitialAd() {
    if (!AdsAllowed("loadInterstitialAd")) return;
    Ensure(mInterstitialAd, &AdUnitId::AD_ID_INTERSTITIAL, "interstitial")->loadAd();
}

void AdManager::loadInterstitialImageAd() {
    if (!AdsAllowed("loadInterstitialImageAd")) return;
    Ensure(mInterstitialImageAd, &AdUnitId::AD_ID_INTERSTITIAL_IMAGE, "interstitial image")->loadAd();
}

void AdManager::loadNativeAd() {
    if (AdsAllowed("loadNativeAd")) Ensure(mNativeAd, &AdUnitId::AD_ID_NATIVE, "native ad")->loadAd();
}

void AdManager::loadBannerAd() {
    if (!AdsAllowed("loadBannerAd")) return;
    // Tested here as well as in Ensure, so that the success callback is attached once, when the
    // wrapper is new, and not on each reload.
    if (!mBannerAd) {
        Ensure(mBannerAd, &AdUnitId::AD_ID_BANNER, "banner");
        // A banner shows itself as soon as it has loaded.
        zp::Ref<AdManager> self(this);
        mBannerAd->onAdLoadSuccess = [self](const std::string&) {
            if (AdManager* manager = self.Get()) manager->showBanner();
        };
    }
    mBannerAd->loadAd();
}

void AdManager::showBanner() {
    if (!AdsAllowed("showBanner")) return;
    // The wrapper's id is fixed at creation while the setting is read afresh, so preferring the
    // wrapper's makes show and hide name the placement that was loaded.
    const std::string id = mBannerAd ? mBannerAd->adId : AdUnitId::AD_ID_BANNER();
    if (id.empty()) return;
    ad_detail::Sdk()->ShowBanner(id);
}

void AdManager::hideBanner() {
    // A banner that was never asked for has nothing to hide.
    if (!m_started) return;
    const std::string id = mBannerAd ? mBannerAd->adId : AdUnitId::AD_ID_BANNER();
    if (id.empty()) return;
    ad_detail::Sdk()->HideBanner(id);
}

void AdManager::updateInitCustomMap() {
    if (!AdsAllowed("updateInitCustomMap")) return;
    std::map<std::string, std::string> values;
    if (AndroidSend::getNative("is_channel") == "1") values["channel"] = AndroidSend::getNative("channel");
    values["day"] = std::to_string(DataManager::getShowAli());
    ad_detail::Sdk()->SetCustomMap(values);
}
