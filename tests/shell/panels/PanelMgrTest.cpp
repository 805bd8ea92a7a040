/*
 * Covers the panel manager with panels that mostly open and close without animation, so a whole
 * change of panels can be checked right after one call. ShowPanel announces the request, then
 * shows the panel if none is open or queues it; a panel that is already registered is not queued
 * again. Closing takes the panel out of the registry, reports its end and works the queue until a
 * panel can be shown. The tests read the manager's public state (`panels`, `panelsDethList`,
 * `cachePanel`, `current`) and the journal of hook calls. Node destruction is deferred, so a frame
 * runs before a test looks for a leftover node.
 */
#include "PanelsFixture.h"

#include "board/Config.h"
#include "shell/controls/ButtonEx.h"
#include "shell/views/LayerMgr.h"

#include "platform/core/Log.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/ui/Image.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace panelstest;

TEST(PanelNameTest, EveryNameHasItsValueAndParsesBack) {
    const std::pair<PanelName, std::string_view> table[] = {
        {PanelName::none, "none"},
        {PanelName::Panel_LevelUp, "Panel_LevelUp"},
        {PanelName::Panel_Over, "Panel_Over"},
        {PanelName::Panel_Checkpoint, "Panel_Checkpoint"},
        {PanelName::Panel_Withdraw, "Panel_Withdraw"},
        {PanelName::Panel_PassCheckpoint, "Panel_PassCheckpoint"},
        {PanelName::Panel_Restart, "Panel_Restart"},
        {PanelName::Panel_Lottery, "Panel_Lottery"},
        {PanelName::Panel_Gold, "Panel_Gold"},
        {PanelName::Panel_GameSite, "Panel_GameSite"},
        {PanelName::Panel_red_bag, "Panel_red_bag"},
        {PanelName::Panel_03, "Panel_03"},
        {PanelName::Panel_03_tips, "Panel_03_tips"},
        {PanelName::Panel_Phone, "Panel_Phone"},
        {PanelName::Panel_Version, "Panel_Version"},
        {PanelName::Panel_Notice, "Panel_Notice"},
        {PanelName::Panel_SkyCart, "Panel_SkyCart"},
        {PanelName::Panel_FirstTree, "Panel_FirstTree"},
        {PanelName::Panel_Red, "Panel_Red"},
        {PanelName::Panel_NewbieWithdraw, "Panel_NewbieWithdraw"},
        {PanelName::Panel_Egg, "Panel_Egg"},
        {PanelName::Panel_SignIn, "Panel_SignIn"},
        {PanelName::Panel_Progress, "Panel_Progress"},
        {PanelName::Panel_red_bag_new, "Panel_red_bag_new"},
    };
    // The table is in order of value, so the counter proves that the values run from 0 without
    // gaps. A row out of place fails here.
    int expected = 0;
    for (const auto& [name, text] : table) {
        EXPECT_EQ(static_cast<int>(name), expected++) << text;
        EXPECT_EQ(PanelNameName(name), text);
        EXPECT_EQ(ParsePanelName(text), name);
    }
    // A name added to the list but not to this table is caught by the size.
    EXPECT_EQ(kPanelNames.size(), std::size(table));
    // Parsing takes exact names only; a suffix such as that of a cloned node is not cut off.
    EXPECT_FALSE(ParsePanelName("Panel_Version(Clone)").has_value());
    EXPECT_FALSE(ParsePanelName("").has_value());
}

