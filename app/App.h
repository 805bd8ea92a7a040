// Wiring of the zephyra program: the runtime with its UI, renderer, audio and input, the
// chosen scene, and the frame loop until the run ends.
#pragma once

#include "app/CommandLine.h"

#include <ostream>

namespace zephyra {

// Runs the program for parsed options; returns the exit status.
int RunApp(const CommandLine& options, std::ostream& out, std::ostream& err);

} // namespace zephyra
