// Falling, resting, mass, gravity, constraints and the node <-> body placement sync.
#include "PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace zp::test;

namespace {

// Drives rigidbodies through the fixed-step world and checks their motion, mass, constraints,
// sleep and the two-way link between node and body. A typical test places balls with the support
// helpers, steps the world or waits for sleep, then compares node positions with arithmetic on
// floor height and radius. Placement flows both ways: a node or parent moved by code carries its
// body at the next step, and a simulated body writes its result back to the node. Velocities and
// forces are in metres, while node positions are in units, at 100 to the metre. The last tests
// press a very heavy ball into a pile of light ones.
struct PhysicsWorldTest : PhysicsTest {};

TEST_F(PhysicsWorldTest, BallDroppedIntoBoxComesToRestOnTheFloor) {
    MakeBox();
    // The start is off centre, so the wall checks below are made on a ball that was not dropped in
    // the middle.
    Node* ball = Ball("Ball", {120, 300}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); })) << "the ball never settled";

    const Vec2 p = Local(ball);
    // A ball at rest has its centre one radius above the floor.
    EXPECT_NEAR(p.y, kFloor + 38, 1.0f);
    EXPECT_GT(p.x, -kHalfWidth + 38 - 1);
    EXPECT_LT(p.x, kHalfWidth - 38 + 1);
    // The node shows the body's placement.
    EXPECT_NEAR(ball->WorldPosition().x, Body(ball)->Position().x, 0.01f);
    EXPECT_NEAR(ball->WorldPosition().y, Body(ball)->Position().y, 0.01f);
}

TEST_F(PhysicsWorldTest, GravityScaleSetsTheRateOfFall) {
    Node* slow = Ball("Slow", {-200, 0}, 38, 5, 1.0f);
    Node* fast = Ball("Fast", {200, 0}, 38, 5, 2.5f);
    RunSteps(25);  // half a second, no floor
    // Both balls start at y = 0, so the negated height is the distance fallen. The ideal drop is
    // 0.5 * 9.81 * 0.25 * 100, about 122.6 units. Updating the velocity before the position in 25
    // steps gives up to about 127.5, which the margin of 8 covers.
    const float dropSlow = -Local(slow).y;
    const float dropFast = -Local(fast).y;
    // Half a second of 9.81 m/s² is about 1.2 m (the step integrator is a little ahead).
    EXPECT_NEAR(dropSlow, 0.5f * 9.81f * 0.25f * kUnitsPerMetre, 8.0f);
    // Both balls go through the same steps, so the integrator's error cancels out and the ratio
    // can be held much tighter than the distance.
    EXPECT_NEAR(dropFast / dropSlow, 2.5f, 0.01f);
    EXPECT_NEAR(Body(fast)->Velocity().y, 2.5f * Body(slow)->Velocity().y, 1e-3f);
}

TEST_F(PhysicsWorldTest, WorldGravityCanBeChanged) {
    world.SetGravity({0, 0});
    Node* ball = Ball("Ball", {0, 0}, 38);
    RunSteps(20);
    EXPECT_FLOAT_EQ(Local(ball).y, 0.0f);
    // Gravity now points along x. Ten steps, 0.2 s, at 3 m/s² move the ball about 6 units
    // sideways, and y must stay as it was.
    world.SetGravity({3, 0});
    RunSteps(10);
    EXPECT_GT(Local(ball).x, 0.0f);
    EXPECT_NEAR(Local(ball).y, 0.0f, 1e-3f);
}

