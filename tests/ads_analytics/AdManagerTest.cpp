#include "AdFixture.h"

#include "ads_analytics/AdUnitId.h"
#include "ads_analytics/AdsComponents.h"
#include "ads_analytics/NativeBase.h"
#include "ads_analytics/StatisticConstant.h"
#include "ads_analytics/WrapATInterstitialAd.h"
#include "backend/HttpDataManager.h"
#include "platform/core/Template.h"
#include "state/DataManager.h"

#include <cmath>
#include <limits>
#include <regex>
#include <thread>

namespace {

using ads_test::AdFixture;
using ads_test::kBanner;
using ads_test::kInter;
using ads_test::kInterImage;
using ads_test::kNative;
using ads_test::kReward;
using zp::PlayerPrefs;

// Adds nothing to the fixture; it only gives these tests their own suite name, while the services,
// the runtime and the helpers come from the base.
class AdManagerTest : public AdFixture {};

// --- start-up ---

TEST_F(AdManagerTest, StartUpReportsChannelAndShoppingAppThenLoadsEveryPlacementInOrder) {
    // One start-up: the native values and the shopping-app answer go in, the expected analytics
    // events come out. A null channelEvent means that no channel event may be sent at all, which
    // is stricter than an event with an empty value.
    struct Case {
        std::map<std::string, std::string> values;
        bool shoppingApp;
        const char* channelEvent;  // null: none
        const char* tabao;
    };
    const Case cases[] = {
        {{{"is_channel", "0"}, {"channel", "huawei"}}, false, nullptr, "2"},
        {{{"is_channel", "1"}, {"channel", "huawei"}}, true, "huawei", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabao);
        InstallBridge(c.values, c.shoppingApp);
        analytics->ClearCalls();
        // The request log is not cleared between the two cases, so the loads of this start-up are
        // the entries from this index on.
        const std::size_t mark = ads->Requests().size();
        // On the second pass the manager of the first case is still alive. Destroy takes effect at
        // the end of a frame, so one frame has to run before a new manager starts; otherwise two
        // would overlap.
        if (managerNode) {
            runtime.Destroy(managerNode);
            runtime.RunFrame();
        }
        StartAds();

        const auto channel = analytics->LastEvent("channel");
        if (c.channelEvent) {
            ASSERT_TRUE(channel);
            EXPECT_EQ(std::get<std::string>(*zp::sdk::FindProperty(channel->properties, "channel")), c.channelEvent);
        } else {
            EXPECT_FALSE(channel);
        }
        const auto tabao = analytics->LastEvent("tabao");
        ASSERT_TRUE(tabao);
        EXPECT_EQ(std::get<std::string>(*zp::sdk::FindProperty(tabao->properties, "tabao")), c.tabao);

        std::vector<std::pair<std::string, std::string>> loads;
        const auto requests = ads->Requests();
        for (std::size_t i = mark; i < requests.size(); ++i) {
            // rfind with position 0 is a prefix test: it matches only names that begin with Load,
            // so the listener registration and other calls stay out of the comparison.
            if (requests[i].call.rfind("Load", 0) == 0) loads.emplace_back(requests[i].call, requests[i].placementId);
        }
        const std::vector<std::pair<std::string, std::string>> expected = {
            {"LoadInterstitial", kInter},      {"LoadInterstitial", kInterImage}, {"LoadRewardedVideo", kReward},
            {"LoadBanner", kBanner},           {"LoadNative", kNative},
        };
        // Comparing whole vectors checks the order and also that no placement is loaded twice.
        EXPECT_EQ(loads, expected);
    }
    // One listener for both interstitials, registered once with this SDK, whichever manager.
    EXPECT_EQ(RequestCount("SetInterstitialListener", ""), 1);
}

// First launch: the manager is there from the start, but until the player agrees it asks the
// SDK for nothing and shows nothing, whoever calls it; the answer starts it all at once.
TEST_F(AdManagerTest, BeforeTheConsentNothingIsLoadedOrShownAndTheAnswerStartsEveryPlacement) {
    // The stored answer has to be gone before StartAds. With a consent on record the manager would
    // start at once and the checks for an empty request log would fail.
    PlayerPrefs::DeleteKey(Consent::KEY_YES);
    Consent& consent = Consent::Of(runtime);
    AdManager* manager = StartAds();
    int rewards = 0;
    // Each entry point is called once before the answer, so a missing consent check in one of them
    // would leave a trace in the logs below.
    manager->showRewardAd([&](const std::string&) { ++rewards; }, "红包");
    manager->showInterstitialAd([](const std::string&) {}, "其他");
    manager->showNativeAd(300, nullptr);
    manager->showBanner();
    manager->updateInitCustomMap();
    EXPECT_FALSE(manager->hasRewardAd());
    Drain();
    // Thirty more frames give a delayed start or a retry time to show itself; a check straight
    // after the calls would miss it.
    for (int i = 0; i < 30; ++i) runtime.RunFrame();
    EXPECT_TRUE(ads->Requests().empty());
    EXPECT_TRUE(recorder->BannerLoads().empty());
    EXPECT_TRUE(analytics->Calls().empty());
    EXPECT_TRUE(attribution->Calls().empty());
    EXPECT_FALSE(manager->IsStarted());

    // The start happens inside Give: the checks that follow run without a Drain or a frame in
    // between.
    consent.Give();
    EXPECT_TRUE(manager->IsStarted());
    EXPECT_EQ(RequestCount("LoadRewardedVideo", kReward), 1);
    EXPECT_EQ(RequestCount("LoadBanner", kBanner), 1);
    EXPECT_EQ(RequestCount("LoadNative", kNative), 1);
    EXPECT_TRUE(analytics->LastEvent("tabao").has_value());
    // What was asked before the answer is not played back: no video starts by itself.
    CompleteLoads();
    // If the early showRewardAd had been kept and replayed, the loads just completed would have
    // let it start here.
    EXPECT_EQ(RequestCount("ShowRewardedVideo", kReward), 0);
    EXPECT_EQ(rewards, 0);
    int calls = 0;
    // A full video afterwards shows that the refused calls left the manager in working order.
    WatchVideo(*manager, &calls);
    EXPECT_EQ(calls, 1);
}

TEST_F(AdManagerTest, ComponentsAreKnownToTemplatesByName) {
    RegisterAdsComponents();
    for (const char* name : {"AdManager", "NativeBase"}) {
        EXPECT_TRUE(zp::ComponentRegistry::Global().Has(name)) << name;
    }
    // Has only proves that the name is taken. Creating the component and casting it proves that
    // the name leads to the right type; a null result or a wrong type both fail.
    EXPECT_NE(dynamic_cast<AdManager*>(zp::ComponentRegistry::Global().Create("AdManager").get()), nullptr);
    EXPECT_NE(dynamic_cast<NativeBase*>(zp::ComponentRegistry::Global().Create("NativeBase").get()), nullptr);
}

// --- rewarded video ---

TEST_F(AdManagerTest, RewardReachesTheCallerOnTheFrameLoopThenIsCountedAndReloaded) {
    AdManager* manager = StartAds();
    CompleteLoads();
    ASSERT_TRUE(manager->hasRewardAd());
    EXPECT_EQ(AttributionCount("ad_rv_readyshow"), 1);

    std::vector<std::string> heard;
    std::vector<std::thread::id> heardOn;
    // -1 cannot be a real count, so it tells a callback that did not run from one that ran while
    // the count was still 0.
    int countWhenHeard = -1;
    manager->showRewardAd(
        [&](const std::string& id) {
            heard.push_back(id);
            heardOn.push_back(std::this_thread::get_id());
            countWhenHeard = DataManager::getRvCount();
        },
        StatisticConstant::rv_location_3);
    // The impression callback is waiting in the queue; nothing below is recorded until the frame
    // loop has run it.
    Drain();

    // The impression: revenue report, counters and native messages, with the location.
    const auto shown = analytics->LastEvent("ad_rv_show");
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::get<std::string>(*zp::sdk::FindProperty(shown->properties, "rv_location")), "红包");
    EXPECT_EQ(AttributionCount("ad_rv_show"), 1);
    EXPECT_EQ(AnalyticsCount("ad_count"), 1);
    EXPECT_EQ(AnalyticsCount("vexel_ilrd"), 1);
    EXPECT_EQ(AttributionCount("Vexel_ilrd"), 1);
    // The whole list is compared, so a second message, or one sent for another reason, fails as
    // well.
    EXPECT_EQ(NativeMessages("sendMsg"), std::vector<std::string>{"ad_rv_show"});
    EXPECT_EQ(NativeMessages("sendMsgWithUserId"), std::vector<std::string>{"ad_rv_show"});
    EXPECT_TRUE(heard.empty()) << "no reward before the video ends";

