// Wiring of the zephyra program: the runtime with its UI, renderer, audio and input, the
// chosen scene, and the frame loop until the run ends.
#pragma once

#include "app/DemoOptions.h"

#include <ostream>

namespace demo {

// Runs the program for parsed options; returns the exit status.
int RunApp(const DemoOptions& options, std::ostream& out, std::ostream& err);

} // namespace demo
