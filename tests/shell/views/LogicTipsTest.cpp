/*
 * Adds toasts through the LogicTips object that LogicMgr hands out, then checks where each one
 * starts, how it is stacked and when it goes away. After each call the fixture's Add reads the new
 * node from LastTips, and time passes by running frames on the shared runtime. Offsets are
 * measured in heights of the toast's background, so the checks hold for whatever size the skin
 * gives it. Toasts that may vanish during a test are held in zp::Ref, which turns false once the
 * node is destroyed.
 */
#include "ViewsFixture.h"

#include "shell/logic/LogicMgr.h"
#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/views/LayerMgr.h"
#include "shell/views/LogicTips.h"
#include "shell/views/TipsView.h"

#include "platform/ui/Text.h"

#include <gtest/gtest.h>

namespace {

using namespace viewstest;

struct LogicTipsTest : ViewsTest {
    LogicTips* tips = nullptr;

    void SetUp() override {
        ViewsTest::SetUp();
        // Fetched after the base set-up, which has made the canvas by then.
        tips = LogicMgr::GetInstance()->GetLogic<LogicTips>();
    }
    // The result is a raw pointer to the node LastTips refers to right after the call. A toast
    // destroys itself, so a test that runs frames should keep it in a zp::Ref.
    zp::Node* Add(const std::string& text) {
        tips->AddTips(text);
        return tips->LastTips.Get();
    }
    static float Height(zp::Node* toast) { return toast->FindChild("TipsSprite")->RectSize().y; }
    static std::string Label(zp::Node* toast) {
        return toast->FindChild("TipsSprite/Label")->GetComponent<zp::Text>()->text;
    }
};

TEST_F(LogicTipsTest, TheLogicIsReachedThroughLogicMgrWithItsQueueMade) {
    EXPECT_EQ(LogicMgr::GetInstance()->GetLogic<LogicTips>(), tips);
    EXPECT_TRUE(tips->mTipsQueue.has_value());
    EXPECT_FALSE(tips->LastTips);
}

TEST_F(LogicTipsTest, TwoToastsInOneFrameStackOneAndAFifthHeightsApart) {
    zp::Node* first = Add("没有广告");
    zp::Node* second = Add("网络连接失败，请检查网络设置");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);
    const float h = Height(first);
    ASSERT_GT(h, 0);

    EXPECT_EQ(first->Parent(), LayerMgr::GetInstance()->Layer(LayerType::Tips));
    EXPECT_EQ(second->Parent(), first->Parent());
    EXPECT_NEAR(first->LocalPosition().y, 0, 1e-4);
    EXPECT_NEAR(second->LocalPosition().x, 0, 1e-4);
    // With a background 100 units high the second toast starts at -120, which leaves a gap of 20
    // between the two.
    EXPECT_NEAR(second->LocalPosition().y, -1.2f * h, 1e-3);
    // The tween has to start from the placed position, or its first step would make the toast
    // jump.
    EXPECT_NEAR(second->GetComponent<TweenPosition>()->from.y, -1.2f * h, 1e-3) << "the slide starts there";
    EXPECT_EQ(Label(first), "没有广告");
    EXPECT_EQ(Label(second), "网络连接失败，请检查网络设置");
    EXPECT_EQ(tips->LastTips.Get(), second);
}

TEST_F(LogicTipsTest, WherePreviousToastHasGotToDecidesTheStart) {
    // Run the first toast until it has slid `fraction` of its background height, then add one.
    struct Case {
        const char* what;
        float fraction;
        bool stacked;
    };
    const Case cases[] = {
        {"still close to the start", 0.3f, true},
        {"a full height away", 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zp::Ref<zp::Node> first = Add("first");
        const float h = Height(first.Get());
        ASSERT_TRUE(rt->RunUntil([&] { return first->LocalPosition().y >= c.fraction * h; }, 300));
        const zp::Vec3 was = first->LocalPosition();
        // The first toast may overshoot the wanted fraction by one frame's movement, so this
        // confirms that it stopped on the side of one full height the case is about.
        ASSERT_EQ(was.y < h, c.stacked);

        zp::Node* second = Add("second");
        // With a height of 100 and the first toast at 30, the second starts at 30 - 120 = -90.
        // With the first at 100 or beyond, it starts at 0.
        const float expectedY = c.stacked ? was.y - 1.2f * h : 0.0f;
        EXPECT_NEAR(second->LocalPosition().y, expectedY, 1e-3);
        EXPECT_NEAR(second->LocalPosition().x, 0, 1e-4);
        // Let both toasts finish before the next case.
        ASSERT_TRUE(rt->RunUntil([&] { return !tips->LastTips; }, 600));
    }
}

TEST_F(LogicTipsTest, AToastDestroysItselfWhenItsFadeEnds) {
    zp::Ref<zp::Node> toast = Add("已增加一次抽奖机会");
    auto* fade = toast->GetComponent<TweenAlpha>();
    ASSERT_NE(fade, nullptr);
    const float lifetime = fade->delay + fade->duration;

    // Half the lifetime lies inside the delay as long as the delay is no shorter than the fade: a
    // delay of 1.5 and a fade of 0.5 put this check at 1.0.
    rt->RunSeconds(lifetime * 0.5);
    ASSERT_TRUE(toast) << "alive while it shows";
    EXPECT_NEAR(fade->Group()->alpha, 1.0f, 1e-4) << "the fade waits for its delay";

    EXPECT_TRUE(rt->RunUntil([&] { return !toast; }, 600));
}

TEST_F(LogicTipsTest, ANewToastEndsAToastThatIsAlreadyFading) {
    zp::Ref<zp::Node> first = Add("first");
    auto* fade = first->GetComponent<TweenAlpha>();
    ASSERT_TRUE(rt->RunUntil([&] { return fade->IsTweening(); }, 600));
    Add("second");
    // Either outcome is accepted here because destruction may still be pending; after the next
    // frame the node must be gone.
    EXPECT_TRUE(first.Get() == nullptr || first->IsDestroying()) << "its fade was completed at once";
    rt->RunFrame();
    EXPECT_FALSE(first);
    EXPECT_TRUE(tips->LastTips);
}

} // namespace
