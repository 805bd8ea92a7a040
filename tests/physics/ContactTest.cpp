// Contact delivery: enter / stay / exit, triggers, what the handlers see, and handlers that
// change the world under the dispatch.
#include "PhysicsTestSupport.h"

using namespace zp;
using namespace zp::test;

namespace {

// Checks which contact callbacks reach which component, in which step and with what data. The
// tests attach a ContactLog to one or both sides of a pair, run steps until a touch or until a
// ball sleeps, and then compare the logged entries with geometry worked out from the node
// positions. A touch gives one enter, then one stay for each later step while it lasts, then one
// exit, and the two sides see opposite normals. The last test arms handlers that destroy, disable,
// create or step from inside a callback, and checks the state 30 steps later.
struct PhysicsContactTest : PhysicsTest {
    Node* Floor() { return container->FindChild("Floor"); }
};

// Carries nothing but a count, so the receiver test can add, disable and replace it while a
// contact lasts.
struct StayCounter : Component {
    int stays = 0;
    void OnCollisionStay2D(const Collision2D&) override { ++stays; }
};

TEST_F(PhysicsContactTest, EnterOnceThenStayOnEveryStepOnBothSides) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    // The ball starts 22 units above its resting height, so the touch begins during the run and
    // its step can be noted.
    Node* ball = Ball("Ball", {0, kFloor + 60}, 38);
    ContactLog* log = Contacts(ball);
    ASSERT_TRUE(RunUntil([&] { return log->Count("enter") > 0; }));
    const std::int64_t entered = log->Last("enter")->step;
    RunSteps(40);

    EXPECT_EQ(log->Count("enter"), 1);
    EXPECT_EQ(log->Count("exit"), 0);
    ASSERT_EQ(log->CountWith("stay", "Floor"), 40);
    // The step that delivers enter delivers no stay, so 40 further steps give 40 stays numbered
    // from entered + 1.
    std::int64_t expectStep = entered + 1;
    for (const auto& e : log->entries) {
        if (e.kind != "stay") continue;
        EXPECT_EQ(e.step, expectStep++) << "one stay per step, none in the step it began";
        EXPECT_EQ(e.otherTag, "Border");
    }
    EXPECT_EQ(floorLog->CountWith("enter", "Ball"), 1);
    EXPECT_EQ(floorLog->CountWith("stay", "Ball"), 40);
    EXPECT_EQ(floorLog->Last("stay")->otherTag, "m_Sphere");
    // The 40 stays run on into sleep, so delivery can't depend on the bodies being awake.
    EXPECT_FALSE(Body(ball)->IsAwake()) << "it went to sleep and still heard stay";
}

// Two equal balls that came to rest touching must still hear about each other (they merge).
TEST_F(PhysicsContactTest, RestingPairKeepsGettingStayWhileAsleep) {
    MakeBox();
    // The centres are 75 apart and the radii add up to 76, so the pair overlaps by 1 unit from the
    // start and does not have to roll together.
    Node* a = Ball("A", {-37.5f, kFloor + 38}, 38);
    Node* b = Ball("B", {37.5f, kFloor + 38}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(a)->IsAwake() && !Body(b)->IsAwake(); }));
    // The logs are added only after both balls sleep, so the entries come from a contact that
    // began before there was anyone to hear it.
    ContactLog* logA = Contacts(a);
    ContactLog* logB = Contacts(b);
    RunSteps(25);
    // The stays must not be bought by waking the pair: both hold at the same time.
    EXPECT_FALSE(Body(a)->IsAwake());
    EXPECT_EQ(logA->CountWith("stay", "B"), 25);
    EXPECT_EQ(logB->CountWith("stay", "A"), 25);
    EXPECT_EQ(logA->LastWith("stay", "B")->otherTag, "m_Sphere");
    EXPECT_TRUE(a->GetComponent<CircleCollider2D>()->IsTouching(*b->GetComponent<CircleCollider2D>()));
}

