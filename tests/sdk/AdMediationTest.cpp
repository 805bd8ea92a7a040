/*
 * Drives a LocalAdMediation service through loads, shows, clicks and shutdown, and checks which
 * listener calls come out, in what order, at what time and on which thread. A Recorder collects
 * the calls from the service's worker thread, while a FakePresenter, where a test installs one,
 * holds the end-of-show callbacks until the test fires them. Tests in deterministic mode move time
 * with Pump and can look at the results as soon as it returns; WaitIdle delivers what is due
 * without moving time. The tests without that mode run on the real clock, so they poll against a
 * deadline.
 */
#include "platform/core/Log.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/AdPresenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace zp::sdk;
using namespace std::chrono_literals;

namespace {

// One listener call as it arrived. Failure calls carry an error, OnLoaded carries neither
// optional, and the other calls carry an impression, so a test must know which call it holds
// before it dereferences either one.
struct Call {
    std::string name;
    std::string placementId;
    // Left default by the overrides and filled in by Add, which runs on the delivering thread; the
    // thread tests compare it with WorkerThreadId.
    std::thread::id thread;
    std::optional<AdImpression> impression;
    std::optional<AdError> error;
};

// One listener for every format: the calls of the same shape share one override.
class Recorder final : public RewardedVideoListener,
                       public InterstitialListener,
                       public BannerListener,
                       public NativeListener {
public:
    using Hook = std::function<void(const Call&)>;

    // Runs on the service's thread after each call is recorded.
    void SetHook(Hook hook) {
        // The hook is read by the worker while a test may be replacing it, so both sides take the
        // lock. Replacing it does not wait for a hook that is already running, because Add works
        // on its own copy.
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }
    // Hands out a copy taken under the lock, so a test can loop over it while the worker goes on
    // appending. Two calls to Calls may therefore see different lengths.
    std::vector<Call> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    // "OnLoaded:rv", in order.
    std::vector<std::string> Names() const {
        // Takes no lock here because Calls takes it; std::mutex is not recursive, so locking in
        // both places would deadlock.
        std::vector<std::string> names;
        for (const auto& call : Calls()) names.push_back(call.name + ":" + call.placementId);
        return names;
    }
    // Forgets the calls but keeps the hook, so later calls are recorded and hooked as before.
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

    // The braces follow the field order of Call: name, placement, thread, impression, error. A new
    // field in the middle of Call would shift the values in each of these overrides.
    void OnLoaded(const std::string& id) override { Add({"OnLoaded", id, {}, {}, {}}); }
    void OnLoadFailed(const std::string& id, const AdError& e) override { Add({"OnLoadFailed", id, {}, {}, e}); }
    void OnPlayStart(const std::string& id, const AdImpression& i) override { Add({"OnPlayStart", id, {}, i, {}}); }
    void OnPlayEnd(const std::string& id, const AdImpression& i) override { Add({"OnPlayEnd", id, {}, i, {}}); }
    void OnPlayFailed(const std::string& id, const AdError& e) override { Add({"OnPlayFailed", id, {}, {}, e}); }
    void OnReward(const std::string& id, const AdImpression& i) override { Add({"OnReward", id, {}, i, {}}); }
    void OnClose(const std::string& id, const AdImpression& i) override { Add({"OnClose", id, {}, i, {}}); }
    void OnClick(const std::string& id, const AdImpression& i) override { Add({"OnClick", id, {}, i, {}}); }
    void OnShow(const std::string& id, const AdImpression& i) override { Add({"OnShow", id, {}, i, {}}); }
    void OnShowFailed(const std::string& id, const AdError& e) override { Add({"OnShowFailed", id, {}, {}, e}); }
    void OnVideoStart(const std::string& id, const AdImpression& i) override { Add({"OnVideoStart", id, {}, i, {}}); }
    void OnVideoEnd(const std::string& id, const AdImpression& i) override { Add({"OnVideoEnd", id, {}, i, {}}); }
    void OnImpression(const std::string& id, const AdImpression& i) override { Add({"OnImpression", id, {}, i, {}}); }
    void OnAutoRefresh(const std::string& id, const AdImpression& i) override { Add({"OnAutoRefresh", id, {}, i, {}}); }
    void OnAutoRefreshFailed(const std::string& id, const AdError& e) override {
        Add({"OnAutoRefreshFailed", id, {}, {}, e});
    }

private:
    // Records first and runs the hook afterwards, outside the lock. The order means that a call
    // whose hook throws is still in the list, and running unlocked lets a hook use this recorder
    // or re-enter the service, which may record further calls, without deadlocking.
    void Add(Call call) {
        call.thread = std::this_thread::get_id();
        Hook hook;
        {
            std::lock_guard lock(m_mutex);
            m_calls.push_back(call);
            // Copying the hook keeps its captures alive for the length of the call, even if
            // SetHook replaces m_hook meanwhile.
            hook = m_hook;
        }
        if (hook) hook(call);
    }

    // Guards both the calls and the hook; mutable so that the const Calls can lock it.
    mutable std::mutex m_mutex;
    std::vector<Call> m_calls;
    Hook m_hook;
};

// Stands in for the window: keeps what it was asked to show; the test plays the player.
class FakePresenter final : public AdPresenter {
public:
    // A video the service asked for. Nothing happens to it until the test calls done, with true
    // for watched to the end and false for closed early.
    struct Video {
        std::string placementId;
        double seconds = 0;
        std::function<void(bool)> done;
    };

