/*
 * Drops randomly sized balls into a box of three walls and reports where they are. BuildDropScene
 * makes the walls and a DropDirector, whose Update adds balls as the runtime's frames pass; Report
 * then measures those balls in the box's own coordinates. RunDropDemo chains these steps in a
 * runtime of its own, and PrintDemoReport writes the outcome as text. The director and its balls
 * live in the runtime's scene, so a report has to be taken while that runtime still exists.
 */
#include "app/DropDemo.h"

#include "platform/core/Runtime.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace zephyra {
namespace {

using namespace zp;

// The game's first five sizes (2 .. 32) and their odds as the board's spawner draws them.
constexpr float kDiameters[] = {78, 116, 162, 178, 226};
// Percentages that add up to 100, one for each entry of kDiameters. The last is 0, so the 226 ball
// is never drawn.
constexpr int kOdds[] = {40, 30, 20, 10, 0};
constexpr float kWallThickness = 100.0f;
// Measured from the floor: the side walls reach from -700 up to 1000, well above the height of 700
// where balls start.
constexpr float kWallHeight = 1700.0f;
constexpr float kDropY = 700.0f;

struct Dropped {
    Node* node;
    // Also the index into kDiameters; index 3 is the ball of value 16.
    int index;  // value 2^(index+1)
};

// The collider and the picture get the same size, so what is drawn is what the balls hit. Unlike a
// ball, a wall gets no Rigidbody2D.
void AddWall(Node* container, const char* name, Vec2 centre, Vec2 size) {
    Node* wall = Node::Create(name, container);
    wall->SetTag("Border");
    wall->SetLocalPosition({centre.x, centre.y, 0});
    wall->SetRectSize(size);
    wall->AddComponent<BoxCollider2D>()->SetSize(size);
    auto* look = wall->AddComponent<Image>();
    look->SetSprite("Sprites/UI/white");
    look->color = Color::FromRgba8(150, 96, 52);
    look->raycastTarget = false;
}

// Draws 1 to 100 and returns the first index whose running sum is above it: 1-39 gives 0, 40-69
// gives 1, 70-89 gives 2 and 90-99 gives 3. A draw of 100 is below no sum and falls through to
// index 0, which brings that one to its full 40 percent.
int DrawIndex(Random& random) {
    const int a = random.Range(1, 101);
    int sum = 0;
    for (int i = 0; i < 5; ++i) {
        sum += kOdds[i];
        if (a < sum) return i;
    }
    return 0;
}

// A ball as the board drops one: table size, mass and gravity scale, a downward speed that
// shrinks with size and a sideways push of -30, 0 or 30.
Dropped DropBall(Node* container, Random& random, int number) {
    // The draws come in a fixed order (size, place, push), and the size must be first because it
    // limits the place. Reordering them changes what a given seed produces.
    const int i = DrawIndex(random);
    // One unit less than half the picture, so the 78 ball collides with radius 38. Report()
    // repeats this formula, and the two must agree.
    const float radius = kDiameters[i] * 0.5f - 1.0f;
    // Keeps the whole ball between the walls: with radius 38 the centre lies within 442 of the
    // middle, and 442 + 38 is exactly kHalfWidth.
    const float x = random.Range(-kHalfWidth + radius, kHalfWidth - radius);
    Node* ball = Node::Create("Sphere_" + std::to_string(2 << i) + "_" + std::to_string(number), container);
    ball->SetTag("m_Sphere");
    ball->SetRectSize({kDiameters[i], kDiameters[i]});
    ball->SetLocalPosition({x, kDropY, 0});
    auto* rb = ball->AddComponent<Rigidbody2D>();
    // Masses run 5, 7, 9, 11 for the sizes that are drawn.
    rb->SetMass(2.0f * static_cast<float>(i + 1) + 3.0f);
    rb->SetGravityScale(1.0f + static_cast<float>(i) * 0.27272728f);
    ball->AddComponent<CircleCollider2D>()->SetRadius(radius);
    auto* look = ball->AddComponent<Image>();
    look->SetSprite("Sprites/Ball/" + std::to_string(2 << i));
    look->raycastTarget = false;
    rb->AddForce({30.0f * static_cast<float>(random.Range(-1, 2)), 0});
    rb->SetVelocity({0, -8.0f + static_cast<float>(i) * 0.72727275f});
    return {ball, i};
}

} // namespace

// Drops one ball every `interval` frames until the count is reached.
class DropDirector : public Component {
public:
    CommandLine options;
    Node* container = nullptr;
    int interval = 1;
    std::vector<Dropped> dropped;

    // Frame 0 is a multiple of any interval, so the first ball falls at once. The length of
    // `dropped` serves both as the count so far and, plus one, as the next ball's number.
    // `interval` must not be 0, as it is a divisor here.
    void Update() override {
        if (static_cast<int>(dropped.size()) < options.balls && m_frame % interval == 0) {
            dropped.push_back(DropBall(container, GetRuntime().GetRandom(), static_cast<int>(dropped.size()) + 1));
        }
        ++m_frame;
    }

private:
    int m_frame = 0;
};

