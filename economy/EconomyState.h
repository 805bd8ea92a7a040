// The economy's process-wide run state and its reset: the money listeners, the reward table
// read for this game, the progress-withdrawal figures, and what the backend told the run
// about withdrawals (WithdrawalData's active days, tier withdrawals, tier table, openid and
// daily tasks). The stored counters live in the preference store and stay.
//
// Called by ResetGameState() (game/GameState.h) while no runtime is alive.
#pragma once

// Afterwards the economy is as a new process finds it.
void ResetEconomyState();
