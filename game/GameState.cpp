#include "game/GameState.h"

#include "ads_analytics/AdsState.h"
#include "backend/BackendState.h"
#include "board/BoardState.h"
#include "device/DeviceState.h"
#include "economy/EconomyState.h"
#include "shell/ShellState.h"

void ResetGameState() {
    ResetBoardState();
    ResetEconomyState();
    ResetAdsState();
    ResetBackendState();
    ResetDeviceState();
    ResetShellState();
}
