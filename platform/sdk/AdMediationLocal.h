// LocalAdMediation: the desktop stand-in for the ad-mediation SDK. Placements load after a
// latency with a fill rate, shows produce impressions with a revenue, and every listener call
// is delivered on the service's own worker thread. With an AdPresenter installed the window
// shows the ads and the player decides; otherwise the built-in controller does (headless runs
// and tests), automatically or step by step.
//
// Time. The service keeps its own time in seconds, which decides when loads complete, when
// an automatic video ends and when an interstitial closes by itself:
//  - Driven: the program calls Pump(now) once per frame with its frame time. Every request is
//    stamped with the time of the last Pump; an event falls due when a Pump reaches its time.
//    Until the first Pump the time stands still; the first Pump moves whatever is pending onto
//    its own time line, so a latency always counts from the first Pump at the earliest.
//  - Deterministic (Options::deterministic; headless runs and tests): only Pump and WaitIdle
//    move events to the worker. Everything, even an immediate answer such as a show failure,
//    waits for the next Pump (or WaitIdle), which returns only once the worker has delivered
//    every call that is due, including calls caused by listeners re-entering the service
//    during that Pump. The same requests and Pumps give the same callbacks in the same order.
//  - Undriven (not deterministic, and no Pump for Options::undrivenAfterSeconds of real time,
//    or none yet): the service's time follows its own steady clock and the worker delivers
//    events as they fall due, like a real SDK. The next Pump takes over again and shifts the
//    pending events onto the program's time, so no wait is cut short or made longer.
//  Immediate answers in the non-deterministic modes go to the worker at once.
//  A listener that reloads on every failure of a placement that never fills, with no latency,
//  keeps a deterministic Pump busy for good, as it would keep a real SDK busy.
//
// Threads. Every public member may be called from any thread, listeners included: a listener
// may load, show or query the service from inside a callback. Listener calls are made without
// any lock held. Pump and WaitIdle called from inside a callback do not wait (they would wait
// for themselves). The worker is started on first need and joined by the destructor; calls
// still pending then are dropped, as a torn-down SDK would.
#pragma once

#include "platform/sdk/AdMediation.h"
#include "platform/sdk/AdPresenter.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zp::sdk {

enum class AdFormat { RewardedVideo, Interstitial, Banner, Native };

// "RewardedVideo", "Interstitial", "Banner", "Native" (the impression's adunitFormat).
const char* AdFormatName(AdFormat format);

// How the built-in controller decides when no presenter is installed.
enum class AdControlMode {
    // Loads complete after their latency, a rewarded video ends after its length (granted or
    // skipped as configured), an interstitial closes after interstitialSeconds.
    Automatic,
    // Loads wait for CompleteLoads(), videos for FinishRewardedVideo(), interstitials for
    // CloseInterstitial(). A change of mode applies to loads and shows requested after it.
    Manual,
};

// What one placement (or every placement) does; unset fields fall back to the service-wide
// values. Out-of-range values are clamped, non-finite ones ignored (with a log line).
struct AdBehaviour {
    std::optional<double> loadLatencySeconds = std::nullopt;    // >= 0
    std::optional<double> fillRate = std::nullopt;              // 0..1: 1 always fills, 0 never (not ready)
    std::optional<double> videoSeconds = std::nullopt;          // a rewarded video's length, >= 0
    std::optional<bool> grantReward = std::nullopt;             // controller: watched to the end, or skipped
    std::optional<double> interstitialSeconds = std::nullopt;   // automatic close, >= 0
    std::optional<double> revenue = std::nullopt;               // publisher revenue per impression, >= 0
    std::optional<int> networkFirmId = std::nullopt;
};

// One request the service received (loads, shows, hides, cleans, listeners, custom maps).
struct AdRequestRecord {
    std::string call;         // the member's name: "LoadRewardedVideo", "ShowBanner", ...
    std::string placementId;  // empty for SetInterstitialListener and SetCustomMap
    double time = 0;          // the service's time when it came
    std::map<std::string, std::string> customMap;  // the targeting sent with it
};

// One listener call as delivered.
struct AdCallbackRecord {
    AdFormat format = AdFormat::RewardedVideo;
    std::string callback;     // the listener member's name: "OnLoaded", "OnReward", ...
    std::string placementId;
    std::thread::id thread;   // the thread it was delivered on
    double time = 0;          // the service's time when it was delivered
    std::optional<AdImpression> impression;
    std::optional<AdError> error;
};

