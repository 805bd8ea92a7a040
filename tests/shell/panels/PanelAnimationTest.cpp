/*
 * Runs panels through their opening and closing animations frame by frame and checks what is
 * registered at each stage. An opening panel is registered at once but reports OnShowed only when
 * its animation ends. A closing panel leaves the depth list at once, yet stays registered until
 * its animation is over; then OnHideDone runs, the node goes and the next queued request is shown.
 * StylePanelStyle() sets the style of Panel_Egg and has to be set before the panel is shown. The
 * journal collects the hook calls, and a negative IndexOf means that a hook has not run.
 */
#include "PanelsFixture.h"

#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenScale.h"

#include "platform/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using namespace panelstest;

// At 60 frames a second 0.5 s takes 30 frames, so 15 is the middle and 40 leaves 10 to spare.
constexpr int kHalf = 15;   // frames: half of a 0.5 s animation at 1/60 s
constexpr int kFull = 40;   // frames: comfortably past its end

float GroupAlpha(zp::Node* node) {
    auto* group = node->GetComponent<zp::CanvasGroup>();
    // A node without a CanvasGroup counts as fully opaque, so a fading style that lacks the group
    // fails the check for a low alpha.
    return group ? group->alpha : 1.0f;
}

TEST_F(PanelsTest, EachAnimatedStyleOpensToRestAndClosesIntoDestruction) {
    struct Row {
        Show style;
        zp::Vec3 start;  // where the node starts (position, or the scale for the centre style)
        bool scales;
        bool fades;
    };
    const Row rows[] = {
        {Show::CenterScaleBigNomal, {0, 0, 0}, true, false},
        {Show::UpToSlide, {0, 1000, 0}, false, false},
        {Show::DownToSlide, {0, -1000, 0}, false, false},
        {Show::LeftToSlide, {-1000, 0, 0}, false, true},
        {Show::RightToSlide, {1000, 0, 0}, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.style));
        // The journal is emptied for each style, otherwise the OnShowed of the row before would be
        // found.
        Journal().clear();
        StylePanelStyle() = row.style;
        Panels().ShowPanel(PanelName::Panel_Egg, {});
        PanelBase* panel = Registered(PanelName::Panel_Egg);
        ASSERT_NE(panel, nullptr);
        zp::Node* node = panel->GetNode();
        rt->RunFrame();
        const zp::Vec3 early = row.scales ? node->LocalScale() : node->LocalPosition();
        // One frame of 30 moves a slide by about 1000 / 30 = 33 units at even speed; 60 leaves
        // room for easing.
        EXPECT_NEAR(early.x, row.start.x, 60);
        EXPECT_NEAR(early.y, row.start.y, 60);
        if (row.fades) {
            EXPECT_LT(GroupAlpha(node), 0.3f);
        }
        EXPECT_LT(IndexOf("Panel_Egg.OnShowed"), 0);

        rt->RunFrames(kHalf);
        // Half way the node is well between its start and its rest.
        const zp::Vec3 mid = row.scales ? node->LocalScale() : node->LocalPosition();
        const zp::Vec3 rest = row.scales ? zp::Vec3::One() : zp::Vec3{0, 0, 0};
        // Adding x and y gives one measure for all styles: 1000 for a slide along either axis, 2
        // for the scale, which grows from 0 to 1 on both. The node must have covered between a
        // fifth and four fifths of it, wide enough for an eased curve.
        const float span = std::abs(rest.x - row.start.x) + std::abs(rest.y - row.start.y);
        const float travelled = std::abs(mid.x - row.start.x) + std::abs(mid.y - row.start.y);
        EXPECT_GT(travelled, 0.2f * span);
        EXPECT_LT(travelled, 0.8f * span);
        rt->RunFrames(kFull);
        EXPECT_GE(IndexOf("Panel_Egg.OnShowed"), 0);
        EXPECT_NEAR(node->LocalPosition().x, 0, 1e-3);
        EXPECT_NEAR(node->LocalPosition().y, 0, 1e-3);
        EXPECT_NEAR(node->LocalScale().x, 1, 1e-3);
        if (row.fades) {
            EXPECT_NEAR(GroupAlpha(node), 1, 1e-3);
        }

        panel->Close();
        // Until the slide ends the panel still holds its place in the registry, which keeps a
        // queued panel from opening over it.
        EXPECT_EQ(Registered(PanelName::Panel_Egg), panel) << "registered while it closes";
        EXPECT_TRUE(Panels().panelsDethList.empty());
        rt->RunFrames(kHalf);
        EXPECT_EQ(Registered(PanelName::Panel_Egg), panel);
        EXPECT_LT(IndexOf("Panel_Egg.OnHideDone"), 0);
        rt->RunFrames(kFull);
        EXPECT_EQ(Registered(PanelName::Panel_Egg), nullptr);
        EXPECT_GE(IndexOf("Panel_Egg.OnHideDone"), 0);
        // The node must be gone from the scene too, not just from the registry.
        EXPECT_EQ(rt->Find("Panel_Egg"), nullptr);
    }
}

TEST_F(PanelsTest, ARequestDuringAClosingSlideIsQueuedAndShownWhenTheSlideEnds) {
    Panels().ShowPanel(PanelName::Panel_GameSite, {});
    rt->RunFrames(kFull);
    PanelBase* site = Registered(PanelName::Panel_GameSite);
    ASSERT_NE(site, nullptr);
    site->Close();
    Panels().ShowPanel(PanelName::Panel_GameSite, {});  // still registered: ignored
    Panels().ShowPanel(PanelName::Panel_Version, Args(9));
    EXPECT_EQ(Queue(), (std::vector<PanelName>{PanelName::Panel_Version}));

    int frames = 0;
    // The limit of 100 frames ends the loop even if the queued panel does not appear.
    while (!Registered(PanelName::Panel_Version) && frames < 100) {
        rt->RunFrame();
        ++frames;
    }
    EXPECT_GE(frames, 28) << "not before the 0.5 s slide is over";
    EXPECT_LE(frames, 33) << "right after it";
    EXPECT_EQ(FirstArg(Registered(PanelName::Panel_Version)), 9);
    EXPECT_EQ(Registered(PanelName::Panel_GameSite), nullptr);
    EXPECT_GE(IndexOf("Panel_GameSite.OnHideDone"), 0);
}

