#include "economy/EconomyComponents.h"

#include "economy/WithdrawalData.h"
#include "platform/core/Template.h"

void RegisterEconomyComponents() { zp::ComponentRegistry::Global().Register<WithdrawalData>("WithdrawalData"); }