    // Stores the callback instead of calling it, so the video stays on screen, as far as the
    // service knows, until the test reports its end.
    void PresentRewardedVideo(const std::string& id, double seconds, std::function<void(bool)> done) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back("video:" + id);
        m_videos.push_back({id, seconds, std::move(done)});
    }
    void PresentInterstitial(const std::string& id, std::function<void()> closed) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back("interstitial:" + id);
        m_interstitials.push_back(std::move(closed));
    }
    void PresentBanner(const std::string& id, int width, int height) override {
        std::lock_guard lock(m_mutex);
        // The size goes into the log text so that a test can see that the width and height given
        // to LoadBanner reach the presenter, for example "banner:banner:720x100".
        m_log.push_back("banner:" + id + ":" + std::to_string(width) + "x" + std::to_string(height));
    }
    void RemoveBanner(const std::string& id) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back("removeBanner:" + id);
    }
    void PresentNative(const std::string& id, const NativeLayout& layout) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back("native:" + id + ":" + std::to_string(layout.frame.width));
    }
    void RemoveNative(const std::string& id) override {
        std::lock_guard lock(m_mutex);
        m_log.push_back("removeNative:" + id);
    }

    std::vector<std::string> Log() const {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    // Needs at least one presented video, since back() on an empty vector is undefined. The result
    // is a copy, so done can be called without holding m_mutex and even after the service has been
    // destroyed.
    Video LastVideo() const {
        std::lock_guard lock(m_mutex);
        return m_videos.back();
    }
    // Same precondition as LastVideo: an interstitial must have been presented. The caller gets
    // the callback itself and has to invoke it, hence the double parentheses where it is used.
    std::function<void()> LastInterstitial() const {
        std::lock_guard lock(m_mutex);
        return m_interstitials.back();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_log;
    std::vector<Video> m_videos;
    std::vector<std::function<void()>> m_interstitials;
};

// With deterministic set, time moves by Pump alone. Automatic mode lets loads and shows finish
// when their time has come; Manual leaves that to CompleteLoads and FinishRewardedVideo, or to a
// presenter if one is set.
LocalAdMediation::Options Deterministic(AdControlMode mode = AdControlMode::Automatic) {
    LocalAdMediation::Options options;
    options.deterministic = true;
    options.mode = mode;
    return options;
}

// The defaults match the 1080 by 812 that the native test loads; a width of 0 gives the empty
// frame that ShowNative has to refuse.
NativeLayout Layout(int width = 1080, int height = 812) {
    NativeLayout layout;
    layout.frame = {0, 1000, width, height, "#ffffff", "#000000", 17};
    return layout;
}

using Strings = std::vector<std::string>;

// A service stepped like the headless program: fixed 1/60 s frames.
struct Frames {
    // A reference, so the service must outlive the Frames object.
    LocalAdMediation& service;
    long frame = 0;
    // Divides the frame count instead of adding 1/60 again and again, so rounding errors do not
    // pile up: frame 90 gives exactly 1.5.
    double Time() const { return static_cast<double>(frame) / 60.0; }
    // Counts up before pumping, so the first step lands at 1/60 s and does not repeat the Pump(0)
    // that the session makes beforehand.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ++frame;
            service.Pump(Time());
        }
    }
};

// Each test gets a fresh log capture and listener. A service created in the test body is destroyed
// before these members, so whatever it logs or delivers while shutting down still finds them
// alive.
struct AdMediationTest : ::testing::Test {
    zp::LogCapture logs;
    std::shared_ptr<Recorder> listener = std::make_shared<Recorder>();
};

// ---------------------------------------------------------------- threads

TEST_F(AdMediationTest, EveryCallArrivesOnTheServicesOwnThread) {
    for (const bool deterministic : {true, false}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "undriven");
        auto rec = std::make_shared<Recorder>();
        LocalAdMediation::Options options;
        options.deterministic = deterministic;
        options.loadLatencySeconds = 0;
        options.videoSeconds = 0;
        LocalAdMediation service(options);
        // A default-constructed thread id stands for no thread, which shows that creating the
        // service alone starts no worker.
        EXPECT_EQ(service.WorkerThreadId(), std::thread::id{});  // started lazily

        service.LoadRewardedVideo("rv", rec);
        service.SetInterstitialListener(rec);
        service.LoadInterstitial("inter");
        service.ShowInterstitial("missing");  // an immediate failure still comes from the worker
        service.WaitIdle();
        service.ShowRewardedVideo("rv");
        service.WaitIdle();
        service.WaitIdle();  // the outcome is scheduled by the start

        const auto worker = service.WorkerThreadId();
        ASSERT_NE(worker, std::thread::id{});
        EXPECT_NE(worker, std::this_thread::get_id());
        const auto calls = rec->Calls();
        // Two loads, one failed show and the start of the video make four calls, so reaching six
        // proves that the outcome of the video has arrived as well.
        ASSERT_GE(calls.size(), 6u);
        for (const auto& call : calls) EXPECT_EQ(call.thread, worker) << call.name;
        const auto records = service.Callbacks();
        // The service keeps its own list of deliveries. Each placement used here has a listener,
        // so that list and the recorder must agree in length.
        EXPECT_EQ(records.size(), calls.size());
        for (const auto& record : records) EXPECT_EQ(record.thread, worker) << record.callback;
    }
}

// ---------------------------------------------------------------- loads

TEST_F(AdMediationTest, LoadsCompleteAfterTheirLatency) {
    // An empty optional means that the setting is not touched, which differs from setting it to
    // zero. The last column is the latency that should win: the placement's value, then the
    // service-wide one, then the default of 0.3 s.
    struct Case {
        const char* name;
        std::optional<double> global;
        std::optional<double> placement;
        double expected;
    };
    const Case cases[] = {
        {"default 300 ms", std::nullopt, std::nullopt, 0.3},
        {"service-wide", 1.0, std::nullopt, 1.0},
        {"placement wins", 1.0, 0.05, 0.05},
        {"negative clamps to now", -4.0, std::nullopt, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rec = std::make_shared<Recorder>();
        LocalAdMediation service(Deterministic());
        if (c.global) service.ConfigureAll({.loadLatencySeconds = c.global});
        if (c.placement) service.Configure("rv", {.loadLatencySeconds = c.placement});
        // Starting at 10 instead of 0 shows that latency counts from the current time. With the
        // default 0.3 s the load must still be open at 10.27 and be done at 10.3.
        service.Pump(10);
        service.LoadRewardedVideo("rv", rec);
        // A latency of zero has no earlier moment to look at; that load must arrive on a second
        // Pump at the very same time.
        if (c.expected > 0) {
            service.Pump(10 + c.expected * 0.9);
            EXPECT_TRUE(rec->Calls().empty());
            EXPECT_FALSE(service.IsRewardedVideoReady("rv"));
        }
        service.Pump(10 + c.expected);
        EXPECT_EQ(rec->Names(), Strings{"OnLoaded:rv"});
        EXPECT_TRUE(service.IsRewardedVideoReady("rv"));
    }
}

TEST_F(AdMediationTest, AnUnfilledLoadFailsWithACodeAndIsNotReady) {
    LocalAdMediation service(Deterministic());
    service.Configure("rv", {.fillRate = 0.0});
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.Pump(0.3);
    const auto calls = listener->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "OnLoadFailed");
    // Stops the test if there is no error, because the lines below dereference it.
    ASSERT_TRUE(calls[0].error);
    EXPECT_EQ(calls[0].error->code, LocalAdMediation::kErrorNoFill);
    EXPECT_FALSE(calls[0].error->message.empty());
    EXPECT_FALSE(service.IsRewardedVideoReady("rv"));

    // The failure does not stick: a later load with fill succeeds.
    service.Configure("rv", {.fillRate = 1.0});
    service.LoadRewardedVideo("rv", listener);
    // The second load starts at 0.3, the time of the last Pump, so with the same 0.3 s latency it
    // is due at 0.6.
    service.Pump(0.6);
    EXPECT_TRUE(service.IsRewardedVideoReady("rv"));
}

