// The money around the board: the balance label, the 0.3 yuan bar and its hand, and the
// fly-numbers after a credit and after a video counted towards the 0.3 yuan withdrawal.
#include "tests/game/GameFixture.h"

#include "board/BoardMoney.h"
#include "board/MoneyLight.h"
#include "backend/HttpWithdrawal.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace gametest {
namespace {

class MoneyHudTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }
};

// The fill is 0.8 + 0.2 * watched / required, held at 1. One of three gives 0.8 + 0.0667 = 0.8667,
// while 12 of 10 would give 1.04 and is cut to 1. A requirement of 0 counts as full and must not
// be divided by.
TEST(MoneyHudProgress, TheBarIsEightyPercentAndTheVideosFillTheRest) {
    struct Case {
        int watched, required;
        float fill;
        const char* text;
    };
    const Case cases[] = {
        {0, 10, 0.8f, "80.00%"}, {5, 10, 0.9f, "90.00%"}, {1, 3, 0.8666667f, "86.67%"},
        {10, 10, 1.0f, "100%"},  {12, 10, 1.0f, "100%"},  {3, 0, 1.0f, "100%"},  // nothing required: full
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.watched) + " of " + std::to_string(c.required));
        const float fill = BoardMoney::ProgressFill(c.watched, c.required);
        EXPECT_NEAR(fill, c.fill, 1e-5);
        // The text is made from the computed fill, so both steps are checked together. A full bar
        // reads "100%" without decimals, unlike the other values.
        EXPECT_EQ(BoardMoney::ProgressText(fill), c.text);
    }
}

TEST_F(MoneyHudTest, AFullBarShowsTheHandOnce) {
    EXPECT_EQ(Board()->m_look_tip->text, "80.00%") << "the board opens with the progress of no video";
    // The quota is stored before any video is counted, because the fill is worked out from both
    // numbers. With 4 of 4 it comes to 0.8 + 0.2 = 1.
    zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 4);  // the quota, however it was fixed
    for (int i = 0; i < 4; ++i) WithdrawalData::AddLookRvNumber();
    Board()->UpdateProgress();
    EXPECT_NEAR(Board()->m_JinDu->fillAmount, 1.0f, 1e-5) << "four of four videos fill the bar";
    EXPECT_EQ(Board()->m_look_tip->text, "100%");
    ASSERT_NE(Board()->Hande_03.Get(), nullptr);
    EXPECT_TRUE(Board()->Hande_03->ActiveSelf()) << "the hand points at the 0.3 yuan button";
    EXPECT_TRUE(Board()->isShowHande03);

    // Hidden by hand while isShowHande03 stays true. The bar is still full at the next update, so
    // only that remembered flag can keep the hand from coming back.
    Board()->Hande_03->SetActive(false);
    Board()->UpdateProgress();
    EXPECT_FALSE(Board()->Hande_03->ActiveSelf()) << "the hand shows once per visit of the board";
}

TEST_F(MoneyHudTest, ACreditFliesToTheBalanceAndCountsItUp) {
    EXPECT_EQ(Board()->m_FlyEND->text, "0.00");
    // The new balance is stored first and the event only announces the amount. The label ends at
    // the stored balance, so the order matters.
    DataManager::setCurrentMoney(1.5f);
    const int sounds = Plays("07");
    Hub()->RefreshMoney.Invoke(1.5);
    EXPECT_EQ(Plays("07"), sounds + 1) << "the credit's sound";
    zp::Node* fly = FindNode("FlyNumber");
    ASSERT_NE(fly, nullptr) << "a fly-number shows the amount";
    // The looks come at 1.5, 2.2 and 3.2 s after the credit: during the flight, just after its end
    // at 2 s, and once the label has had a second to count up.
    RunSeconds(1.5f);
    EXPECT_EQ(Board()->m_FlyEND->text, "0.00") << "the balance waits for the fly-number (1 s, then a 1 s flight)";
    RunSeconds(0.7f);
    EXPECT_EQ(FindNode("FlyNumber"), nullptr) << "the fly-number is gone once it arrived";
    RunSeconds(1.0f);
    EXPECT_EQ(Board()->m_FlyEND->text, "1.50") << "and the balance has counted up to the stored one";
}

