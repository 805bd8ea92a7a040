// Bodies entering and leaving the world with their nodes and components.
#include "PhysicsTestSupport.h"

using namespace zp;
using namespace zp::test;

namespace {

// Drives nodes, colliders and rigidbodies through activation, destruction, enabling and
// reparenting, and checks that the physics world follows. The tests build the walled box, drop a
// ball and run fixed steps, then change the scene and read back the body count, the ball's resting
// height or the floor's contact log. Changes made by SetActive and SetEnabled show in InWorld at
// once, while Destroy takes effect when the frame ends, so a RunFrame has to come before its
// checks. Resting heights are sums of radii and surfaces, such as kFloor + 38 for a ball of radius
// 38 on the floor.
struct PhysicsLifecycleTest : PhysicsTest {
    Node* Floor() { return container->FindChild("Floor"); }
};

TEST_F(PhysicsLifecycleTest, DeactivatedNodeLeavesTheWorldAndComesBackWhereItIs) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ball = Ball("Ball", {0, 0}, 38);
    RunSteps(5);
    const int bodies = world.BodyCount();
    ball->SetActive(false);
    // Read before any step runs: deactivation itself takes the body out, not the next step.
    EXPECT_FALSE(Body(ball)->InWorld());
    EXPECT_EQ(world.BodyCount(), bodies - 1);
    const Vec2 held = Local(ball);
    RunSteps(30);
    // Compared exactly, since a body outside the world must not move at all, not even by rounding.
    EXPECT_EQ(Local(ball), held) << "an inactive ball does not fall";
    EXPECT_TRUE(floorLog->entries.empty());

    // Moved while inactive: it comes back at its node's new placement, with its old speed.
    const Vec2 speed = Body(ball)->Velocity();
    ball->SetAnchoredPosition({-120, 100});
    ball->SetActive(true);
    EXPECT_TRUE(Body(ball)->InWorld());
    EXPECT_NEAR(Body(ball)->Position().x, ball->WorldPosition().x, 0.01f);
    EXPECT_EQ(Body(ball)->Velocity(), speed);
    // The enter shows that its shape came back along with the body, and the x check below that it
    // fell from the new place and not the old one.
    ASSERT_TRUE(RunUntil([&] { return floorLog->Count("enter") > 0; }));
    EXPECT_NEAR(Local(ball).x, -120, 1.0f);
}

TEST_F(PhysicsLifecycleTest, RestingBallLeavingAndReturningEndsAndStartsItsContact) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    RunSteps(10);
    ball->SetActive(false);
    RunSteps(1);
    // One step is enough for the floor to hear the exit. The ball's node is only inactive, so its
    // name is still there to be logged.
    EXPECT_EQ(floorLog->CountWith("exit", "Ball"), 1);
    ball->SetActive(true);
    RunSteps(2);
    // The first enter came during the ten steps above. The return counts as a new touch and not as
    // a continuation of the old one.
    EXPECT_EQ(floorLog->CountWith("enter", "Ball"), 2);
}

TEST_F(PhysicsLifecycleTest, DeactivatedWallLetsBallsThroughUntilItReturns) {
    MakeBox();
    Node* shelf = Wall("Shelf", {0, 0}, {600, 20});
    Node* ball = Ball("Ball", {0, 50}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    // The shelf is 20 high and centred on 0, so its top is at 10 and a ball of radius 38 rests at
    // 48.
    EXPECT_NEAR(Local(ball).y, 10 + 38, 1.0f);
    shelf->SetActive(false);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); })) << "the sleeping ball woke and fell";
    // The height is what proves the fall: a ball that never woke would still be asleep at 48 and
    // would satisfy the wait above.
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f);

    shelf->SetActive(true);
    Node* second = Ball("Second", {0, 150}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(second)->IsAwake(); }));
    // The first ball now lies on the floor below the shelf, so it can't hold the second one up at
    // 48.
    EXPECT_NEAR(Local(second).y, 10 + 38, 1.0f);
}

