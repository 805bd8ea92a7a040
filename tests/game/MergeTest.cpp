// Merging: who survives, the pace of the queues, the special balls.
#include "tests/game/GameFixture.h"

#include "platform/ui/ParticleSystem.h"
#include "state/DataManager.h"

namespace gametest {
namespace {

class MergeTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
    // A destroyed node lingers until the end of its frame, so a ball counts as gone once its node
    // is marked, not just when the reference reads null. The null test has to come first, because
    // the node is reached through the same reference.
    static bool Gone(const zp::Ref<ClassSphere>& ball) { return !ball.Get() || ball->GetNode()->IsDestroying(); }
};

TEST_F(MergeTest, NewerBallSurvivesAtItsPlaceThenTheMergeEndsAFifthOfASecondLater) {
    Merges& merges = WatchMerges();
    zp::Ref<ClassSphere> older = PlaceOnFloor(8, 0);
    // An 8 has a radius of 81, so the older ball's top is at Floor() + 162. This centre puts the
    // newer ball's underside at Floor() + 192, which leaves a drop of 30 before they touch.
    zp::Ref<ClassSphere> newer = PlaceBall(8, 0, Floor() + 81 + 162 + 30);
    const int popsBefore = Plays("02");
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));

    // A front holds the value the merge made, here 8 + 8 = 16, and as its second member the time
    // it happened.
    EXPECT_EQ(merges.fronts[0].first, 16);
    // The survivor is read through this reference from here on, so the test must stop here if it
    // has gone.
    ASSERT_FALSE(Gone(newer));
    EXPECT_EQ(newer->SphereNum(), 16);
    EXPECT_EQ(newer->GetNode()->Name(), "Sphere_16");
    EXPECT_NEAR(newer->GetNode()->AnchoredPosition().x, 0, 5);
    EXPECT_TRUE(Gone(older));
    // The pop starts small on the merge's own frame (no flash at full size); its burst plays
    // where the merge happened, in world units, not shrunk with the growing ball.
    EXPECT_LT(newer->GetNode()->LocalScale().x, 0.2f);
    const auto* burst = newer->zha->FindChild("16")->GetComponent<zp::ParticleSystem>();
    EXPECT_TRUE(burst->IsPlaying());
    // Asserted, because with no particles the loop below would pass without checking anything.
    ASSERT_FALSE(burst->Particles().empty());
    const zp::Vec3 at = newer->GetNode()->WorldPosition();
    for (const auto& particle : burst->Particles()) {
        EXPECT_NEAR(particle.position.x, at.x, burst->shapeRadius + 20);
        EXPECT_NEAR(particle.position.y, at.y, burst->shapeRadius + 20);
    }
    EXPECT_EQ(Plays("02"), popsBefore + 1);
    EXPECT_EQ(DataManager::getCompositeBall(), 1);

    ASSERT_TRUE(RunUntil([&] { return !merges.dones.empty(); }, 1));
    // The tolerance is one and a half frames at 60 a second, so an end between 0.275 and 0.325 s
    // after the front passes.
    EXPECT_NEAR(merges.dones[0] - merges.fronts[0].second, 0.3f, 1.5f / 60);
    EXPECT_TRUE(Hub()->isMerga);
    EXPECT_TRUE(Pool()->Cando);
    // The pop: scale 0 -> 1.1 -> 1 in 0.6 s.
    RunSeconds(0.5f);
    // About 0.8 s have run since the front, longer than the whole pop, so the ball must be back at
    // its resting size.
    EXPECT_NEAR(newer->GetNode()->LocalScale().x, 1.0f, 0.02f);
}