TEST_F(PhysicsContactTest, CollisionCarriesPointNormalAndRelativeVelocity) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ball = Ball("Ball", {0, 200}, 38);
    ContactLog* log = Contacts(ball);
    ASSERT_TRUE(RunUntil([&] { return log->Count("enter") > 0; }));
    const auto& hit = *log->Last("enter");
    // Contact points are in world space, so the floor's top is converted out of the container's
    // space before comparing.
    const float floorTopWorld = container->TransformPoint({0, kFloor, 0}).y;
    EXPECT_EQ(hit.contactCount, 1);
    EXPECT_NEAR(hit.point.y, floorTopWorld, 2.0f);
    EXPECT_NEAR(hit.point.x, ball->WorldPosition().x, 0.5f);
    EXPECT_NEAR(hit.normal.x, 0.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f) << "the ball's normal points from the floor to the ball";
    // Relative velocity is the other side's velocity minus the receiver's own: 0 - (-v) = +v for a
    // ball falling at v.
    EXPECT_GT(hit.relativeVelocity.y, 3.0f) << "seen from the falling ball the floor comes up";

    const auto& floorHit = *floorLog->Last("enter");
    EXPECT_NEAR(floorHit.normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(floorHit.relativeVelocity.y, -hit.relativeVelocity.y, 1e-4f);
    // The point is shared by both sides and compared exactly. Only the normal and the relative
    // velocity change sign.
    EXPECT_EQ(floorHit.point, hit.point);
}

TEST_F(PhysicsContactTest, BallOnBallContactIsBetweenThem) {
    MakeBox();
    Node* lower = Ball("Lower", {0, kFloor + 57}, 57);
    // The offset of 30 to the side makes the normal slanted, so a mix-up of axes or signs would
    // show in x as well as in y.
    Node* upper = Ball("Upper", {30, kFloor + 300}, 38);
    ContactLog* upperLog = Contacts(upper);
    ContactLog* lowerLog = Contacts(lower);
    ASSERT_TRUE(RunUntil([&] { return upperLog->CountWith("enter", "Lower") > 0; }));
    // The stay of this extra step is compared with the centres as they stand right after it.
    RunSteps(1);
    const auto& seen = *upperLog->LastWith("stay", "Lower");
    const Vec2 a = lower->WorldPosition().XY(), b = upper->WorldPosition().XY();
    const Vec2 towardsUpper = (b - a) / Vec2::Distance(a, b);
    EXPECT_EQ(seen.contactCount, 1);
    EXPECT_NEAR(seen.normal.x, towardsUpper.x, 1e-3f) << "from the lower ball towards the upper one";
    EXPECT_NEAR(seen.normal.y, towardsUpper.y, 1e-3f);
    // On the line between the centres, halfway through the overlap of the two surfaces.
    EXPECT_NEAR(seen.separation, Vec2::Distance(a, b) - 57 - 38, 0.05f);
    // With a separation of -0.5 the point lies 57 - 0.25 = 56.75 from the lower centre, midway
    // between the two surfaces.
    const Vec2 expected = a + towardsUpper * (57.0f + seen.separation / 2);
    EXPECT_NEAR(seen.point.x, expected.x, 0.05f);
    EXPECT_NEAR(seen.point.y, expected.y, 0.05f);
    const auto& other = *lowerLog->LastWith("stay", "Upper");
    EXPECT_NEAR(other.normal.x, -seen.normal.x, 1e-5f);
    EXPECT_NEAR(other.normal.y, -seen.normal.y, 1e-5f);
    EXPECT_EQ(other.point, seen.point);
}

TEST_F(PhysicsContactTest, ExitWhenThePairSeparatesAndEnterAgainOnReturn) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    ContactLog* log = Contacts(ball);
    RunSteps(10);
    ASSERT_EQ(log->Count("enter"), 1);
    Body(ball)->SetVelocity({0, 4});
    // The limit of 30 frames makes a late exit fail here and not pass by after a long wait.
    ASSERT_TRUE(RunUntil([&] { return log->Count("exit") > 0; }, 30));
    EXPECT_EQ(floorLog->CountWith("exit", "Ball"), 1);
    const int staysAtExit = log->Count("stay");
    ASSERT_TRUE(RunUntil([&] { return log->Count("enter") == 2; }));
    // This holds up to and including the frame of the second enter, because the step that begins a
    // touch gives no stay.
    EXPECT_EQ(log->Count("stay"), staysAtExit) << "no stay while apart";
}

TEST_F(PhysicsContactTest, DisabledColliderTouchesNothingButItsBodyFalls) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ghost = Ball("Ghost", {0, 0}, 38);
    // Disabled before the first step, so no contact ever begins and both logs must stay empty,
    // without even an exit.
    ghost->GetComponent<CircleCollider2D>()->SetEnabled(false);
    ContactLog* log = Contacts(ghost);
    RunSteps(60);
    EXPECT_TRUE(log->entries.empty());
    EXPECT_TRUE(floorLog->entries.empty());
    EXPECT_LT(Local(ghost).y, kFloor - 200) << "the body keeps falling, through the floor";
    EXPECT_TRUE(Body(ghost)->InWorld());
}

