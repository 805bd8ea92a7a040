// The board's process-wide run state and its reset: the merge queue of ClassSphere, the
// public statics of Scene_Main (the scene handle, the pointer lock of the failure sequence,
// the feature switches read at set-up, the armed removal tool) and the board's snapshot
// function registered with DataManager. Config and ObjectPool are components of the start
// scene and go with their runtime.
//
// Called by ResetGameState() (game/GameState.h) while no runtime is alive.
#pragma once

// Afterwards the board is as a new process finds it.
void ResetBoardState();
