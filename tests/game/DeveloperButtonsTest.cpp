// The board's developer buttons: "Btn_Gm" credits the amount typed into "InputField_",
// "Btn_Gm2" reports an active day to the backend. Only a developer build shows them; the
// tests below show them themselves to reach the handlers in any build.
#include "tests/game/GameFixture.h"

#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "board/BoardButtons.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/core/Log.h"
#include "platform/json/NumberFormat.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace gametest {
namespace {

const char* const kDeveloperNodes[] = {"Btn_Gm", "InputField_", "Btn_Gm2"};

class DeveloperButtonsTest : public GameTest {
protected:
    void SetUp() override { StartGame(); }

    void ShowDeveloperButtons() {
        for (const char* name : kDeveloperNodes) {
            zp::Node* node = FindNode(name);
            ASSERT_NE(node, nullptr) << name;
            node->SetActive(true);
        }
    }
    zp::InputField* Field() {
        zp::Node* node = FindNode("InputField_");
        return node ? node->GetComponent<zp::InputField>() : nullptr;
    }
};

TEST_F(DeveloperButtonsTest, ShowOnlyInADeveloperBuild) {
    for (const char* name : kDeveloperNodes) {
        SCOPED_TRACE(name);
        zp::Node* node = FindNode(name);
        ASSERT_NE(node, nullptr) << "every skin has them";
        EXPECT_EQ(node->ActiveInHierarchy(), BuildConfig::DeveloperBuild())
            << (BuildConfig::DeveloperBuild() ? "a developer build shows them" : "a player never sees them");
    }
    ASSERT_NE(Field(), nullptr);
    EXPECT_EQ(Field()->contentType, zp::InputField::ContentType::DecimalNumber) << "the field takes numbers";
}

TEST_F(DeveloperButtonsTest, CreditTheTypedAmountAndRefuseAnythingElse) {
    // The login answer sets the balance; it comes first.
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "logged in";
    ShowDeveloperButtons();
    zp::InputField* field = Field();
    ASSERT_NE(field, nullptr);
    // The field of the skin only takes numbers, but the button must not rely on its skin.
    field->contentType = zp::InputField::ContentType::Standard;
    struct Case {
        const char* typed;
        float credited;  // 0: nothing
        const char* why;  // in the log line of a refusal
    };
    const Case cases[] = {
        {"12.5", 12.5f, nullptr},
        {" 3 ", 3.0f, nullptr},
        {"0.01", 0.01f, nullptr},
        {"10000", 10000.0f, nullptr},
        {"", 0, "no amount typed"},
        {"   ", 0, "no amount typed"},
        {"abc", 0, "not a number"},
        {"12abc", 0, "not a number"},
        {"1,5", 0, "not a number"},
        {"nan", 0, "not a finite number"},
        {"inf", 0, "not a finite number"},
        {"1e999", 0, "out of range"},
        {"-5", 0, "not a positive amount"},
        {"0", 0, "not a positive amount"},
        {"0.004", 0, "not a positive amount"},  // less than a fen: the balance would not move
        {"0.009", 0, "not a positive amount"},
        {"10000.5", 0, "more than 10000"},
        {"1e30", 0, "more than 10000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        DataManager::setCurrentMoney(1.0f);
        field->SetText(c.typed);
        ASSERT_EQ(field->Text(), c.typed);
        zp::LogCapture logs;
        const int flies = FindNode("FlyNumber") ? 1 : 0;
        Tap(FindNode("Btn_Gm"));
        EXPECT_NEAR(DataManager::getCurrentMoney(), 1.0f + c.credited, 1e-3);
        if (c.why) {
            EXPECT_TRUE(logs.Contains("nothing credited")) << "a refusal says so";
            EXPECT_TRUE(logs.Contains(c.why)) << "and why";
            EXPECT_EQ(FindNode("FlyNumber") ? 1 : 0, flies) << "nothing flies to the balance";
        } else {
            EXPECT_FALSE(logs.Contains("nothing credited"));
        }
        RunSeconds(2.5f);  // any fly-number has arrived
    }
}

TEST_F(DeveloperButtonsTest, ACreditShowsOnTheBoardLikeAnyCredit) {
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "logged in";
    ShowDeveloperButtons();
    Field()->SetText("2.35");
    Tap(FindNode("Btn_Gm"));
    EXPECT_NEAR(DataManager::getCurrentMoney(), 2.35f, 1e-4) << "credited and stored";
    EXPECT_NE(FindNode("FlyNumber"), nullptr) << "the amount flies to the balance like any credit";
    RunSeconds(3.2f);
    EXPECT_EQ(Board()->m_FlyEND->text, "2.35") << "and the balance counted up to it";
}

TEST_F(DeveloperButtonsTest, ActivePlusOneReportsTodayToTheBackend) {
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "logged in";
    ShowDeveloperButtons();
    // Forget what the start-up report brought: only the button's report can bring it back.
    WithdrawalData::ActivityDayNumber = 0;
    Tap(FindNode("Btn_Gm2"));
    EXPECT_TRUE(RunUntil([] { return WithdrawalData::ActivityDayNumber >= 1; }, 5))
        << "the backend answered with the active days, today among them";
}

} // namespace
} // namespace gametest