    // Start-up has already requested this placement, so the reload is measured as a difference
    // from here and not as an absolute count.
    const int loadsBefore = RequestCount("LoadRewardedVideo", kReward);
    ASSERT_TRUE(ads->FinishRewardedVideo(kReward, true));
    Drain();

    EXPECT_EQ(heard, std::vector<std::string>{kReward});
    ASSERT_EQ(heardOn.size(), 1u);
    EXPECT_EQ(heardOn[0], std::this_thread::get_id());
    EXPECT_EQ(countWhenHeard, 0) << "the caller hears first, then the manager counts";
    // One reward is visible through four getters, on DataManager, WithdrawalData and the
    // configuration. Each has to show 1: a handler that runs twice would show 2, a forgotten call
    // 0.
    EXPECT_EQ(DataManager::getRvCount(), 1);
    EXPECT_EQ(DataManager::getRvDNUCount(), 1);
    EXPECT_TRUE(PlayerPrefs::HasKey("KEY_RV_COUNT_FIRST"));
    EXPECT_EQ(AttributionCount("loyal_user"), 1);
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 1);
    EXPECT_EQ(config->RVNUM(), 1);
    EXPECT_EQ(RequestCount("LoadRewardedVideo", kReward), loadsBefore + 1) << "reloaded after the reward";
    EXPECT_TRUE(manager->mRewardAd->onAdLoadClose.IsEmpty());

    // The stand-in really called from its own thread.
    bool sawReward = false;
    for (const auto& cb : ads->Callbacks()) {
        EXPECT_NE(cb.thread, std::this_thread::get_id()) << cb.callback;
        sawReward = sawReward || cb.callback == "OnReward";
    }
    // Without this the loop above would also pass on an empty callback list, or on one that holds
    // no reward.
    EXPECT_TRUE(sawReward);
}

