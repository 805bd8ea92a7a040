// The shell's process-wide run state and its reset: the panel manager (its panels, queue,
// depth list, show and hide actions and event lists), the scene manager (its scenes, records
// and switch handler), the audio manager's handlers, the message dispatcher's handlers and
// the logic manager's quitting flag. The registries of panel and scene classes are the
// program's set-up, not run state, and stay.
//
// Called by ResetGameState() (game/GameState.h), and directly by tests of the shell alone.
// Call it while no runtime is alive, or before the one that comes next uses the managers:
// the panel and scene managers are made anew, so a handle to the old ones must not be kept.
#pragma once

// Afterwards the shell is as a new process finds it.
void ResetShellState();
