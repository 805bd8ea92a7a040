// The board's buttons and the run's report, both driven by tables and the panel manager's
// events: a click sends its button's event and asks for its panel with its arguments, and
// the report counts every panel that is asked for and opens without knowing the panels, and
// the red packets the dialogs paid.
#include "tests/game/GameFixture.h"

#include "economy/redpacket/RedPacketRules.h"

#include "app/RunStats.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelRegistry.h"

#include "platform/core/Log.h"

#include <any>

namespace gametest {
namespace {

// A dialog for a panel name this build has no class for, so that the board's request for it
// goes through; it wears the restart dialog's skin.
class StandInPanel : public PanelBase {
public:
    void OnInitSkinFront() override { SetMainSkinPath("Panel/Panel_Restart"); }
};

class BoardPanelsTest : public GameTest {
protected:
    struct Request {
        PanelName panel;
        std::vector<std::any> args;
    };

    void SetUp() override {
        StartGame();
        m_requestId = PanelMgr::GetInstance()->Requested.Add([this](PanelName name, const std::vector<std::any>& args) {
            requests.push_back({name, args});
        });
    }
    void TearDown() override {
        PanelMgr* mgr = PanelMgr::GetInstance();
        mgr->Requested.Remove(m_requestId);
        // Requests left waiting would open in the next test's game.
        mgr->cachePanel.clear();
        GameTest::TearDown();
    }

    int Shown(const nlohmann::ordered_json& report, const char* panel) {
        return report["panels"].contains(panel) ? report["panels"][panel].get<int>() : 0;
    }
    int Asked(const nlohmann::ordered_json& report, const char* panel) {
        return report["panelRequests"].contains(panel) ? report["panelRequests"][panel].get<int>() : 0;
    }

    std::vector<Request> requests;

protected:
    int m_requestId = 0;
};

TEST_F(BoardPanelsTest, EachFeatureButtonSendsItsOwnEventOnce) {
    struct Case {
        const char* button;
        const char* event;
        int screenEvents = 0;  // those of the screen it opens ("withdraw_page_show")
    };
    const Case cases[] = {
        {"Btn_WithDraw", "home_money_cash_click", 1},  {"Btn_Phone", "phone_click_home"},
        {"Btn_Egg", "home_egg_game"},               {"Btn_Rain", "home_rain_game"},
        {"Btn_Newbie", "home_daytask_game_click"},  {"Btn_FlyCart", "taobao__icon_home_click"},
        {"Btn_universal", "universal_ball_click"},  {"Btn_gravity", "gravity_ball_click"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        zp::Node* button = FindNode(c.button);
        ASSERT_NE(button, nullptr) << "the board's skin has the button";
        const int before = game->Analytics().EventsNamed(c.event);
        const int all = game->Analytics().Events();
        Board()->OnClick(button);
        EXPECT_EQ(game->Analytics().EventsNamed(c.event), before + 1) << "the button's own event, once";
        EXPECT_EQ(game->Analytics().Events(), all + 1 + c.screenEvents) << "and no other event";
    }
}

TEST_F(BoardPanelsTest, ButtonsWhoseScreenIsNotInTheBuildAreHeardAndOpenNothing) {
    // None of these screens has a class yet: the panel manager hears each request (so the
    // report counts it and a test can see it), says in the log that it has no such panel, and
    // nothing opens.
    const std::vector<std::pair<const char*, PanelName>> buttons = {
        {"Btn_Newbie", PanelName::Panel_NewbieWithdraw},
    };
    for (const auto& [button, panel] : buttons) {
        SCOPED_TRACE(button);
        requests.clear();
        zp::LogCapture logs;
        Board()->OnClick(FindNode(button));
        ASSERT_EQ(requests.size(), 1u) << "the request is heard";
        EXPECT_EQ(requests[0].panel, panel);
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, std::string(PanelNameName(panel)))) << "and the missing class logged";
        EXPECT_FALSE(logs.Contains(zp::LogLevel::Error, "")) << "a screen still to come is no error";
        EXPECT_FALSE(PanelMgr::GetInstance()->panels.contains(panel)) << "nothing opens";
    }
}

TEST_F(BoardPanelsTest, TheSmallWithdrawalButtonExplainsFirstAndLeadsToWithdrawingOnceTheHandShowed) {
    zp::Node* button = FindNode("Btn_03");
    ASSERT_NE(button, nullptr);
    requests.clear();
    Board()->OnClick(button);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].panel, PanelName::Panel_03_tips) << "before the bar is full: what the videos are for";

    Board()->isShowHande03 = true;
    Board()->Hande_03->SetActive(true);
    Hub()->showHandle = false;
    requests.clear();
    Board()->OnClick(button);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].panel, PanelName::Panel_Withdraw) << "after the hand: the withdraw screen";
    EXPECT_TRUE(Hub()->showHandle) << "which shows its own hand hint";
    EXPECT_FALSE(Board()->Hande_03->ActiveSelf()) << "and the board's hand goes";
}

