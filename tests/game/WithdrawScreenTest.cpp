// The withdraw screens on the real game with its embedded backend: binding WeChat from the
// screen and withdrawing the 0.3 yuan tier until the backend has paid it, the refusals as
// tips, one request for two quick taps, the ladder's layout for its cases, and the
// progress-task screen's rows.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdUnitId.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "device/AndroidSend.h"
#include "devserver/BackendServer.h"
#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "economy/WithdrawalTiers.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "economy/withdrawscreens/Panel_Withdraw.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace gametest {
namespace {

TEST(WithdrawScreenRules, TheProgressReadsAsAPercentOrAsAPlainHundred) {
    EXPECT_EQ(Panel_Withdraw::ProgressText(88.888888), "88.89");
    EXPECT_EQ(Panel_Withdraw::ProgressText(100.0), "100");
    EXPECT_EQ(Panel_Withdraw::ProgressText(100.0000001), "100");
    EXPECT_EQ(Panel_Withdraw::Plain(0.3f), "0.3");
    EXPECT_EQ(Panel_Withdraw::Plain(100.0f), "100");
}

class WithdrawScreenTest : public GameTest {
protected:
    void SetUp() override {
        StartAfterTheBackend();
        if (HasFatalFailure()) return;
        RunSeconds(0.5f);
    }
    Panel_Withdraw* OpenWithdraw() {
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Withdraw>();
        RunSeconds(0.7f);
        return dynamic_cast<Panel_Withdraw*>(Shown(PanelName::Panel_Withdraw));
    }
    static std::string TextOf(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        zp::Text* text = node ? node->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    static bool Visible(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        return node && node->ActiveInHierarchy();
    }
    static zp::Toggle* ToggleOf(PanelBase* panel, std::string_view tier) {
        zp::Node* node = Part(panel, tier);
        if (!node) return nullptr;
        if (auto* toggle = node->GetComponent<zp::Toggle>()) return toggle;
        const auto inside = node->GetComponentsInChildren<zp::Toggle>(true);
        return inside.empty() ? nullptr : inside.front();
    }
    void TapPart(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    // The tip showing now, or nothing.
    static std::string Tip(PanelBase* panel) {
        zp::Node* box = Part(panel, "money_tip");
        if (!box || !box->ActiveInHierarchy() || box->ChildCount() == 0) return "";
        zp::Text* text = box->Child(0)->GetComponent<zp::Text>();
        return text ? text->text : "";
    }
    // Quota met for the 0.3 yuan tier and the money for it.
    void ReadyForTheSmallTier(float balance = 0.5f) {
        Scene_Main::lesstixian = true;
        zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 2);
        zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 2);
        DataManager::setCurrentMoney(balance);
    }
    void TearDown() override {
        Scene_Main::lesstixian = false;
        GameTest::TearDown();
    }
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }
    // Binds WeChat as the screens start it: the desktop's WeChat approves, the code becomes
    // a token and the backend login of type 1 binds the account.
    bool BindWeChat() {
        AndroidSend::WxLogin(nullptr);
        return RunUntil([] { return WithdrawalData::openId && !WithdrawalData::openId->empty(); }, 5);
    }
};

