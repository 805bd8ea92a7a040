/*
 * Swaps process-wide state for a test's own and undoes it when the object goes. The constructor
 * resets the game first, then sets the data folder, the preference binding and the services as the
 * options ask. The destructor reloads and resets the game while those are still installed, and
 * only then takes them down in the opposite order.
 */
#include "tests/support/ScopedGameServices.h"

#include "game/GameState.h"
#include "state/DataManager.h"

#include "platform/store/DataFolder.h"

namespace zp::test {

ScopedGameServices::ScopedGameServices(Options options) : m_options(std::move(options)) {
    // Whatever an earlier test left behind is not this one's.
    ResetGameState();
    if (m_options.dataFolder) {
        m_previousFolder = DataFolder::Current();
        DataFolder::SetCurrent(folder.Path());
    }
    if (m_options.prefs == Prefs::File) store.Open(folder / "prefs.db");
    if (m_options.prefs != Prefs::None) m_bound = std::make_unique<ScopedPlayerPrefs>(store);
    if (m_options.services) {
        sdk::LocalAnalyticsService::Options analyticsOptions;
        sdk::LocalAttributionService::Options attributionOptions;
        if (m_options.servicesKeepFiles) {
            analyticsOptions.dataFolder = folder.Path();
            attributionOptions.dataFolder = folder.Path();
        }
        analytics = std::make_shared<sdk::LocalAnalyticsService>(analyticsOptions);
        attribution = std::make_shared<sdk::LocalAttributionService>(attributionOptions);
        bridge = std::make_shared<sdk::DesktopNativeBridge>(m_options.native);
        sdk::AnalyticsService::SetCurrent(analytics);
        sdk::AttributionService::SetCurrent(attribution);
        sdk::NativeBridge::SetCurrent(bridge);
    }
}

ScopedGameServices::~ScopedGameServices() {
    // The record is written to this folder before the folder goes, and read anew by the next
    // test.
    if (m_bound) DataManager::reload();
    ResetGameState();
    if (m_options.services) {
        sdk::NativeBridge::SetCurrent(nullptr);
        sdk::AttributionService::SetCurrent(nullptr);
        sdk::AnalyticsService::SetCurrent(nullptr);
    }
    m_bound.reset();
    if (m_options.dataFolder) DataFolder::SetCurrent(m_previousFolder);
}

} // namespace zp::test