class LocalAdMediation final : public AdMediation {
public:
    // Error codes of the failures the service reports.
    static constexpr const char* kErrorNoFill = "no_fill";
    static constexpr const char* kErrorNotReady = "not_ready";
    static constexpr const char* kErrorAlreadyShowing = "already_showing";
    static constexpr const char* kErrorInvalidPlacement = "invalid_placement";
    static constexpr const char* kErrorInvalidSize = "invalid_size";

    struct Options {
        double loadLatencySeconds = 0.3;
        double fillRate = 1.0;
        double videoSeconds = 15.0;
        bool grantReward = true;
        double interstitialSeconds = 3.0;
        // Unset: each impression draws its revenue from [revenueMin, revenueMax].
        std::optional<double> revenue = std::nullopt;
        double revenueMin = 0.0005;
        double revenueMax = 0.02;
        int networkFirmId = 8;
        // A visible banner refreshes itself this often (OnAutoRefresh); 0: never.
        double bannerRefreshSeconds = 0;
        // Seeds fill draws, revenues and impression ids.
        std::uint64_t seed = 1;
        AdControlMode mode = AdControlMode::Automatic;
        bool deterministic = false;
        double undrivenAfterSeconds = 0.5;
        // Requests and callbacks kept for Requests()/Callbacks(); the oldest go first.
        std::size_t recordLimit = 10000;
    };

    explicit LocalAdMediation(Options options);
    LocalAdMediation() : LocalAdMediation(Options{}) {}
    ~LocalAdMediation() override;
    LocalAdMediation(const LocalAdMediation&) = delete;
    LocalAdMediation& operator=(const LocalAdMediation&) = delete;

    // --- AdMediation ---
    void LoadRewardedVideo(const std::string& placementId, std::shared_ptr<RewardedVideoListener> listener) override;
    bool IsRewardedVideoReady(const std::string& placementId) override;
    void ShowRewardedVideo(const std::string& placementId) override;
    void SetInterstitialListener(std::shared_ptr<InterstitialListener> listener) override;
    void LoadInterstitial(const std::string& placementId) override;
    bool IsInterstitialReady(const std::string& placementId) override;
    void ShowInterstitial(const std::string& placementId) override;
    void LoadBanner(const std::string& placementId, int widthPx, int heightPx,
                    std::shared_ptr<BannerListener> listener) override;
    void ShowBanner(const std::string& placementId) override;
    void HideBanner(const std::string& placementId) override;
    void LoadNative(const std::string& placementId, int widthPx, int heightPx,
                    std::shared_ptr<NativeListener> listener) override;
    bool IsNativeReady(const std::string& placementId) override;
    bool ShowNative(const std::string& placementId, const NativeLayout& layout) override;
    void CleanNative(const std::string& placementId) override;
    void SetCustomMap(const std::map<std::string, std::string>& values) override;

    // --- time ---
    // The program's frame time; see the rule at the top of this file.
    void Pump(double nowSeconds);
    // Blocks until every listener call due by now has been delivered (in the deterministic
    // mode this hands them to the worker first, like a Pump to the current time).
    void WaitIdle();
    double Now() const;

    // --- who decides ---
    // Null gives the decisions back to the controller.
    void SetPresenter(std::shared_ptr<AdPresenter> presenter);
    void SetMode(AdControlMode mode);
    AdControlMode Mode() const;
    // Merges the set fields into the service-wide values.
    void ConfigureAll(const AdBehaviour& behaviour);
    // Merges the set fields into this placement's own values (any format with this id).
    void Configure(const std::string& placementId, const AdBehaviour& behaviour);
    void ClearConfiguration(const std::string& placementId);

    // --- the controller's hands (any mode; each returns whether there was something to do) ---
    // Ends the rewarded video playing on this placement: granted or skipped.
    bool FinishRewardedVideo(const std::string& placementId, bool grant);
    bool CloseInterstitial(const std::string& placementId);
    // The viewer taps the ad showing on this placement (video, interstitial, banner, native).
    bool ClickAd(const std::string& placementId);
    // Lets every pending load complete now (filled or failed as drawn); returns how many.
    int CompleteLoads();

    // --- what happened (tests, the run report) ---
    std::vector<AdRequestRecord> Requests() const;
    std::vector<AdCallbackRecord> Callbacks() const;
    void ClearRecords();
    // Rewarded videos that started playing, and those that granted their reward.
    int VideosShown() const;
    int VideosRewarded() const;
    bool IsShowing(const std::string& placementId) const;  // a video or interstitial on screen
    bool AnyFullScreenShowing() const;                      // of any placement
    bool IsBannerVisible(const std::string& placementId) const;
    bool IsNativeShown(const std::string& placementId) const;
    // The worker's id; a default id before it has started.
    std::thread::id WorkerThreadId() const;

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace zp::sdk