TEST_F(BoardPanelsTest, AButtonAsksForItsPanelWithItsArguments) {
    struct Case {
        const char* button;
        PanelName panel;
        std::optional<int> arg;  // the one argument, or none at all
    };
    const Case cases[] = {
        {"Btn_Rain", PanelName::Panel_Red, 4},
        {"Btn_Sign", PanelName::Panel_SignIn, std::nullopt},
        {"Btn_Setting", PanelName::Panel_GameSite, std::nullopt},
        {"Btn_WithDraw", PanelName::Panel_Withdraw, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        const std::string name(PanelNameName(c.panel));
        PanelRegistry::Register<StandInPanel>(name);
        requests.clear();
        Board()->OnClick(FindNode(c.button));
        ASSERT_EQ(requests.size(), 1u) << "one request per click";
        EXPECT_EQ(requests[0].panel, c.panel);
        if (c.arg) {
            ASSERT_EQ(requests[0].args.size(), 1u);
            const auto* rain = FindPanelArgs<PanelName::Panel_Red>(requests[0].args);
            ASSERT_NE(rain, nullptr) << "the request carries the rain's own record";
            EXPECT_EQ(rain->location, *c.arg);
        } else {
            EXPECT_TRUE(requests[0].args.empty());
        }
        EXPECT_TRUE(PanelMgr::GetInstance()->panels.contains(c.panel)) << "and the panel opens";
        PanelMgr::GetInstance()->DestroyPanel(c.panel);
        PanelRegistry::Unregister(name);
        Run(1);
    }
}

TEST_F(BoardPanelsTest, OtherButtonsDoNothing) {
    const int events = game->Analytics().Events();
    for (const char* name : {"Btn_level", "Btn_DragArea"}) Board()->OnClick(FindNode(name));
    EXPECT_EQ(game->Analytics().Events(), events);
    EXPECT_TRUE(requests.empty());
}

TEST_F(BoardPanelsTest, TheReportCountsTheLoseViewOpeningOnce) {
    EXPECT_TRUE(game->Report()["panels"].empty()) << "the board opened no dialog yet";
    LoseTheGame();
    RunSeconds(0.6f);
    const auto report = game->Report();
    EXPECT_EQ(Shown(report, "Panel_PassCheckpoint"), 1);
    EXPECT_EQ(Asked(report, "Panel_PassCheckpoint"), 1);
    EXPECT_EQ(report["panels"].size(), 1u) << "nothing else opened";
    EXPECT_EQ(report["redPackets"], 0);
}

TEST_F(BoardPanelsTest, ARequestThatWaitsIsAskedForButNotShown) {
    LoseTheGame();
    // Asked for twice while the lose view is up: it waits once, the repeat is dropped.
    PanelMgr::GetInstance()->ShowPanel(PanelName::Panel_LevelUp, {});
    PanelMgr::GetInstance()->ShowPanel(PanelName::Panel_LevelUp, {});
    const auto report = game->Report();
    EXPECT_EQ(Asked(report, "Panel_LevelUp"), 2);
    EXPECT_EQ(Shown(report, "Panel_LevelUp"), 0) << "it has not opened";
}

TEST_F(BoardPanelsTest, RedPacketsAreThoseTheDialogsCredited) {
    // A dialog that opens is counted as a panel; only a red packet paid out counts as one.
    for (PanelName panel : {PanelName::Panel_red_bag, PanelName::Panel_red_bag_new, PanelName::Panel_Red}) {
        SCOPED_TRACE(std::string(PanelNameName(panel)));
        const int before = game->Report()["redPackets"].get<int>();
        PanelMgr::GetInstance()->Showing.Invoke(panel);
        const auto report = game->Report();
        EXPECT_EQ(report["redPackets"].get<int>(), before) << "offered, not yet paid";
        EXPECT_EQ(Shown(report, std::string(PanelNameName(panel)).c_str()), 1) << "every panel is counted";
    }
    redpacket::Credited().Invoke(0.35f);
    EXPECT_EQ(game->Report()["redPackets"].get<int>(), 1);
}

TEST_F(BoardPanelsTest, AFinishedRunNoLongerListensToThePanels) {
    // The fixture's game is running: its report (and the board's hub) listen to the panels.
    PanelMgr::GetInstance()->Requested.Remove(m_requestId);  // the test's own recorder aside
    EXPECT_GT(PanelMgr::GetInstance()->Showing.Count(), 0) << "the run's report listens";
    EXPECT_GT(PanelMgr::GetInstance()->Requested.Count(), 0);
    StopGame(false);
    EXPECT_EQ(PanelMgr::GetInstance()->Showing.Count(), 0) << "and every listener of the run stops when it ends";
    EXPECT_EQ(PanelMgr::GetInstance()->Requested.Count(), 0);
    EXPECT_EQ(redpacket::Credited().Count(), 0);
    PanelMgr::GetInstance()->Showing.Invoke(PanelName::Panel_LevelUp);  // reaches no one gone
}

} // namespace
} // namespace gametest