TEST(PanelStyleTest, ValuesAlphasAndTapBehaviour) {
    struct Row {
        Mask style;
        int value;
        float alpha;
        bool closes;
    };
    // Among these styles the even values above 0 close on a tap. Alpha does not decide it: Lucency
    // is invisible and closes, while OpacityNone is solid and does not.
    const Row rows[] = {
        {Mask::None, 0, 0, false},          {Mask::OpacityNone, 1, 1, false}, {Mask::Opacity, 2, 1, true},
        {Mask::TranslucenceNone, 3, 0.9f, false}, {Mask::Translucence, 4, 0.9f, true},
        {Mask::LucencyNone, 5, 0, false},   {Mask::Lucency, 6, 0, true},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int>(r.style), r.value);
        EXPECT_FLOAT_EQ(PanelMgr::MaskAlpha(r.style), r.alpha) << r.value;
        EXPECT_EQ(PanelMgr::MaskTapCloses(r.style), r.closes) << r.value;
    }
    const Show shows[] = {Show::Nomal, Show::CenterScaleBigNomal, Show::UpToSlide, Show::DownToSlide,
                          Show::LeftToSlide, Show::RightToSlide, Show::SomeplaceToSlide};
    // The numbers are pinned because code converts between them and the styles, as the check of
    // GetShowStyle at the end does.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(static_cast<int>(shows[i]), i);
}

TEST_F(PanelsTest, DefaultsOfABarePanel) {
    auto* bare = zp::Node::Create("Bare")->AddComponent<PanelBase>();
    EXPECT_FALSE(bare->cache());
    EXPECT_TRUE(bare->isClickMaskColse());
    EXPECT_EQ(bare->type(), PanelName::none);
    EXPECT_EQ(bare->PanelShowStyle(), Show::CenterScaleBigNomal);
    EXPECT_EQ(bare->PanelMaskStyle(), Mask::None);
    EXPECT_FLOAT_EQ(bare->OpenDuration(), 0.2f);
    bare->_cache = true;
    bare->OnHideFront();
    // OnHideFront clears the cache flag, which otherwise keeps a panel from being destroyed.
    EXPECT_FALSE(bare->cache());
}

TEST_F(PanelsTest, ShowingCreatesMasksLayersAndRunsTheHooksInOrder) {
    int shows = 0;
    Panels().ActionShow = [&] { ++shows; };
    Panels().ShowPanel(PanelName::Panel_Version, Args(7));

    PanelBase* panel = Registered(PanelName::Panel_Version);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetNode()->Name(), "Panel_Version");
    EXPECT_NE(dynamic_cast<VersionPanel*>(panel), nullptr);
    EXPECT_EQ(FirstArg(panel), 7);
    EXPECT_EQ(Panels().current, panel);
    ASSERT_EQ(Panels().panelsDethList.size(), 1u);
    EXPECT_EQ(Panels().panelsDethList[0], panel);
    EXPECT_EQ(panel->GetNode()->Parent(), LayerMgr::GetInstance()->Layer(LayerType::Panel));
    EXPECT_EQ(shows, 1);
    // All four hooks have run when ShowPanel returns, since this panel has no opening animation to
    // wait for.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Panel_Version.OnInitFront", "Panel_Version.OnInit",
                                                   "Panel_Version.OnShowing", "Panel_Version.OnShowed"}));

    zp::Node* mask = MaskOf(panel);
    ASSERT_NE(mask, nullptr);
    auto* image = mask->GetComponent<zp::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->color.r, 0);
    EXPECT_FLOAT_EQ(image->color.a, 0.9f);
    EXPECT_NE(mask->GetComponent<ButtonEx>(), nullptr);
    // The mask's size is read after a frame, once the layout has run.
    rt->RunFrame();
    EXPECT_NEAR(mask->RectSize().x, 1080, 1e-3);
    EXPECT_NEAR(mask->RectSize().y, 1920, 1e-3);
    // The skin draws above the mask.
    ASSERT_EQ(panel->GetNode()->ChildCount(), 2);
    // Later children draw on top and take taps first, so the mask has to come before the skin.
    EXPECT_EQ(panel->GetNode()->Child(0), mask);
    EXPECT_EQ(panel->GetNode()->Child(1), panel->skin());
}

