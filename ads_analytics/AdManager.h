// Every ad the game shows goes through here: one wrapper per placement (interstitial,
// interstitial image, rewarded video, banner, native), kept loaded, shown on request with a
// location name. Called on the frame loop; the callers' callbacks run there too.
#pragma once

#include "ads_analytics/TopBannerAd.h"
#include "ads_analytics/TopInterstitialAd.h"
#include "ads_analytics/TopNativeAd.h"
#include "ads_analytics/TopVideoAd.h"
#include "shell/base/Singleton.h"

#include <functional>
#include <memory>
#include <string>

class AdManager : public SingletonGetMono<AdManager> {
public:
    // Gets the placement id.
    using Callback = std::function<void(const std::string&)>;

    std::shared_ptr<TopInterstitialAd> mInterstitialAd;
    std::shared_ptr<TopInterstitialAd> mInterstitialImageAd;
    std::shared_ptr<TopVideoAd> mRewardAd;
    std::shared_ptr<TopBannerAd> mBannerAd;
    std::shared_ptr<TopNativeAd> mNativeAd;

    // On first activation, once the player has agreed to the consent (at once on later
    // launches): the channel and shopping-app events, then every placement made and loaded.
    // Until then every load and show does nothing.
    void Awake() override;
    void OnDestroy() override;

    // Whether a rewarded video can be shown now; when not, a load is started.
    bool hasRewardAd();
    // Shows a rewarded video; `close` runs (on the frame loop) when the reward is granted. A
    // video that is not ready starts a load and `close` is never called, so callers check
    // hasRewardAd() first. A second call before the first video ends replaces the reward.
    void showRewardAd(Callback close, const std::string& locationName);
    // Shows an interstitial; `close` runs when it is closed. Not ready: a load, no callback.
    void showInterstitialAd(Callback close, const std::string& locationName);
    void showInterstitialImageAd(Callback close, const std::string& locationName);
    // Shows the native ad at the bottom of the screen; `click` runs when it is tapped.
    void showNativeAd(int height, Callback click);
    void removeNativeAd();

    void loadRewardAd();
    void loadInterstitialAd();
    void loadInterstitialImageAd();
    void loadNativeAd();
    void loadBannerAd();

    // The bottom banner, hidden while a full-screen dialog is open and shown again after.
    void showBanner();
    void hideBanner();

    // The SDK's custom targeting: "channel" on channel builds, "day" = the shopping-network
    // impression count.
    void updateInitCustomMap();

    // Whether the placements have been started (the player agreed to the consent).
    bool IsStarted() const { return m_started; }

private:
    void StartAds();
    // Whether ads may be asked for or shown yet; logs what was refused.
    bool AdsAllowed(const char* what) const;
    void showInterstitial(const std::shared_ptr<TopInterstitialAd>& ad, bool image, Callback close,
                          const std::string& locationName);
    // Second in the reward chain, after the caller's callback. Counts the video and reloads;
    // a reward that arrives once this manager is gone is still counted, but not reloaded.
    static void onRewardGranted(const zp::Ref<AdManager>& self, const std::weak_ptr<TopVideoAd>& ad);
    // Second in an interstitial's close chain: clears its other slots and reloads it.
    static void onInterstitialClosed(const zp::Ref<AdManager>& self, const std::weak_ptr<TopInterstitialAd>& ad,
                                     bool image);

    bool m_waitingForConsent = false;
    bool m_started = false;
};