TEST_F(AdMediationTest, FillRateDecidesHowManyLoadsFill) {
    LocalAdMediation::Options options = Deterministic();
    options.fillRate = 0.25;
    options.loadLatencySeconds = 0;
    LocalAdMediation service(options);
    int filled = 0;
    for (int i = 0; i < 400; ++i) {
        // Each pass must end with the placement empty. A filled ad is therefore shown and closed,
        // since a load on a placement that is still ready is answered at once and would not be a
        // new try at the fill rate.
        service.LoadInterstitial("inter");
        service.Pump(i);
        if (service.IsInterstitialReady("inter")) {
            ++filled;
            service.ShowInterstitial("inter");
            EXPECT_TRUE(service.CloseInterstitial("inter"));
            // Pumps the same time again to deliver the calls of the show and the close before the
            // next load.
            service.Pump(i);
        }
    }
    // At a rate of 0.25, 400 loads give about 100 fills with a standard deviation near 8.7. The
    // limits lie more than four deviations away on either side, so they catch a rate that is
    // ignored without depending on the exact sequence.
    EXPECT_GT(filled, 60);
    EXPECT_LT(filled, 140);
}

TEST_F(AdMediationTest, LoadingTwiceKeepsOneRequestAndAReadyPlacementAnswersAgain) {
    LocalAdMediation service(Deterministic());
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.Pump(0.1);
    service.LoadRewardedVideo("rv", listener);  // still loading: the running load answers
    // The first load is due at 0.3. Had the second call at 0.1 started a request of its own, that
    // one would be due at 0.4 and a second OnLoaded would show up here.
    service.Pump(0.4);
    EXPECT_EQ(listener->Names(), Strings{"OnLoaded:rv"});
    service.LoadRewardedVideo("rv", listener);  // ready: answered at once
    // Time does not move between these two Pumps, so the second answer cannot have waited for a
    // latency.
    service.Pump(0.4);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:rv", "OnLoaded:rv"}));
}

TEST_F(AdMediationTest, InvalidRequestsFailTheirLoad) {
    LocalAdMediation service(Deterministic());
    service.LoadRewardedVideo("", listener);
    service.LoadBanner("banner", 0, 150, listener);
    service.LoadNative("native", 1080, -1, listener);
    // These failures carry no latency, so WaitIdle delivers them without any Pump, in the order of
    // the calls. A valid load would stay pending here, as the test about the first Pump shows.
    service.WaitIdle();
    const auto calls = listener->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].error->code, LocalAdMediation::kErrorInvalidPlacement);
    EXPECT_EQ(calls[1].error->code, LocalAdMediation::kErrorInvalidSize);
    EXPECT_EQ(calls[2].error->code, LocalAdMediation::kErrorInvalidSize);
    for (const auto& call : calls) EXPECT_EQ(call.name, "OnLoadFailed");
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "AdMediation"));
}

TEST_F(AdMediationTest, NonFiniteSettingsAreIgnoredWithALogLine) {
    LocalAdMediation service(Deterministic());
    service.ConfigureAll({.loadLatencySeconds = std::numeric_limits<double>::quiet_NaN(),
                          .fillRate = std::numeric_limits<double>::infinity()});
    // A NaN time must be dropped and not stored, because NaN compares false with each due time and
    // nothing would come due again. Pump(0) below is then the first time that counts.
    service.Pump(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "non-finite"));
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.Pump(0.3);  // the defaults still hold
    EXPECT_TRUE(service.IsRewardedVideoReady("rv"));
}

// ---------------------------------------------------------------- rewarded video

TEST_F(AdMediationTest, RewardedVideoGrantedOrSkippedByTheController) {
    for (const bool grant : {true, false}) {
        SCOPED_TRACE(grant ? "granted" : "skipped");
        auto rec = std::make_shared<Recorder>();
        LocalAdMediation service(Deterministic());
        service.Configure("rv", {.videoSeconds = 2.0, .grantReward = grant});
        service.Pump(0);
        service.LoadRewardedVideo("rv", rec);
        service.Pump(0.3);
        // Drops OnLoaded, which has no impression. The loop at the end dereferences the impression
        // of each recorded call and compares it with the first one, which must be OnPlayStart.
        rec->Clear();

        service.ShowRewardedVideo("rv");
        EXPECT_FALSE(service.IsRewardedVideoReady("rv"));  // used up
        service.Pump(1);
        EXPECT_EQ(rec->Names(), Strings{"OnPlayStart:rv"});
        EXPECT_TRUE(service.IsShowing("rv"));
        // Shown at 0.3 and lasting 2 s, the video ends at 2.3, so nothing new may arrive at 2.25.
        // Had the length been counted from the Pump at 1, the end would come at 3 and the check at
        // 2.35 would fail.
        service.Pump(2.25);
        EXPECT_EQ(rec->Calls().size(), 1u);
        service.Pump(2.35);  // shown at 0.3 (the last Pump before the show), lasts 2 s
        // A skipped video reports neither OnReward nor OnPlayEnd, but OnClose comes either way, so
        // code that has to go on after a video should wait for OnClose.
        const Strings expected = grant ? Strings{"OnPlayStart:rv", "OnReward:rv", "OnPlayEnd:rv", "OnClose:rv"}
                                       : Strings{"OnPlayStart:rv", "OnClose:rv"};
        EXPECT_EQ(rec->Names(), expected);
        EXPECT_FALSE(service.IsShowing("rv"));
        EXPECT_EQ(service.VideosShown(), 1);
        EXPECT_EQ(service.VideosRewarded(), grant ? 1 : 0);

        // Every call of one show carries the same impression.
        const auto calls = rec->Calls();
        for (const auto& call : calls) EXPECT_EQ(call.impression->id, calls[0].impression->id);
    }
}