// The game sets masses explicitly; adding, resizing or freezing shapes must not undo them.
TEST_F(PhysicsWorldTest, MassSurvivesShapeChangesAndIsWhatForcesSee) {
    // Without gravity the velocities read below come from the impulse and the force alone. One
    // step of normal gravity would already take about 0.2 m/s off the y value.
    world.SetGravity({0, 0});
    struct Case {
        const char* what;
        std::function<void(Node*)> change;
    };
    // Box2D works out a body's mass from its shapes when shapes are added or removed, so changes
    // like these are where an explicitly set mass could be lost.
    const Case cases[] = {
        {"nothing", [](Node*) {}},
        {"radius change", [](Node* n) { n->GetComponent<CircleCollider2D>()->SetRadius(300); }},
        {"second collider", [](Node* n) { n->AddComponent<BoxCollider2D>()->SetSize({400, 40}); }},
        {"freeze rotation", [](Node* n) { Body(n)->SetConstraints(RigidbodyConstraints2D::FreezeRotation); }},
        {"collider off and on",
         [](Node* n) {
             // Switching off the only collider leaves the body without a shape for a moment, and
             // the mass must outlast that too.
             n->GetComponent<CircleCollider2D>()->SetEnabled(false);
             n->GetComponent<CircleCollider2D>()->SetEnabled(true);
         }},
        {"node scaled", [](Node* n) { n->SetLocalScale({3, 3, 1}); }},
    };
    // The range runs from a light ball to the very heavy one used in the pile tests below.
    for (float mass : {5.0f, 25.0f, 100000.0f}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", mass " + std::to_string(mass));
            Node* ball = Ball("Ball", {0, 0}, 38, mass);
            c.change(ball);
            RunSteps(1);  // let a rescale reach the shapes
            Rigidbody2D* rb = Body(ball);
            EXPECT_FLOAT_EQ(rb->Mass(), mass);
            rb->SetVelocity({0, 0});
            // An impulse changes the velocity at once, so it is read without a step. For mass 5
            // this is 10 N·s, and 10 / 5 = 2 m/s.
            rb->AddForce({mass * 2.0f, 0}, ForceMode2D::Impulse);
            EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-4f) << "an impulse of 2m N·s must add 2 m/s";
            rb->SetVelocity({0, 0});
            // A plain force acts over the next step, so a step must run before reading: 50 m/s²
            // for 0.02 s gives 1 m/s.
            rb->AddForce({0, mass * 50.0f});
            RunSteps(1);
            EXPECT_NEAR(rb->Velocity().y, 50.0f * 0.02f, 1e-4f) << "a force of 50m N for one step adds 1 m/s";
            rt.Destroy(ball);
            // The frame after Destroy clears this ball away before the next case puts one in the
            // same place.
            rt.RunFrame();
        }
    }
}