TEST_F(PanelsTest, RequestsWhileAPanelIsOpenAreQueuedOnceAndTheFirstArgumentsWin) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    Panels().ShowPanel(PanelName::Panel_red_bag, Args(1));
    Panels().ShowPanel(PanelName::Panel_red_bag, Args(2));
    Panels().ShowPanel(PanelName::Panel_Version, Args(3));  // already open: ignored
    // Two requests for Panel_red_bag leave one record, and the one for the open panel leaves none.
    EXPECT_EQ(Queue(), (std::vector<PanelName>{PanelName::Panel_red_bag}));
    EXPECT_EQ(Registered(PanelName::Panel_red_bag), nullptr);
    EXPECT_TRUE(Panels().panelsDethList.size() == 1);

    PressClose(Registered(PanelName::Panel_Version));
    PanelBase* red = Registered(PanelName::Panel_red_bag);
    ASSERT_NE(red, nullptr);
    // The record keeps the arguments of the first request, 1; the later 2 is dropped and does not
    // replace them.
    EXPECT_EQ(FirstArg(red), 1);
    EXPECT_EQ(Registered(PanelName::Panel_Version), nullptr);
    EXPECT_TRUE(Panels().cachePanel.empty());
    // The old panel left the registry at once, but its node is removed during this frame.
    rt->RunFrame();
    EXPECT_EQ(rt->Find("Panel_Version"), nullptr);
}

TEST_F(PanelsTest, ThreeQueuedRequestsShowOnePerCloseInRequestOrder) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    const PanelName order[] = {PanelName::Panel_Phone, PanelName::Panel_red_bag, PanelName::Panel_Egg};
    for (PanelName n : order) Panels().ShowPanel(n, {});
    ASSERT_EQ(Queue(), (std::vector<PanelName>(std::begin(order), std::end(order))));

    PanelName open = PanelName::Panel_Version;
    for (std::size_t i = 0; i < std::size(order); ++i) {
        Panels().HidePanel(open);
        rt->RunFrame();
        ASSERT_EQ(Panels().panels.size(), 1u);
        EXPECT_NE(Registered(order[i]), nullptr) << i;
        // With three requests the queue holds 2, 1 and 0 records after the successive closes: one
        // panel per close, not the whole queue.
        EXPECT_EQ(Panels().cachePanel.size(), std::size(order) - i - 1);
        open = order[i];
    }
    Panels().HidePanel(open);
    EXPECT_TRUE(Panels().panels.empty());
    EXPECT_TRUE(Panels().panelsDethList.empty());
}

TEST_F(PanelsTest, ANomalPanelIsGoneAndTheNextShownBeforeCloseReturns) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    Panels().ShowPanel(PanelName::Panel_red_bag, {});
    AudioMgr::Instance().PlayBGAudios(true, 1);
    PressClose(Registered(PanelName::Panel_Version));

    const int hideDone = IndexOf("Panel_Version.OnHideDone");
    const int nextShowed = IndexOf("Panel_red_bag.OnShowed");
    const int after = IndexOf("Panel_Version.afterClose:gone");
    ASSERT_GE(hideDone, 0);
    ASSERT_GE(nextShowed, 0);
    ASSERT_GE(after, 0);
    // The old panel ends, then the next one is fully shown, and only then does the code behind the
    // close call go on. Code after a close must therefore expect another panel to be open already.
    EXPECT_LT(hideDone, nextShowed);
    EXPECT_LT(nextShowed, after);
}

TEST_F(PanelsTest, RequestsForNamesWithoutAClassFailAndLeaveNothingBehind) {
    const PanelName bad[] = {PanelName::none, PanelName::Panel_Over, PanelName::Panel_Checkpoint,
                             PanelName::Panel_NewbieWithdraw};
    for (PanelName name : bad) {
        // A new capture for each name, so that a warning about an earlier name cannot satisfy the
        // check.
        zp::LogCapture logs;
        Panels().ShowPanel(name, {});
        EXPECT_TRUE(Panels().panels.empty());
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, PanelNameName(name))) << PanelNameName(name);
        rt->RunFrame();
        // A failed request must not leave an empty node under the panel's name either.
        EXPECT_EQ(rt->Find(std::string(PanelNameName(name))), nullptr);
    }
}