// Neighbours sit 113 apart, 3 less than two radii of 58, so the middle ball touches both others
// from the start. Whichever pair merges first uses up a ball that the other pair needs.
TEST_F(MergeTest, ThreeEqualBallsMakeOneMergeAndTheStaleRequestIsDropped) {
    Merges& merges = WatchMerges();
    PlaceOnFloor(4, 0);
    PlaceOnFloor(4, -113);
    PlaceOnFloor(4, -226);
    RunSeconds(2);
    EXPECT_EQ(merges.fronts.size(), 1u);
    // Two of the 4s become the 8 and one 4 is left over. The values differ, so the board can go no
    // further and two seconds are enough to settle it.
    EXPECT_EQ(Values(), (std::vector<float>{4, 8}));
    EXPECT_TRUE(Hub()->isMerga);
    EXPECT_TRUE(Pool()->Cando);
}

TEST_F(MergeTest, TwoOf2048NeverMergeTwoOf1024MakeOneWithItsSound) {
    Merges& merges = WatchMerges();
    // The centres are 600 apart and two radii of 301 make 602, so these two do touch. The missing
    // merge is therefore due to their value and not to their distance.
    PlaceOnFloor(2048, -300);
    PlaceOnFloor(2048, 300);
    RunSeconds(2);
    EXPECT_TRUE(merges.fronts.empty());

    for (ClassSphere* ball : Balls()) Rt().Destroy(ball->GetNode());
    // The destroyed balls leave at the end of the frame. Running it first keeps them out of the
    // way of the next pair.
    Run(1);
    const int score = DataManager::getScore();
    PlaceOnFloor(1024, -272);
    PlaceOnFloor(1024, 272);
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));
    EXPECT_EQ(merges.fronts[0].first, 2048);
    EXPECT_EQ(Plays("08"), 1);
    EXPECT_EQ(DataManager::getScore(), score + 100);
}

TEST_F(MergeTest, UniversalBallMergesOnlyWithItsOwnValue) {
    Merges& merges = WatchMerges();
    ClassSphere* universal = PlaceOnFloor(4, 0);
    universal->SetSphereType(ClassSphere::Type::universal);
    // The universal ball has a radius of 74 whatever it carries, and the 8 has 81. Taking 2 off
    // the sum makes them overlap, so they are in contact for the whole wait.
    zp::Ref<ClassSphere> eight = PlaceOnFloor(8, 74 + 81 - 2);
    RunSeconds(1.5f);
    EXPECT_TRUE(merges.fronts.empty());
    EXPECT_FALSE(Gone(eight));

    zp::Ref<ClassSphere> four = PlaceOnFloor(4, -(74 + 58 - 2));
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));
    EXPECT_EQ(merges.fronts[0].first, 8);
    // The universal ball survives although the 4 was placed later, unlike a normal merge, where
    // the newer ball stays. It now carries 8 beside another 8, so its value is read straight after
    // the first front, before a second merge can follow.
    EXPECT_EQ(universal->SphereNum(), 8);
    EXPECT_EQ(universal->SphereType(), ClassSphere::Type::universal);
    EXPECT_TRUE(Gone(four));
    // A universal ball resting on others reports them every step; each pair waits only once.
    EXPECT_LE(Pool()->MergeEvents.size(), Balls().size());
}

TEST_F(MergeTest, TwoUniversalBallsCancelOutWithoutPoints) {
    Merges& merges = WatchMerges();
    const int score = DataManager::getScore();
    PlaceOnFloor(4, -73)->SetSphereType(ClassSphere::Type::universal);
    // The centres are 146 apart, 2 less than two radii of 74. The balls carry 4 and 16, so this
    // outcome does not depend on equal values.
    PlaceOnFloor(16, 73)->SetSphereType(ClassSphere::Type::universal);
    RunSeconds(1);
    EXPECT_TRUE(Balls().empty());
    EXPECT_TRUE(merges.fronts.empty());
    EXPECT_EQ(DataManager::getScore(), score);
}

// Only one of the two balls is universal, and that is enough to lift the limit that keeps two
// plain 2048s apart. The result scores the same 100 as a plain 2048 but must not play "08".
TEST_F(MergeTest, UniversalCarrying2048MakesA4096ForAHundredPointsAndNoBigSound) {
    Merges& merges = WatchMerges();
    ClassSphere* universal = PlaceOnFloor(2048, 0);
    universal->SetSphereType(ClassSphere::Type::universal);
    PlaceOnFloor(2048, 74 + 301 - 2);
    const int score = DataManager::getScore();
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));
    EXPECT_EQ(merges.fronts[0].first, 4096);
    EXPECT_EQ(universal->SphereNum(), 4096);
    EXPECT_EQ(DataManager::getScore(), score + 100);
    EXPECT_EQ(Plays("08"), 0);
}

