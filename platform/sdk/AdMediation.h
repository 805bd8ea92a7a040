// The ad-mediation service as the game uses it: rewarded videos, interstitials, a bottom
// banner and native ads, each by placement id. Loads are asynchronous; EVERY listener call
// arrives on the service's own thread, never on the frame loop, exactly as a real SDK does,
// so the game must post what it does with them to the frame loop.
//
// LocalAdMediation (AdMediationLocal.h) is the desktop stand-in: placements load after a
// latency with a fill rate; in a window the videos and interstitials are overlays of their
// own above the game, with a countdown and a close button; headless and in tests a
// controller decides what happens and when.
#pragma once

#include "platform/sdk/CurrentInstance.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace zp::sdk {

// What the service tells about one impression (the revenue report reads these).
struct AdImpression {
    std::string adunitId;            // the placement id
    std::string adunitFormat;        // "RewardedVideo", "Interstitial", "Banner", "Native"
    std::string currency;            // "CNY"
    double publisherRevenue = 0;     // per impression
    int networkFirmId = 0;           // the ad network that served it (100050 is one network)
    std::string networkPlacementId;  // the network's own placement
    int adsourceIndex = 0;           // priority of the ad source
    std::string precision;           // "publisher_defined", "estimated", "exact"
    std::string adsourceId;
    std::string id;                  // unique per impression
    int segmentId = 0;
};

struct AdError {
    std::string code;
    std::string message;
};

class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void OnLoaded(const std::string& placementId) = 0;
    virtual void OnLoadFailed(const std::string& placementId, const AdError& error) = 0;
    virtual void OnPlayStart(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnPlayEnd(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnPlayFailed(const std::string& placementId, const AdError& error) = 0;
    // The viewer earned the reward (the video ran to its end).
    virtual void OnReward(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClose(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClick(const std::string& placementId, const AdImpression& impression) = 0;
};

// One listener serves every interstitial placement; calls carry the placement id.
class InterstitialListener {
public:
    virtual ~InterstitialListener() = default;
    virtual void OnLoaded(const std::string& placementId) = 0;
    virtual void OnLoadFailed(const std::string& placementId, const AdError& error) = 0;
    virtual void OnShow(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnShowFailed(const std::string& placementId, const AdError& error) = 0;
    virtual void OnClose(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClick(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnVideoStart(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnVideoEnd(const std::string& placementId, const AdImpression& impression) = 0;
};

class BannerListener {
public:
    virtual ~BannerListener() = default;
    virtual void OnLoaded(const std::string& placementId) = 0;
    virtual void OnLoadFailed(const std::string& placementId, const AdError& error) = 0;
    virtual void OnImpression(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClick(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClose(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnAutoRefresh(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnAutoRefreshFailed(const std::string& placementId, const AdError& error) = 0;
};

class NativeListener {
public:
    virtual ~NativeListener() = default;
    virtual void OnLoaded(const std::string& placementId) = 0;
    virtual void OnLoadFailed(const std::string& placementId, const AdError& error) = 0;
    virtual void OnImpression(const std::string& placementId, const AdImpression& impression) = 0;
    virtual void OnClick(const std::string& placementId, const AdImpression& impression) = 0;
};

// A rectangle of a native ad's view, in screen pixels (children relative to the frame).
struct NativeElement {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string backgroundColor;  // "#rrggbb", "#aarrggbb" or "clearColor"
    std::string textColor;
    int textSize = 0;
};

struct NativeLayout {
    NativeElement frame;
    NativeElement mainImage;
    NativeElement icon;
    NativeElement title;
    NativeElement description;
    NativeElement callToAction;
    NativeElement adLogo;
};

class AdMediation {
public:
    virtual ~AdMediation() = default;

    // --- rewarded video ---
    virtual void LoadRewardedVideo(const std::string& placementId, std::shared_ptr<RewardedVideoListener> listener) = 0;
    virtual bool IsRewardedVideoReady(const std::string& placementId) = 0;
    virtual void ShowRewardedVideo(const std::string& placementId) = 0;

    // --- interstitials ---
    virtual void SetInterstitialListener(std::shared_ptr<InterstitialListener> listener) = 0;
    virtual void LoadInterstitial(const std::string& placementId) = 0;
    virtual bool IsInterstitialReady(const std::string& placementId) = 0;
    virtual void ShowInterstitial(const std::string& placementId) = 0;

    // --- banner (sizes in pixels; shown at the bottom of the screen) ---
    virtual void LoadBanner(const std::string& placementId, int widthPx, int heightPx,
                            std::shared_ptr<BannerListener> listener) = 0;
    virtual void ShowBanner(const std::string& placementId) = 0;
    virtual void HideBanner(const std::string& placementId) = 0;

    // --- native ---
    virtual void LoadNative(const std::string& placementId, int widthPx, int heightPx,
                            std::shared_ptr<NativeListener> listener) = 0;
    virtual bool IsNativeReady(const std::string& placementId) = 0;
    // Renders the loaded native ad with this layout; true when there was one to show.
    virtual bool ShowNative(const std::string& placementId, const NativeLayout& layout) = 0;
    virtual void CleanNative(const std::string& placementId) = 0;

    // Custom targeting values sent with every later request.
    virtual void SetCustomMap(const std::map<std::string, std::string>& values) = 0;

    // The service in use; without an installed one, a LocalAdMediation with the defaults.
    static std::shared_ptr<AdMediation> Current();
    // Null puts the default back.
    static void SetCurrent(std::shared_ptr<AdMediation> service);
};

} // namespace zp::sdk
