// Polygon colliders: closed outlines of any shape, static or on a rigidbody.
#include "PhysicsTestSupport.h"

#include "platform/core/Template.h"

#include <algorithm>
#include <limits>

using namespace zp;
using namespace zp::test;

namespace {

// Checks how a polygon collider behaves once it sits in a stepped physics world, as a static shape
// or on a rigidbody. The fixture registers the physics components, and its helpers build the test
// outlines under the shared container node. The tests drop balls or the polygon itself, step the
// world until the bodies sleep, and compare resting heights with sums of node position, outline
// height and ball radius. Other tests replace the points of a live collider or load them from
// template text, and watch InWorld and the log to see whether a shape was accepted.
struct PolygonColliderTest : PhysicsTest {
    PolygonColliderTest() { RegisterPhysicsComponents(); }

    // A cup: two arms 200 high around a notch whose floor lies at y = -50 (node space).
    static std::vector<Vec2> Cup() {
        // Counter-clockwise, and left open: the last corner does not repeat the first. The notch
        // is 300 wide between arms 50 thick, over a base 50 thick.
        return {{-200, -100}, {200, -100}, {200, 200}, {150, 200}, {150, -50}, {-150, -50}, {-150, 200}, {-200, 200}};
    }

    Node* Polygon(const std::string& name, Vec2 local, std::vector<Vec2> points) {
        Node* n = Node::Create(name, container);
        n->SetLocalPosition({local.x, local.y, 0});
        // The collider is static until a caller adds a Rigidbody2D to the returned node.
        n->AddComponent<PolygonCollider2D>()->SetPoints(std::move(points));
        return n;
    }
};

TEST_F(PolygonColliderTest, ConcaveCupCatchesABallInItsNotchWhicheverTheWinding) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "clockwise" : "counter-clockwise");
        std::vector<Vec2> points = Cup();
        // Reversing the list flips the winding and leaves the corners where they are.
        if (reversed) std::reverse(points.begin(), points.end());
        // The first cup is still there during the second pass. At x = -250 and 250 the outlines
        // span -450 to -50 and 50 to 450, so they do not touch.
        Node* cup = Polygon(reversed ? "CupCW" : "CupCCW", {reversed ? 250.0f : -250.0f, -300}, points);
        ASSERT_TRUE(cup->GetComponent<PolygonCollider2D>()->InWorld());

        const float x = cup->LocalPosition().x;
        Node* inside = Ball("Inside", {x, 100}, 38);
        // An arm spans 150 to 200 from the cup's centre, so 175 drops this ball on the middle of
        // the arm's top.
        Node* onArm = Ball("OnArm", {x + 175, 100}, 20);
        // Heights are compared only after both balls sleep, since a rolling or bouncing ball would
        // give a chance value.
        ASSERT_TRUE(RunUntil([&] { return !Body(inside)->IsAwake() && !Body(onArm)->IsAwake(); }));
        // A convex stand-in (the hull) would hold the ball up at the arms' height instead.
        EXPECT_NEAR(Local(inside).y, -300 - 50 + 38, 1.5f);
        EXPECT_NEAR(Local(inside).x, x, 1.0f);
        EXPECT_NEAR(Local(onArm).y, -300 + 200 + 20, 1.5f);
    }
}

TEST_F(PolygonColliderTest, DynamicPolygonFallsAndRestsOnTheFloorWithItsOwnMass) {
    MakeBox();
    // The base lies on the node's own y = 0, so at rest the node's y is the floor height itself.
    Node* wedge = Polygon("Wedge", {0, 0}, {{-60, 0}, {60, 0}, {0, 90}});
    // The body is added after the collider, which must then attach itself to it.
    auto* rb = wedge->AddComponent<Rigidbody2D>();
    rb->SetMass(3);
    auto* poly = wedge->GetComponent<PolygonCollider2D>();
    ASSERT_TRUE(poly->InWorld());
    EXPECT_EQ(poly->AttachedRigidbody(), rb);
    EXPECT_FLOAT_EQ(rb->Mass(), 3);

    ASSERT_TRUE(RunUntil([&] { return !rb->IsAwake(); }));
    EXPECT_NEAR(Local(wedge).y, kFloor, 2.0f) << "its flat base lies on the floor";

    // A ball dropped on it lands on its tip, not on the floor.
    Node* ball = Ball("Ball", {0, 300}, 20);
    RunSteps(20);
    EXPECT_GT(Local(ball).y, kFloor + 60);
}

