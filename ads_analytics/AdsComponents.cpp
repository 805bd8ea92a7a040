/*
 * Registers AdManager and NativeBase globally under the names by which node templates refer to
 * them.
 */
#include "ads_analytics/AdsComponents.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/NativeBase.h"
#include "platform/core/Template.h"

void RegisterAdsComponents() {
    zp::ComponentRegistry& registry = zp::ComponentRegistry::Global();
    registry.Register<AdManager>("AdManager");
    registry.Register<NativeBase>("NativeBase");
}
