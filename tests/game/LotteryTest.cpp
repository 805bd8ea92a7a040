// The lucky draw on the real game with its embedded backend, asked for by name as nothing on
// the board opens it: the result page credited at once without an argument, the luck page
// and its video (ready, not ready, never granted), the two ways out, the board's level-up
// held while it is open and let go however it goes, and the native ad under the result page.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "ads_analytics/Ad_Location.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "economy/lottery/Panel_Lottery.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace gametest {
namespace {

// Drives the lucky-draw dialog through its ways in and out and checks what each leaves behind: the
// balance, the native ad, the hold on the board's level-up and the two hub events. A test sets the
// balance, opens the dialog with Open, taps parts by name with TapPart, and compares the state
// before and after. The fixture's listeners on JudgeLevelUp and RefreshMoney record what the
// dialog tells the board. Pointers from Open serve only while the dialog lives, so after a close
// or a destroy the tests ask Shown again.
class LotteryTest : public GameTest {
protected:
    // The listeners are added last, so events of the start-up are not counted. If the wait for the
    // backend fails, the assertion leaves here before they exist and both ids stay 0.
    void SetUp() override {
        StartGame();
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "the backend's start-up answers are in";
        RunSeconds(0.5f);  // every ad placement has loaded
        judged = 0;
        judge = Hub()->JudgeLevelUp.Add([this] { ++judged; });
        refresh = Hub()->RefreshMoney.Add([this](double amount) { refreshed.push_back(amount); });
    }
    // Both listeners capture this fixture, so they are removed before the base class tears down.
    // The check on Hub() covers a start that never got that far, since googletest runs TearDown
    // even after a fatal failure in SetUp.
    void TearDown() override {
        if (Hub()) {
            Hub()->JudgeLevelUp.Remove(judge);
            Hub()->RefreshMoney.Remove(refresh);
        }
        GameTest::TearDown();
    }
    // Null when the manager has no entry under that name, when the entry is empty, or when the
    // panel is of another type.
    static Panel_Lottery* Shown() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Lottery);
        return it == panels.end() ? nullptr : dynamic_cast<Panel_Lottery*>(it->second.Get());
    }
    // Asks the panel manager for the dialog by name, as a caller would.
    Panel_Lottery* Open(std::optional<bool> isOpen) {
        // No argument and isOpen false are different calls into the manager; keeping them apart
        // lets a test cover both.
        if (isOpen) {
            PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Lottery>({.isOpen = *isOpen});
        } else {
            PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Lottery>();
        }
        // The lookup comes after the wait, so the result reflects the panel as it stands once
        // those frames have run.
        RunSeconds(0.6f);  // opened
        return Shown();
    }
    // A missing panel, skin or node also counts as not visible, so a false result says nothing
    // about whether the name exists. Activity is taken through the hierarchy: a part under a
    // hidden page is hidden too.
    static bool Visible(PanelBase* panel, std::string_view name) {
        zp::Node* node = panel && panel->skin() ? panel->skin()->Find(name) : nullptr;
        return node && node->ActiveInHierarchy();
    }
    // A missing node or text component gives a marker with the name in it, so it can't pass for a
    // text that is there but empty, which the luck page is expected to have.
    static std::string TextOf(PanelBase* panel, std::string_view name) {
        zp::Node* node = panel && panel->skin() ? panel->skin()->Find(name) : nullptr;
        zp::Text* text = node ? node->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    // A failed assertion returns from this helper without tapping, but the calling test carries
    // on; its later checks then fail as well.
    void TapPart(PanelBase* panel, std::string_view name) {
        zp::Node* node = panel && panel->skin() ? panel->skin()->Find(name) : nullptr;
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    bool NativeShown() { return Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE()); }
    // Counts over the whole request log, so the number only grows; each matching request adds 1,
    // the others 0.
    int InterstitialShows() {
        int n = 0;
        for (const auto& r : Ads().Requests()) n += r.call == "ShowInterstitial" && r.placementId == AdUnitId::AD_ID_INTERSTITIAL();
        return n;
    }
    // Checks the result page of a dialog opened at `before`: the row it drew, shown as the
    // table writes it, credited, and the new balance.
    void ExpectCredited(Panel_Lottery* dialog, float before) {
        // Without a draw the reward has nothing to compare, so the remaining checks are skipped.
        ASSERT_TRUE(dialog->Drawn());
        EXPECT_TRUE(Visible(dialog, "Result"));
        EXPECT_FALSE(Visible(dialog, "Luck"));
        EXPECT_EQ(TextOf(dialog, "Draw_Text"), dialog->mReward.reward.ToString());
        EXPECT_GT(dialog->mReward.reward.ToDouble(), 0.0);
        // Both sides are rounded to two decimals because the balance is a float and the reward a
        // double. With 0.5 before and a draw of 0.3, both must read "0.80".
        const std::string balance = zp::FormatFixed(before + dialog->mReward.reward.ToDouble(), 2);
        EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), balance) << "credited";
        EXPECT_EQ(TextOf(dialog, "Current_Text"), balance);
        EXPECT_TRUE(NativeShown()) << "the native ad shows under the result page";
        EXPECT_TRUE(Visible(dialog, "ImageBc")) << "over its backdrop";
    }

    // Ids returned by Add, needed to remove the listeners again.
    int judge = 0, refresh = 0;
    int judged = 0;
    // One entry for each RefreshMoney event, in order; empty means that nothing was sent to the
    // balance display.
    std::vector<double> refreshed;
};

