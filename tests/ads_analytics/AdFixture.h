// A phone for the ad facade tests: its own data folder and preference store and the game's
// state reset (ScopedGameServices), a fixed-step runtime with a 1080-pixel screen, the root
// canvas, the frame-loop queue and the board hub, the recording analytics, attribution and
// native stand-ins, and the ad stand-in in manual, deterministic mode (loads wait for
// CompleteLoads, videos for FinishRewardedVideo) behind a recorder of the sizes and layouts
// the game asks for.
//
// Every test ends by checking that the store was never used off the frame loop.
#pragma once

#include "ads_analytics/AdManager.h"
#include "ads_analytics/Ad_Location.h"
#include "backend/BuildConfig.h"
#include "board/Config.h"
#include "device/Consent.h"
#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"
#include "shell/base/ThreadManager.h"
#include "tests/store/TempFolder.h"
#include "tests/support/ScopedGameServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ads_test {

inline constexpr const char* kAnalyticsAppId = "0123456789abcdef0123456789abcdef";
inline constexpr const char* kReward = "b1a2b3c4d5e6f7";
inline constexpr const char* kInter = "b1a2b3c4d5e6f8";
inline constexpr const char* kInterImage = "b1a2b3c4d5e6f9";
inline constexpr const char* kBanner = "b1a2b3c4d5e6fa";
inline constexpr const char* kNative = "b1a2b3c4d5e6fb";

// Passes everything to the stand-in and keeps what the stand-in's records leave out: the
// banner and native sizes and the native layouts.
class RecordingAds final : public zp::sdk::AdMediation {
public:
    struct SizeRequest {
        std::string placementId;
        int widthPx = 0;
        int heightPx = 0;
    };

    explicit RecordingAds(std::shared_ptr<zp::sdk::LocalAdMediation> inner) : m_inner(std::move(inner)) {}

    std::vector<SizeRequest> BannerLoads() const { return Locked(m_bannerLoads); }
    std::vector<SizeRequest> NativeLoads() const { return Locked(m_nativeLoads); }
    std::vector<zp::sdk::NativeLayout> NativeShows() const { return Locked(m_nativeShows); }

    void LoadRewardedVideo(const std::string& id, std::shared_ptr<zp::sdk::RewardedVideoListener> l) override {
        m_inner->LoadRewardedVideo(id, std::move(l));
    }
    bool IsRewardedVideoReady(const std::string& id) override { return m_inner->IsRewardedVideoReady(id); }
    void ShowRewardedVideo(const std::string& id) override { m_inner->ShowRewardedVideo(id); }
    void SetInterstitialListener(std::shared_ptr<zp::sdk::InterstitialListener> l) override {
        m_inner->SetInterstitialListener(std::move(l));
    }
    void LoadInterstitial(const std::string& id) override { m_inner->LoadInterstitial(id); }
    bool IsInterstitialReady(const std::string& id) override { return m_inner->IsInterstitialReady(id); }
    void ShowInterstitial(const std::string& id) override { m_inner->ShowInterstitial(id); }
    void LoadBanner(const std::string& id, int w, int h, std::shared_ptr<zp::sdk::BannerListener> l) override {
        {
            std::lock_guard lock(m_mutex);
            m_bannerLoads.push_back({id, w, h});
        }
        m_inner->LoadBanner(id, w, h, std::move(l));
    }
    void ShowBanner(const std::string& id) override { m_inner->ShowBanner(id); }
    void HideBanner(const std::string& id) override { m_inner->HideBanner(id); }
    void LoadNative(const std::string& id, int w, int h, std::shared_ptr<zp::sdk::NativeListener> l) override {
        {
            std::lock_guard lock(m_mutex);
            m_nativeLoads.push_back({id, w, h});
        }
        m_inner->LoadNative(id, w, h, std::move(l));
    }
    bool IsNativeReady(const std::string& id) override { return m_inner->IsNativeReady(id); }
    bool ShowNative(const std::string& id, const zp::sdk::NativeLayout& layout) override {
        {
            std::lock_guard lock(m_mutex);
            m_nativeShows.push_back(layout);
        }
        return m_inner->ShowNative(id, layout);
    }
    void CleanNative(const std::string& id) override { m_inner->CleanNative(id); }
    void SetCustomMap(const std::map<std::string, std::string>& values) override { m_inner->SetCustomMap(values); }

private:
    template <class T>
    std::vector<T> Locked(const std::vector<T>& v) const {
        std::lock_guard lock(m_mutex);
        return v;
    }

    std::shared_ptr<zp::sdk::LocalAdMediation> m_inner;
    mutable std::mutex m_mutex;
    std::vector<SizeRequest> m_bannerLoads;
    std::vector<SizeRequest> m_nativeLoads;
    std::vector<zp::sdk::NativeLayout> m_nativeShows;
};

