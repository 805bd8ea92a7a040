#include "board/BoardState.h"

#include "board/ClassSphere.h"
#include "board/Scene_Main.h"
#include "state/DataManager.h"

void ResetBoardState() {
    // Pairs queued by the last game's contacts would merge balls of the next one.
    ClassSphere::sphereQueue.clear();

    Scene_Main::instacne.Reset();
    Scene_Main::isOpenCreatMerge = false;
    Scene_Main::Rain = false;
    Scene_Main::Egg = false;
    Scene_Main::Newbi = false;
    Scene_Main::lesstixian = false;
    Scene_Main::Puzzle = false;
    Scene_Main::Phone = false;
    Scene_Main::isRemoveClassSphere = false;

    // The next Config registers it again when it wakes.
    DataManager::setBoardSnapshot({});
}