TEST_F(PanelsTest, CloseImmediateDuringASlideDestroysAtOnce) {
    Panels().ShowPanel(PanelName::Panel_GameSite, {});
    Panels().ShowPanel(PanelName::Panel_red_bag, {});
    // The first panel is stopped in the middle of its opening slide, while the second still waits
    // in the queue.
    rt->RunFrames(kHalf);
    Registered(PanelName::Panel_GameSite)->CloseImmediate();
    EXPECT_EQ(Registered(PanelName::Panel_GameSite), nullptr);
    EXPECT_NE(Registered(PanelName::Panel_red_bag), nullptr);
    rt->RunFrames(kFull);
    // Closing at once destroyed the first panel and showed the second. The cut-off slide must not
    // fire its end later and take the new panel with it.
    EXPECT_NE(Registered(PanelName::Panel_red_bag), nullptr) << "the old slide's end closes nothing";
    EXPECT_LT(IndexOf("Panel_GameSite.OnShowed"), 0);
}

TEST_F(PanelsTest, CloseAllStartsEveryCloseAndEmptiesTheDepthList) {
    Panels().ShowPanel(PanelName::Panel_GameSite, {});
    Panels().ShowPanel(PanelName::Panel_Phone, {});
    rt->RunFrames(kFull);
    Panels().CloseAllPanel();
    // The depth list is empty right away, while the sliding panel stays registered until it is
    // done. The waiting request survives CloseAllPanel, so Panel_Phone opens after the slide.
    EXPECT_TRUE(Panels().panelsDethList.empty());
    EXPECT_NE(Registered(PanelName::Panel_GameSite), nullptr);
    rt->RunFrames(kFull);
    EXPECT_EQ(Registered(PanelName::Panel_GameSite), nullptr);
    ASSERT_NE(Registered(PanelName::Panel_Phone), nullptr);
    ASSERT_EQ(Panels().panelsDethList.size(), 1u);

    Panels().CloseAllPanel();  // a Nomal panel goes at once
    EXPECT_TRUE(Panels().panels.empty());
    EXPECT_TRUE(Panels().panelsDethList.empty());
}

TEST_F(PanelsTest, SomeplaceToSlideStartsAtARandomPointOnEachOpenAndClose) {
    StylePanelStyle() = Show::SomeplaceToSlide;
    Panels().ShowPanel(PanelName::Panel_Egg, {});
    PanelBase* panel = Registered(PanelName::Panel_Egg);
    ASSERT_NE(panel, nullptr);
    auto* position = panel->GetNode()->GetComponent<TweenPosition>();
    auto* scale = panel->GetNode()->GetComponent<TweenScale>();
    ASSERT_NE(position, nullptr);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(position->ease, zp::Ease::Linear);
    EXPECT_EQ(scale->ease, zp::Ease::Linear);
    EXPECT_FLOAT_EQ(position->duration, 0.5f);

    std::set<std::pair<int, int>> points;
    // The starting values lie outside the possible range of 0 to 1919 by 0 to 1079, so the first
    // point replaces all four.
    int lowX = 1920, highX = -1, lowY = 1080, highY = -1;
    for (int i = 0; i < 400; ++i) {
        // Even rounds open and odd rounds close. In both directions `from` holds the random point
        // and `to` the rest position.
        Panels().SomeplaceToSlide(panel, i % 2 == 0);
        const zp::Vec3 p = position->from;
        ASSERT_EQ(p.x, std::floor(p.x));
        ASSERT_EQ(p.y, std::floor(p.y));
        ASSERT_GE(p.x, 0);
        ASSERT_LE(p.x, 1919);
        ASSERT_GE(p.y, 0);
        ASSERT_LE(p.y, 1079);
        EXPECT_EQ(position->to.x, 0);
        points.insert({static_cast<int>(p.x), static_cast<int>(p.y)});
        lowX = std::min(lowX, static_cast<int>(p.x));
        highX = std::max(highX, static_cast<int>(p.x));
        lowY = std::min(lowY, static_cast<int>(p.y));
        highY = std::max(highY, static_cast<int>(p.y));
    }
    // There are 1920 x 1080, about two million, whole points, so 400 even draws hardly ever repeat
    // one; a fixed or reused start would fail at once. The limits that follow check that the draws
    // reach close to all four borders.
    EXPECT_GT(points.size(), 390u) << "a new point each time";
    EXPECT_LT(lowX, 100);
    EXPECT_GT(highX, 1820);
    EXPECT_LT(lowY, 100);
    EXPECT_GT(highY, 980);

    // The last start wins: end on an opening, then close for real.
    Panels().SomeplaceToSlide(panel, true);
    rt->RunFrames(kFull);
    ASSERT_EQ(Registered(PanelName::Panel_Egg), panel);
    EXPECT_NEAR(panel->GetNode()->LocalPosition().x, 0, 1e-3);
    EXPECT_NEAR(panel->GetNode()->LocalScale().x, 1, 1e-3);
    panel->Close();
    rt->RunFrames(kFull);
    EXPECT_EQ(Registered(PanelName::Panel_Egg), nullptr);
}

} // namespace