TEST_F(PolygonColliderTest, NewPointsReshapeTheColliderInTheWorld) {
    Node* shelf = Polygon("Shelf", {0, -300}, {{-200, 0}, {200, 0}, {200, 20}, {-200, 20}});
    Node* ball = Ball("Ball", {0, 0}, 30);
    // The ball has to be asleep here, because the second half checks that a shape change alone
    // wakes it.
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, -300 + 20 + 30, 1.5f);

    // The shelf drops away under the sleeping ball: it wakes and falls onto the new top.
    shelf->GetComponent<PolygonCollider2D>()->SetPoints({{-200, -100}, {200, -100}, {200, -80}, {-200, -80}});
    // Two steps are enough to notice the change but too few for the ball to fall the 100 units and
    // sleep again.
    RunSteps(2);
    EXPECT_TRUE(Body(ball)->IsAwake());
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    EXPECT_NEAR(Local(ball).y, -300 - 80 + 30, 1.5f);
}

TEST_F(PolygonColliderTest, TooFewDistinctPointsGiveNoShapeAndBadPointsAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Vec2> points;
    };
    // What counts is distinct points: the third case has three entries but two places, and in the
    // last a gap of 0.001 is treated as the same point.
    const Case degenerate[] = {
        {"none", {}},
        {"two points", {{0, 0}, {100, 0}}},
        {"a triangle with a point twice over", {{0, 0}, {0, 0}, {100, 0}}},
        {"a closing point repeating the first", {{0, 0}, {100, 0}, {0.001f, 0}}},
    };
    // Starting from a valid triangle means the first case has to take an existing shape out of the
    // world.
    Node* n = Polygon("Poly", {0, 0}, {{0, 0}, {100, 0}, {0, 100}});
    auto* poly = n->GetComponent<PolygonCollider2D>();
    for (const Case& c : degenerate) {
        SCOPED_TRACE(c.what);
        poly->SetPoints(c.points);
        EXPECT_EQ(poly->Points().size(), c.points.size()) << "kept as given";
        EXPECT_FALSE(poly->InWorld());
        // Stepping with the shapeless collider present shows that the world copes with it.
        RunSteps(2);
    }

    // A collider that lost its shape gets one again as soon as it has usable points.
    poly->SetPoints({{0, 0}, {100, 0}, {0, 100}});
    EXPECT_TRUE(poly->InWorld());
    LogCapture capture;
    // A NaN refuses the whole list, unlike a list that is too short, which is stored without
    // giving a shape.
    poly->SetPoints({{0, 0}, {nan, 0}, {0, 100}});
    EXPECT_TRUE(capture.Contains(LogLevel::Warning, "PolygonCollider2D"));
    ASSERT_EQ(poly->Points().size(), 3u);
    EXPECT_EQ(poly->Points()[2], Vec2(0, 100)) << "the old points stay";
    EXPECT_TRUE(poly->InWorld());
}

TEST_F(PolygonColliderTest, LoadsFromTemplatesAndRejectsBadPoints) {
    auto tmpl = Templates::Parse(R"({"name": "Cup", "position": [0, -300], "components": [
        {"type": "PolygonCollider2D", "offset": [0, 10], "friction": 0.2,
         "points": [[-200, -100], [200, -100], [200, 200], [150, 200], [150, -50], [-150, -50], [-150, 200], [-200, 200]]}
    ]})",
                                 "test");
    ASSERT_NE(tmpl, nullptr);
    Node* cup = Templates::Instantiate(*tmpl, container);
    ASSERT_NE(cup, nullptr);
    auto* poly = cup->GetComponent<PolygonCollider2D>();
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->Points(), Cup());
    EXPECT_EQ(poly->Offset(), Vec2(0, 10));
    EXPECT_FLOAT_EQ(poly->Friction(), 0.2f);
    EXPECT_TRUE(poly->InWorld());
    Node* ball = Ball("Ball", {0, 100}, 38);
    ASSERT_TRUE(RunUntil([&] { return !Body(ball)->IsAwake(); }));
    // The template's offset lifts the outline by 10: -300 + 10 - 50 + 38 = -302.
    EXPECT_NEAR(Local(ball).y, -300 + 10 - 50 + 38, 1.5f);

    // Templates are stricter than SetPoints: two points fail the load here, while SetPoints keeps
    // them. The others are a point lacking a coordinate and a value that is no list.
    for (const char* points : {R"([[0, 0], [1, 0]])", R"([[0, 0], [1, 0], [1]])", R"("square")"}) {
        SCOPED_TRACE(points);
        LogCapture capture;
        auto bad = Templates::Parse(std::string(R"({"name": "Bad", "components": [{"type": "PolygonCollider2D", "points": )") +
                                        points + "}]}",
                                    "test");
        // The text is well-formed JSON, so parsing succeeds and the bad field is found at
        // instantiation.
        ASSERT_NE(bad, nullptr);
        EXPECT_EQ(Templates::Instantiate(*bad, container), nullptr);
        EXPECT_GE(capture.Count(LogLevel::Error), 1);
    }
}

} // namespace
