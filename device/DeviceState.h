// The device folder's process-wide run state and its reset: the log switch of LogUtil. The
// consent gate's held calls belong to the Consent system of a runtime and go with it.
//
// Called by ResetGameState() (game/GameState.h) while no runtime is alive.
#pragma once

// Afterwards logging is on, as at the start of a process.
void ResetDeviceState();
