// A player's device for one test: a fresh data folder (the run's current one) with its own
// preference store, a fixed-step runtime on a manual clock, recording analytics and
// attribution services, and the game's state reset before and after (ScopedGameServices).
// Shared by the state and economy tests.
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "state/DataManager.h"
#include "tests/store/TempFolder.h"
#include "tests/support/ScopedGameServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace state_test {

class StateFixture : public ::testing::Test {
protected:
    StateFixture() : clock(std::make_shared<zp::ManualClock>()), runtime(Options(clock)) {
        // A test sets the date itself; frames must not move it.
        clock->SetFollowFrames(false);
    }

    // Local time of the player's phone (UTC+8).
    void SetLocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
        using namespace std::chrono;
        const sys_days date = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                             std::chrono::day{static_cast<unsigned>(day)}};
        const std::int64_t localSeconds = static_cast<std::int64_t>(date.time_since_epoch().count()) * 86400 +
                                          hour * 3600 + minute * 60 + second;
        clock->SetUtcOffsetSeconds(8 * 3600);
        clock->SetUnixMillis((localSeconds - 8 * 3600) * 1000);
    }

    std::vector<std::string> AttributionEvents() const {
        std::vector<std::string> names;
        for (const auto& call : attribution->Events()) names.push_back(call.name);
        return names;
    }
    std::vector<std::string> AnalyticsEvents() const {
        std::vector<std::string> names;
        for (const auto& call : analytics->Events()) names.push_back(call.name);
        return names;
    }
    void ClearEvents() {
        analytics->ClearCalls();
        attribution->ClearCalls();
    }

    static zp::RuntimeOptions Options(std::shared_ptr<zp::ManualClock> manual) {
        zp::RuntimeOptions options;
        options.fixedStep = true;
        options.clock = std::move(manual);
        return options;
    }

    static zp::test::ScopedGameServices::Options StoreOnDisk() {
        zp::test::ScopedGameServices::Options o;
        o.prefs = zp::test::ScopedGameServices::Prefs::File;
        return o;
    }

    zp::LogCapture logs;
    // Made before the runtime and gone after it: the record is written to this folder before
    // the folder goes, and read anew by the next test.
    zp::test::ScopedGameServices services{StoreOnDisk()};
    zp::test::TempFolder& folder = services.folder;
    zp::PreferenceStore& store = services.store;
    std::shared_ptr<zp::ManualClock> clock;
    zp::Runtime runtime;
    std::shared_ptr<zp::sdk::LocalAnalyticsService>& analytics = services.analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService>& attribution = services.attribution;
};

} // namespace state_test