TEST_F(PhysicsLifecycleTest, DestroyedNodesLeaveTheWorldAtTheEndOfTheFrame) {
    MakeBox();
    Node* ball = Ball("Ball", {0, 0}, 38);
    const int bodies = world.BodyCount();
    rt.Destroy(ball);
    // The body can still be read here because Destroy has not taken effect yet. After RunFrame the
    // pointer must not be used.
    EXPECT_TRUE(Body(ball)->InWorld()) << "still there until the frame ends";
    rt.RunFrame();
    EXPECT_EQ(world.BodyCount(), bodies - 1);
    // The walls go too. They have no rigidbody, yet they count as bodies, so zero is reached only
    // if static ones are released as well.
    for (Node* n : container->Children()) rt.Destroy(n);
    rt.RunFrame();
    EXPECT_EQ(world.BodyCount(), 0);
}

TEST_F(PhysicsLifecycleTest, RigidbodyAddedLaterTakesOverTheCollider) {
    MakeBox();
    Node* n = Node::Create("Block", container);
    n->SetLocalPosition({0, 100, 0});
    auto* collider = n->AddComponent<CircleCollider2D>();
    collider->SetRadius(38);
    RunSteps(10);
    EXPECT_EQ(Local(n).y, 100.0f) << "a collider alone is static";
    EXPECT_EQ(collider->AttachedRigidbody(), nullptr);

    auto* rb = n->AddComponent<Rigidbody2D>();
    rb->SetMass(11);
    EXPECT_EQ(collider->AttachedRigidbody(), rb);
    // The collider must move from its own static body to the rigidbody's. If both stayed, the
    // count would be 5.
    EXPECT_EQ(world.BodyCount(), 4) << "three walls and the block: its static body is gone";
    ASSERT_TRUE(RunUntil([&] { return !rb->IsAwake(); }));
    EXPECT_NEAR(Local(n).y, kFloor + 38, 1.0f);
    rb->AddForce({22, 0}, ForceMode2D::Impulse);
    // An impulse changes velocity by impulse over mass, 22 / 11 = 2, and does so at once: no step
    // runs in between. The result also shows that the mass set above is the one in use.
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-4f);
}

TEST_F(PhysicsLifecycleTest, RemovedRigidbodyLeavesAStaticColliderBehind) {
    MakeBox();
    Node* n = Ball("Block", {0, 0}, 38);
    RunSteps(10);
    const Vec2 where = Local(n);
    rt.Destroy(Body(n));
    rt.RunFrame();
    EXPECT_EQ(n->GetComponent<Rigidbody2D>(), nullptr);
    RunSteps(20);
    // Losing the rigidbody turns the collider static where it stands, in mid-air.
    EXPECT_EQ(Local(n), where) << "no longer falls";
    Node* other = Ball("Other", {0, 200}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(other)->IsAwake(); }));
    // Both balls have radius 38, so the centres end up 76 apart.
    EXPECT_NEAR(Local(other).y, where.y + 76, 1.0f) << "and still stops what lands on it";
}

TEST_F(PhysicsLifecycleTest, DisabledRigidbodyTakesItsShapesWithIt) {
    MakeBox();
    Node* block = Ball("Block", {0, 0}, 38);
    Rigidbody2D* rb = Body(block);
    rb->SetEnabled(false);
    EXPECT_FALSE(rb->InWorld());
    Node* other = Ball("Other", {0, 200}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(other)->IsAwake(); }));
    EXPECT_NEAR(Local(other).y, kFloor + 38, 1.0f) << "it fell through the disabled body";
    // A disabled body is not stepped, so the block hangs at exactly the height it was created at.
    EXPECT_EQ(Local(block).y, 0.0f);
    rb->SetEnabled(true);
    ASSERT_TRUE(RunUntil([&] { return !rb->IsAwake(); }));
    // The other ball rests at kFloor + 38, and two radii of 38 put the block 76 above that.
    EXPECT_NEAR(Local(block).y, kFloor + 38 + 76, 1.0f) << "back in the world, it lands on the other ball";
}