TEST_F(AdMediationTest, ShowingWhatIsNotReadyOnlyReportsAShowFailure) {
    LocalAdMediation service(Deterministic());
    service.SetInterstitialListener(listener);
    service.Pump(0);
    // A rewarded video listener comes with the load of its placement, while the interstitial
    // listener is set once for the service. That is why "never" is reported for the interstitial
    // and stays silent for the video.
    service.LoadRewardedVideo("loading", listener);
    service.ShowRewardedVideo("loading");   // still loading
    service.ShowRewardedVideo("never");     // never loaded
    service.ShowInterstitial("never");
    service.Pump(0);
    const auto calls = listener->Calls();
    ASSERT_EQ(calls.size(), 2u);  // "never" has no listener of its own for rewarded video
    EXPECT_EQ(calls[0].name, "OnPlayFailed");
    EXPECT_EQ(calls[0].placementId, "loading");
    EXPECT_EQ(calls[0].error->code, LocalAdMediation::kErrorNotReady);
    EXPECT_EQ(calls[1].name, "OnShowFailed");
    EXPECT_EQ(calls[1].error->code, LocalAdMediation::kErrorNotReady);
    EXPECT_EQ(service.VideosShown(), 0);

    // The early show did not cancel the load: OnLoaded still follows once the latency has passed.
    service.Pump(100);  // nothing else follows; the load itself still completes
    EXPECT_EQ(listener->Names(), (Strings{"OnPlayFailed:loading", "OnShowFailed:never", "OnLoaded:loading"}));
}

TEST_F(AdMediationTest, OneFullScreenAdAtATime) {
    LocalAdMediation service(Deterministic(AdControlMode::Manual));
    service.SetInterstitialListener(listener);
    service.LoadRewardedVideo("rv", listener);
    service.LoadInterstitial("inter");
    EXPECT_EQ(service.CompleteLoads(), 2);
    service.WaitIdle();
    listener->Clear();

    // In manual mode with no presenter the video stays on screen until the test ends it, so the
    // interstitial is certain to meet a show in progress.
    service.ShowRewardedVideo("rv");
    service.ShowInterstitial("inter");
    service.WaitIdle();
    EXPECT_EQ(listener->Names(), (Strings{"OnPlayStart:rv", "OnShowFailed:inter"}));
    EXPECT_EQ(listener->Calls()[1].error->code, LocalAdMediation::kErrorAlreadyShowing);
    EXPECT_TRUE(service.IsInterstitialReady("inter"));  // the failed show did not use it up
}

TEST_F(AdMediationTest, ManualModeWaitsForTheTest) {
    LocalAdMediation service(Deterministic(AdControlMode::Manual));
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    // Far beyond the default latency of 0.3 s, so a load that still ran on time would have been
    // delivered.
    service.Pump(1000);
    EXPECT_TRUE(listener->Calls().empty());  // loads wait for CompleteLoads
    EXPECT_EQ(service.CompleteLoads(), 1);
    EXPECT_EQ(service.CompleteLoads(), 1);  // still pending until delivered
    service.WaitIdle();
    EXPECT_EQ(service.CompleteLoads(), 0);
    EXPECT_TRUE(service.IsRewardedVideoReady("rv"));

    EXPECT_FALSE(service.FinishRewardedVideo("rv", true));  // nothing playing
    service.ShowRewardedVideo("rv");
    service.Pump(5000);
    EXPECT_TRUE(service.IsShowing("rv"));  // no automatic end
    // The return value tells whether a playing video was ended by this call. The repeat on the
    // next line is refused even before the calls of the first one have been delivered, so a double
    // report cannot grant two rewards.
    EXPECT_TRUE(service.FinishRewardedVideo("rv", true));
    EXPECT_FALSE(service.FinishRewardedVideo("rv", true));  // a video ends once
    service.WaitIdle();
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:rv", "OnPlayStart:rv", "OnReward:rv", "OnPlayEnd:rv", "OnClose:rv"}));
    EXPECT_EQ(service.VideosRewarded(), 1);
}

TEST_F(AdMediationTest, AFinishBeforeTheAutomaticEndWinsAndTheEndIsNotRepeated) {
    LocalAdMediation service(Deterministic());
    // The placement is set to grant the reward while the test finishes with false, so a reward
    // count of zero proves that the argument decides. The automatic end would have come at 5.3,
    // well before the Pump at 100.
    service.Configure("rv", {.videoSeconds = 5.0, .grantReward = true});
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.Pump(0.3);
    service.ShowRewardedVideo("rv");
    service.Pump(1);
    EXPECT_TRUE(service.FinishRewardedVideo("rv", false));  // the viewer skips early
    service.Pump(100);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:rv", "OnPlayStart:rv", "OnClose:rv"}));
    EXPECT_EQ(service.VideosRewarded(), 0);
}

// ---------------------------------------------------------------- interstitial, banner, native

TEST_F(AdMediationTest, InterstitialShowsThenClosesAfterAShortTime) {
    LocalAdMediation::Options options = Deterministic();
    options.interstitialSeconds = 1.5;
    LocalAdMediation service(options);
    service.SetInterstitialListener(listener);
    service.Pump(0);
    service.LoadInterstitial("inter");
    service.Pump(0.3);
    service.ShowInterstitial("inter");
    service.Pump(0.4);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:inter", "OnShow:inter", "OnVideoStart:inter"}));
    // The close is due at 0.3 + 1.5 = 1.8, between this Pump and the one at 1.85.
    service.Pump(1.75);  // shown at 0.3
    EXPECT_EQ(listener->Calls().size(), 3u);
    service.Pump(1.85);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:inter", "OnShow:inter", "OnVideoStart:inter",
                                          "OnVideoEnd:inter", "OnClose:inter"}));
    EXPECT_FALSE(service.IsInterstitialReady("inter"));
    EXPECT_EQ(service.VideosShown(), 0);  // interstitials are not rewarded videos
}

TEST_F(AdMediationTest, BannerShowsHidesAndShowsAgain) {
    LocalAdMediation service(Deterministic());
    // No load has named a listener for this placement, so there is nobody to tell and the log line
    // is the visible result.
    service.ShowBanner("banner");  // nothing loaded yet
    service.Pump(0);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "not loaded"));
    EXPECT_TRUE(listener->Calls().empty());

    service.LoadBanner("banner", 1080, 150, listener);
    service.Pump(0.3);
    service.ShowBanner("banner");
    service.ShowBanner("banner");  // already visible: no second impression
    service.Pump(0.4);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:banner", "OnImpression:banner"}));
    EXPECT_TRUE(service.IsBannerVisible("banner"));

    // Hiding takes effect at once, without a Pump, and reports nothing to the listener: the third
    // recorded call is the impression of the next show.
    service.HideBanner("banner");
    EXPECT_FALSE(service.IsBannerVisible("banner"));
    service.ShowBanner("banner");  // a banner stays loaded when hidden
    service.Pump(0.5);
    const auto calls = listener->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].name, "OnImpression");
    EXPECT_NE(calls[2].impression->id, calls[1].impression->id);
    EXPECT_EQ(calls[2].impression->adunitFormat, "Banner");
}