TEST_F(AdManagerTest, SecondShowBeforeTheFirstVideoEndsReplacesTheWholeRewardChain) {
    AdManager* manager = StartAds();
    CompleteLoads();
    int first = 0;
    int second = 0;
    manager->showRewardAd([&](const std::string&) { ++first; }, StatisticConstant::rv_location_1);
    Drain();
    // While the first video plays, the placement loads again and a second caller shows.
    EXPECT_FALSE(manager->hasRewardAd());
    // The query just above found nothing ready and so asked for a load itself; this completes it
    // while the first video is still open.
    CompleteLoads();
    ASSERT_TRUE(manager->hasRewardAd());
    manager->showRewardAd([&](const std::string&) { ++second; }, StatisticConstant::rv_location_2);
    // If a show appended to the chain, it would hold four handlers here, both callers and the
    // manager's handler twice, and one video would be counted as two.
    EXPECT_EQ(manager->mRewardAd->onAdLoadReward.Count(), 2u) << "the latest callback and the manager's handler";
    Drain();
    ASSERT_TRUE(ads->FinishRewardedVideo(kReward, true));
    Drain();

    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(DataManager::getRvCount(), 1) << "the manager's handler ran once";
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 1);
    EXPECT_EQ(config->RVNUM(), 1);
}

TEST_F(AdManagerTest, SkippedVideosCallerIsNotCalledWhenALaterVideoIsRewarded) {
    AdManager* manager = StartAds();
    CompleteLoads();
    int skipped = 0;
    // The last argument ends this video without a reward. Its callback must not be run by the
    // reward of the next video, which goes through the same wrapper.
    WatchVideo(*manager, &skipped, false);
    EXPECT_FALSE(manager->hasRewardAd()) << "used up; the query loads the next one";
    CompleteLoads();
    int watched = 0;
    WatchVideo(*manager, &watched, true);
    EXPECT_EQ(skipped, 0);
    EXPECT_EQ(watched, 1);
}

TEST_F(AdManagerTest, VideoClosedWithoutTheRewardNeverCallsBack) {
    AdManager* manager = StartAds();
    CompleteLoads();
    int calls = 0;
    WatchVideo(*manager, &calls, false);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(DataManager::getRvCount(), 0);
    EXPECT_EQ(config->RVNUM(), 0);
    EXPECT_FALSE(manager->mRewardAd->isReward());
}

TEST_F(AdManagerTest, ShowsThatAreNotReadyStartALoadAndNeverCallBack) {
    ads->Configure(kReward, {.fillRate = 0.0});  // the video placement never fills
    AdManager* manager = StartAds();              // loads asked for, none completed
    int calls = 0;
    // All four shows share one counter, so a single zero at the end covers every format.
    auto count = [&](const std::string&) { ++calls; };
    manager->showRewardAd(count, StatisticConstant::rv_location_1);
    manager->showInterstitialAd(count, StatisticConstant::inter_location_1);
    manager->showInterstitialImageAd(count, StatisticConstant::inter_location_4);
    manager->showNativeAd(100, count);
    EXPECT_FALSE(manager->hasRewardAd());
    Drain();
    EXPECT_EQ(calls, 0);
    for (const char* show : {"ShowRewardedVideo", "ShowInterstitial", "ShowNative"}) {
        // The whole log is searched, so a show sent at any time since the start of the test would
        // be found.
        for (const auto& r : ads->Requests()) EXPECT_NE(r.call, show);
    }
    // Still loading: no second request while the first runs.
    EXPECT_EQ(RequestCount("LoadRewardedVideo", kReward), 1);
    EXPECT_EQ(RequestCount("LoadInterstitial", kInter), 1);
    EXPECT_EQ(RequestCount("LoadNative", kNative), 1);
    EXPECT_EQ(Ad_Location::showType, "提现页面") << "the location of the last request";

    // A failed load only clears the flag; the next query loads again.
    CompleteLoads();
    EXPECT_FALSE(manager->mRewardAd->isLoading());
    EXPECT_FALSE(manager->hasRewardAd());
    // The two requests are the one from start-up and the one made by the hasRewardAd call on the
    // line above. Asking isLoading does not request anything, and the earlier calls added none
    // because the first load was still running.
    EXPECT_EQ(RequestCount("LoadRewardedVideo", kReward), 2);
    // The placement still has a fill rate of 0, so this second load fails too and the callers stay
    // uncalled.
    CompleteLoads();
    EXPECT_EQ(calls, 0);
}

TEST_F(AdManagerTest, RevenueFigureIsTruncatedAndFixesTheQuotaAndTheRevenueMarkers) {
    // revenue is what the SDK reports for one video, quota the expected stored number of videos,
    // and markers the thresholds whose Vexel_ilrd_over keys must exist; the rest of the five must
    // be absent.
    struct Case {
        double revenue;
        int quota;
        std::vector<int> markers;
    };
    // 0.0015 x 6400 = 9.6 -> 9; 0.015625 x 6400 = 100 exactly; 0.0469 x 6400 = 300.16 -> 300.
    const Case cases[] = {
        {0.0015, 9, {}},
        {0.015625, 3, {100}},
        {0.0469, 1, {100, 150, 200, 250, 300}},
    };
    AdManager* manager = StartAds();
    CompleteLoads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revenue);
        // Both the quota and the markers live in the preferences and would carry over into the
        // next case, for instance marker 100 from the second case, so each case starts without
        // them.
        PlayerPrefs::DeleteKey("user_03_rv_num");
        for (int t : {100, 150, 200, 250, 300}) PlayerPrefs::DeleteKey("Vexel_ilrd_over" + std::to_string(t));
        ads->Configure(kReward, {.revenue = c.revenue});
        int calls = 0;
        WatchVideo(*manager, &calls);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(WithdrawalData::Get03RvNum(), c.quota);
        for (int t : {100, 150, 200, 250, 300}) {
            // A threshold counts as reached when the figure equals it: 100 sets marker 100 alone,
            // and 300 sets all five including 300 itself.
            const bool expected = std::find(c.markers.begin(), c.markers.end(), t) != c.markers.end();
            EXPECT_EQ(PlayerPrefs::HasKey("Vexel_ilrd_over" + std::to_string(t)), expected) << t;
        }
    }
}

