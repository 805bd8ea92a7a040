/*
 * Enters two component classes in the global component registry, each under its own class name as
 * the key.
 */
#include "economy/EconomyComponents.h"

#include "economy/LogisticsAddress.h"
#include "economy/WithdrawalData.h"
#include "platform/core/Template.h"

void RegisterEconomyComponents() {
    auto& registry = zp::ComponentRegistry::Global();
    registry.Register<WithdrawalData>("WithdrawalData");
    registry.Register<LogisticsAddress>("LogisticsAddress");
}
