// The phone-fragment draw's pages over the board against their golden pictures, each reached
// as a player gets there: the wheel at rest, a slot lit mid-draw, the two prize pop-ups, the
// address sheet and the picker on a city's districts.
#include "tests/game/GameFixture.h"

#include "economy/phone/AddressView.h"
#include "economy/phone/Panel_Phone.h"
#include "platform/render/RenderSystem.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

#include "platform/ui/InputField.h"
#include "platform/ui/Text.h"

namespace gametest {
namespace {

class PhoneGoldenTest : public GameTest {
protected:
    void SetUp() override {
        StartAfterTheBackend();
        if (HasFatalFailure()) return;
        DataManager::setCurrentMoney(12.34f);
        DataManager::setCurrentDebris(3.5f);
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Phone>();
        RunSeconds(0.8f);
        ASSERT_NE(Phone(), nullptr);
        // A player's panel, in a developer build too (its developer buttons hidden), so that
        // the pictures are the same in every build.
        for (const char* name : {"Btn_30", "Btn_QK"}) Part(name)->SetActive(false);
    }
    Panel_Phone* Phone() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Phone);
        return it == panels.end() ? nullptr : static_cast<Panel_Phone*>(it->second.Get());
    }
    zp::Node* Part(std::string_view name) { return Phone()->skin()->Find(name); }
    void TapPart(std::string_view name) {
        zp::Node* node = Part(name);
        ASSERT_NE(node, nullptr) << name;
        Tap(node);
    }
    ::testing::AssertionResult Matches(const char* golden) {
        return zp::test::MatchesGolden(game->Renderer().CaptureFrame(), golden, {24, 0.004});
    }
    // Draws until one ends on a slot of the kind asked for (the seeded draws repeat).
    void DrawUntil(phone::PrizeKind kind) {
        for (int i = 0; i < 40; ++i) {
            DataManager::setCurrentLottery(1);
            Phone()->Refresh();
            TapPart("Btn_Play");
            ASSERT_FALSE(Phone()->Play_Open);
            const bool wanted = phone::PrizeOf(Phone()->CurrentDraw().slot).kind == kind;
            ASSERT_TRUE(RunUntil([&] { return Phone()->Play_Open; }, 8));
            RunSeconds(0.5f);  // the pop-up has popped in
            if (wanted) return;
            if (Part("Prize_Image")->ActiveSelf()) TapPart("Btn_Prize_Close");
            DataManager::setCurrentDebris(3.5f);
        }
        FAIL() << "no such prize in 40 draws";
    }
};

TEST_F(PhoneGoldenTest, TheWheelAtRestAndMidDraw) {
    EXPECT_TRUE(Matches("phone_wheel"));
    TapPart("Btn_Play");
    RunSeconds(0.5f);  // three slots on
    EXPECT_TRUE(Matches("phone_wheel_lit"));
}

TEST_F(PhoneGoldenTest, TheFragmentPopUp) {
    DrawUntil(phone::PrizeKind::Fragments);
    EXPECT_TRUE(Matches("phone_prize_fragments"));
}

TEST_F(PhoneGoldenTest, TheCashPopUp) {
    DrawUntil(phone::PrizeKind::Cash);
    EXPECT_TRUE(Matches("phone_prize_cash"));
}

TEST_F(PhoneGoldenTest, TheAddressSheetAndThePickerOnTheDistricts) {
    TapPart("Btn_Shippingaddress");
    RunSeconds(4.0f);  // its tip has gone
    Part("InputField")->GetComponent<zp::InputField>()->SetText("张三");
    Part("InputField (1)")->GetComponent<zp::InputField>()->SetText("13800138000");
    Run(2);
    EXPECT_TRUE(Matches("phone_address"));

    TapPart("Btn_City");
    Run(2);
    auto* picker = Part("AddressPicker")->GetComponent<AddressView>();
    ASSERT_NE(picker, nullptr);
    picker->OnItemClick(18);  // 广东省
    Run(2);
    picker->OnItemClick(2);  // 深圳市
    RunSeconds(0.3f);
    EXPECT_TRUE(Matches("phone_picker_districts"));
}

} // namespace
} // namespace gametest