TEST(AdRevenueFigure, IsTruncatedTowardZeroAndStaysDefined) {
    EXPECT_EQ(ad_detail::EcpmOf(0.0015), 9);
    EXPECT_EQ(ad_detail::EcpmOf(0.015625), 100);
    EXPECT_EQ(ad_detail::EcpmOf(0), 0);
    // -0.0015 x 6400 is -9.6. Truncation gives -9, where rounding down would give -10.
    EXPECT_EQ(ad_detail::EcpmOf(-0.0015), -9);
    // Converting NaN, an infinity or a value out of range to int is undefined in C++, so such
    // input has to be caught before the conversion. NaN and infinity become 0, and a finite but
    // huge value stops at the largest int.
    EXPECT_EQ(ad_detail::EcpmOf(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(ad_detail::EcpmOf(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(ad_detail::EcpmOf(1e300), std::numeric_limits<int>::max());
}

TEST_F(AdManagerTest, TenthTwentiethVideoCountTellsTheNativeLayerAtTheImpression) {
    AdManager* manager = StartAds();
    CompleteLoads();
    // 15 shows that the message depends on the exact count and not on having passed 10. 0 is also
    // a multiple of ten, yet sends nothing.
    const std::pair<int, bool> cases[] = {{0, false}, {10, true}, {15, false}, {20, true}};
    for (const auto& [stored, sent] : cases) {
        SCOPED_TRACE(stored);
        // The count is written straight to the preferences, so a case does not depend on the
        // rewards of the cases before it.
        PlayerPrefs::SetInt(DataManager::KEY_RV_COUNT, stored);
        // The bridge keeps its calls, so without clearing them the message sent at 10 would still
        // be found at 15.
        bridge->ClearCalls();
        manager->showRewardAd([](const std::string&) {}, StatisticConstant::rv_location_1);
        Drain();  // the impression, before the reward counts the video
        const auto messages = NativeMessages("sendMsg");
        EXPECT_EQ(std::count(messages.begin(), messages.end(), "adRVshow_over10"), sent ? 1 : 0);
        ASSERT_TRUE(ads->FinishRewardedVideo(kReward, true));
        Drain();
        // Answers the reload that followed the reward; the next case needs a ready video.
        CompleteLoads();
    }
}

TEST_F(AdManagerTest, OnlyTheThirdFifthAndSeventhRewardSendTheirEvent) {
    AdManager* manager = StartAds();
    CompleteLoads();
    // Nine videos go past the last expected event, so an extra event at 8 or 9 would show up as
    // well.
    for (int i = 0; i < 9; ++i) {
        int calls = 0;
        WatchVideo(*manager, &calls);
        ASSERT_EQ(calls, 1) << i;
    }
    EXPECT_EQ(config->RVNUM(), 9);
    std::vector<std::string> sent;
    for (const auto& name : AttributionNames()) {
        // Only names that begin with ad_show_ are collected, in the order they were sent; the
        // other attribution events of nine videos would drown the comparison.
        if (name.rfind("ad_show_", 0) == 0) sent.push_back(name);
    }
    EXPECT_EQ(sent, (std::vector<std::string>{"ad_show_3", "ad_show_5", "ad_show_7"}));
}

TEST_F(AdManagerTest, ShoppingNetworkImpressionsAreCountedAndReachTheTargetingMap) {
    InstallBridge({{"is_channel", "1"}, {"channel", "oppo"}}, false);
    AdManager* manager = StartAds();
    CompleteLoads();
    int calls = 0;
    WatchVideo(*manager, &calls);  // another network
    EXPECT_EQ(DataManager::getShowAli(), 0);
    EXPECT_EQ(AnalyticsCount("ad_tao_bao_show"), 0);

    // Only the network id changes between the two videos, so the difference in the counts can come
    // from nothing else.
    ads->Configure(kReward, {.networkFirmId = TopVideoAd::kShoppingNetworkFirmId});
    WatchVideo(*manager, &calls);
    EXPECT_EQ(DataManager::getShowAli(), 1);
    EXPECT_EQ(AnalyticsCount("ad_tao_bao_show"), 1);

    // The map is sent twice with different native values. With is_channel at 1 it carries the
    // channel; with 0 the channel is left out although the bridge still offers one. Both maps have
    // day at 1, after the one counted impression above.
    manager->updateInitCustomMap();
    InstallBridge({{"is_channel", "0"}, {"channel", "oppo"}}, false);
    manager->updateInitCustomMap();
    std::vector<std::map<std::string, std::string>> maps;
    // The log is read from its start, so two maps also mean that start-up and the videos sent none
    // by themselves.
    for (const auto& r : ads->Requests()) {
        if (r.call == "SetCustomMap") maps.push_back(r.customMap);
    }
    const std::vector<std::map<std::string, std::string>> expected = {
        {{"channel", "oppo"}, {"day", "1"}},
        {{"day", "1"}},
    };
    EXPECT_EQ(maps, expected);
}

// --- interstitials ---

TEST_F(AdManagerTest, InterstitialCloseRunsTheCallerThenClearsAndReloadsOnlyThatPlacement) {
    AdManager* manager = StartAds();
    CompleteLoads();
    std::vector<std::string> closed;
    int shows = 0;
    // This handler is set before the show and has to survive it: showing replaces the caller's
    // close callback but must leave the show handlers alone.
    manager->mInterstitialAd->onAdLoadShow = [&](const std::string&) { ++shows; };
    manager->showInterstitialAd([&](const std::string& id) { closed.push_back("inter " + id); },
                                StatisticConstant::inter_location_2);
    Drain();

    EXPECT_EQ(shows, 1);
    // An interstitial is counted at its impression, before it is closed, unlike a rewarded video,
    // which is counted at the reward.
    EXPECT_EQ(DataManager::getInterCount(), 1);
    EXPECT_EQ(AttributionCount("ad_inter_readyshow"), 1);
    EXPECT_EQ(AttributionCount("ad_inter_show"), 1);
    const auto shown = analytics->LastEvent("ad_inter_show");
    ASSERT_TRUE(shown);
    EXPECT_EQ(std::get<std::string>(*zp::sdk::FindProperty(shown->properties, "rv_location")), "红包展示");
    EXPECT_EQ(AnalyticsCount("ad_count"), 1);
    EXPECT_EQ(AnalyticsCount("vexel_ilrd"), 1);
    EXPECT_EQ(NativeMessages("sendMsg"), std::vector<std::string>{"ad_inter_show"});
    EXPECT_TRUE(closed.empty());

    // Two baselines, because closing one placement must reload that one and leave the request
    // count of the other unchanged.
    const int interLoads = RequestCount("LoadInterstitial", kInter);
    const int imageLoads = RequestCount("LoadInterstitial", kInterImage);
    ASSERT_TRUE(ads->CloseInterstitial(kInter));
    Drain();
    EXPECT_EQ(closed, std::vector<std::string>{std::string("inter ") + kInter});
    EXPECT_TRUE(manager->mInterstitialAd->onAdLoadShow.IsEmpty());
    EXPECT_TRUE(manager->mInterstitialAd->onAdLoadClose.IsEmpty());
    EXPECT_EQ(RequestCount("LoadInterstitial", kInter), interLoads + 1);
    EXPECT_EQ(RequestCount("LoadInterstitial", kInterImage), imageLoads);

    // The image placement has its own chain.
    manager->showInterstitialImageAd([&](const std::string& id) { closed.push_back("image " + id); },
                                     StatisticConstant::inter_location_4);
    Drain();
    ASSERT_TRUE(ads->CloseInterstitial(kInterImage));
    Drain();
    EXPECT_EQ(closed, (std::vector<std::string>{std::string("inter ") + kInter, std::string("image ") + kInterImage}));
    // Both placements feed the same counter, so the image interstitial takes it from 1 to 2.
    EXPECT_EQ(DataManager::getInterCount(), 2);
    EXPECT_EQ(RequestCount("LoadInterstitial", kInter), interLoads + 1);
    EXPECT_EQ(RequestCount("LoadInterstitial", kInterImage), imageLoads + 1);
}

TEST_F(AdManagerTest, InterstitialClickReachesItsSlotAndTheAttributionService) {
    AdManager* manager = StartAds();
    CompleteLoads();
    std::vector<std::string> clicks;
    manager->showInterstitialAd([](const std::string&) {}, StatisticConstant::inter_location_1);
    // The handler is attached after the show call but before the click, so it is in place when the
    // click callback is delivered.
    manager->mInterstitialAd->onAdLoadClick = [&](const std::string& id) { clicks.push_back(id); };
    Drain();
    ASSERT_TRUE(ads->ClickAd(kInter));
    Drain();
    EXPECT_EQ(clicks, std::vector<std::string>{kInter});
    EXPECT_EQ(AttributionCount("ad_inter_click"), 1);
}

TEST(WrapATInterstitialAdTest, SecondLiveRegistrationOfAnIdIsIgnoredAndAGoneOneReplaced) {
    zp::LogCapture logs;
    zp::sdk::LocalAdMediation::Options options;
    options.mode = zp::sdk::AdControlMode::Manual;
    options.deterministic = true;
    auto sdk = std::make_shared<zp::sdk::LocalAdMediation>(options);
    zp::sdk::AdMediation::SetCurrent(sdk);
    const std::string id = "b00000000000a1";

    auto first = TopInterstitialAd::Create(id);
    // The second wrapper is created and can load, but the id stays with the first, so callbacks
    // from the SDK do not find it.
    auto second = TopInterstitialAd::Create(id);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "already registered"));
    first->loadAd();
    second->loadAd();
    // An answer for the id reaches the first wrapper only. (No frame loop here: only the
    // flags move, the rest is dropped with a log line.)
    WrapATInterstitialAd::Instance()->OnLoadFailed(id, {"no_fill", "none"});
    EXPECT_FALSE(first->isLoading());
    EXPECT_TRUE(second->isLoading());
    EXPECT_TRUE(logs.Contains("dropped"));

    // The registry does not keep a wrapper alive. Once the first is gone its id is free, and the
    // third can take it even though the second still lives, because the second was never
    // registered.
    first.reset();
    auto third = TopInterstitialAd::Create(id);
    third->loadAd();
    WrapATInterstitialAd::Instance()->OnLoadFailed(id, {"no_fill", "none"});
    EXPECT_FALSE(third->isLoading());
    // A callback for an id nobody registered is only logged.
    WrapATInterstitialAd::Instance()->OnLoaded("b00000000000ff");

    sdk->WaitIdle();
    zp::sdk::AdMediation::SetCurrent(nullptr);
}

// --- banner ---

TEST(TopBannerAdSize, IsTheScreenWidthBy150CanvasUnits) {
    struct Case {
        int screen;
        int height;
    };
    // The height is 150 canvas units turned into pixels and truncated. For a width of 1000 the
    // scale is 1.08 and 150 / 1.08 = 138.9 gives 138; for 720 the scale is 1.5 and the result is
    // exactly 100.
    for (const Case c : {Case{1080, 150}, Case{720, 100}, Case{540, 75}, Case{1440, 200}, Case{1000, 138}}) {
        const float s = 1080.0f / static_cast<float>(c.screen);
        const TopBannerAd::Size size = TopBannerAd::SizeFor(c.screen, s);
        EXPECT_EQ(size.widthPx, c.screen);
        EXPECT_EQ(size.heightPx, c.height) << c.screen;
    }
    EXPECT_EQ(TopBannerAd::SizeFor(0, 0).heightPx, 0) << "a screen without width asks for nothing";
}

TEST_F(AdManagerTest, BannerIsLoadedAtTheScreenSizeShownOnLoadAndToggledByTheDialogs) {
    // The banner size is worked out when the banner is requested, and StartAds makes that request,
    // so the screen has to be set first.
    ui->SetScreenSize(720, 1280);
    AdManager* manager = StartAds();
    const auto loads = recorder->BannerLoads();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0].widthPx, 720);
    EXPECT_EQ(loads[0].heightPx, 100);
    EXPECT_FALSE(ads->IsBannerVisible(kBanner));

    int impressions = 0;
    // += keeps the handlers that are already attached; a plain assignment would drop them and
    // change what is being tested.
    manager->mBannerAd->onAdLoadShow += [&](const std::string&) { ++impressions; };
    CompleteLoads();
    EXPECT_TRUE(manager->mBannerAd->isAdReady());
    EXPECT_TRUE(ads->IsBannerVisible(kBanner)) << "shown once loaded";
    EXPECT_EQ(impressions, 1);

    manager->hideBanner();
    Drain();
    EXPECT_FALSE(ads->IsBannerVisible(kBanner));
    manager->showBanner();
    Drain();
    EXPECT_TRUE(ads->IsBannerVisible(kBanner));

    manager->loadBannerAd();
    EXPECT_EQ(recorder->BannerLoads().size(), 1u) << "a loaded banner is not loaded again";
}