TEST_F(LotteryTest, OpenedWithoutTheLuckPageItCreditsAtOnce) {
    for (std::optional<bool> arg : {std::optional<bool>{}, std::optional<bool>{false}}) {
        SCOPED_TRACE(arg ? "isOpen false" : "no argument");
        // Reset in each pass, as the first pass's credit would otherwise still be in the balance
        // that ExpectCredited starts from.
        DataManager::setCurrentMoney(0.5f);
        const int plays = Plays("06");
        Panel_Lottery* dialog = Open(arg);
        ASSERT_NE(dialog, nullptr) << "the panel manager makes it by name";
        EXPECT_FALSE(dialog->isOpen);
        EXPECT_EQ(Plays("06"), plays + 1);
        EXPECT_TRUE(Hub()->isOpenLottery) << "the board holds its level-up back";
        ExpectCredited(dialog, 0.5f);

        TapPart(dialog, "Btn_withdraw");
        RunSeconds(0.6f);
        EXPECT_EQ(Shown(), nullptr);
        RunSeconds(3.0f);  // the fly-number has arrived
    }
}

TEST_F(LotteryTest, TheLuckPageOpensWithAGrantedVideo) {
    DataManager::setCurrentMoney(1.25f);
    Panel_Lottery* dialog = Open(true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isOpen);
    EXPECT_TRUE(Visible(dialog, "Luck"));
    EXPECT_FALSE(Visible(dialog, "Result"));
    // Empty rather than the marker of TextOf: the text parts exist, but nothing is written in them
    // before a draw.
    EXPECT_EQ(TextOf(dialog, "Draw_Text"), "");
    EXPECT_EQ(TextOf(dialog, "Current_Text"), "");
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.25f) << "nothing credited before the video";
    EXPECT_FALSE(NativeShown()) << "no native ad on the luck page";
    EXPECT_FALSE(Visible(dialog, "ImageBc"));
    EXPECT_TRUE(Hub()->isOpenLottery);

    const int videos = Ads().VideosShown();
    TapPart(dialog, "Btn_Red");
    EXPECT_EQ(Ads().VideosShown(), videos + 1);
    EXPECT_EQ(Ad_Location::showType, "其他");
    EXPECT_TRUE(Visible(dialog, "Luck")) << "the draw waits for the video's reward";
    RunSeconds(3.6f);
    ExpectCredited(dialog, 1.25f);
}

TEST_F(LotteryTest, WithoutAVideoReadyTheLuckButtonDoesNothing) {
    DataManager::setCurrentMoney(1.25f);
    NoVideoReady();
    Panel_Lottery* dialog = Open(true);
    ASSERT_NE(dialog, nullptr);
    // Compared with the count before the tap, so videos shown earlier don't matter.
    const int videos = Ads().VideosShown();
    TapPart(dialog, "Btn_Red");
    RunSeconds(2.0f);
    EXPECT_EQ(Ads().VideosShown(), videos);
    EXPECT_TRUE(Visible(dialog, "Luck"));
    EXPECT_FALSE(dialog->Drawn());
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.25f);
}

TEST_F(LotteryTest, AVideoNeverGrantedLeavesTheLuckPage) {
    DataManager::setCurrentMoney(1.25f);
    Grant(false);
    Panel_Lottery* dialog = Open(true);
    ASSERT_NE(dialog, nullptr);
    TapPart(dialog, "Btn_Red");
    // Longer than the 3.6 s after which a granted video has paid in the test above, so an
    // unchanged balance isn't just a check made too early.
    RunSeconds(4.0f);
    EXPECT_FALSE(Ads().AnyFullScreenShowing()) << "the video has closed";
    EXPECT_TRUE(Visible(dialog, "Luck"));
    EXPECT_FALSE(Visible(dialog, "Result"));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.25f);
    EXPECT_TRUE(Hub()->isOpenLottery) << "still open";

    // The player gives up: nothing was drawn, so nothing flies to the balance.
    TapPart(dialog, "Btn_Close");
    RunSeconds(0.6f);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_TRUE(refreshed.empty());
    EXPECT_FALSE(Hub()->isOpenLottery);
}