TEST_F(PhysicsLifecycleTest, ChildCollidersAreShapesOfTheParentBody) {
    MakeBox();
    // Without gravity the body moves only by the velocity set below, so the stopping points depend
    // on the shapes alone.
    world.SetGravity({0, 0});
    Node* body = Node::Create("Body", container);
    auto* rb = body->AddComponent<Rigidbody2D>();
    rb->SetMass(10);
    Node* arm = Node::Create("Arm", body);
    arm->SetLocalPosition({100, 0, 0});
    arm->AddComponent<CircleCollider2D>()->SetRadius(20);
    // A second rigidbody below takes its own children.
    Node* passenger = Ball("Passenger", {-100, 0}, 20, 2, 1, body);
    // A collider belongs to the nearest rigidbody at or above its node, so the passenger's circle
    // is not a shape of Body.
    EXPECT_EQ(passenger->GetComponent<CircleCollider2D>()->AttachedRigidbody(), Body(passenger));
    EXPECT_EQ(arm->GetComponent<CircleCollider2D>()->AttachedRigidbody(), rb);

    // Pushed to the right, the arm meets the wall at x = 300 - 20 with the body 100 behind.
    rb->SetVelocity({4, 0});
    RunSteps(100);
    EXPECT_NEAR(Local(arm).x, kHalfWidth - 20, 1.5f);
    // The arm stops at 300 - 20 = 280 and the body, 100 behind it, at 180.
    EXPECT_NEAR(Local(body).x, kHalfWidth - 120, 1.5f);

    // Moving the arm by code moves the shape: now the body can go 60 further.
    arm->SetLocalPosition({40, 0, 0});
    rb->SetVelocity({4, 0});
    RunSteps(60);
    // The arm is now 40 ahead with a radius of 20, so the body stops at 300 - 60 = 240. With the
    // shape left at its old offset it would stay at 180.
    EXPECT_NEAR(Local(body).x, kHalfWidth - 60, 1.5f);
}

TEST_F(PhysicsLifecycleTest, ReparentedCollidersChangeBodies) {
    MakeBox();
    world.SetGravity({0, 0});
    Node* body = Ball("Body", {0, 0}, 30);
    Node* peg = Node::Create("Peg", container);
    peg->SetLocalPosition({0, -200, 0});
    auto* pegCollider = peg->AddComponent<CircleCollider2D>();
    pegCollider->SetRadius(20);
    RunSteps(1);
    EXPECT_EQ(pegCollider->AttachedRigidbody(), nullptr);

    // Under the rigidbody the peg becomes part of it and travels along.
    peg->SetParent(body, true);
    Body(body)->SetVelocity({0, 2});
    RunSteps(10);
    EXPECT_EQ(pegCollider->AttachedRigidbody(), Body(body));
    // A speed of 2 over 10 steps covers 40 units, which is 2 units of distance per step for each
    // unit of speed.
    EXPECT_NEAR(Local(peg).y, -200 + 40, 0.5f);
    EXPECT_EQ(world.BodyCount(), 4) << "three walls and the body: the peg's static body is gone";

    // Taken out again it stays where it is, static, while the body goes on.
    peg->SetParent(container, true);
    RunSteps(10);
    EXPECT_EQ(pegCollider->AttachedRigidbody(), nullptr);
    EXPECT_NEAR(Local(peg).y, -160, 0.5f);
    // Twenty steps at 4 units each since the velocity was set: taking the peg out neither stops
    // nor slows the body.
    EXPECT_NEAR(Local(body).y, 80, 0.5f);
    EXPECT_EQ(world.BodyCount(), 5);
}

TEST_F(PhysicsLifecycleTest, RuntimeShutsDownWithBodiesInTheWorld) {
    auto runtime = std::make_unique<Runtime>(FixedStepOptions());
    PhysicsWorld::Of(*runtime);
    Node* root = Node::Create("Root");
    for (int i = 0; i < 5; ++i) {
        Node* n = Node::Create("B" + std::to_string(i), root);
        n->AddComponent<Rigidbody2D>();
        n->AddComponent<CircleCollider2D>()->SetRadius(10);
        // Centres are 5 apart and radii are 10, so the circles overlap and the world is full of
        // contacts when it is torn down.
        n->SetLocalPosition({static_cast<float>(i) * 5.0f, 0, 0});
    }
    Node::Create("Wall", root)->AddComponent<BoxCollider2D>();
    runtime->RunFrames(10);
    runtime.reset();  // must not touch freed Box2D memory (checked by the sanitizer build)
    SUCCEED();
}

} // namespace
