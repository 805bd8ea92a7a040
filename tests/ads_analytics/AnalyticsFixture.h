// A player's device for the analytics tests: its own data folder and preference store, the
// recording analytics and attribution services, a desktop native bridge and build settings
// with an analytics project id.
#pragma once

#include "backend/BuildConfig.h"
#include "economy/WithdrawalData.h"
#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/DataFolder.h"
#include "platform/store/FileIO.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace analytics_test {

inline constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";

class AnalyticsFixture : public ::testing::Test {
protected:
    AnalyticsFixture() : m_previousFolder(zp::DataFolder::Current()), m_previousSettings(BuildConfig::Current()) {
        zp::DataFolder::SetCurrent(folder.Path());
        store.Open(folder / "prefs.db");
        bind = std::make_unique<zp::ScopedPlayerPrefs>(store);

        zp::sdk::LocalAnalyticsService::Options analyticsOptions;
        analyticsOptions.dataFolder = folder.Path();
        analytics = std::make_shared<zp::sdk::LocalAnalyticsService>(analyticsOptions);
        zp::sdk::LocalAttributionService::Options attributionOptions;
        attributionOptions.dataFolder = folder.Path();
        attribution = std::make_shared<zp::sdk::LocalAttributionService>(attributionOptions);
        zp::sdk::DesktopNativeBridge::Options bridgeOptions;
        bridgeOptions.values = {{"channel", "huawei"}};
        bridge = std::make_shared<zp::sdk::DesktopNativeBridge>(bridgeOptions);
        zp::sdk::AnalyticsService::SetCurrent(analytics);
        zp::sdk::AttributionService::SetCurrent(attribution);
        zp::sdk::NativeBridge::SetCurrent(bridge);

        BuildConfig settings = BuildConfig::Defaults();
        settings.Set(BuildConfig::Key::AnalyticsAppId, kAppId);
        BuildConfig::SetCurrent(settings);
        WithdrawalData::ActivityDayNumber = 0;
    }

    ~AnalyticsFixture() override {
        WithdrawalData::ActivityDayNumber = 0;
        BuildConfig::SetCurrent(m_previousSettings);
        zp::sdk::AnalyticsService::SetCurrent(nullptr);
        zp::sdk::AttributionService::SetCurrent(nullptr);
        zp::sdk::NativeBridge::SetCurrent(nullptr);
        bind.reset();
        zp::DataFolder::SetCurrent(m_previousFolder);
    }

private:
    std::filesystem::path m_previousFolder;
    BuildConfig m_previousSettings;

protected:
    zp::LogCapture logs;
    zp::test::TempFolder folder;
    zp::PreferenceStore store;
    std::unique_ptr<zp::ScopedPlayerPrefs> bind;
    std::shared_ptr<zp::sdk::LocalAnalyticsService> analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService> attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge> bridge;
};

} // namespace analytics_test
