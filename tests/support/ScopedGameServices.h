// What a test of the game stands on, for as long as the object lives: a fresh data folder of
// its own (the run's current one), a preference store bound for PlayerPrefs, and recording
// stand-ins for the analytics, attribution and native services; the game's process-wide state
// reset (ResetGameState) when it is made and again when it goes. Everything it replaced is
// put back on destruction, in reverse order.
//
// Declare it before the test's runtime, so that the runtime is gone when it resets again.
// A test that runs the whole Game (which installs its own services) asks for the folder and
// the reset only.
#pragma once

#include "tests/store/TempFolder.h"

#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"

#include <filesystem>
#include <memory>
#include <string>

namespace zp::test {

class ScopedGameServices {
public:
    enum class Prefs {
        None,    // nothing bound (the game binds its own)
        Memory,  // a store in memory, never opened
        File,    // a store opened on "prefs.db" in the folder
    };
    struct Options {
        // Make the folder the run's current data folder.
        bool dataFolder = true;
        Prefs prefs = Prefs::Memory;
        // Install the analytics, attribution and native stand-ins.
        bool services = true;
        // The analytics and attribution stand-ins keep their files in the folder (else memory).
        bool servicesKeepFiles = false;
        // The bridge's native values ("channel", "is_channel", ...) and shopping app.
        sdk::DesktopNativeBridge::Options native;
    };

    ScopedGameServices() : ScopedGameServices(Options{}) {}
    explicit ScopedGameServices(Options options);
    ~ScopedGameServices();
    ScopedGameServices(const ScopedGameServices&) = delete;
    ScopedGameServices& operator=(const ScopedGameServices&) = delete;

    // Only the folder and the reset: for tests that run the whole Game.
    static Options FolderOnly() {
        Options o;
        o.dataFolder = false;
        o.prefs = Prefs::None;
        o.services = false;
        return o;
    }

    TempFolder folder;
    PreferenceStore store;
    std::shared_ptr<sdk::LocalAnalyticsService> analytics;
    std::shared_ptr<sdk::LocalAttributionService> attribution;
    std::shared_ptr<sdk::DesktopNativeBridge> bridge;

private:
    Options m_options;
    std::filesystem::path m_previousFolder;
    std::unique_ptr<ScopedPlayerPrefs> m_bound;
};

} // namespace zp::test