TEST_F(PhysicsContactTest, DisablingATouchingColliderEndsItsContacts) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    ContactLog* log = Contacts(ball);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    ball->GetComponent<CircleCollider2D>()->SetEnabled(false);
    // A single step must deliver the exit to both sides, although the ball was asleep and nothing
    // had moved.
    RunSteps(1);
    EXPECT_EQ(log->CountWith("exit", "Floor"), 1);
    EXPECT_EQ(floorLog->CountWith("exit", "Ball"), 1);
    const int stays = log->Count("stay");
    RunSteps(30);
    EXPECT_EQ(log->Count("stay"), stays);
    EXPECT_LT(Local(ball).y, kFloor) << "the resting body woke up and fell through";

    // Destroying a collider component ends its contacts too.
    Node* other = Ball("Other", {100, kFloor + 38}, 38);
    RunSteps(10);
    ASSERT_GT(floorLog->CountWith("stay", "Other"), 0);
    rt.Destroy(other->GetComponent<CircleCollider2D>());
    // Destroy takes effect when the frame ends, so a second step is allowed for the exit to
    // arrive.
    RunSteps(2);
    EXPECT_EQ(floorLog->CountWith("exit", "Other"), 1);
}

TEST_F(PhysicsContactTest, TriggersReportOverlapsAndLetBodiesThrough) {
    MakeBox();
    Node* zone = Node::Create("Zone", container);
    zone->SetTag("Death");
    zone->SetLocalPosition({0, 0, 0});
    auto* box = zone->AddComponent<BoxCollider2D>();
    box->SetSize({600, 20});
    // The box spans the path of the ball, so as a solid it would hold the ball at 48. As a trigger
    // it only reports.
    box->SetIsTrigger(true);
    ContactLog* zoneLog = Contacts(zone);
    Node* ball = Ball("Ball", {0, 200}, 38);
    ContactLog* log = Contacts(ball);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));

    EXPECT_EQ(log->CountWith("trigger-enter", "Zone"), 1);
    // How many steps the ball spends in the zone depends on its speed, so only a lower limit is
    // checked.
    EXPECT_GE(log->CountWith("trigger-stay", "Zone"), 1);
    EXPECT_EQ(log->CountWith("trigger-exit", "Zone"), 1);
    EXPECT_EQ(log->Last("trigger-enter")->otherTag, "Death");
    EXPECT_EQ(zoneLog->CountWith("trigger-enter", "Ball"), 1);
    EXPECT_EQ(zoneLog->CountWith("trigger-exit", "Ball"), 1);
    EXPECT_EQ(log->CountWith("enter", "Zone"), 0) << "no collision with a trigger";
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f) << "the ball passed through";
}

// The death line of the board: off while a ball falls past it, on again afterwards; a line
// that appears across a sleeping ball wakes it, so the touch is reported.
TEST_F(PhysicsContactTest, StaticColliderAppearingOnASleepingBallIsReported) {
    MakeBox();
    // The line covers 25 to 35 above the floor and a resting ball covers 0 to 76, so the line
    // appears right across the ball.
    Node* line = Wall("BorderDeath", {0, kFloor + 30}, {600, 10}, "Death");
    // Switched off before the ball exists. Otherwise the ball would land on it and never reach the
    // floor.
    line->SetActive(false);
    Node* ball = Ball("Ball", {0, 300}, 38);
    ContactLog* log = Contacts(ball);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, kFloor + 38, 1.0f) << "it fell past the inactive line";
    EXPECT_EQ(log->CountWith("enter", "BorderDeath"), 0);

    line->SetActive(true);
    // Nothing moves when the line appears, so the touch is found only if the static collider wakes
    // the sleeper.
    RunSteps(2);
    EXPECT_EQ(log->CountWith("enter", "BorderDeath"), 1);
    EXPECT_EQ(log->Last("enter")->otherTag, "Death");
}

