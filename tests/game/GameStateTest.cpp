// One reset of the game's process-wide state: whatever a game (or a test) left in the managers
// and statics, ResetGameState puts back as a new process has it, and a second game in the
// process plays exactly like the first.
#include "tests/game/GameFixture.h"

#include "ads_analytics/Ad_Location.h"
#include "backend/HttpWithdrawal.h"
#include "device/LogUtil.h"
#include "economy/MoneyManager.h"
#include "economy/ProgressRewardManager.h"
#include "economy/RewardManager.h"
#include "economy/WithdrawalData.h"
#include "game/GameState.h"
#include "shell/base/AudioMgr.h"
#include "shell/logic/LogicMgr.h"
#include "shell/logic/MsgDispatcher.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/SceneMgr.h"

namespace gametest {
namespace {

// Counts the balances it hears of; a listener of a game that is over must hear nothing more.
struct CountingListener final : OnMoneyChangeListener {
    int heard = 0;
    void onMoneyChange(float) override { ++heard; }
};

struct Receiver final : IMsgReceiver {};

class GameStateTest : public GameTest {
protected:
    // Leaves something in every kind of process-wide state, as a game torn down in the middle
    // of a dialog, a merge and a tool would (no runtime is alive).
    void LeaveEverythingDirty() {
        PanelMgr* panels = PanelMgr::GetInstance();
        panels->cachePanel.emplace_back(PanelName::Panel_red_bag, std::vector<std::any>{1});
        panels->ActionShow = [] {};
        panels->ActionHide = [] {};
        panels->Requested.Add([](PanelName, const std::vector<std::any>&) {});
        panels->Showing.Add([](PanelName) {});
        panels->HideDone.Add([](PanelName) {});
        SceneMgr* scenes = SceneMgr::GetInstance();
        scenes->switchRecoders.push_back({SceneType::Scene_Load, {}});
        scenes->OnSwitchingSceneHandler = [](SceneType) {};
        AudioMgr::SetMusic.Add([](bool) {});
        AudioMgr::Instance().SetSound = [](bool) {};
        AudioMgr::Instance().isMute = true;
        MsgDispatcher::RegisterMsg(&receiver, "Refresh",
                                   VoidDelegate::WithParams([](const VoidDelegate::WithParams::Params&) {}));
        LogicMgr::isDestroying = true;

        ClassSphere::sphereQueue.emplace_back();
        ClassSphere::sphereQueue.emplace_back();
        Scene_Main::isOpenCreatMerge = true;
        Scene_Main::isRemoveClassSphere = true;
        Scene_Main::Rain = Scene_Main::Egg = Scene_Main::Newbi = true;
        Scene_Main::lesstixian = Scene_Main::Puzzle = Scene_Main::Phone = true;

        MoneyManager::addListener(&listener);
        RewardManager::mCurrentList.assign(2, RewardInfo{});
        RewardManager::mListLoaded = true;
        ProgressRewardManager::currentGetRewardProgress = 42;
        ProgressRewardManager::tixiandang = ProgressTaskInfo{};
        ProgressRewardManager::ProgressInfo = ::ProgressInfo{};
        ProgressRewardManager::isBig = true;
        WithdrawalData::ActivityDayNumber = 9;
        WithdrawalData::BigmySuccessAndIn.emplace_back();
        WithdrawalData::myConfigTask["100"] = Withdrawal{};
        WithdrawalData::openId = "openid-of-the-last-game";
        WithdrawalData::myTaskday.newBieTasks.emplace_back();

        HttpWithdrawal::HttpOK = 5;
        Ad_Location::showType = "红包";
        LogUtil::isLog = false;
    }

