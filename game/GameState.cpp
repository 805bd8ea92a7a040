#include "game/GameState.h"

#include "ads_analytics/AdsState.h"
#include "backend/BackendState.h"
#include "board/BoardState.h"
#include "device/DeviceState.h"
#include "economy/EconomyState.h"
#include "game/GameLinks.h"
#include "shell/ShellState.h"

void ResetGameState() {
    ResetBoardState();
    ResetEconomyState();
    ResetAdsState();
    ResetBackendState();
    ResetDeviceState();
    ResetShellState();
    // The facades' links to the events of the parts below them stand again, whatever a
    // game or a test removed.
    LinkGameParts();
}