TEST_F(PanelsTest, ListenersHearEveryRequestAndEachPanelsOpeningAndEnd) {
    std::vector<std::string> heard;
    const int requested = Panels().Requested.Add([&](PanelName name, const std::vector<std::any>& args) {
        heard.push_back("request " + std::string(PanelNameName(name)) + " " + std::to_string(args.size()));
    });
    const int showing =
        Panels().Showing.Add([&](PanelName name) { heard.push_back("showing " + std::string(PanelNameName(name))); });
    const int hidden =
        Panels().HideDone.Add([&](PanelName name) { heard.push_back("gone " + std::string(PanelNameName(name))); });

    Panels().ShowPanel(PanelName::Panel_Version, {});
    // Panel_Version is open, so this request goes into the queue. Its listener call comes now, and
    // no second one follows when the panel is finally shown.
    Panels().ShowPanel(PanelName::Panel_red_bag, Args(1));         // queued: heard all the same
    Panels().ShowPanel(PanelName::Panel_NewbieWithdraw, Args(2));  // no class: heard all the same
    Panels().HidePanel(PanelName::Panel_Version);
    rt->RunFrame();

    // The number is the count of arguments. Panel_NewbieWithdraw is requested but has no "showing"
    // line, and Panel_Version is reported gone before its successor shows.
    const std::vector<std::string> expected = {
        "request Panel_Version 0",        "showing Panel_Version", "request Panel_red_bag 1",
        "request Panel_NewbieWithdraw 1", "gone Panel_Version",    "showing Panel_red_bag",
    };
    EXPECT_EQ(heard, expected) << "a request is heard once, before it is queued or shown, registered or not";
    // The listeners hold `heard` by reference, so they have to be removed before it goes out of
    // scope.
    Panels().Requested.Remove(requested);
    Panels().Showing.Remove(showing);
    Panels().HideDone.Remove(hidden);
}

TEST_F(PanelsTest, ABadNameInTheQueueIsSkippedAndTheNextRecordFollowsAtOnce) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    Panels().ShowPanel(PanelName::Panel_NewbieWithdraw, {});
    Panels().ShowPanel(PanelName::Panel_red_bag, Args(5));
    // Capturing starts after the requests, so the warning must come from working off the queue.
    zp::LogCapture logs;
    Panels().HidePanel(PanelName::Panel_Version);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "Panel_NewbieWithdraw"));
    // A record that cannot be shown does not use up the close: the same HidePanel call moves on to
    // Panel_red_bag with its argument 5.
    EXPECT_EQ(FirstArg(Registered(PanelName::Panel_red_bag)), 5);
    EXPECT_TRUE(Panels().cachePanel.empty());
}

TEST_F(PanelsTest, ClosingAnUnknownNameLogsAndStillRunsActionHide) {
    int hides = 0;
    Panels().ActionHide = [&] { ++hides; };
    zp::LogCapture logs;
    Panels().HidePanel(PanelName::Panel_Lottery);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "关闭的 Panel_Lottery 面板不存在!"));
    // ActionHide runs even though nothing was closed, so its handlers cannot take the call as
    // proof that a panel has gone.
    EXPECT_EQ(hides, 1);
    Panels().ShowPanel(PanelName::Panel_Phone, {});
    Panels().HidePanel(PanelName::Panel_Phone);
    EXPECT_EQ(hides, 2);
}

TEST_F(PanelsTest, AStrayDestroyDoesNotPullTheQueueOutOfLine) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    Panels().ShowPanel(PanelName::Panel_red_bag, {});
    Panels().ShowPanel(PanelName::Panel_Phone, {});
    Panels().DestroyPanel(PanelName::Panel_Lottery);
    // Destroying a panel that is not registered must not count as a close, or Panel_red_bag would
    // open over the panel that is still there.
    EXPECT_EQ(Queue(), (std::vector<PanelName>{PanelName::Panel_red_bag, PanelName::Panel_Phone}));
    EXPECT_NE(Registered(PanelName::Panel_Version), nullptr);
}