TEST_F(MoneyHudTest, AVideoForTheSmallWithdrawalStepsTheBarByItsShare) {
    // This static flag says whether the small withdrawal is offered; with it off, the event below
    // makes no fly-number. It is not part of the board, so the test sets it itself.
    Scene_Main::lesstixian = true;
    zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 10);
    for (int i = 0; i < 3; ++i) WithdrawalData::AddLookRvNumber();
    Board()->UpdateProgress();
    // Three of ten videos: 0.8 + 0.2 * 0.3 = 0.86. The fourth adds 0.2 / 10 = 0.02, which gives
    // the 2% on the fly-number and the 88% at the end.
    EXPECT_EQ(Board()->m_look_tip->text, "86.00%");

    WithdrawalData::AddLookRvNumber();
    Hub()->updateRvNum.Invoke();
    zp::Node* fly = FindNode("FlyNumber");
    ASSERT_NE(fly, nullptr);
    bool shareShown = false;
    // The share may be on any of the fly-number's direct children, so all of them are searched and
    // one match is enough.
    for (int i = 0; i < fly->ChildCount(); ++i) {
        if (auto* label = fly->Child(i)->GetComponent<zp::Text>()) shareShown = shareShown || label->text == "2%";
    }
    EXPECT_TRUE(shareShown) << "one video of ten is 2% of the bar";
    RunSeconds(3.2f);
    EXPECT_NEAR(Board()->m_JinDu->fillAmount, 0.88f, 1e-4);
    EXPECT_EQ(Board()->m_look_tip->text, "88.00%");
    EXPECT_FALSE(Board()->isShowHande03) << "no hand before the bar is full";

    Scene_Main::lesstixian = false;
    Hub()->updateRvNum.Invoke();
    // The first fly-number has had 3.2 s to arrive and vanish, so one found here would come from
    // this second event.
    EXPECT_EQ(FindNode("FlyNumber"), nullptr) << "without the 0.3 yuan withdrawal nothing steps";
}

TEST_F(MoneyHudTest, TheNextWithdrawalTextSaysHowMuchIsStillToEarn) {
    // The amounts come from the tier table, which arrives from the backend some time after the
    // start, so nothing can be compared before then.
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "the tier table is in";
    struct Case {
        float balance;
        const char* text;
    };
    // The text gives 100 less the balance with two decimals: 100 - 30.5 = 69.50. A balance above
    // the tier gives 0.00 and not a negative amount.
    const Case cases[] = {
        {0.0f, "再赚100.00可提现100元"}, {30.5f, "再赚69.50可提现100元"}, {120.0f, "再赚0.00可提现100元"},
    };
    Scene_Main::lesstixian = true;
    // The board opened before the configuration came; the text only ever hides the button.
    Board()->m_Money3->SetActive(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.balance);
        DataManager::setCurrentMoney(c.balance);
        Board()->updateMoney();
        EXPECT_EQ(Board()->m_zaizhuan->text, c.text);
        EXPECT_EQ(Board()->m_FlyEND->text, zp::FormatFixed(c.balance, 2));
        EXPECT_TRUE(Board()->m_Money3->ActiveSelf()) << "0.3 yuan is the next tier while it is offered";
    }
    Scene_Main::lesstixian = false;
    Board()->updateTop();
    EXPECT_FALSE(Board()->m_Money3->ActiveSelf()) << "without the small tier its button goes";
}

TEST(MoneyLightTest, TurnsATenthOfADegreeAFrameWhileItsParentIsActive) {
    zp::RuntimeOptions options;
    // Fixed steps make each frame equally long, so the angle can be worked out from the number of
    // frames alone.
    options.fixedStep = true;
    zp::Runtime rt(options);
    zp::Node* parent = rt.CreateNode("Light");
    zp::Node* light = rt.CreateNode("Ray");
    light->SetParent(parent, false);
    light->AddComponent<MoneyLight>();
    for (int i = 0; i < 10; ++i) rt.RunFrame();
    EXPECT_NEAR(light->LocalEulerAngles().z, 1.0f, 1e-4) << "ten frames, a tenth of a degree each";
    // The parent is switched off and not the light itself, so this checks that the light heeds the
    // state of its parents.
    parent->SetActive(false);
    for (int i = 0; i < 10; ++i) rt.RunFrame();
    EXPECT_NEAR(light->LocalEulerAngles().z, 1.0f, 1e-4) << "a hidden light stands still";
}

