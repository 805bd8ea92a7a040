// The ads folder's process-wide run state and its reset: the location of the last ad
// request (Ad_Location::showType). The ad manager is a component of the start scene and goes
// with its runtime.
//
// Called by ResetGameState() (game/GameState.h) while no runtime is alive.
#pragma once

// Afterwards no ad has been asked for.
void ResetAdsState();