TEST_F(PanelsTest, ACachedPanelStaysRegisteredWhenDestroyed) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    PanelBase* panel = Registered(PanelName::Panel_Version);
    // With the flag set, DestroyPanel leaves the panel registered and skips OnHideDone. Once
    // OnHideFront has cleared it, the same panel can be closed for good.
    panel->_cache = true;
    Panels().DestroyPanel(PanelName::Panel_Version);
    EXPECT_EQ(Registered(PanelName::Panel_Version), panel);
    EXPECT_LT(IndexOf("Panel_Version.OnHideDone"), 0);
    panel->OnHideFront();
    panel->CloseImmediate();
    EXPECT_EQ(Registered(PanelName::Panel_Version), nullptr);
}

TEST_F(PanelsTest, TappingTheMaskClosesOrIsSwallowedByItsStyle) {
    // A board button under the panels covers the whole screen.
    zp::Node* board = zp::Node::Create("Btn_Board", canvas);
    board->SetAnchors({0, 0}, {1, 1});
    // Anchors in opposite corners with no extra size stretch the button over its whole parent.
    board->SetSizeDelta({0, 0});
    board->AddComponent<zp::Image>();
    int boardTaps = 0;
    board->AddComponent<ButtonEx>()->onLeftClick = [&](zp::Node*) { ++boardTaps; };
    // The canvas reaches 540 units sideways and 960 up from its centre, so this point is 60 units
    // inside the left and the top edge.
    const zp::Vec2 corner{-480, 900};  // off the dialog
    // Makes sure that the board gets this point while no panel is open; otherwise the zero taps
    // expected below would prove nothing.
    ASSERT_EQ(ui->RaycastTop(ui->CanvasToScreen(corner)), board);

    struct Row {
        PanelName name;
        bool closes;
    };
    for (const Row& row : {Row{PanelName::Panel_Phone, true}, Row{PanelName::Panel_Version, false},
                           Row{PanelName::Panel_red_bag, false}}) {
        Panels().ShowPanel(row.name, {});
        rt->RunFrame();
        Tap(corner);
        EXPECT_EQ(Registered(row.name) == nullptr, row.closes) << PanelNameName(row.name);
        // The board must stay untouched in all three rows, also when the tap closes the panel: the
        // mask uses up the tap.
        EXPECT_EQ(boardTaps, 0) << PanelNameName(row.name);
        // Panels that ignored the tap are removed here, or the next row's request would only be
        // queued. For Panel_Phone, already closed, the call finds nothing to destroy.
        Panels().DestroyPanel(row.name);
        rt->RunFrame();
    }
    Tap(corner);
    EXPECT_EQ(boardTaps, 1) << "with no panel open the board takes the tap";
}

TEST_F(PanelsTest, TheSkinTakesTapsAboveTheMask) {
    Panels().ShowPanel(PanelName::Panel_Phone, {});
    rt->RunFrame();
    zp::Node* hit = ui->RaycastTop(ui->CanvasToScreen({0, 0}));
    ASSERT_NE(hit, nullptr);
    // The close button belongs to the skin, so the skin lies above the mask, which would close
    // this panel as well.
    EXPECT_EQ(hit->Name(), "Btn_Close");
    Tap({0, 0});
    EXPECT_TRUE(Panels().panels.empty()) << "the skin's close button closed it";
    EXPECT_GE(IndexOf("Panel_Phone.afterClose:gone"), 0);
}

