// The links between the game's parts that run against the layer order: a lower part raises
// an event or asks a source it owns, and the facade above it answers. These are the facades
// without a component of their own (the money display, analytics, attribution); parts with a
// component (the backend client, the board's hub) subscribe themselves when they wake.
//
// The links are made once when the program starts, before main(), by the game library
// itself (every program that links the game has them, the tests too). LinkGameParts() makes
// them again after a reset cleared the events; calling it twice does not double them.
#pragma once

void LinkGameParts();