TEST_F(MergeTest, GravityBallVanishesHalfASecondAfterReachingTheBorder) {
    ClassSphere* gravity = PlaceOnFloor(4, 0);
    gravity->SetSphereType(ClassSphere::Type::gravity);
    // The raw pointer can't be used once the ball is destroyed, so the later checks go through a
    // reference that can report it gone.
    zp::Ref<ClassSphere> ball = gravity;
    RunSeconds(0.4f);
    EXPECT_FALSE(Gone(ball));
    // The checks at 0.4 s and 0.65 s bracket the half second from both sides.
    RunSeconds(0.25f);
    EXPECT_TRUE(Gone(ball));
}

TEST_F(MergeTest, RequestsForBallsThatAreGoneOnlyReopenTheGates) {
    zp::Ref<ClassSphere> a = PlaceOnFloor(8, -200);
    zp::Ref<ClassSphere> b = PlaceOnFloor(8, 200);
    // The normal queue is a flat list in which a pair takes two entries in a row. The balls are
    // 400 apart and never touch, so these hand-made requests are the only ones.
    ClassSphere::sphereQueue.emplace_back(a.Get());
    ClassSphere::sphereQueue.emplace_back(b.Get());
    Pool()->AddMergeEvent(a.Get(), b.Get());
    Pool()->AddMergeEvent(a.Get(), b.Get());  // the same pair waits once
    EXPECT_EQ(Pool()->MergeEvents.size(), 1u);
    // b goes at the end of this frame (the queues wait meanwhile: a merge is running).
    Hub()->isMerga = false;
    Pool()->Cando = false;
    Rt().Destroy(b->GetNode());
    Run(1);
    // Only the special queue is reopened by hand. The merge gate is still shut here, so finding
    // isMerga true below shows that handling the dead requests opened it.
    Pool()->Cando = true;
    RunSeconds(0.3f);
    EXPECT_TRUE(ClassSphere::sphereQueue.empty());
    EXPECT_TRUE(Pool()->MergeEvents.empty());
    EXPECT_TRUE(Hub()->isMerga);
    EXPECT_TRUE(Pool()->Cando);
    EXPECT_EQ(a->SphereNum(), 8);
}

TEST_F(MergeTest, NormalMergesStartAtMostOnePerTenthOfASecond) {
    Merges& merges = WatchMerges();
    // Four pairs far apart on the floor, all touching at once.
    for (float x : {-420.0f, -140.0f, 140.0f, 420.0f}) {
        // Each pair is 76 apart around its x, for example -458 and -382 for -420. Pairs lie 280
        // from each other, so the 4s they make do not meet and the four fronts come from the four
        // pairs.
        PlaceOnFloor(2, x - 38);
        PlaceOnFloor(2, x + 38);
    }
    ASSERT_TRUE(RunUntil([&] { return merges.fronts.size() >= 4; }, 3));
    for (std::size_t i = 1; i < merges.fronts.size(); ++i) {
        // The small allowance covers rounding in the difference of two times.
        EXPECT_GE(merges.fronts[i].second - merges.fronts[i - 1].second, 0.1f - 1e-4f);
    }
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

TEST_F(MergeTest, AUniversalBallRestingOnOthersDoesNotHoldUpOtherMerges) {
    Merges& merges = WatchMerges();
    ClassSphere* universal = PlaceOnFloor(64, 0);
    universal->SetSphereType(ClassSphere::Type::universal);
    PlaceOnFloor(8, 74 + 81 - 2);
    PlaceOnFloor(16, -(74 + 89 - 2));
    // The universal 64 touches an 8 and a 16 for a second, so its unmatched contacts are being
    // reported before the pair of 4s arrives.
    RunSeconds(1);
    PlaceOnFloor(4, 380);
    PlaceOnFloor(4, 380 - 114);
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));
    EXPECT_EQ(merges.fronts[0].first, 8);
}