TEST_F(AdMediationTest, VisibleBannerRefreshesItselfWhenAsked) {
    LocalAdMediation::Options options = Deterministic();
    options.bannerRefreshSeconds = 30;
    LocalAdMediation service(options);
    service.Pump(0);
    service.LoadBanner("banner", 1080, 150, listener);
    service.Pump(0.3);
    service.ShowBanner("banner");
    service.Pump(0.3);
    // Shown at 0.3 with a refresh each 30 s, the banner is due at 30.3. At 29 the list still holds
    // just the load and the first impression.
    service.Pump(29);
    EXPECT_EQ(listener->Calls().size(), 2u);
    service.Pump(31);  // the next refresh counts from this one
    // The refresh delivered at 31 sets the next one to 61. With the fill rate now at zero, that
    // one fails at the Pump at 61.5 and is reported as OnAutoRefreshFailed instead of
    // OnLoadFailed.
    service.Configure("banner", {.fillRate = 0.0});
    service.Pump(61.5);
    service.HideBanner("banner");
    service.Pump(200);  // hidden: no more refreshes
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:banner", "OnImpression:banner", "OnAutoRefresh:banner",
                                          "OnAutoRefreshFailed:banner"}));
}

TEST_F(AdMediationTest, NativeRendersOnceAndIsCleanedAway) {
    auto presenter = std::make_shared<FakePresenter>();
    LocalAdMediation service(Deterministic());
    service.SetPresenter(presenter);
    EXPECT_FALSE(service.ShowNative("native", Layout()));  // nothing loaded

    service.Pump(0);
    service.LoadNative("native", 1080, 812, listener);
    service.Pump(0.3);
    ASSERT_TRUE(service.IsNativeReady("native"));
    // The refused show must not use up the ad, which the readiness check below confirms, so the
    // caller can try again with a proper layout.
    EXPECT_FALSE(service.ShowNative("native", Layout(0, 812)));  // an empty frame shows nothing
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "frame"));
    EXPECT_TRUE(service.IsNativeReady("native"));

    EXPECT_TRUE(service.ShowNative("native", Layout()));
    EXPECT_FALSE(service.IsNativeReady("native"));  // used up
    EXPECT_TRUE(service.IsNativeShown("native"));
    EXPECT_FALSE(service.ShowNative("native", Layout()));
    service.Pump(0.3);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:native", "OnImpression:native"}));

    // The presenter's log further down shows one removal for the two calls. It also holds a single
    // "native:" entry, so the refused shows never reached the presenter.
    service.CleanNative("native");
    service.CleanNative("native");  // once is enough
    EXPECT_FALSE(service.IsNativeShown("native"));
    EXPECT_EQ(presenter->Log(), (Strings{"native:native:1080", "removeNative:native"}));
}

TEST_F(AdMediationTest, ClickReachesTheListenerOfWhatIsOnScreen) {
    LocalAdMediation service(Deterministic(AdControlMode::Manual));
    EXPECT_FALSE(service.ClickAd("banner"));
    service.LoadBanner("banner", 1080, 150, listener);
    service.CompleteLoads();
    service.WaitIdle();
    EXPECT_FALSE(service.ClickAd("banner"));  // loaded, not shown
    service.ShowBanner("banner");
    // Accepted right after ShowBanner, before OnImpression has been delivered: what counts is the
    // state of the service, not what the listener has seen so far. The click then carries the
    // impression of that show.
    EXPECT_TRUE(service.ClickAd("banner"));
    service.WaitIdle();
    const auto calls = listener->Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].name, "OnClick");
    EXPECT_EQ(calls[2].impression->id, calls[1].impression->id);
}

// ---------------------------------------------------------------- impressions

TEST_F(AdMediationTest, ImpressionsDescribeTheShow) {
    LocalAdMediation::Options options = Deterministic(AdControlMode::Manual);
    options.seed = 42;
    LocalAdMediation service(options);
    std::set<std::string> ids;
    // A show uses up the ad, so each round needs its own load. CompleteLoads and WaitIdle must
    // come before the show, which would otherwise fail as not ready.
    for (int i = 0; i < 50; ++i) {
        service.LoadRewardedVideo("rv", listener);
        service.CompleteLoads();
        service.WaitIdle();
        service.ShowRewardedVideo("rv");
        service.FinishRewardedVideo("rv", true);
        service.WaitIdle();
    }
    for (const auto& call : listener->Calls()) {
        // OnPlayStart comes once per show, while the later calls of a show repeat its impression.
        // Taking this one call makes the set below count shows.
        if (call.name != "OnPlayStart") continue;
        const AdImpression& imp = *call.impression;
        EXPECT_EQ(imp.adunitId, "rv");
        EXPECT_EQ(imp.adunitFormat, "RewardedVideo");
        EXPECT_EQ(imp.currency, "CNY");
        EXPECT_GE(imp.publisherRevenue, 0.0005);
        EXPECT_LE(imp.publisherRevenue, 0.02);
        EXPECT_EQ(imp.precision, "estimated");
        EXPECT_EQ(imp.networkFirmId, 8);
        EXPECT_FALSE(imp.networkPlacementId.empty());
        EXPECT_FALSE(imp.adsourceId.empty());
        ids.insert(imp.id);
    }
    // Holds only if all 50 shows started and no two shared an id, since a set drops duplicates.
    EXPECT_EQ(ids.size(), 50u);  // unique per impression

    // Revenue and the network as configured for one placement.
    service.Configure("rv", {.revenue = 0.0015, .networkFirmId = 100050});
    service.LoadRewardedVideo("rv", listener);
    service.CompleteLoads();
    service.WaitIdle();
    service.ShowRewardedVideo("rv");
    service.WaitIdle();
    // The named copy has to stay alive, because imp refers into it. The last call is OnPlayStart,
    // as this video is not finished, so the impression is present.
    const auto calls = listener->Calls();
    const AdImpression& imp = *calls.back().impression;
    EXPECT_EQ(imp.publisherRevenue, 0.0015);
    EXPECT_EQ(imp.precision, "publisher_defined");
    EXPECT_EQ(imp.networkFirmId, 100050);
}

TEST_F(AdMediationTest, CustomMapTravelsWithLaterRequests) {
    LocalAdMediation service(Deterministic());
    service.LoadInterstitial("a");
    service.SetCustomMap({{"channel", "hw"}, {"day", "3"}});
    service.LoadInterstitial("b");
    // Requests are noted when the call is made, so no Pump is needed. SetCustomMap is an entry
    // itself, and the load before it keeps its empty map: each request holds the map as it was at
    // that moment.
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].call, "LoadInterstitial");
    EXPECT_TRUE(requests[0].customMap.empty());
    EXPECT_EQ(requests[1].call, "SetCustomMap");
    EXPECT_EQ(requests[2].placementId, "b");
    EXPECT_EQ(requests[2].customMap.at("channel"), "hw");
    EXPECT_EQ(requests[2].customMap.at("day"), "3");
}