TEST_F(LotteryTest, CollectingTellsTheBoardTheAmountAndLetsItLevelUp) {
    DataManager::setCurrentMoney(0.5f);
    Panel_Lottery* dialog = Open(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    // Read before the tap, because the dialog is gone once it has closed.
    const double amount = dialog->mReward.reward.ToDouble();
    const int giveUps = DataManager::getGiveUpNum();
    EXPECT_EQ(judged, 0);
    TapPart(dialog, "Btn_withdraw");
    EXPECT_EQ(refreshed, (std::vector<double>{amount})) << "RefreshMoney with the drawn amount";
    EXPECT_FALSE(NativeShown()) << "the native ad goes with the dialog";
    EXPECT_FALSE(Hub()->isOpenLottery);
    EXPECT_EQ(judged, 1) << "the board judges its level-up once";
    RunSeconds(0.6f);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_EQ(DataManager::getGiveUpNum(), giveUps) << "collecting is no give-up";
    // Checked again after the panel has gone: its removal must not make the board judge a second
    // time.
    EXPECT_EQ(judged, 1);
}

TEST_F(LotteryTest, ClosingTheResultPageCountsAGiveUpAndEverySecondOneShowsAnInterstitial) {
    // Read, changed in one field and saved, so the rest of the configuration keeps its values.
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    info.hongbao_dialog_close_show_inter = "";
    HttpDataManager::saveConfig(info);
    DataManager::setCurrentMoney(0.5f);
    // The loop compares the counter with i itself, so it has to start from zero.
    DataManager::resetGiveUpNum();
    std::vector<int> shows;
    float balance = 0.5f;
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        Panel_Lottery* dialog = Open(std::nullopt);
        ASSERT_NE(dialog, nullptr);
        ExpectCredited(dialog, balance);
        // Carries the credit into the next pass: each draw adds to the balance the previous one
        // left.
        balance = DataManager::getCurrentMoney();
        // Cleared so that the value checked in the second pass can only come from this close.
        Ad_Location::showType.clear();
        TapPart(dialog, "Btn_Close");
        EXPECT_EQ(DataManager::getGiveUpNum(), i) << "a give-up, although the red packet was credited";
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), balance) << "and the credit stays";
        EXPECT_FALSE(NativeShown());
        EXPECT_FALSE(Hub()->isOpenLottery);
        EXPECT_EQ(judged, i);
        EXPECT_EQ(Board()->m_FlyEND->text, zp::FormatFixed(balance, 2)) << "the board shows the credited balance";
        // A running total: none after the first close, one after the second, and still one after
        // the third, which gives 0, 1, 1.
        shows.push_back(InterstitialShows());
        if (i == 2) {
            EXPECT_EQ(Ad_Location::showType, "其他") << "the interstitial's location";
        }
        RunSeconds(0.6f);
        EXPECT_EQ(Shown(), nullptr);
        // The next pass must not open its dialog while the interstitial is still up.
        ASSERT_TRUE(RunUntil([&] { return !Ads().AnyFullScreenShowing(); }, 6)) << "the interstitial has closed";
    }
    EXPECT_EQ(shows, (std::vector<int>{0, 1, 1})) << "after the second give-up";
    EXPECT_TRUE(refreshed.empty()) << "closing flies nothing to the balance";
}

TEST_F(LotteryTest, ADialogDestroyedWithoutClosingLetsTheBoardLevelUpAndTakesItsAd) {
    Panel_Lottery* dialog = Open(std::nullopt);
    ASSERT_NE(dialog, nullptr);
    // The hold and the ad are confirmed first; otherwise their absence after the destroy would
    // prove nothing.
    ASSERT_TRUE(Hub()->isOpenLottery);
    ASSERT_TRUE(NativeShown());
    PanelMgr::GetInstance()->DestroyPanel(PanelName::Panel_Lottery);
    Run(2);
    EXPECT_EQ(Shown(), nullptr);
    EXPECT_FALSE(Hub()->isOpenLottery) << "a torn-down dialog must not keep the level-up held";
    EXPECT_FALSE(NativeShown());

    // The luck page too, before any draw.
    dialog = Open(true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Hub()->isOpenLottery);
    PanelMgr::GetInstance()->DestroyPanel(PanelName::Panel_Lottery);
    Run(2);
    EXPECT_FALSE(Hub()->isOpenLottery);
}

TEST_F(LotteryTest, AVideoRewardAfterTheDialogWentDrawsNothing) {
    DataManager::setCurrentMoney(1.25f);
    Panel_Lottery* dialog = Open(true);
    ASSERT_NE(dialog, nullptr);
    TapPart(dialog, "Btn_Red");
    // Destroyed while the video is still running, so its reward comes back to a dialog that no
    // longer exists. It must neither credit the balance nor bring back the hold or the native ad.
    PanelMgr::GetInstance()->DestroyPanel(PanelName::Panel_Lottery);
    RunSeconds(4.0f);  // the reward arrives
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.25f);
    EXPECT_FALSE(Hub()->isOpenLottery);
    EXPECT_FALSE(NativeShown());
}

} // namespace
} // namespace gametest