// --- native ---

TEST(TopNativeAdLayout, MatchesTheTableFor1080By812) {
    // The first two arguments are the ad's size and the last two the screen's. The frame sits on
    // the bottom edge, y = 1920 - 812 = 1108, and x is half of the spare width: 0 here, and (1081
    // - 720) / 2 = 180.5 cut to 180 in the last check.
    const zp::sdk::NativeLayout l = TopNativeAd::LayoutFor(1080, 812, 1080, 1920);
    struct Row {
        const char* name;
        // A reference into the layout above, so that layout has to outlive the table.
        const zp::sdk::NativeElement& e;
        int x, y, w, h;
        const char* background;
        const char* text;
        int size;
    };
    // The rows fit together and should be changed together. The main image is 1080 less 3 on both
    // sides; the description starts where the title ends, 544 + 88 = 632; the call to action is
    // twice as wide as it is high and ends at the right edge, 558 + 522 = 1080.
    const Row rows[] = {
        {"frame", l.frame, 0, 1108, 1080, 812, "#ffffff", "#000000", 17},
        {"main image", l.mainImage, 3, 3, 1074, 535, "clearColor", "#000000", 17},
        {"icon", l.icon, 3, 544, 261, 261, "clearColor", "#000000", 17},
        {"title", l.title, 267, 544, 285, 88, "clearColor", "#000000", 12},
        {"description", l.description, 267, 632, 285, 178, "clearColor", "#777777", 10},
        {"call to action", l.callToAction, 558, 551, 522, 261, "#ff21bcab", "#ffffff", 17},
        {"ad logo", l.adLogo, 0, 0, 90, 60, "clearColor", "#000000", 17},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.e.x, r.x);
        EXPECT_EQ(r.e.y, r.y);
        EXPECT_EQ(r.e.width, r.w);
        EXPECT_EQ(r.e.height, r.h);
        EXPECT_EQ(r.e.backgroundColor, r.background);
        EXPECT_EQ(r.e.textColor, r.text);
        EXPECT_EQ(r.e.textSize, r.size);
    }
    // Centred on a wider screen, odd differences truncated.
    EXPECT_EQ(TopNativeAd::LayoutFor(720, 541, 1081, 1920).frame.x, 180);
}

