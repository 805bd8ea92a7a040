// The withdraw screens, registered by name with the panel manager.
#pragma once

void RegisterWithdrawScreenComponents();