TEST_F(WithdrawScreenTest, BindWeChatThenWithdrawTheSmallTierUntilItIsPaid) {
    ReadyForTheSmallTier();
    ASSERT_EQ(WithdrawalData::openId, std::optional<std::string>("")) << "a guest: no WeChat bound";
    Panel_Withdraw* screen = OpenWithdraw();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Events("withdraw_page_show"), 1);
    EXPECT_TRUE(Visible(screen, "Btn_WeChat"));
    EXPECT_FALSE(Visible(screen, "touxiang"));
    ASSERT_NE(ToggleOf(screen, "0.3"), nullptr);
    EXPECT_TRUE(ToggleOf(screen, "0.3")->IsOn());
    EXPECT_FLOAT_EQ(screen->money, 0.3f);

    // Without WeChat the request starts the binding instead (approved by the desktop's WeChat).
    const int wechatLogins = Events("weixin_login");
    TapPart(screen, "Btn_Withdraw");
    ASSERT_TRUE(RunUntil([] { return WithdrawalData::openId && !WithdrawalData::openId->empty(); }, 5))
        << "the authorisation code, the token and the login of type 1 bound the account";
    EXPECT_EQ(Events("withdraw_success"), 0) << "no request before WeChat is bound";
    EXPECT_EQ(Events("weixin_login"), wechatLogins + 1);
    RunSeconds(0.2f);
    EXPECT_FALSE(Visible(screen, "Btn_WeChat"));
    EXPECT_TRUE(Visible(screen, "touxiang"));
    EXPECT_EQ(TextOf(screen, "name"), WithdrawalData::GetUserName());
    EXPECT_FALSE(WithdrawalData::GetUserName().empty());

    RunSeconds(2.2f);  // the binding's tip, if any, is gone
    // Two taps in one frame: the second comes while the first request is on its way.
    zp::Node* withdraw = Part(screen, "Btn_Withdraw");
    ASSERT_NE(withdraw, nullptr);
    const zp::Vec2 at = ScreenOf(withdraw->WorldPosition());
    for (int i = 0; i < 2; ++i) {
        feed.queued.push_back({zp::PointerEvent::Type::Down, at});
        feed.queued.push_back({zp::PointerEvent::Type::Up, at});
    }
    Run(1);
    ASSERT_TRUE(RunUntil([&] { return !screen->isLoading; }, 5));
    EXPECT_EQ(Events("cashpage_click_apply"), 1) << "two quick taps send one request";
    EXPECT_EQ(Events("withdraw_success"), 1);
    EXPECT_EQ(Tip(screen), WithdrawalBase::kSucceeded);
    EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), "0.20") << "the balance lowered by the tier";
    ASSERT_EQ(WithdrawalData::BigmySuccessAndIn.size(), 1u) << "the history has the pending withdrawal";
    EXPECT_FLOAT_EQ(WithdrawalTiers::Next(0), 100.0f) << "and the ladder moved on";

    // The backend pays it; the next history refresh reports it once.
    ASSERT_TRUE(game->Backend()->PayWithdrawal(WithdrawalData::BigmySuccessAndIn[0].id));
    for (int refresh = 0; refresh < 2; ++refresh) {
        HttpWithdrawal::Instance()->getCash(nullptr);
        RunSeconds(0.5f);
    }
    EXPECT_EQ(Events("withdraw_success_status"), 1) << "reported paid once, however often the history comes";
    EXPECT_EQ(game->Report()["paidOut"], 1);
    EXPECT_EQ(game->Report()["withdrawals"], 1);
}

TEST_F(WithdrawScreenTest, TheRefusalsReachTheScreenAsTips) {
    WithdrawalData::openId = "o-test";  // bound
    struct Case {
        const char* name;
        float balance;
        int watched;
        const char* tier;  // the toggle the player switches on
        const char* tip;
    };
    const Case cases[] = {
        {"not enough money", 0.1f, 2, nullptr, WithdrawalBase::kNotEnoughMoney},
        {"the video quota not met", 0.5f, 1, nullptr, WithdrawalBase::kConditionNotMet},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadyForTheSmallTier(c.balance);
        zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, c.watched);
        Panel_Withdraw* screen = OpenWithdraw();
        ASSERT_NE(screen, nullptr);
        TapPart(screen, "Btn_Withdraw");
        RunSeconds(0.1f);
        EXPECT_EQ(Tip(screen), c.tip);
        EXPECT_FALSE(screen->isLoading);
        TapPart(screen, "Btn_Back");
        RunSeconds(0.7f);
    }

    // A later tier out of its turn: its card says so when tapped.
    ReadyForTheSmallTier(200.0f);
    Panel_Withdraw* screen = OpenWithdraw();
    ASSERT_NE(screen, nullptr);
    zp::Node* tips = Part(screen, "150") ? Part(screen, "150")->Find("tipsbuttt") : nullptr;
    ASSERT_NE(tips, nullptr);
    ASSERT_TRUE(tips->ActiveInHierarchy()) << "the cards of the tiers not on offer take the tap";
    Tap(tips);
    EXPECT_EQ(Tip(screen), WithdrawalBase::kOutOfOrder);
    // A tip asked for while one shows is dropped.
    TapPart(screen, "Btn_Withdraw");
    RunSeconds(0.1f);
    EXPECT_EQ(Tip(screen), WithdrawalBase::kOutOfOrder);
    RunSeconds(2.1f);
    EXPECT_EQ(Tip(screen), "") << "a tip shows for two seconds";
    TapPart(screen, "Btn_recording");
    EXPECT_EQ(Tip(screen), "暂无记录");
}