TEST_F(AdManagerTest, NativeAdIsAskedForInPixelsShownAtTheBottomAndRemoved) {
    AdManager* manager = StartAds();
    ASSERT_EQ(recorder->NativeLoads().size(), 1u);
    EXPECT_EQ(recorder->NativeLoads()[0].widthPx, 1080);
    EXPECT_EQ(recorder->NativeLoads()[0].heightPx, 812);
    EXPECT_FLOAT_EQ(manager->mNativeAd->scale, 1.0f);
    CompleteLoads();

    std::vector<std::string> clicks;
    manager->showNativeAd(400, [&](const std::string& id) { clicks.push_back(id); });
    // Unlike the callbacks, the show request itself is made during the call, so it can be checked
    // without a Drain.
    ASSERT_EQ(recorder->NativeShows().size(), 1u);
    const auto layout = recorder->NativeShows()[0];
    EXPECT_EQ(layout.frame.y, 1920 - 812) << "the asked height does not move it";
    EXPECT_EQ(layout.icon.width, 261);
    EXPECT_TRUE(ads->IsNativeShown(kNative));
    EXPECT_TRUE(manager->mNativeAd->mNativeAdView.has_value());
    Drain();
    ASSERT_TRUE(ads->ClickAd(kNative));
    Drain();
    EXPECT_EQ(clicks, std::vector<std::string>{kNative});

    // Removing does more than hide the ad: it drops the view, empties the click chain and asks for
    // the next ad.
    manager->removeNativeAd();
    Drain();
    EXPECT_FALSE(ads->IsNativeShown(kNative));
    EXPECT_FALSE(manager->mNativeAd->mNativeAdView.has_value());
    EXPECT_TRUE(manager->mNativeAd->onAdLoadClick.IsEmpty());
    EXPECT_EQ(RequestCount("CleanNative", kNative), 2) << "once before the show, once now";
    EXPECT_EQ(RequestCount("LoadNative", kNative), 2) << "the next one is loaded";

    // On a 720-pixel screen the same design size is fewer pixels.
    ui->SetScreenSize(720, 1280);
    // This completes the ad that was requested by the removal above, when the screen was still
    // 1080 wide.
    CompleteLoads();
    manager->showNativeAd(0, nullptr);
    manager->removeNativeAd();
    ASSERT_EQ(recorder->NativeLoads().size(), 3u);
    // Only the third request, made by the second removal, was sent with the new screen size. The
    // scale is 1080 / 720 = 1.5, so 812 / 1.5 = 541.3 becomes 541.
    EXPECT_EQ(recorder->NativeLoads()[2].widthPx, 720);
    EXPECT_EQ(recorder->NativeLoads()[2].heightPx, 541);
    EXPECT_FLOAT_EQ(manager->mNativeAd->scale, 1.5f);
}

