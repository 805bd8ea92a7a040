// The demo scene: a walled box on the canvas, balls of the game's first sizes dropped into
// it under physics (drawn with the ball pictures), and a report of where they came to rest.
#pragma once

#include "app/CommandLine.h"
#include "platform/core/Math.h"

namespace zp {
class Runtime;
}

#include <ostream>
#include <vector>

namespace zephyra {

struct SettledBall {
    int value = 0;
    float diameter = 0;
    zp::Vec2 position;  // centre, in the box's space (floor at kFloorY, walls at ±kHalfWidth)
    bool atRest = false;
    bool escaped = false;  // outside the walls or through the floor
};

struct DemoReport {
    CommandLine options;
    std::vector<SettledBall> balls;  // in drop order; balls still waiting to drop are left out
    int atRest = 0;
    int escaped = 0;
};

inline constexpr float kHalfWidth = 480.0f;
inline constexpr float kFloorY = -700.0f;

// Builds the scene in `runtime` (which must have its physics world) and returns the
// component that drops the balls frame by frame; Report() tells where they are now.
class DropDirector;
DropDirector& BuildDropScene(zp::Runtime& runtime, const CommandLine& options);
DemoReport Report(const DropDirector& director);

// The whole demo headless: a fixed-step runtime of its own, options.frames frames.
DemoReport RunDropDemo(const CommandLine& options);
void PrintDemoReport(const DemoReport& report, std::ostream& out);

} // namespace zephyra
