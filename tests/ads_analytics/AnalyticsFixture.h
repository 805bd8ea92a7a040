// A player's device for the analytics tests: its own data folder and preference store, the
// recording analytics and attribution services, a desktop native bridge, the game's state
// reset (ScopedGameServices) and build settings with an analytics project id.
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
#include "tests/support/ScopedGameServices.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace analytics_test {

inline constexpr const char* kAppId = "0123456789abcdef0123456789abcdef";

class AnalyticsFixture : public ::testing::Test {
protected:
    AnalyticsFixture() : m_previousSettings(BuildConfig::Current()) {
        BuildConfig settings = BuildConfig::Defaults();
        settings.Set(BuildConfig::Key::AnalyticsAppId, kAppId);
        BuildConfig::SetCurrent(settings);
    }

    ~AnalyticsFixture() override { BuildConfig::SetCurrent(m_previousSettings); }

    static zp::test::ScopedGameServices::Options Device() {
        zp::test::ScopedGameServices::Options o;
        o.prefs = zp::test::ScopedGameServices::Prefs::File;
        o.servicesKeepFiles = true;
        o.native.values = {{"channel", "huawei"}};
        return o;
    }

private:
    BuildConfig m_previousSettings;

protected:
    zp::LogCapture logs;
    zp::test::ScopedGameServices services{Device()};
    zp::test::TempFolder& folder = services.folder;
    zp::PreferenceStore& store = services.store;
    std::shared_ptr<zp::sdk::LocalAnalyticsService>& analytics = services.analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService>& attribution = services.attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge>& bridge = services.bridge;
};

} // namespace analytics_test
