// Physics components built from node templates through the component registry.
#include "PhysicsTestSupport.h"

#include "platform/core/Template.h"

using namespace zp;
using namespace zp::test;

namespace {

// Builds physics components from JSON template text and checks that the fields arrive in the
// components and take effect in the world. The fixture registers the component types, and Make
// parses a text and instantiates it under the container, so the tests need only supply JSON. Good
// templates are compared field by field and then stepped, to show that the loaded values drive the
// simulation. Bad ones must yield no node, log an error and leave the world's body count as it
// was.
struct PhysicsTemplateTest : PhysicsTest {
    PhysicsTemplateTest() { RegisterPhysicsComponents(); }

    Node* Make(const std::string& text) {
        auto tmpl = Templates::Parse(text, "test");
        // Null comes back for a text that does not parse as well as for one that fails to
        // instantiate, so a caller that cares which must look at the log.
        if (!tmpl) return nullptr;
        return Templates::Instantiate(*tmpl, container);
    }
};

// The values differ from one another so that a mixed-up field shows. Holding y but not x lets the
// test below push the ball sideways while gravity pulls on it.
constexpr const char* kBall = R"({
  "name": "m_Sphere", "tag": "m_Sphere", "position": [0, 100],
  "components": [
    { "type": "Rigidbody2D", "mass": 9, "gravityScale": 1.545455, "angularDrag": 0.1,
      "constraints": "FreezePositionY|FreezeRotation", "collisionDetection": "Discrete" },
    { "type": "CircleCollider2D", "radius": 80, "offset": [0, 2], "friction": 0.25, "bounciness": 0.1 }
  ]
})";

TEST_F(PhysicsTemplateTest, RigidbodyAndCircleColliderLoadAndSimulate) {
    Node* ball = Make(kBall);
    ASSERT_NE(ball, nullptr);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    auto* circle = ball->GetComponent<CircleCollider2D>();
    ASSERT_NE(rb, nullptr);
    ASSERT_NE(circle, nullptr);
    EXPECT_FLOAT_EQ(rb->Mass(), 9);
    EXPECT_FLOAT_EQ(rb->GravityScale(), 1.545455f);
    EXPECT_FLOAT_EQ(rb->AngularDrag(), 0.1f);
    EXPECT_EQ(rb->Constraints(), RigidbodyConstraints2D::FreezePositionY | RigidbodyConstraints2D::FreezeRotation);
    EXPECT_EQ(rb->CollisionDetection(), CollisionDetectionMode2D::Discrete);
    EXPECT_FLOAT_EQ(circle->Radius(), 80);
    EXPECT_EQ(circle->Offset(), Vec2(0, 2));
    EXPECT_FLOAT_EQ(circle->Friction(), 0.25f);
    EXPECT_FLOAT_EQ(circle->Bounciness(), 0.1f);
    // Both components sit on the same node, and the collider must have found the body there.
    EXPECT_EQ(circle->AttachedRigidbody(), rb);

    // In the world as loaded: held in y, free in x, with the template's mass.
    EXPECT_TRUE(rb->InWorld());
    // An impulse of 18 on a mass of 9 gives 2 m/s. The velocity is read after ten steps, so it
    // also shows that nothing slows the ball when the template sets no linear drag.
    rb->AddForce({18, 0}, ForceMode2D::Impulse);
    RunSteps(10);
    // The comparison is exact: a frozen axis may not drift at all under gravity.
    EXPECT_EQ(Local(ball).y, 100.0f);
    EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-4f);
}