TEST_F(PhysicsContactTest, CallbacksReachTheRigidbodyNodeAndTheColliderNode) {
    MakeBox();
    ContactLog* floorLog = Contacts(Floor());
    Node* body = Node::Create("Body", container);
    body->SetTag("m_Sphere");
    body->SetLocalPosition({0, 0, 0});
    // This node has the rigidbody but no collider. The only shape is on the child below, which
    // keeps the two receivers apart.
    body->AddComponent<Rigidbody2D>()->SetMass(9);
    Node* shape = Node::Create("Shape", body);
    shape->SetTag("Part");
    shape->SetLocalPosition({40, 0, 0});
    shape->AddComponent<CircleCollider2D>()->SetRadius(30);
    ContactLog* bodyLog = Contacts(body);
    ContactLog* shapeLog = Contacts(shape);
    ASSERT_TRUE(RunUntil([&] { return floorLog->Count("enter") > 0; }));
    // One touch is delivered to both nodes, once each: to the rigidbody's node and to the node
    // that holds the collider.
    EXPECT_EQ(bodyLog->CountWith("enter", "Floor"), 1);
    EXPECT_EQ(shapeLog->CountWith("enter", "Floor"), 1);
    EXPECT_EQ(floorLog->Last("enter")->other, "Body") << "the other object is the rigidbody's node";
    EXPECT_EQ(floorLog->Last("enter")->otherTag, "m_Sphere");
    EXPECT_EQ(shape->GetComponent<CircleCollider2D>()->AttachedRigidbody(), Body(body));
    // The child's shape sits 40 units to the side of the body's origin.
    EXPECT_NEAR(floorLog->Last("enter")->point.x, body->WorldPosition().x + 40, 1.0f);
}

TEST_F(PhysicsContactTest, ReceiversFollowComponentsAddedRemovedAndDisabled) {
    MakeBox();
    Node* ball = Ball("Ball", {0, kFloor + 38}, 38);
    RunSteps(5);
    auto* late = ball->AddComponent<StayCounter>();
    RunSteps(5);
    // Receivers are not fixed when the contact begins. The ball was already on the floor when this
    // component was added.
    EXPECT_EQ(late->stays, 5) << "a component added during the contact hears the following steps";
    late->SetEnabled(false);
    RunSteps(5);
    EXPECT_EQ(late->stays, 5) << "a disabled component hears nothing";
    // Enabled again, so that it is a listening component at the moment it is destroyed.
    late->SetEnabled(true);
    Ref<StayCounter> ref(late);
    rt.Destroy(late);
    // The old counter is still attached at this point, as Destroy waits for the frame to end. The
    // new one must get its 5 stays regardless.
    auto* replacement = ball->AddComponent<StayCounter>();
    RunSteps(5);
    EXPECT_FALSE(ref);
    EXPECT_EQ(replacement->stays, 5);
}

// One way of changing the world from inside a callback. The arm function installs the handlers
// before the touch, and the check function looks at what is left.
struct HandlerCase {
    const char* what;
    // Arms handlers on `ball`, which falls onto `target` resting on the floor.
    std::function<void(PhysicsContactTest&, Node* ball, Node* target)> arm;
    // Runs 30 steps after the touch; `ball` and `target` may be gone (null).
    std::function<void(PhysicsContactTest&, Node* ball, Node* target)> check;
};

