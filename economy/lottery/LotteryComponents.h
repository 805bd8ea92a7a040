// The lucky draw, registered by name with the panel manager.
#pragma once

void RegisterLotteryComponents();