TEST_F(PhysicsTemplateTest, ConstraintsAcceptNamesListsAndFlagValues) {
    struct Case {
        const char* value;
        RigidbodyConstraints2D expected;
    };
    // Accepted forms are a name, names joined with a bar, a list of names and a plain number of
    // flag bits, where 3 has to mean both position axes.
    const Case cases[] = {
        {R"("None")", RigidbodyConstraints2D::None},
        {R"("FreezeAll")", RigidbodyConstraints2D::FreezeAll},
        {R"("FreezePositionX|FreezeRotation")", RigidbodyConstraints2D::FreezePositionX | RigidbodyConstraints2D::FreezeRotation},
        {R"(["FreezePositionY", "FreezeRotation"])", RigidbodyConstraints2D::FreezePositionY | RigidbodyConstraints2D::FreezeRotation},
        {"3", RigidbodyConstraints2D::FreezePosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value is pasted in as raw JSON, which is why the strings in the table carry their
        // own quotes. The template also has no name, and still has to load.
        Node* n = Make(std::string(R"({"components": [{"type": "Rigidbody2D", "constraints": )") + c.value + "}]}");
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->GetComponent<Rigidbody2D>()->Constraints(), c.expected);
    }
}

TEST_F(PhysicsTemplateTest, BoxAndEdgeCollidersLoad) {
    // The box is a disabled trigger, so its fields must be read although it stays out of the
    // world. The edge is enabled and forms a left wall and a floor.
    Node* n = Make(R"({"name": "Walls", "tag": "Border", "components": [
        {"type": "BoxCollider2D", "size": [600, 40], "offset": [0, -20], "isTrigger": true, "enabled": false},
        {"type": "EdgeCollider2D", "points": [[-300, 0], [-300, -400], [300, -400]], "edgeRadius": 5}
    ]})");
    ASSERT_NE(n, nullptr);
    auto* box = n->GetComponent<BoxCollider2D>();
    auto* edge = n->GetComponent<EdgeCollider2D>();
    EXPECT_EQ(box->Size(), Vec2(600, 40));
    EXPECT_TRUE(box->IsTrigger());
    EXPECT_FALSE(box->Enabled());
    EXPECT_FALSE(box->InWorld());
    ASSERT_EQ(edge->Points().size(), 3u);
    EXPECT_EQ(edge->Points()[1], Vec2(-300, -400));
    EXPECT_FLOAT_EQ(edge->EdgeRadius(), 5);
    EXPECT_TRUE(edge->InWorld());

    // The edge has no wall on the right, so the ball is dropped at x = 0, well away from both ends
    // of the floor. It stops at -400 + 5 + 38 = -357, as the edge radius raises the surface by 5.
    Node* ball = Ball("Ball", {0, 0}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, -400 + 5 + 38, 1.0f) << "it rests on the rounded edge";
}

TEST_F(PhysicsTemplateTest, BadFieldsFailTheInstanceWithALoggedError) {
    // Each entry has one fault: a value out of range, a wrong type, an unknown name or too few
    // numbers. The list mixing a name with a number is refused, although names in a list and a
    // lone number are each accepted. An edge needs at least two points.
    const char* bad[] = {
        R"({"type": "Rigidbody2D", "mass": 0})",
        R"({"type": "Rigidbody2D", "mass": "heavy"})",
        R"({"type": "Rigidbody2D", "constraints": "Sideways"})",
        R"({"type": "Rigidbody2D", "constraints": 9})",
        R"({"type": "Rigidbody2D", "constraints": ["FreezeRotation", 4]})",
        R"({"type": "Rigidbody2D", "bodyType": "Floaty"})",
        R"({"type": "Rigidbody2D", "linearDrag": -1})",
        R"({"type": "CircleCollider2D", "radius": -1})",
        R"({"type": "CircleCollider2D", "friction": -0.1})",
        R"({"type": "CircleCollider2D", "offset": [1]})",
        R"({"type": "BoxCollider2D", "size": [-1, 2]})",
        R"({"type": "EdgeCollider2D", "points": [[0, 0]]})",
        R"({"type": "EdgeCollider2D", "points": [[0, 0], [1, "x"]]})",
    };
    for (const char* component : bad) {
        SCOPED_TRACE(component);
        LogCapture capture;
        // The count is taken anew for each entry, so the check compares before and after and does
        // not depend on what the world already holds.
        const int bodies = world.BodyCount();
        EXPECT_EQ(Make(std::string(R"({"name": "Bad", "components": [)") + component + "]}"), nullptr);
        EXPECT_GE(capture.Count(LogLevel::Error), 1);
        EXPECT_EQ(world.BodyCount(), bodies) << "nothing of a failed instance enters the world";
    }
}

} // namespace