TEST_F(AdManagerTest, NativeBasePlacesTheAdUnderItsMarkerAndLiftsTheGivenNodes) {
    AdManager* manager = StartAds();
    CompleteLoads();
    zp::Node* baseNode = runtime.CreateNode("NativeBase");
    NativeBase* base = baseNode->AddComponent<NativeBase>();
    ASSERT_EQ(NativeBase::Instance(), base);
    zp::Node* page = runtime.CreateNode("page");
    // A start position other than zero shows that the lift is added to the node's own position
    // instead of overwriting it.
    page->SetLocalPosition({10, 20, 0});

    // Closed by the remote configuration: nothing moves, nothing shows.
    base->ShowNative({page});
    EXPECT_EQ(page->LocalPosition().y, 20);
    EXPECT_FALSE(ads->IsNativeShown(kNative));

    ConfigInfo info = HttpDataManager::FallbackConfigInfo();
    // The fallback configuration leaves this switch off, which is why the first call did nothing;
    // saving a changed copy opens it for the calls below.
    info.isOpenRedNativeBottom = true;
    HttpDataManager::saveConfig(info);
    // Without its marker the ad is not placed (logged).
    base->ShowNative();
    EXPECT_TRUE(logs.Contains("bgImag"));
    EXPECT_FALSE(ads->IsNativeShown(kNative));

    // The marker is a child of the NativeBase node and is found by its name, the same name that
    // appears in the log line checked above.
    runtime.CreateNode("bgImag", baseNode);
    // The page rises by 300, from 20 to 320, and shrinks to 0.8. The call in between did not pass
    // the page, so it is lifted once. The null entry checks that an empty slot in the list is
    // skipped.
    base->ShowNative({page, nullptr});
    EXPECT_EQ(page->LocalPosition(), zp::Vec3(10, 320, 0));
    EXPECT_EQ(page->LocalScale(), zp::Vec3(0.8f, 0.8f, 0.8f));
    EXPECT_TRUE(ads->IsNativeShown(kNative));

    base->CloseNative();
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Log, "NativeBase>>>>关闭"));
    EXPECT_FALSE(ads->IsNativeShown(kNative));
    EXPECT_FALSE(manager->mNativeAd->mNativeAdView.has_value());
}

// --- lifetimes ---