TEST_F(MergeTest, ANormalPairWaitsOnceHoweverOftenItIsAskedFor) {
    ClassSphere* a = PlaceOnFloor(2, -300);
    ClassSphere* b = PlaceOnFloor(2, 300);
    for (int i = 0; i < 50; ++i) ClassSphere::RequestMerge(b, a);
    ClassSphere::RequestMerge(a, b);
    // The 51 requests leave four entries, where queueing each of them at two entries apiece would
    // leave 102.
    EXPECT_EQ(ClassSphere::sphereQueue.size(), 4u);
    RunSeconds(0.5f);
    // The balls stand 600 apart and still become one: a queued request is carried out without
    // contact between the two.
    EXPECT_EQ(Balls().size(), 1u);
    EXPECT_TRUE(ClassSphere::sphereQueue.empty());
}

} // namespace
} // namespace gametest

namespace gametest {
namespace {

// However the ball of a merge that is still finishing goes, the merge gate and the special
// queue open again and the board goes on merging. Before, a merge whose ball went during its
// 0.3 s left the gate shut for the rest of the run.
struct LostMerge {
    const char* how;
    // Takes the survivor away in one particular manner. The functions are not members of the
    // fixture, so they reach the game through the test passed in, and those that end the whole
    // board ignore the ball.
    void (*end)(MergeTest& test, ClassSphere* survivor);
};

class MergeLostWhileFinishingTest : public MergeTest, public ::testing::WithParamInterface<LostMerge> {};

TEST_P(MergeLostWhileFinishingTest, GateAndSpecialQueueReopenAndTheNextPairMerges) {
    Merges& merges = WatchMerges();
    // Two 4s at rest side by side: the resting contact closes the gate before the drain.
    PlaceOnFloor(4, -57);
    PlaceOnFloor(4, 57);
    ASSERT_TRUE(RunUntil([&] { return !merges.fronts.empty(); }, 3));
    // If the merge had already finished, the case would no longer test an interrupted one, so the
    // test stops here.
    ASSERT_FALSE(Pool()->Cando) << "the merge is still finishing";
    ASSERT_EQ(Balls().size(), 1u);
    GetParam().end(*this, Balls().front());
    RunSeconds(1);
    EXPECT_TRUE(Balls().empty()) << GetParam().how;
    EXPECT_TRUE(Hub()->isMerga) << GetParam().how << ": the gate must not stay shut";
    EXPECT_TRUE(Pool()->Cando) << GetParam().how << ": the special queue must not stay shut";

    Scene_Main::isOpenCreatMerge = false;
    PlaceOnFloor(8, -79);
    PlaceOnFloor(8, 79);
    // The count includes the merge that was cut short, so 2 means one new merge. The 8s are 158
    // apart, less than their 162 of two radii, and touch at once.
    EXPECT_TRUE(RunUntil([&] { return merges.fronts.size() == 2; }, 3)) << GetParam().how << ": no merge after it";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, MergeLostWhileFinishingTest,
    ::testing::Values(
        LostMerge{"destroyed", [](MergeTest& test, ClassSphere* ball) { test.Rt().Destroy(ball->GetNode()); }},
        LostMerge{"restart", [](MergeTest& test, ClassSphere*) { test.Hub()->RetryEvent.Invoke(); }},
        LostMerge{"removal tool",
                  [](MergeTest&, ClassSphere* ball) {
                      Scene_Main::isRemoveClassSphere = true;
                      ball->RemoveObj();
                  }},
        LostMerge{"lost game", [](MergeTest& test, ClassSphere*) { test.Board()->isFailBoom(); }}),
    [](const ::testing::TestParamInfo<LostMerge>& param) {
        std::string name = param.param.how;
        // Test names may not contain spaces, so "removal tool" becomes "removal_tool".
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
} // namespace gametest
