// The backend client's process-wide run state and its reset: the start-up readiness counter
// HttpWithdrawal::HttpOK. The build settings and the addresses read from them (Constant,
// HttpConstant) are installed by each game with its settings and stay.
//
// Called by ResetGameState() (game/GameState.h) while no runtime is alive.
#pragma once

// Afterwards the backend client is as a new process finds it: no answer is in yet.
void ResetBackendState();