// The returned reference is to a component in the runtime's scene, so it must not be used after
// the runtime is gone.
DropDirector& BuildDropScene(Runtime& runtime, const CommandLine& options) {
    PhysicsWorld::Of(runtime);  // before any body, so no system is added mid-frame

    // On the start scene's root canvas when the program opened it, else on a canvas of its own.
    Node* canvas = runtime.Find("Canvas");
    if (!canvas) {
        canvas = runtime.CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->SetRectSize({1080, 1920});
    }
    Node* background = Node::Create("Background", canvas);
    background->SetAnchors({0, 0}, {1, 1});
    auto* sky = background->AddComponent<Image>();
    sky->SetSprite("Sprites/UI/board_bg");
    sky->raycastTarget = false;
    Node* title = Node::Create("Title", canvas);
    title->SetAnchors({0.5f, 1}, {0.5f, 1});
    title->SetAnchoredPosition({0, -110});
    title->SetSizeDelta({1000, 120});
    auto* label = title->AddComponent<Text>();
    label->text = "Zephyra 合成大球";
    label->fontSize = 72;
    label->color = Color::FromRgba8(122, 62, 16);
    label->alignment = TextAnchor::MiddleCenter;
    label->raycastTarget = false;

    Node* container = Node::Create("SphereParent", canvas);
    // The centre lies half a thickness below kFloorY, which puts the top face exactly at -700. The
    // floor is 1160 wide, reaching under both side walls so that the corners have no gap.
    AddWall(container, "DownBoder", {0, kFloorY - kWallThickness / 2}, {2 * kHalfWidth + 2 * kWallThickness, kWallThickness});
    AddWall(container, "LeftBorder", {-kHalfWidth - kWallThickness / 2, kFloorY + kWallHeight / 2}, {kWallThickness, kWallHeight});
    AddWall(container, "RightBorder", {kHalfWidth + kWallThickness / 2, kFloorY + kWallHeight / 2}, {kWallThickness, kWallHeight});

    auto* director = Node::Create("DropDirector", canvas)->AddComponent<DropDirector>();
    director->options = options;
    director->container = container;
    // Drops spread over the first two thirds of the run, at most one a second like the board.
    director->interval = options.balls > 0 ? std::max(1, std::min(60, options.frames * 2 / 3 / options.balls)) : 1;
    return *director;
}

// Only reads the scene, so it can be called at any point of a run; balls not yet dropped are
// missing from the list and the sums.
DemoReport Report(const DropDirector& director) {
    DemoReport report;
    report.options = director.options;
    for (const Dropped& d : director.dropped) {
        SettledBall b;
        b.value = 2 << d.index;
        b.diameter = kDiameters[d.index];
        // Converted into the container's space, where kFloorY and kHalfWidth are defined, so the
        // canvas's own placement doesn't affect the test below.
        b.position = director.container->InverseTransformPoint(d.node->WorldPosition()).XY();
        const auto* rb = d.node->GetComponent<Rigidbody2D>();
        // A body that is still awake counts as resting when its speed is almost zero.
        b.atRest = !rb->IsAwake() || rb->Velocity().Length() < 0.05f;
        const float r = b.diameter * 0.5f - 1.0f;
        // Allows 2 units of overlap before a ball counts as out: for the 78 ball, a centre beyond
        // 444 to either side or below -664. It is independent of atRest, so one ball can count in
        // both sums.
        b.escaped = std::fabs(b.position.x) > kHalfWidth - r + 2.0f || b.position.y < kFloorY + r - 2.0f;
        report.atRest += b.atRest ? 1 : 0;
        report.escaped += b.escaped ? 1 : 0;
        report.balls.push_back(b);
    }
    return report;
}

// The runtime is local, but the report holds only copied values, so it can be returned after the
// scene is destroyed.
DemoReport RunDropDemo(const CommandLine& options) {
    RuntimeOptions ro;
    ro.fixedStep = true;
    ro.seed = options.seed;
    ro.clock = std::make_shared<ManualClock>();
    Runtime runtime(ro);
    DropDirector& director = BuildDropScene(runtime, options);
    runtime.RunFrames(options.frames);
    return Report(director);
}

void PrintDemoReport(const DemoReport& report, std::ostream& out) {
    const auto& o = report.options;
    char line[160];
    std::snprintf(line, sizeof line, "zephyra physics demo: %zu balls dropped, seed %llu, %d frames (%.1f s)\n",
                  report.balls.size(), static_cast<unsigned long long>(o.seed), o.frames, o.frames / 60.0);
    out << line;
    out << "box: floor at y " << kFloorY << ", walls at x -" << kHalfWidth << " and " << kHalfWidth << "\n";
    if (!report.balls.empty()) out << " ball  value  diameter         x         y  state\n";
    int number = 0;
    for (const SettledBall& b : report.balls) {
        // The report is in drop order, so this number matches the one at the end of the ball's
        // node name. ESCAPED takes precedence over the other two states.
        std::snprintf(line, sizeof line, "%5d  %5d  %8.0f  %8.1f  %8.1f  %s\n", ++number, b.value, static_cast<double>(b.diameter),
                      static_cast<double>(b.position.x), static_cast<double>(b.position.y),
                      b.escaped ? "ESCAPED" : (b.atRest ? "at rest" : "moving"));
        out << line;
    }
    out << "at rest: " << report.atRest << " of " << report.balls.size() << "\n";
    out << "escaped the walls: " << (report.escaped == 0 ? std::string("none") : std::to_string(report.escaped)) << "\n";
}

} // namespace zephyra