TEST_F(PhysicsContactTest, HandlersMayChangeTheWorldUnderTheDispatch) {
    const HandlerCase cases[] = {
        {"destroy own node",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             // The handler runs in the middle of delivery, so the ball has to stay valid until the
             // other side has been told as well.
             t.Contacts(ball)->onEnter = [&t, ball](const Collision2D&) { t.rt.Destroy(ball); };
         },
         [](PhysicsContactTest& t, Node* ball, Node* target) {
             EXPECT_EQ(ball, nullptr);
             ASSERT_NE(target, nullptr);
             // The target heard the same touch, then the exit once the ball was gone.
             EXPECT_EQ(t.Contacts(target)->CountWith("enter", "Ball"), 1);
             // By the time the exit is delivered the ball's node is gone, so the log entry has no
             // name to record.
             EXPECT_EQ(t.Contacts(target)->CountWith("exit", ""), 1);
         }},
        {"destroy the other node",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             t.Contacts(ball)->onEnter = [&t](const Collision2D& c) {
                 // With the target gone the ball lands on the floor and gets another enter.
                 // Without the tag check that one would destroy the floor.
                 if (c.CompareTag("m_Sphere")) t.rt.Destroy(c.node);
             };
         },
         [](PhysicsContactTest& t, Node* ball, Node* target) {
             EXPECT_EQ(target, nullptr);
             ASSERT_NE(ball, nullptr);
             EXPECT_NEAR(t.Local(ball).y, kFloor + 38, 1.0f) << "it fell to the floor instead";
         }},
        {"each destroys the other",
         [](PhysicsContactTest& t, Node* ball, Node* target) {
             // No tag check is needed here: the first thing the ball meets is the target, and the
             // ball is destroyed in that same frame.
             t.Contacts(ball)->onEnter = [&t](const Collision2D& c) { t.rt.Destroy(c.node); };
             t.Contacts(target)->onEnter = [&t](const Collision2D& c) {
                 if (c.CompareTag("m_Sphere")) t.rt.Destroy(c.node);
             };
         },
         [](PhysicsContactTest&, Node* ball, Node* target) {
             EXPECT_EQ(ball, nullptr);
             // The first handler's Destroy must not keep the second side from getting its enter.
             EXPECT_EQ(target, nullptr) << "both handlers ran";
         }},
        {"disable the other collider",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             t.Contacts(ball)->onEnter = [](const Collision2D& c) {
                 // This takes away the shape of a contact that is being delivered. The body stays
                 // in the world without it.
                 if (c.CompareTag("m_Sphere")) c.collider->SetEnabled(false);
             };
         },
         [](PhysicsContactTest& t, Node* ball, Node* target) {
             ASSERT_NE(ball, nullptr);
             ASSERT_NE(target, nullptr);
             EXPECT_LT(t.Local(target).y, kFloor) << "the target lost its shape and fell";
             EXPECT_NEAR(t.Local(ball).y, kFloor + 38, 1.0f);
         }},
        {"deactivate own node",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             // Armed on stay, so the node goes inactive during a contact that has already been
             // reported, not in the step where it begins.
             t.Contacts(ball)->onStay = [ball](const Collision2D&) { ball->SetActive(false); };
         },
         [](PhysicsContactTest& t, Node* ball, Node* target) {
             ASSERT_NE(ball, nullptr);
             ASSERT_NE(target, nullptr);
             EXPECT_FALSE(t.Body(ball)->InWorld());
             // Here the name is known, unlike in the destroy case, because an inactive node still
             // exists.
             EXPECT_EQ(t.Contacts(target)->CountWith("exit", "Ball"), 1);
             EXPECT_EQ(t.Contacts(ball)->Count("exit"), 0) << "an inactive node hears nothing";
         }},
        {"create a ball",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             t.Contacts(ball)->onEnter = [&t](const Collision2D&) {
                 // The handler runs for each enter of the ball, so the name lookup keeps a second
                 // touch from spawning a second ball.
                 if (!t.container->FindChild("Spawned")) t.Ball("Spawned", {150, 200}, 38);
             };
         },
         [](PhysicsContactTest& t, Node*, Node*) {
             Node* spawned = t.container->FindChild("Spawned");
             ASSERT_NE(spawned, nullptr);
             EXPECT_LT(t.Local(spawned).y, 150.0f) << "the new body falls";
         }},
        {"step the world",
         [](PhysicsContactTest& t, Node* ball, Node*) {
             // Stepping again from inside a step must be refused with a logged error, which the
             // loop below looks for.
             t.Contacts(ball)->onEnter = [&t](const Collision2D&) { t.world.Step(0.02f); };
         },
         [](PhysicsContactTest&, Node* ball, Node*) { EXPECT_NE(ball, nullptr); }},
    };
    for (const HandlerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case, so a message logged by one case can't satisfy the check of
        // another.
        LogCapture capture;
        for (Node* n : container->Children()) rt.Destroy(n);
        // Destroy is deferred, so this frame has to finish before the box is built again.
        // Otherwise old and new walls would stand in the same place.
        rt.RunFrame();
        MakeBox();
        Node* target = Ball("Target", {0, kFloor + 38}, 38);
        RunSteps(5);
        // The ball's underside starts at kFloor + 112 and the target's top is at kFloor + 76, a
        // drop of 36 units.
        Node* ball = Ball("Ball", {0, kFloor + 150}, 38);
        // Contacts adds the log on its first call. That happens after the target has settled, so
        // its landing on the floor is not recorded.
        Contacts(target)->Clear();
        // The raw pointers may dangle once a handler has run. The Refs turn null instead, and that
        // is what the checks are given.
        Ref<Node> ballRef(ball), targetRef(target);
        c.arm(*this, ball, target);
        // The order matters: when the ball is gone, the first test ends the condition before the
        // raw pointer is used.
        ASSERT_TRUE(RunUntil([&] { return !ballRef || Contacts(ball)->Count("enter") > 0; }, 200));
        RunSteps(30);
        c.check(*this, ballRef.Get(), targetRef.Get());
        // Converted to a string because comparing two char pointers would compare addresses, not
        // text.
        if (std::string(c.what) == "step the world") {
            EXPECT_TRUE(capture.Contains(LogLevel::Error, "inside a step or a contact handler"));
        }
    }
}

} // namespace