TEST_F(PhysicsWorldTest, ConstraintsHoldFrozenAxes) {
    struct Case {
        RigidbodyConstraints2D constraints;
        bool xMoves, yMoves, turns;
    };
    // The flags say what may still move under each constraint, so a case checks the free axes as
    // well as the frozen ones. A constraint that froze too much would fail too.
    const Case cases[] = {
        {RigidbodyConstraints2D::None, true, true, true},
        {RigidbodyConstraints2D::FreezePositionX, false, true, true},
        {RigidbodyConstraints2D::FreezePositionY, true, false, true},
        {RigidbodyConstraints2D::FreezePositionY | RigidbodyConstraints2D::FreezeRotation, true, false, false},
        {RigidbodyConstraints2D::FreezePosition, false, false, true},
        {RigidbodyConstraints2D::FreezeRotation, true, true, false},
        {RigidbodyConstraints2D::FreezeAll, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("constraints " + std::to_string(static_cast<int>(c.constraints)));
        Node* ball = Ball("Ball", {0, 100}, 38);
        Rigidbody2D* rb = Body(ball);
        rb->SetConstraints(c.constraints);
        // The velocity is set after the constraints, and it has a part along both axes, so a
        // frozen axis has to drop a speed it is handed as well as ignore gravity.
        rb->SetVelocity({3, 1});
        rb->SetAngularVelocity(180);
        const Vec2 start = Local(ball);
        RunSteps(20);
        const Vec2 end = Local(ball);
        if (c.xMoves) {
            // In 0.4 s a free ball covers 3 * 0.4 = 1.2 m, or 120 units, so 50 leaves ample room.
            EXPECT_GT(end.x - start.x, 50.0f);
        } else {
            // Exact equality is intended, since a frozen axis must not creep even by a rounding
            // error.
            EXPECT_EQ(end.x, start.x);
            EXPECT_EQ(rb->Velocity().x, 0.0f);
        }
        if (c.yMoves) {
            // The ball first rises at 1 m/s and then falls, so only a change of height is asked
            // for, not a direction.
            EXPECT_NE(end.y, start.y);
        } else {
            EXPECT_EQ(end.y, start.y) << "gravity must not drag a frozen axis";
            EXPECT_EQ(rb->Velocity().y, 0.0f);
        }
        if (c.turns) {
            // At 180 degrees a second the ball turns about 72 degrees in 0.4 s. That stays below
            // half a turn, so the angle does not wrap round.
            EXPECT_GT(std::fabs(ball->LocalEulerAngles().z), 30.0f);
        } else {
            EXPECT_EQ(ball->LocalEulerAngles().z, 0.0f);
        }
        rt.Destroy(ball);
        rt.RunFrame();
    }
}

TEST_F(PhysicsWorldTest, FrozenBodyIsNotPushedAsideByAHeavyOne) {
    MakeBox();
    Node* frozen = Ball("Frozen", {0, kFloor + 38}, 38);
    Body(frozen)->SetConstraints(RigidbodyConstraints2D::FreezeAll);
    // The heavy ball comes down 10 units off centre, so it also pushes sideways on the frozen one.
    Node* heavy = Ball("Heavy", {10, kFloor + 300}, 80, 100000);
    RunSteps(100);
    EXPECT_NEAR(Local(frozen).x, 0.0f, 1e-3f);
    EXPECT_NEAR(Local(frozen).y, kFloor + 38, 1e-3f);
    // Two touching balls have their centres 80 + 38 = 118 apart, and 1.5 of that is allowed as
    // contact overlap.
    EXPECT_GT(Vec2::Distance(Local(heavy), Local(frozen)), 80 + 38 - 1.5f) << "the heavy ball does not sink into it";
}

// The waiting ball of the board: frozen in y and rotation, following the pointer in x, then
// released, moved under the container and dropped.
TEST_F(PhysicsWorldTest, WaitingBallFollowsCodeThenDrops) {
    MakeBox();
    // The bar hangs under the canvas and not under the container, so releasing the ball later
    // means a real change of parent.
    Node* bar = Node::Create("Btn_DragArea", canvas);
    bar->SetLocalPosition({0, 600, 0});
    Node* ball = Ball("Sphere_2", {0, -100}, 38, 5, 1.0f, bar);
    auto* collider = ball->GetComponent<CircleCollider2D>();
    // With its collider off, the waiting ball can be moved about without touching anything.
    collider->SetEnabled(false);
    Rigidbody2D* rb = Body(ball);
    // Taking the x flag out of FreezeAll leaves y and rotation frozen.
    rb->SetConstraints(RigidbodyConstraints2D::FreezeAll & ~RigidbodyConstraints2D::FreezePositionX);

    const float heldY = ball->WorldPosition().y;
    for (int i = 0; i < 30; ++i) {
        const float x = 540.0f + 4.0f * static_cast<float>(i);
        // Only the node is moved. The step has to pick that up and carry the body along, from x =
        // 540 to 656 over the loop.
        ball->SetWorldPosition({x, heldY, 0});
        RunSteps(1);
        EXPECT_NEAR(ball->WorldPosition().y, heldY, 1e-3f);
        EXPECT_NEAR(rb->Position().x, x, 0.01f) << "the body follows the node";
        EXPECT_NEAR(ball->WorldPosition().x, x, 0.01f) << "and gravity does not move it";
    }

    // The constraints must go first: a frozen y axis holds its velocity at zero, so the downward
    // speed set below would be lost.
    rb->SetConstraints(RigidbodyConstraints2D::None);
    rb->AddForce({30, 0});
    rb->SetVelocity({0, -8});
    ball->SetParent(container, true);
    collider->SetEnabled(true);
    // Read after the change of parent, so the comparison measures only the fall.
    const Vec3 before = ball->WorldPosition();
    rt.RunFrame();
    rt.RunFrame();
    // One step of 0.02 s at 8 m/s covers 16 units, so a drop of more than 10 shows that the
    // release speed took effect at once.
    EXPECT_LT(ball->WorldPosition().y, before.y - 10) << "released at -8 m/s";
    ASSERT_TRUE(RunUntil([&] { return !rb->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f);
}

TEST_F(PhysicsWorldTest, NodeMovedByCodeMovesAndWakesItsBody) {
    MakeBox();
    Node* ball = Ball("Ball", {0, kFloor + 60}, 38);
    // The ball must be asleep before it is moved, as the test is about waking it.
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    // Nothing is called on the body here, so the changed node placement alone has to wake it.
    ball->SetAnchoredPosition({-150, 200});
    RunSteps(1);
    EXPECT_TRUE(Body(ball)->IsAwake());
    EXPECT_NEAR(Local(ball).x, -150, 0.1f);
    EXPECT_LT(Local(ball).y, 200.0f) << "it falls from where the code put it";
    // One step from rest falls only about 0.4 units, so a height between 190 and 200 means that
    // the ball started at the new place without its old motion.
    EXPECT_GT(Local(ball).y, 190.0f);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).x, -150, 1.0f);
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f);
}

