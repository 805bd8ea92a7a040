// The game's one list of what templates, scene switches and panel requests may name: every
// component type, template loader, scene and panel class, each folder registering its own.
// A new folder of the game adds its registration here.
#pragma once

// Registers them all; calling it again registers the same again (harmless). Before the first
// template of the game is made: by each new game and by tests that build the game's scenes.
void RegisterGameComponents();