// ---------------------------------------------------------------- presenter

TEST_F(AdMediationTest, PresenterDecidesTheVideoAndTheServiceDeliversOnItsThread) {
    for (const bool rewarded : {true, false}) {
        SCOPED_TRACE(rewarded ? "watched" : "closed early");
        auto rec = std::make_shared<Recorder>();
        auto presenter = std::make_shared<FakePresenter>();
        LocalAdMediation service(Deterministic());
        service.SetPresenter(presenter);
        // The setting is the opposite of what the presenter will report, so a service that
        // followed the setting would fail both rounds.
        service.Configure("rv", {.videoSeconds = 5.0, .grantReward = !rewarded});  // the controller is not asked
        service.Pump(0);
        service.LoadRewardedVideo("rv", rec);
        service.Pump(0.3);
        service.ShowRewardedVideo("rv");
        // The video is handed over before ShowRewardedVideo returns; LastVideo would otherwise
        // look into an empty list.
        const auto video = presenter->LastVideo();
        EXPECT_EQ(video.placementId, "rv");
        EXPECT_EQ(video.seconds, 5.0);
        service.Pump(100);  // no automatic end while the presenter is in charge
        EXPECT_TRUE(service.IsShowing("rv"));

        // Called on the test's thread, yet the loop below expects the resulting calls on a
        // different one: the report must be handed to the worker and not answered from here.
        video.done(rewarded);  // the frame loop, when the player is done
        video.done(rewarded);  // a second report is ignored
        service.Pump(100);
        const Strings expected = rewarded ? Strings{"OnLoaded:rv", "OnPlayStart:rv", "OnReward:rv", "OnPlayEnd:rv",
                                                    "OnClose:rv"}
                                          : Strings{"OnLoaded:rv", "OnPlayStart:rv", "OnClose:rv"};
        EXPECT_EQ(rec->Names(), expected);
        for (const auto& call : rec->Calls()) EXPECT_NE(call.thread, std::this_thread::get_id());
        EXPECT_EQ(service.VideosRewarded(), rewarded ? 1 : 0);
    }
}

TEST_F(AdMediationTest, PresenterShowsInterstitialAndBanner) {
    auto presenter = std::make_shared<FakePresenter>();
    LocalAdMediation service(Deterministic(AdControlMode::Manual));
    service.SetPresenter(presenter);
    service.SetInterstitialListener(listener);
    service.LoadInterstitial("inter");
    service.LoadBanner("banner", 720, 100, listener);
    service.CompleteLoads();
    service.WaitIdle();

    service.ShowInterstitial("inter");
    service.ShowBanner("banner");
    service.HideBanner("banner");
    service.WaitIdle();
    EXPECT_TRUE(service.IsShowing("inter"));
    // Plays the viewer closing the ad. In manual mode the interstitial would otherwise stay on
    // screen.
    presenter->LastInterstitial()();
    service.WaitIdle();
    EXPECT_FALSE(service.IsShowing("inter"));
    EXPECT_EQ(presenter->Log(), (Strings{"interstitial:inter", "banner:banner:720x100", "removeBanner:banner"}));
    // Hiding the banner leaves no entry, and the end of the interstitial comes last because it
    // waited for the presenter's report.
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:inter", "OnLoaded:banner", "OnShow:inter", "OnVideoStart:inter",
                                          "OnImpression:banner", "OnVideoEnd:inter", "OnClose:inter"}));
}

TEST_F(AdMediationTest, PresenterReportingAfterTheServiceIsGoneIsHarmless) {
    auto presenter = std::make_shared<FakePresenter>();
    {
        // The inner block ends the service while the presenter, declared outside, still holds the
        // done callback of the video.
        LocalAdMediation service(Deterministic(AdControlMode::Manual));
        service.SetPresenter(presenter);
        service.LoadRewardedVideo("rv", listener);
        service.CompleteLoads();
        service.WaitIdle();
        service.ShowRewardedVideo("rv");
    }
    presenter->LastVideo().done(true);
    // Even OnPlayStart is missing: without a Pump or WaitIdle after the show it was still queued,
    // and it went away with the service.
    EXPECT_EQ(listener->Names(), Strings{"OnLoaded:rv"});
}

// ---------------------------------------------------------------- time and determinism

TEST_F(AdMediationTest, UntilTheFirstPumpTimeStandsStill) {
    LocalAdMediation service(Deterministic());
    service.LoadRewardedVideo("rv", listener);  // before any Pump
    // With the clock not yet started, the load cannot come due, and WaitIdle has to return all the
    // same instead of waiting for it.
    service.WaitIdle();
    EXPECT_TRUE(listener->Calls().empty());
    service.Pump(100);  // the program's clock starts late: the latency counts from here
    EXPECT_TRUE(listener->Calls().empty());
    service.Pump(100.3);
    EXPECT_EQ(listener->Names(), Strings{"OnLoaded:rv"});
}

TEST_F(AdMediationTest, AClockGoingBackKeepsWhatIsLeftOfAWait) {
    LocalAdMediation service(Deterministic());
    service.Pump(50);
    service.LoadRewardedVideo("rv", listener);
    // The load is due at 50.3, so 0.2 s remain here. If that absolute time were kept when the
    // clock restarts at 0, the load would stay open for another 50 s; carried over, it is due at
    // 0.2.
    service.Pump(50.1);
    service.Pump(0);  // a new clock: 0.2 s are still to go
    EXPECT_TRUE(listener->Calls().empty());
    service.Pump(0.19);
    EXPECT_TRUE(listener->Calls().empty());
    service.Pump(0.2);
    EXPECT_EQ(listener->Names(), Strings{"OnLoaded:rv"});
}

TEST_F(AdMediationTest, DeterministicModeHoldsImmediateAnswersUntilThePump) {
    LocalAdMediation service(Deterministic());
    service.Pump(0);
    service.ShowRewardedVideo("rv");
    service.LoadRewardedVideo("rv", listener);  // the listener is in place before the answer goes out
    // Lets real time pass, so that a worker that answers without waiting for the Pump has a chance
    // to be caught.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(listener->Calls().empty());
    service.Pump(0);
    // The load made at time 0 still has its latency to run, so the failed show is the one answer
    // due now.
    EXPECT_EQ(listener->Names(), Strings{"OnPlayFailed:rv"});
}