TEST_F(PanelsTest, DepthChangesMoveAPanelToTheTop) {
    Panels().ShowPanel(PanelName::Panel_Version, {});
    PanelBase* top = Registered(PanelName::Panel_Version);
    // A second panel in the depth list, as other code can place one.
    auto* other = zp::Node::Create("Other")->AddComponent<PanelBase>();
    other->Init();
    LayerMgr::GetInstance()->SetLayer(other->GetNode(), LayerType::Panel);
    // Put into the list by hand, because ShowPanel would queue a second panel while one is open.
    Panels().panelsDethList.emplace_back(other);

    // The manager's `current` is still this panel, so the call returns without sorting, even
    // though `other` is last in the list.
    Panels().ChangePanelDeth(top);  // current: nothing moves
    EXPECT_EQ(Panels().panelsDethList.back(), other);

    // With another panel as `current` the same call does move it, both to the end of the list and
    // to the last place among the layer's children.
    Panels().current = other;
    Panels().ChangePanelDeth(top);
    EXPECT_EQ(Panels().panelsDethList.back(), top);
    zp::Node* layer = LayerMgr::GetInstance()->Layer(LayerType::Panel);
    EXPECT_EQ(layer->Child(layer->ChildCount() - 1), top->GetNode());
    // Within the panel the skin must remain the last child, or the mask would cover it after the
    // move.
    EXPECT_EQ(top->GetNode()->Child(top->GetNode()->ChildCount() - 1), top->skin());

    zp::LogCapture logs;
    auto* stranger = zp::Node::Create("Stranger")->AddComponent<PanelBase>();
    // A panel that is not in the depth list is reported as an error.
    Panels().ChangePanelDeth(stranger);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "面板不存在"));
}

TEST_F(PanelsTest, ShowingQuietsTheBoardAndDestroyingBringsItBack) {
    zp::PhysicsWorld::Of(*rt);
    auto* config = zp::Node::Create("Config")->AddComponent<Config>();
    ASSERT_EQ(Config::Instance(), config);
    std::vector<bool> wipes;
    config->isWipes.Add([&](bool on) { wipes.push_back(on); });
    zp::Node* balls = zp::Node::Create("SphereParent");
    config->SphereParent = balls;
    auto* ball = zp::Node::Create("ball", balls)->AddComponent<zp::Rigidbody2D>();
    // The ball starts fully frozen, so the change made when the panel is destroyed can be seen.
    ball->SetConstraints(zp::RigidbodyConstraints2D::FreezeAll);
    AudioMgr::Instance().PlayBGAudios(true, 1);
    ASSERT_TRUE(music->IsPlaying());
    // Clears the event of the music start above, so that the history holds only what the panel
    // causes.
    Audio().ClearHistory();

    Panels().ShowPanel(PanelName::Panel_Version, {});
    EXPECT_FALSE(music->IsPlaying());
    ASSERT_FALSE(Audio().History().empty());
    EXPECT_EQ(Audio().History().back().kind, zp::AudioEventKind::Stop);
    EXPECT_EQ(wipes, (std::vector<bool>{false}));
    // Showing a panel switches wiping off but does not touch the balls; their constraints change
    // only when it is destroyed.
    EXPECT_EQ(ball->Constraints(), zp::RigidbodyConstraints2D::FreezeAll);

    Panels().HidePanel(PanelName::Panel_Version);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_EQ(Audio().History().back().kind, zp::AudioEventKind::Play);
    EXPECT_EQ(Audio().History().back().sourcePath, "Main Camera");
    EXPECT_EQ(wipes, (std::vector<bool>{false, true}));
    // The balls may move again but still cannot turn.
    EXPECT_EQ(ball->Constraints(), zp::RigidbodyConstraints2D::FreezeRotation);
}

TEST_F(PanelsTest, GetShowStyleCoversTheSevenStyles) {
    auto* gold = zp::Node::Create("Gold")->AddComponent<PanelBase>();
    std::set<int> seen;
    // With seven equally likely styles, the chance that 300 draws miss one is practically zero, so
    // the check that all seven turn up is steady despite the random source.
    for (int i = 0; i < 300; ++i) {
        const int style = static_cast<int>(gold->GetShowStyle());
        ASSERT_GE(style, 0);
        ASSERT_LT(style, 7);
        seen.insert(style);
    }
    EXPECT_EQ(seen.size(), 7u);
}

} // namespace