class AdFixture : public ::testing::Test {
protected:
    AdFixture()
        : m_previousSettings(BuildConfig::Current()), clock(std::make_shared<zp::ManualClock>()), runtime(Options(clock)) {
        // The player agreed on an earlier launch; the wait for the answer has its own tests.
        zp::PlayerPrefs::SetString(Consent::KEY_YES, "yes");

        BuildConfig settings = BuildConfig::Defaults();
        settings.Set(BuildConfig::Key::AnalyticsAppId, kAnalyticsAppId);
        settings.Set(BuildConfig::Key::AdIdReward, kReward);
        settings.Set(BuildConfig::Key::AdIdInterstitial, kInter);
        settings.Set(BuildConfig::Key::AdIdInterstitialImage, kInterImage);
        settings.Set(BuildConfig::Key::AdIdBanner, kBanner);
        settings.Set(BuildConfig::Key::AdIdNative, kNative);
        BuildConfig::SetCurrent(settings);

        InstallBridge({}, false);

        zp::sdk::LocalAdMediation::Options adOptions;
        adOptions.mode = zp::sdk::AdControlMode::Manual;
        adOptions.deterministic = true;
        adOptions.revenue = 0.002;
        ads = std::make_shared<zp::sdk::LocalAdMediation>(adOptions);
        recorder = std::make_shared<RecordingAds>(ads);
        zp::sdk::AdMediation::SetCurrent(recorder);

        ui = &zp::UiSystem::Of(runtime);
        ui->SetScreenSize(1080, 1920);
        runtime.CreateNode("Canvas")->AddComponent<zp::Canvas>();
        threads = runtime.CreateNode("ThreadManager")->AddComponent<ThreadManager>();
        config = runtime.CreateNode("Config")->AddComponent<Config>();
    }

    ~AdFixture() override {
        // The stand-in's worker is joined before the runtime it posts into goes.
        ads->WaitIdle();
        zp::sdk::AdMediation::SetCurrent(nullptr);
        recorder.reset();
        ads.reset();
        BuildConfig::SetCurrent(m_previousSettings);
    }

    void TearDown() override {
        EXPECT_EQ(store.ForeignThreadAccesses(), 0u) << "the preference store was used off the frame loop";
    }

    // The native layer's values ("is_channel", "channel") and the shopping app.
    void InstallBridge(std::map<std::string, std::string> values, bool shoppingApp) {
        zp::sdk::DesktopNativeBridge::Options options;
        options.values = std::move(values);
        options.shoppingAppInstalled = shoppingApp;
        bridge = std::make_shared<zp::sdk::DesktopNativeBridge>(options);
        zp::sdk::NativeBridge::SetCurrent(bridge);
    }

    // The start scene's ad manager becomes active: start-up events and every load requested.
    AdManager* StartAds() {
        managerNode = runtime.CreateNode("AdManager");
        AdManager* manager = managerNode->AddComponent<AdManager>();
        EXPECT_EQ(AdManager::Instance(), manager);
        return manager;
    }

    // Lets the stand-in deliver what is due and the frame loop run everything posted, until
    // both are idle.
    void Drain() {
        for (int round = 0; round < 100; ++round) {
            ads->WaitIdle();
            if (threads->queue.Count() == 0) return;
            while (threads->queue.Count() > 0) runtime.RunFrame();
        }
        ADD_FAILURE() << "the ads never settled";
    }

    void CompleteLoads() {
        ads->CompleteLoads();
        Drain();
    }

    // One rewarded video from show to reward (or skip); the callback counts its calls.
    void WatchVideo(AdManager& manager, int* calls, bool grant = true, const std::string& location = "红包") {
        manager.showRewardAd([calls](const std::string&) { ++*calls; }, location);
        Drain();
        EXPECT_TRUE(ads->FinishRewardedVideo(kReward, grant));
        Drain();
        CompleteLoads();
    }

    int RequestCount(const std::string& call, const std::string& placement) const {
        const auto requests = ads->Requests();
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
            return r.call == call && r.placementId == placement;
        }));
    }

    std::vector<std::string> AttributionNames() const {
        std::vector<std::string> names;
        for (const auto& e : attribution->Events()) names.push_back(e.name);
        return names;
    }
    int AnalyticsCount(const std::string& name) const {
        const auto events = analytics->Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
    }
    int AttributionCount(const std::string& name) const {
        const auto names = AttributionNames();
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
    // The messages handed to the native layer by `method` ("sendMsg", "sendMsgWithUserId").
    std::vector<std::string> NativeMessages(const std::string& method) const {
        std::vector<std::string> out;
        for (const auto& call : bridge->CallsTo(method)) {
            if (!call.arguments.empty()) out.push_back(call.arguments.back());
        }
        return out;
    }

    static zp::RuntimeOptions Options(std::shared_ptr<zp::ManualClock> manual) {
        zp::RuntimeOptions options;
        options.fixedStep = true;
        options.clock = std::move(manual);
        return options;
    }

    static zp::test::ScopedGameServices::Options Phone() {
        zp::test::ScopedGameServices::Options o;
        o.prefs = zp::test::ScopedGameServices::Prefs::File;
        o.servicesKeepFiles = true;
        return o;
    }

private:
    BuildConfig m_previousSettings;

protected:
    zp::LogCapture logs;
    // Made before the runtime and gone after it, resetting the game's state both times.
    zp::test::ScopedGameServices services{Phone()};
    zp::test::TempFolder& folder = services.folder;
    zp::PreferenceStore& store = services.store;
    std::shared_ptr<zp::ManualClock> clock;
    zp::Runtime runtime;
    std::shared_ptr<zp::sdk::LocalAnalyticsService>& analytics = services.analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService>& attribution = services.attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge>& bridge = services.bridge;
    std::shared_ptr<zp::sdk::LocalAdMediation> ads;
    std::shared_ptr<RecordingAds> recorder;
    zp::UiSystem* ui = nullptr;
    ThreadManager* threads = nullptr;
    Config* config = nullptr;
    zp::Node* managerNode = nullptr;
};

} // namespace ads_test