    // Shared with the lambdas above only by address; static so that a missed reset cannot
    // leave the dispatcher or the money listeners pointing at a dead fixture.
    static inline CountingListener listener;
    static inline Receiver receiver;
};

TEST_F(GameStateTest, EveryKindOfStateIsAsANewProcessHasItAfterTheReset) {
    LeaveEverythingDirty();
    ResetGameState();

    const PanelMgr& panels = *PanelMgr::GetInstance();
    EXPECT_TRUE(panels.cachePanel.empty()) << "a queued dialog of the last game would open in the next";
    EXPECT_FALSE(panels.ActionShow) << "the last board's handler would run on the next game's dialogs";
    EXPECT_FALSE(panels.ActionHide);
    EXPECT_TRUE(panels.Requested.Empty()) << "the last run's report would still count requests";
    EXPECT_TRUE(panels.Showing.Empty());
    EXPECT_TRUE(panels.HideDone.Empty());
    const SceneMgr& scenes = *SceneMgr::GetInstance();
    EXPECT_TRUE(scenes.switchRecoders.empty()) << "going back would return to the last game's scene";
    EXPECT_FALSE(scenes.OnSwitchingSceneHandler);
    EXPECT_TRUE(AudioMgr::SetMusic.Empty()) << "the music switch would reach the last game's settings";
    EXPECT_FALSE(AudioMgr::Instance().SetSound);
    EXPECT_FALSE(AudioMgr::Instance().isMute);
    EXPECT_TRUE(MsgDispatcher::Handlers().empty()) << "messages would reach the last game's receivers";
    EXPECT_FALSE(LogicMgr::isDestroying) << "a quit game would leave the next without toasts";

    EXPECT_TRUE(ClassSphere::sphereQueue.empty()) << "queued pairs would merge the next game's balls";
    EXPECT_FALSE(Scene_Main::isOpenCreatMerge) << "the next board would ignore the pointer";
    EXPECT_FALSE(Scene_Main::isRemoveClassSphere) << "the next tap on a ball would remove it for free";
    for (bool flag : {Scene_Main::Rain, Scene_Main::Egg, Scene_Main::Newbi, Scene_Main::lesstixian,
                      Scene_Main::Puzzle, Scene_Main::Phone}) {
        EXPECT_FALSE(flag) << "the feature switches are the next remote configuration's";
    }
    EXPECT_FALSE(Scene_Main::instacne.Get());

    MoneyManager::sendChange(1.5f);
    EXPECT_EQ(listener.heard, 0) << "a listener of the last game heard the balance";
    EXPECT_FALSE(RewardManager::mListLoaded) << "the table is read anew from the next game's resources";
    EXPECT_TRUE(RewardManager::mCurrentList.empty());
    EXPECT_EQ(ProgressRewardManager::currentGetRewardProgress, 0);
    EXPECT_FALSE(ProgressRewardManager::tixiandang);
    EXPECT_FALSE(ProgressRewardManager::ProgressInfo);
    EXPECT_FALSE(ProgressRewardManager::isBig);
    EXPECT_EQ(WithdrawalData::ActivityDayNumber, 0) << "what the backend told the last game is not this one's";
    EXPECT_TRUE(WithdrawalData::BigmySuccessAndIn.empty());
    EXPECT_TRUE(WithdrawalData::myConfigTask.empty());
    EXPECT_FALSE(WithdrawalData::openId.has_value());
    EXPECT_TRUE(WithdrawalData::myTaskday.newBieTasks.empty());

    EXPECT_EQ(HttpWithdrawal::HttpOK, 0) << "the loading screen would leave before the backend answered";
    EXPECT_TRUE(Ad_Location::showType.empty());
    EXPECT_TRUE(LogUtil::isLog.load()) << "logging is on at the start of a process";
}

TEST_F(GameStateTest, ASecondGameInTheProcessPlaysLikeTheFirstWhateverTheFirstLeftBehind) {
    const nlohmann::ordered_json first = PlayBot(7, 4000);
    ASSERT_GT(first["merges"].get<int>(), 0);
    LeaveEverythingDirty();
    listener.heard = 0;

    // The game resets the process's state itself when it starts.
    const nlohmann::ordered_json second = PlayBot(7, 4000);
    EXPECT_EQ(second, first);
    EXPECT_EQ(listener.heard, 0) << "the balance of the second game reached a listener of the first";
}

} // namespace
} // namespace gametest
