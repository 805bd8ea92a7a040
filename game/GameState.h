// One reset of everything the game keeps for the whole process outside a runtime: the
// statics of the game folders and the shell's managers. Each folder owns the reset of its
// own (board/BoardState.h, economy/EconomyState.h, backend/BackendState.h,
// ads_analytics/AdsState.h, device/DeviceState.h, shell/ShellState.h); this calls them all.
//
// Who calls it: each new Game, once it holds its data folder and before it makes its
// runtime; each test through its test support (tests/support/), before and after the test.
// When: while no runtime is alive, or before the next one uses a manager. The panel and scene
// managers are made anew, so nobody may keep a handle to the old ones across the call.
// What it guarantees: afterwards the next game finds the process as a new process would,
// except for what each game installs itself (data folder, preference store, build settings,
// the outside services) and the registries of component, scene and panel classes, which are
// the program's set-up. Stored data (the preference store, "Config.txt") is not touched.
#pragma once

// Resets the game folders first, from the board down to the device, then the shell they
// build on, so that nothing a game folder clears can hang on a manager already made anew;
// last the links between the parts (game/GameLinks.h) are made again.
void ResetGameState();