TEST_F(PhysicsWorldTest, MovingTheContainerCarriesWallsAndBalls) {
    MakeBox();
    Node* ball = Ball("Ball", {50, kFloor + 38}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    container->SetLocalPosition({300, -100, 0});
    // Both the shift and the tilt are applied to the container alone, and the walls and the ball
    // have to follow as its children.
    container->SetLocalEulerAngles({0, 0, 10});
    RunSteps(50);
    // The ball rests on the tilted floor inside the walls, in the container's space.
    const Vec2 p = Local(ball);
    EXPECT_GT(p.x, -kHalfWidth + 37);
    EXPECT_LT(p.x, kHalfWidth - 37);
    // Measured in the container's space the floor is still level, so the centre is again one
    // radius above it despite the tilt of 10 degrees. The ball may have rolled along it, so x is
    // only held between the walls.
    EXPECT_NEAR(p.y, kFloor + 38, 1.5f);
    EXPECT_NEAR(ball->WorldPosition().x, Body(ball)->Position().x, 0.01f);
}

// Changing a shape between steps must not hide a move of the node's parent from the step.
TEST_F(PhysicsWorldTest, ShapeChangeAfterAParentMoveStillMovesTheBody) {
    world.SetGravity({0, 0});
    Node* ball = Ball("Ball", {0, 0}, 38);
    // These steps bring node and body into agreement first, so the parent's move is the only
    // difference left to carry over.
    RunSteps(2);
    container->SetLocalPosition({200, -200, 0});
    // The order matters: the radius changes after the parent has moved and before the step that
    // should notice the move.
    ball->GetComponent<CircleCollider2D>()->SetRadius(40);
    RunSteps(1);
    EXPECT_NEAR(Body(ball)->Position().x, ball->WorldPosition().x, 0.01f);
    // The container's origin lies at world x = 540 before the move, so the body must end at 740.
    EXPECT_NEAR(Body(ball)->Position().x, 540 + 200, 0.01f);
}

TEST_F(PhysicsWorldTest, RotationIsWrittenBackIntoTheNode) {
    world.SetGravity({0, 0});
    container->SetLocalEulerAngles({0, 0, 30});
    Node* ball = Ball("Ball", {0, 0}, 38);
    Rigidbody2D* rb = Body(ball);
    // Without angular drag the spin stays at 90 degrees a second, and one second adds exactly a
    // quarter turn.
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity(90);
    RunSteps(50);  // one second
    EXPECT_NEAR(rb->Rotation(), 120.0f, 0.1f) << "30 from the container, 90 of its own";
    // The body's rotation is in world terms, so the container's 30 degrees must be taken off
    // before it is written to the node: 120 - 30 = 90.
    EXPECT_NEAR(ball->LocalEulerAngles().z, 90.0f, 0.1f);
    EXPECT_NEAR(ball->WorldRotationZ(), 120.0f, 0.1f);
    EXPECT_NEAR(rb->AngularVelocity(), 90.0f, 1e-3f);
}

TEST_F(PhysicsWorldTest, WriteBackWorksUnderScaledRotatedParents) {
    world.SetGravity({0, 0});
    Node* holder = Node::Create("Holder", container);
    // Shift, turn and scale are combined so that a write-back that skips any part of the parent's
    // inverse transform puts the node in the wrong place.
    holder->SetLocalPosition({100, 50, 0});
    holder->SetLocalEulerAngles({0, 0, -40});
    holder->SetLocalScale({2, 2, 1});
    Node* ball = Ball("Ball", {10, 20}, 20, 5, 1, holder);
    Rigidbody2D* rb = Body(ball);
    rb->SetVelocity({1, 0.5f});
    RunSteps(30);
    EXPECT_NEAR(ball->WorldPosition().x, rb->Position().x, 0.01f);
    EXPECT_NEAR(ball->WorldPosition().y, rb->Position().y, 0.01f);
    // 0.6 s at (1, 0.5) m/s.
    const Vec3 start = holder->TransformPoint({10, 20, 0});
    // Velocity is in world metres, so the parent's scale of 2 must not stretch the path: 0.6 s at
    // 1 m/s is 60 units.
    EXPECT_NEAR(rb->Position().x - start.x, 60.0f, 0.05f);
    EXPECT_NEAR(rb->Position().y - start.y, 30.0f, 0.05f);
}

TEST_F(PhysicsWorldTest, CircleRadiusFollowsTheNodeScale) {
    MakeBox();
    Node* ball = Ball("Ball", {0, 0}, 38);
    ball->SetLocalScale({2, 2, 1});
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    // The scale of 2 makes the radius 38 * 2 = 76, and the ball rests that much higher.
    EXPECT_NEAR(Local(ball).y, kFloor + 76, 1.0f);

    // Growing back to size 1 while at rest shrinks the shape again: the ball drops.
    ball->SetLocalScale({1, 1, 1});
    // The ball is still asleep when its scale changes, so waiting for sleep alone would be met at
    // once. The height condition makes the wait last until it has dropped.
    ASSERT_TRUE(RunUntil([&] { return Local(ball).y < kFloor + 40 && !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f);
}

TEST_F(PhysicsWorldTest, SleepingBodiesLeaveTheirNodesAlone) {
    MakeBox();
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    // The version shows a write to the node even if the values written are the same, which
    // comparing positions would miss.
    const auto version = ball->PoseVersion();
    RunSteps(20);
    EXPECT_EQ(ball->PoseVersion(), version);
    EXPECT_FALSE(Body(ball)->IsAwake());
}

TEST_F(PhysicsWorldTest, SleepAndWakeUp) {
    Node* ball = Ball("Ball", {0, 0}, 38);
    Rigidbody2D* rb = Body(ball);
    EXPECT_TRUE(rb->IsAwake()) << "bodies start awake";
    // The ball hangs in mid-air with gravity on, so staying at y = 0 can only come from being
    // asleep.
    rb->Sleep();
    EXPECT_FALSE(rb->IsAwake());
    RunSteps(10);
    EXPECT_FLOAT_EQ(Local(ball).y, 0.0f) << "a sleeping body does not fall";
    rb->WakeUp();
    RunSteps(10);
    EXPECT_LT(Local(ball).y, 0.0f);
}

TEST_F(PhysicsWorldTest, BodyTypes) {
    Node* kinematic = Ball("Kinematic", {-100, 0}, 38);
    Body(kinematic)->SetBodyType(RigidbodyType2D::Kinematic);
    // In 50 steps, one second, 1 m/s carries the ball 100 units, from -100 to 0.
    Body(kinematic)->SetVelocity({1, 0});
    Node* fixed = Ball("Static", {100, 0}, 38);
    Body(fixed)->SetBodyType(RigidbodyType2D::Static);
    // A static body is given the same velocity and must stay put all the same.
    Body(fixed)->SetVelocity({1, 0});
    RunSteps(50);
    EXPECT_NEAR(Local(kinematic).x, 0.0f, 0.05f) << "kinematic bodies follow their velocity";
    EXPECT_NEAR(Local(kinematic).y, 0.0f, 1e-3f) << "and ignore gravity";
    EXPECT_EQ(Local(fixed).x, 100.0f);
    EXPECT_EQ(Local(fixed).y, 0.0f);

    // Back to dynamic: the mass comes back too.
    Body(fixed)->SetBodyType(RigidbodyType2D::Dynamic);
    Body(fixed)->SetMass(10);
    // With a mass of 10 an impulse of 20 adds 2 m/s, so the body responds as a dynamic one again.
    Body(fixed)->AddForce({20, 0}, ForceMode2D::Impulse);
    EXPECT_NEAR(Body(fixed)->Velocity().x, 2.0f, 1e-4f);
}

TEST_F(PhysicsWorldTest, NotSimulatedBodyStaysAndTouchesNothing) {
    MakeBox();
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    Body(ball)->SetSimulated(false);
    // Dropped straight above the first ball. If the two still collided, it could not come to rest
    // at the very same spot.
    Node* other = Ball("Other", {0, kFloor + 200}, 38);
    RunSteps(100);
    // Exact, because a body that is not simulated must not be moved by gravity or by the step.
    EXPECT_EQ(Local(ball).y, kFloor + 38);
    EXPECT_NEAR(Local(other).y, kFloor + 38, 1.0f) << "the other ball falls through it";
}

TEST_F(PhysicsWorldTest, NonFiniteValuesAreRefused) {
    LogCapture capture;
    Node* ball = Ball("Ball", {0, 0}, 38, 7);
    Rigidbody2D* rb = Body(ball);
    rb->SetVelocity({1, 2});
    // Each of these four calls must be refused with a warning and leave the earlier value
    // standing. The negative radius is finite but is turned down in the same way.
    rb->SetVelocity({NAN, 0});
    rb->SetMass(INFINITY);
    rb->AddForce({0, NAN});
    ball->GetComponent<CircleCollider2D>()->SetRadius(-5);
    EXPECT_EQ(rb->Velocity(), Vec2(1, 2));
    EXPECT_FLOAT_EQ(rb->Mass(), 7.0f);
    EXPECT_FLOAT_EQ(ball->GetComponent<CircleCollider2D>()->Radius(), 38.0f);
    EXPECT_GE(capture.Count(LogLevel::Warning), 4);

    // A node placed or scaled to NaN by mistake does not poison the world.
    ball->SetLocalPosition({NAN, 0, 0});
    RunSteps(5);
    EXPECT_TRUE(std::isfinite(rb->Position().x));
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no finite placement"));
    ball->SetLocalPosition({0, 0, 0});
    // A single step is enough for the body to follow once the node has a finite position again.
    RunSteps(1);
    EXPECT_NEAR(rb->Position().x, ball->WorldPosition().x, 0.01f) << "back to a real place";

    // A shape on a child scaled to NaN is left out until the child is sane again.
    Node* part = Node::Create("Part", ball);
    part->AddComponent<BoxCollider2D>()->SetSize({10, 10});
    // The NaN comes in through the node's scale, not through the collider's own size, so it can
    // only be found when shape and placement are combined.
    part->SetLocalScale({NAN, 1, 1});
    RunSteps(2);
    EXPECT_FALSE(part->GetComponent<BoxCollider2D>()->InWorld());
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "no finite size or placement"));
    part->SetLocalScale({1, 1, 1});
    // The shape comes back by itself at the next step, with no call on the collider.
    RunSteps(1);
    EXPECT_TRUE(part->GetComponent<BoxCollider2D>()->InWorld());
    EXPECT_TRUE(std::isfinite(rb->Position().y));
}

// A very heavy ball among light ones must not squeeze them through the walls or the floor.
// Moving bodies are always swept against static ones, so the heavy ball stays a discrete
// body: made a bullet (Continuous), Box2D's swept solve shoves the light balls it hits
// through static walls.
TEST_F(PhysicsWorldTest, HeavyBallAmongLightOnesStaysInsideTheWalls) {
    struct Walls {
        const char* what;
        std::function<void(PhysicsWorldTest&)> make;
    };
    // Returns a wall builder for one rounding. The inner lambda captures the value by copy because
    // it runs later, when the parameter is gone.
    auto edges = [](float rounding) {
        return [rounding](PhysicsWorldTest& t) {
            Node* n = Node::Create("Walls", t.container);
            n->SetTag("Border");
            auto* edge = n->AddComponent<EdgeCollider2D>();
            edge->SetEdgeRadius(rounding);
            // The line runs through the middle of the rounding; the inner surface is the box's.
            const float o = rounding;
            // One open line runs down the left side, along the floor and up the right side. With a
            // rounding of 15 it lies 15 outside the box, which puts the surface back at kFloor and
            // kHalfWidth.
            edge->SetPoints({{-kHalfWidth - o, kFloor + kHeight},
                             {-kHalfWidth - o, kFloor - o},
                             {kHalfWidth + o, kFloor - o},
                             {kHalfWidth + o, kFloor + kHeight}});
        };
    };
    const Walls kinds[] = {
        {"box walls", [](PhysicsWorldTest& t) { t.MakeBox(); }},
        {"thin edge walls", edges(0)},
        {"rounded edge walls", edges(15)},
    };
    for (const Walls& walls : kinds) {
        SCOPED_TRACE(walls.what);
        for (Node* n : container->Children()) rt.Destroy(n);
        rt.RunFrame();
        walls.make(*this);
        std::vector<Node*> balls;
        // Seven columns and eight rows at a spacing of 80 leave gaps of 4 between balls of radius
        // 38, so none overlap at the start.
        for (int i = 0; i < 56; ++i) {
            const float x = -240.0f + 80.0f * static_cast<float>(i % 7);
            const float y = kFloor + 40 + 80.0f * static_cast<float>(i / 7);
            // The masses repeat after 11 balls and the rows after 7, so light and heavier balls
            // are mixed through the pile.
            const float mass = 5.0f + 2.0f * static_cast<float>(i % 11);  // 5 .. 25
            balls.push_back(Ball("Light" + std::to_string(i), {x, y}, 38, mass));
        }
        // Six seconds let the pile settle before the heavy ball hits it.
        RunSteps(300);
        // Heavier, faster and with a stronger pull than the game's gravity ball ever gets.
        Node* heavy = Ball("Gravity", {30, kFloor + 1200}, 80, 100000, 3.727273f);
        Body(heavy)->SetVelocity({0, -30});
        balls.push_back(heavy);
        // Holds the smallest clearance seen over the whole run. It starts huge so that the first
        // ball measured replaces it.
        float worst = 1e9f;
        for (int step = 0; step < 600; ++step) {
            // Clearance is measured after every step, since a ball might be pressed into a wall
            // for a moment and be pushed out again by the end.
            RunSteps(1);
            for (Node* b : balls) {
                const float r = b->GetComponent<CircleCollider2D>()->Radius();
                const Vec2 p = Local(b);
                // Clearance to the left wall, the right wall and the floor; the top is open. A
                // negative value is the depth: a ball of radius 38 with its centre at kFloor + 35
                // gives -3, which just fails.
                worst = std::min({worst, p.x - (-kHalfWidth + r), (kHalfWidth - r) - p.x, p.y - (kFloor + r)});
            }
        }
        EXPECT_GT(worst, -3.0f) << "a ball was pressed more than 3 units into a wall or the floor";
        // Resting on the floor its centre would be at kFloor + 80, so this leaves 10 units of
        // slack.
        EXPECT_LT(Local(heavy).y, kFloor + 90) << "the heavy ball pushes the light ones aside to the bottom";
        for (Node* b : balls) rt.Destroy(b);
        rt.RunFrame();
    }
}

// A heavy body squeezing light ones against the floor and the walls shoots them off at many
// times its own speed; with a push limit nothing it pushes (directly or through the pile)
// leaves a step faster than the limit, and it still sinks to the floor.
TEST_F(PhysicsWorldTest, PushSpeedLimitKeepsASqueezedPileFromBeingShotAway) {
    MakeBox();
    // Builds and settles the same three rows of seven for both runs, so that the limit is the only
    // thing that differs between them.
    auto pile = [&] {
        std::vector<Node*> balls;
        for (int i = 0; i < 21; ++i) {
            const float x = -240.0f + 80.0f * static_cast<float>(i % 7);
            const float y = kFloor + 40 + 80.0f * static_cast<float>(i / 7);
            balls.push_back(Ball("Light" + std::to_string(i), {x, y}, 38, 5));
        }
        RunSteps(200);
        return balls;
    };
    struct Run {
        float limit;
        float fastest = 0;
        float heavyEnd = 0;
    };
    // A limit of 0 means none. The first run is the control, which shows that the squeeze is hard
    // enough for the limit to matter.
    Run runs[] = {{0}, {4}};
    for (Run& run : runs) {
        SCOPED_TRACE("limit " + std::to_string(run.limit));
        std::vector<Node*> balls = pile();
        Node* heavy = Ball("Gravity", {25, kFloor + 700}, 80, 100000, 3.727273f);
        // The limit is set on the body that pushes and applies to what it pushes. The heavy ball
        // itself still starts at 20 m/s, well above 4.
        Body(heavy)->SetPushSpeedLimit(run.limit);
        Body(heavy)->SetVelocity({0, -20});
        for (int step = 0; step < 400; ++step) {
            RunSteps(1);
            // Sideways or up: falling back under gravity may of course get faster.
            for (Node* b : balls) {
                const Vec2 v = Body(b)->Velocity();
                // Sideways speed counts in both directions, but v.y keeps its sign, so falling
                // adds nothing to the maximum.
                run.fastest = std::max({run.fastest, std::fabs(v.x), v.y});
            }
        }
        // Read before the balls are destroyed, as the checks come after both runs.
        run.heavyEnd = Local(heavy).y;
        for (Node* b : balls) rt.Destroy(b);
        rt.Destroy(heavy);
        rt.RunFrame();
    }
    EXPECT_GT(runs[0].fastest, 8.0f) << "without a limit the squeeze shoots balls off (this shows the fault)";
    EXPECT_LE(runs[1].fastest, 4.0f + 1e-3f) << "a pushed ball went sideways or up faster than the limit";
    EXPECT_LT(runs[1].heavyEnd, kFloor + 90) << "with the limit the heavy ball still sinks to the floor";
    // A new ball is used because it never had a limit set.
    EXPECT_FLOAT_EQ(Body(Ball("Check", {0, 0}, 38))->PushSpeedLimit(), 0.0f) << "no limit unless asked";
}

} // namespace