// A frame-stepped session: the game reloads from its callbacks and shows a video whenever one
// is ready, like the real one; returns every delivered call with its time and impression.
std::vector<std::string> RunSession(std::uint64_t seed) {
    LocalAdMediation::Options options = Deterministic();
    options.seed = seed;
    options.fillRate = 0.6;
    options.videoSeconds = 3;
    LocalAdMediation service(options);
    auto rec = std::make_shared<Recorder>();
    // The hook keeps a weak pointer to its own recorder. A shared one would close a circle, with
    // the recorder owning the hook and the hook owning the recorder, and neither would ever be
    // freed.
    rec->SetHook([&service, rec = std::weak_ptr<Recorder>(rec)](const Call& call) {
        if (call.name == "OnClose" || call.name == "OnLoadFailed") service.LoadRewardedVideo("rv", rec.lock());
    });
    Frames frames{service};
    service.Pump(0);
    service.LoadRewardedVideo("rv", rec);
    // 1200 frames at 60 per second make 20 s of play. The game looks for a ready video each 45
    // frames, which is 0.75 s, and a video lasts 3 s, so several loads, failures and shows fit in.
    for (int i = 0; i < 1200; ++i) {
        if (i % 45 == 0 && service.IsRewardedVideoReady("rv")) service.ShowRewardedVideo("rv");
        frames.Step();
    }
    std::vector<std::string> out;
    for (const auto& r : service.Callbacks()) {
        std::ostringstream line;
        // Time, impression id and revenue go into the text, so two sessions compare equal only if
        // these agree too and not just the order of the calls.
        line << r.callback << ' ' << r.placementId << ' ' << r.time;
        if (r.impression) line << ' ' << r.impression->id << ' ' << r.impression->publisherRevenue;
        out.push_back(line.str());
    }
    out.push_back("shown " + std::to_string(service.VideosShown()) + " rewarded " +
                  std::to_string(service.VideosRewarded()));
    return out;
}

TEST_F(AdMediationTest, DeterministicPumpingRepeatsExactly) {
    const auto first = RunSession(7);
    const auto second = RunSession(7);
    EXPECT_EQ(first, second);
    const auto joined = [](const std::vector<std::string>& lines) {
        std::string all;
        for (const auto& line : lines) all += line + "\n";
        return all;
    };
    const std::string text = joined(first);
    // Two sessions in which nothing happened would also be equal, so the text must show that
    // rewards and failed loads really occurred.
    EXPECT_NE(text.find("OnReward"), std::string::npos);
    EXPECT_NE(text.find("OnLoadFailed"), std::string::npos);
    EXPECT_NE(joined(RunSession(8)), text);  // the seed matters
}

TEST_F(AdMediationTest, UndrivenServiceFollowsItsOwnClock) {
    LocalAdMediation::Options options;
    options.loadLatencySeconds = 0.05;
    LocalAdMediation service(options);
    const auto start = std::chrono::steady_clock::now();
    service.LoadRewardedVideo("rv", listener);
    const auto deadline = start + 5s;
    // Polls because no Pump drives this service. The 5 s limit turns a load that never finishes
    // into a failed test instead of a hang.
    while (!service.IsRewardedVideoReady("rv") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    ASSERT_TRUE(service.IsRewardedVideoReady("rv"));
    // Start was taken before the load, so the time passed can never be shorter than the latency.
    // An upper limit would depend on how busy the machine is and is left out.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    // Readiness can become visible before the listener has been called, so the queue is emptied
    // before the names are compared.
    service.WaitIdle();
    EXPECT_EQ(listener->Names(), Strings{"OnLoaded:rv"});
}

TEST_F(AdMediationTest, PumpedServiceFallsBackToItsClockWhenThePumpsStop) {
    LocalAdMediation::Options options;
    // Deterministic mode is not requested here, as the point is that the service goes over to the
    // steady clock when no Pump has come for this long.
    options.undrivenAfterSeconds = 0.2;
    options.loadLatencySeconds = 0.5;
    LocalAdMediation service(options);
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.Pump(0.25);
    EXPECT_FALSE(service.IsRewardedVideoReady("rv"));
    // No more Pumps: the steady clock takes over after 200 ms and runs out the last 250 ms.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!service.IsRewardedVideoReady("rv") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(service.IsRewardedVideoReady("rv"));
}

// ---------------------------------------------------------------- re-entry and lifetime

TEST_F(AdMediationTest, ListenersMayCallBackIntoTheService) {
    for (const bool deterministic : {true, false}) {
        SCOPED_TRACE(deterministic ? "deterministic" : "undriven");
        LocalAdMediation::Options options;
        options.deterministic = deterministic;
        options.loadLatencySeconds = 0;
        options.videoSeconds = 0;
        // Declared before the service, so it is still there for a hook that runs while the service
        // shuts down.
        std::atomic<int> shows{0};
        LocalAdMediation service(options);
        auto rec = std::make_shared<Recorder>();
        rec->SetHook([&](const Call& call) {
            // From inside a callback: query, show, load again, and even wait (which must not).
            if (call.name == "OnLoaded" && service.IsRewardedVideoReady("rv") && shows < 3) {
                // The limit ends the chain in which OnLoaded shows, OnClose loads and the load
                // brings the next OnLoaded. After three shows the fourth load is left alone, which
                // is why the video is expected to be ready at the end.
                ++shows;
                service.ShowRewardedVideo("rv");
            }
            if (call.name == "OnClose") service.LoadRewardedVideo("rv", rec);
            service.WaitIdle();
            // Passes the current time back in, so the nested Pump tests re-entry without moving
            // the clock.
            service.Pump(service.Now());
            (void)service.Requests();
        });
        service.LoadRewardedVideo("rv", rec);
        // One WaitIdle may return while the calls it delivered have just scheduled more, so the
        // loop gives the chain up to 20 rounds.
        for (int i = 0; i < 20 && service.VideosRewarded() < 3; ++i) {
            service.WaitIdle();
            std::this_thread::sleep_for(1ms);
        }
        service.WaitIdle();
        EXPECT_EQ(service.VideosRewarded(), 3);
        EXPECT_TRUE(service.IsRewardedVideoReady("rv"));
    }
}

TEST_F(AdMediationTest, AThrowingListenerIsLoggedAndTheServiceGoesOn) {
    LocalAdMediation service(Deterministic());
    // Add records before it runs the hook, so both loads appear in the list although each of them
    // throws. The second entry proves that the worker survived the first exception.
    listener->SetHook([](const Call& call) {
        if (call.name == "OnLoaded") throw std::runtime_error("listener bug");
    });
    service.Pump(0);
    service.LoadRewardedVideo("rv", listener);
    service.LoadInterstitial("inter");
    // Set after the load was requested but before it is delivered, and it still receives OnLoaded:
    // the interstitial listener is looked up at delivery.
    service.SetInterstitialListener(listener);
    service.Pump(0.3);
    EXPECT_EQ(listener->Names(), (Strings{"OnLoaded:rv", "OnLoaded:inter"}));
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "listener bug"));
}