TEST_F(AdManagerTest, CallbacksForAGoneManagerAreDroppedWithoutHarm) {
    AdManager* manager = StartAds();
    int calls = 0;
    CompleteLoads();
    manager->showRewardAd([&](const std::string&) { ++calls; }, StatisticConstant::rv_location_1);
    Drain();
    // Destroy only marks the node; the manager is gone after the frame, which the check for a null
    // Instance confirms before the late callbacks are sent.
    runtime.Destroy(managerNode);
    runtime.RunFrame();
    ASSERT_EQ(AdManager::Instance(), nullptr);

    // The SDK still holds the listeners; the wrappers behind them are gone.
    ASSERT_TRUE(ads->FinishRewardedVideo(kReward, true));
    ads->ClickAd(kBanner);
    // The zero counts below mean something only once the queue has run; without this they would
    // hold even if a late reward were delivered.
    Drain();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(DataManager::getRvCount(), 0);
    EXPECT_TRUE(logs.Contains("dropped"));
}

TEST_F(AdManagerTest, RewardAlreadyOnItsWayWhenTheManagerGoesStillReachesThePlayer) {
    AdManager* manager = StartAds();
    CompleteLoads();
    int calls = 0;
    manager->showRewardAd([&](const std::string&) { ++calls; }, StatisticConstant::rv_location_1);
    Drain();
    // Something else is first in the queue, so the reward waits a frame behind it.
    std::thread other([this] { threads->runOnMainThread([] {}); });
    // Joining makes sure that this action is in the queue before the reward, which the order of
    // this test relies on.
    other.join();
    ASSERT_TRUE(ads->FinishRewardedVideo(kReward, true));
    ads->WaitIdle();
    const int loads = RequestCount("LoadRewardedVideo", kReward);

    runtime.Destroy(managerNode);
    runtime.RunFrame();  // runs the other action; the manager is deleted at the frame's end
    ASSERT_EQ(AdManager::Instance(), nullptr);
    // The reward was queued before the manager went, so it still runs. In the previous test it was
    // sent after the manager was gone, and there it is dropped.
    Drain();

    EXPECT_EQ(calls, 1);
    EXPECT_EQ(DataManager::getRvCount(), 1);
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 1);
    // Reloading is the one step that needs the manager's wrapper, so the count stays at the value
    // taken before the node was destroyed.
    EXPECT_EQ(RequestCount("LoadRewardedVideo", kReward), loads) << "nothing left to reload it";
}

// --- the thread proof itself ---

TEST(PreferenceStoreThreadCheck, CountsAndLogsUseFromAnotherThread) {
    // The store counts foreign accesses only in builds with the check compiled in; in others the
    // counts below would stay at 0, so the test is skipped instead of failing.
    if (!zp::PreferenceStore::ThreadCheckEnabled()) GTEST_SKIP() << "built without ZEPHYRA_CHECK_STORE_THREAD";
    zp::LogCapture logs;
    zp::PreferenceStore store;
    store.SetInt("a", 1);  // this thread claims it
    std::thread other([&store] {
        store.GetInt("a");
        store.SetInt("b", 2);
    });
    other.join();
    // One read and one write from the other thread make two. Both are counted and logged, yet
    // neither is refused.
    EXPECT_EQ(store.ForeignThreadAccesses(), 2u);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "read of key 'a'"));
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "write of key 'b'"));
    EXPECT_EQ(store.GetInt("b"), 2) << "still served";

    std::thread owner([&store] {
        // Declaring an owner moves the claim to this thread, so its own access adds nothing and
        // the count stays at 2.
        store.DeclareOwnerThread();
        store.HasKey("a");
    });
    owner.join();
    EXPECT_EQ(store.ForeignThreadAccesses(), 2u);
    // The thread that first claimed the store is now the foreign one, so the same call that used
    // to be free takes the count to 3.
    store.HasKey("a");
    EXPECT_EQ(store.ForeignThreadAccesses(), 3u);
}

TEST(AdUnitIdTest, DefaultsHaveTheSdkShape) {
    const BuildConfig defaults = BuildConfig::Defaults();
    for (const char* key : {BuildConfig::Key::AdAppId, BuildConfig::Key::AdAppKey, BuildConfig::Key::AdIdInterstitial,
                            BuildConfig::Key::AdIdInterstitialImage, BuildConfig::Key::AdIdReward,
                            BuildConfig::Key::AdIdBanner, BuildConfig::Key::AdIdNative}) {
        // One letter and then 13 hexadecimal digits, 14 characters in all; regex_match has to
        // match the whole text, so nothing may follow.
        EXPECT_TRUE(std::regex_match(defaults.Text(key), std::regex("[A-Za-z][0-9a-fA-F]{13}"))) << key;
        EXPECT_TRUE(AdUnitId::HasIdShape(defaults.Text(key))) << key;
    }
    // The non-empty samples each break one rule: too short, a digit in front, a last character
    // that is not hexadecimal, and one character too many.
    for (const char* bad : {"", "b123", "1a2b3c4d5e6f70", "ba2b3c4d5e6f7g", "b1a2b3c4d5e6f70"}) {
        EXPECT_FALSE(AdUnitId::HasIdShape(bad)) << bad;
    }
    // The id is the one from the current build settings, so replacing those settings is enough to
    // change the placement that gets loaded.
    EXPECT_EQ(AdUnitId::AD_ID_REWARD(), BuildConfig::Current().Text(BuildConfig::Key::AdIdReward));
    EXPECT_FALSE(AdUnitId::AD_DEBUG);
}

} // namespace