TEST_F(WithdrawScreenTest, TheLadderShowsTheNextTierAndItsCondition) {
    WithdrawalData::openId = "o-test";
    // The 0.3 tier on offer with 4 of 9 videos: 88.89 %.
    ReadyForTheSmallTier();
    zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 9);
    zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 4);
    Panel_Withdraw* screen = OpenWithdraw();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(ToggleOf(screen, "0.3")->IsOn());
    for (const char* tier : {"100", "150", "200", "300", "500"}) {
        EXPECT_FALSE(ToggleOf(screen, tier)->IsOn()) << tier;
        EXPECT_FALSE(ToggleOf(screen, tier)->interactable) << tier;
    }
    EXPECT_EQ(TextOf(screen, "Condition_Day_Num"), "当前进度<color=#DF6138>88.89</color>%");
    EXPECT_NE(TextOf(screen, "gotex"), "已完成");
    TapPart(screen, "Btn_Back");
    RunSeconds(0.7f);

    // Quota 1, one video: "100" and done.
    zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 1);
    zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 1);
    screen = OpenWithdraw();
    EXPECT_EQ(TextOf(screen, "Condition_Day_Num"), "当前进度<color=#DF6138>100</color>%");
    EXPECT_EQ(TextOf(screen, "gotex"), "已完成");
    TapPart(screen, "Btn_Back");
    RunSeconds(0.7f);

    // Without the 0.3 tier and nothing withdrawn: 100 is the one, and the condition names it.
    Scene_Main::lesstixian = false;
    DataManager::setCurrentMoney(120.0f);
    screen = OpenWithdraw();
    EXPECT_FALSE(Visible(screen, "0.3"));
    EXPECT_TRUE(ToggleOf(screen, "100")->IsOn());
    EXPECT_FLOAT_EQ(screen->money, 100.0f);
    EXPECT_NE(TextOf(screen, "Condition_Red_Num").find("满足<color=#DF6138>100</color>提现金额后"), std::string::npos)
        << TextOf(screen, "Condition_Red_Num");
}

// While the screen is open an interstitial comes every few seconds as the remote
// configuration says, one at a time; closing the screen ends that.
TEST_F(WithdrawScreenTest, InterstitialsComeAtTheConfiguredPaceWhileTheScreenIsOpen) {
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    info.tixian_inter_show = 2;
    HttpDataManager::saveConfig(info);
    const std::string image = AdUnitId::AD_ID_INTERSTITIAL_IMAGE();
    const auto shows = [&] {
        int n = 0;
        for (const auto& r : game->Ads().Requests()) n += r.call == "ShowInterstitial" && r.placementId == image;
        return n;
    };
    Panel_Withdraw* screen = OpenWithdraw();
    ASSERT_NE(screen, nullptr);
    const int before = shows();  // 0.7 s after the opening
    RunSeconds(1.1f);
    EXPECT_EQ(shows(), before) << "not before its time";
    RunSeconds(0.3f);
    EXPECT_EQ(shows(), before + 1) << "two seconds after the opening";
    ASSERT_TRUE(RunUntil([&] { return screen->InterClose; }, 6)) << "the ad closed";
    RunSeconds(2.1f);
    EXPECT_EQ(shows(), before + 2) << "and the next one came";
    ASSERT_TRUE(RunUntil([&] { return screen->InterClose; }, 6));
    TapPart(screen, "Btn_Back");
    const int atClose = shows();
    RunSeconds(5);
    EXPECT_EQ(shows(), atClose) << "none once the screen closed";
}

TEST_F(WithdrawScreenTest, TheProgressScreenListsEachTaskOnce) {
    ProgressRewardManager::tixiandang = ThreeProgressTasks();
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Progress>();
    RunSeconds(0.7f);
    PanelBase* screen = Shown(PanelName::Panel_Progress);
    ASSERT_NE(screen, nullptr);
    zp::Node* content = Part(screen, "tasksContent");
    ASSERT_NE(content, nullptr);
    ASSERT_EQ(content->ChildCount(), 3) << "one row per task";
    EXPECT_EQ(TextOf(screen, "left_money"), "0.5元");
    // The finished one says so; the one short of its progress says why.
    Tap(content->Child(0)->Find("goToClick"));
    EXPECT_EQ(Tip(screen), "已经提过了");
    RunSeconds(2.1f);
    Tap(content->Child(2)->Find("goToClick"));
    EXPECT_EQ(Tip(screen), DataManager::maxlevel() < 6 ? "还未达到解锁等级" : "进度没完成");
    RunSeconds(2.1f);
    // The ready one is withdrawn (WeChat bound) and marked done; the list is built afresh.
    DataManager::addMoney(2.0f);  // what the backend lets the player withdraw
    ASSERT_TRUE(BindWeChat());
    Tap(content->Child(1)->Find("goToClick"));
    ASSERT_TRUE(RunUntil([&] { return !Tip(screen).empty(); }, 5));
    EXPECT_EQ(Tip(screen), WithdrawalBase::kSucceeded);
    EXPECT_TRUE(ProgressRewardManager::getTaskInfoList()[1].isFinish);
    EXPECT_EQ(content->ChildCount(), 3) << "each task once, after the rebuild too";
    TapPart(screen, "Btn_Close");
    RunSeconds(0.7f);
    EXPECT_EQ(Shown(PanelName::Panel_Progress), nullptr);
}

} // namespace
} // namespace gametest