TEST_F(AdMediationTest, DestroyingWithPendingCallsLeavesNothingBehind) {
    std::weak_ptr<Recorder> watch;
    std::atomic<int> delivered{0};
    {
        auto rec = std::make_shared<Recorder>();
        watch = rec;
        rec->SetHook([&delivered](const Call&) {
            ++delivered;
            std::this_thread::sleep_for(1ms);  // keep a queue behind the worker
        });
        LocalAdMediation::Options options;
        options.loadLatencySeconds = 0;
        LocalAdMediation service(options);
        service.SetInterstitialListener(rec);
        for (int i = 0; i < 200; ++i) {
            service.LoadInterstitial("inter" + std::to_string(i));
            service.LoadRewardedVideo("rv" + std::to_string(i), rec);
        }
        // Due in 1000 s, so this load is certain to be pending at destruction. Shutting down must
        // drop it instead of waiting for it.
        service.Configure("slow", {.loadLatencySeconds = 1000.0});
        service.LoadRewardedVideo("slow", rec);
        std::this_thread::sleep_for(5ms);
        // 400 calls that sleep at least 1 ms each need 400 ms or more, so after these few
        // milliseconds many are still queued.
        EXPECT_LT(delivered.load(), 400);
        rec->SetHook({});
    }
    // The block released the test's own pointer, so an expired watch means that neither a queued
    // call nor a pending load still holds the recorder.
    EXPECT_TRUE(watch.expired());  // the listeners went with the service
}

TEST_F(AdMediationTest, AListenerMayDropTheLastHandleToTheService) {
    // A shared pointer to the shared pointer: the test and the hook see the same handle, so the
    // reset inside the hook removes the one reference that keeps the service alive.
    auto slot = std::make_shared<std::shared_ptr<LocalAdMediation>>(
        std::make_shared<LocalAdMediation>(LocalAdMediation::Options{.loadLatencySeconds = 0}));
    auto rec = std::make_shared<Recorder>();
    std::atomic<bool> dropped{false};
    rec->SetHook([slot, &dropped](const Call& call) {
        if (call.name != "OnLoaded") return;
        slot->reset();  // the service is destroyed here, on its own thread
        dropped = true;
    });
    (*slot)->LoadRewardedVideo("rv", rec);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!dropped && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(dropped);
    // Drops the hook and its share of the slot. The worker may still be on its way out of the
    // callback with a reference to the recorder, so the count is polled until the test's own
    // pointer is the last.
    rec->SetHook({});
    while (rec.use_count() > 1 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(rec.use_count(), 1);
}

TEST_F(AdMediationTest, CallsFromManyThreadsStayConsistent) {
    LocalAdMediation::Options options;
    options.loadLatencySeconds = 0;
    options.videoSeconds = 0;
    options.fillRate = 0.8;
    LocalAdMediation service(options);
    auto rec = std::make_shared<Recorder>();
    // Weak for the same reason as in RunSession: the recorder owns this hook and must not own
    // itself through it.
    rec->SetHook([&service, weak = std::weak_ptr<Recorder>(rec)](const Call& call) {
        if (call.name == "OnClose") service.LoadRewardedVideo(call.placementId, weak.lock());
    });
    // Each thread goes on until enough videos have been shown, however the worker is scheduled.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Keeps the threads going until 40 videos have started, with a 20 s limit so that a stuck
    // service fails the checks below instead of hanging the test.
    const auto busy = [&service, deadline] {
        return service.VideosShown() < 40 && std::chrono::steady_clock::now() < deadline;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&service, &busy, rec, t] {
            const std::string id = "rv" + std::to_string(t);
            // At least 200 rounds even if 40 videos are reached early, so that the calls from the
            // four threads really overlap.
            for (int i = 0; i < 200 || busy(); ++i) {
                service.LoadRewardedVideo(id, rec);
                // The answer may be out of date by the time of the show, as another thread's video
                // can be playing by then. Such a show reports a failure and must not be counted as
                // a start.
                if (service.IsRewardedVideoReady(id)) service.ShowRewardedVideo(id);
                (void)service.Callbacks().size();
                std::this_thread::yield();
            }
        });
    }
    // A single thread moves the time, so the clock goes forward steadily while the other four load
    // and show.
    std::thread pumper([&service, &busy] {
        for (int i = 0; i < 200 || busy(); ++i) {
            service.Pump(i * 0.01);
            std::this_thread::yield();
        }
    });
    // After the joins nothing shows a video any more; the hook on OnClose only loads, so the
    // counts can settle.
    for (auto& thread : threads) thread.join();
    pumper.join();
    // Let everything due arrive, then compare what was counted with what was delivered.
    for (int i = 0; i < 50; ++i) {
        // Repeated with short pauses because the end of a video is scheduled by its start, and its
        // OnClose triggers yet another load.
        service.WaitIdle();
        std::this_thread::sleep_for(2ms);
    }
    rec->SetHook({});
    service.WaitIdle();
    int starts = 0;
    int rewards = 0;
    int closes = 0;
    for (const auto& call : rec->Calls()) {
        // A comparison adds 1 when it is true and 0 otherwise.
        starts += call.name == "OnPlayStart";
        rewards += call.name == "OnReward";
        closes += call.name == "OnClose";
    }
    EXPECT_GE(starts, 40);
    // The service's counters must match what the listener received: a start that was counted but
    // not delivered, or delivered twice, shows up here. The last check demands as many closes as
    // starts, so no video is left open.
    EXPECT_EQ(starts, service.VideosShown());
    EXPECT_EQ(rewards, service.VideosRewarded());
    EXPECT_EQ(closes, starts);
}

TEST_F(AdMediationTest, CurrentServiceDefaultsToTheStandIn) {
    // The current service is shared by the whole process, so the test clears what an earlier one
    // may have set. Passing null does not leave it empty: the next Current provides a
    // LocalAdMediation and then keeps returning that same one.
    AdMediation::SetCurrent(nullptr);
    auto current = AdMediation::Current();
    ASSERT_NE(std::dynamic_pointer_cast<LocalAdMediation>(current), nullptr);
    EXPECT_EQ(AdMediation::Current(), current);
    auto mine = std::make_shared<LocalAdMediation>(Deterministic());
    AdMediation::SetCurrent(mine);
    EXPECT_EQ(AdMediation::Current(), mine);
    AdMediation::SetCurrent(nullptr);
    EXPECT_NE(AdMediation::Current(), mine);
    // Clears the default that the check above has just brought into being, so nothing from this
    // test is carried into the next.
    AdMediation::SetCurrent(nullptr);
}

} // namespace