TEST(MoneyLightTest, KeepsItsPaceWhateverTheFrameLengthAndStaysWithinOneTurn) {
    auto clock = std::make_shared<zp::ManualClock>();
    zp::RuntimeOptions options;
    options.clock = clock;
    zp::Runtime rt(options);
    zp::Node* parent = rt.CreateNode("Light");
    zp::Node* light = rt.CreateNode("Ray");
    light->SetParent(parent, false);
    light->AddComponent<MoneyLight>();
    rt.RunFrame();  // starts it
    // The angle is read after the starting frame, so whatever that frame turns is left out of the
    // measurement.
    const float start = light->LocalEulerAngles().z;
    for (int i = 0; i < 30; ++i) {
        // Thirty steps of 1/30 s make one second. A light that turned 0.1 degrees per frame,
        // whatever the time, would reach only 3 degrees here.
        clock->Advance(1.0 / 30.0);
        rt.RunFrame();
    }
    EXPECT_NEAR(light->LocalEulerAngles().z - start, 6.0f, 1e-3)
        << "a second of 30 frames turns as far as a second of 60: 6 degrees";

    // At 6 degrees a second, 1/60 s adds 0.1, and 359.95 + 0.1 = 360.05 has to come out as 0.05.
    light->SetLocalEulerAngles({0, 0, 359.95f});
    clock->Advance(1.0 / 60.0);
    rt.RunFrame();
    EXPECT_NEAR(light->LocalEulerAngles().z, 0.05f, 1e-3) << "past a whole turn the angle starts again at 0";
}

// The skin's two lights: behind the balance and behind the red envelope ornament.
TEST_F(MoneyHudTest, TheLightsBehindTheBalanceAndTheEnvelopeTurnWhileTheyShow) {
    for (const char* name : {"WithDrawRays", "EnvelopeRays"}) {
        SCOPED_TRACE(name);
        zp::Node* rays = FindNode(name);
        ASSERT_NE(rays, nullptr);
        ASSERT_NE(rays->GetComponent<MoneyLight>(), nullptr) << "the skin puts a light there";
        const float before = rays->LocalEulerAngles().z;
        Run(30);
        EXPECT_NEAR(rays->LocalEulerAngles().z - before, 3.0f, 1e-3) << "half a second: 3 degrees";
        rays->Parent()->SetActive(false);
        // Read after the parent is hidden and compared exactly, so even the smallest turn during
        // the 30 hidden frames would fail.
        const float hidden = rays->LocalEulerAngles().z;
        Run(30);
        EXPECT_EQ(rays->LocalEulerAngles().z, hidden) << "a hidden light stands still";
        // Both lights are shown again at the end of their round, which leaves the board as it was
        // for the checks that follow.
        rays->Parent()->SetActive(true);
        Run(1);
        EXPECT_GT(rays->LocalEulerAngles().z, hidden) << "and turns on once it shows again";
    }
    // Drawn behind what they light up: earlier siblings draw first.
    zp::Node* envelopeLight = FindNode("EnvelopeLight");
    ASSERT_NE(envelopeLight, nullptr);
    zp::Node* envelope = Board()->m_AllRed.Get();
    ASSERT_NE(envelope, nullptr);
    // Sibling positions can be compared only under the same parent, so that is asserted before the
    // order is.
    ASSERT_EQ(envelopeLight->Parent(), envelope->Parent());
    EXPECT_LT(envelopeLight->SiblingIndex(), envelope->SiblingIndex());
    EXPECT_EQ(envelope->ChildCount(), 0) << "the ornament's own children are the floating envelope's place";
    zp::Node* balanceLight = FindNode("WithDrawLight");
    ASSERT_NE(balanceLight, nullptr);
    ASSERT_EQ(balanceLight->Parent(), Board()->m_WithDraw->Parent());
    EXPECT_LT(balanceLight->SiblingIndex(), Board()->m_WithDraw->SiblingIndex());
}

} // namespace
} // namespace gametest
