// The phone-fragment draw: a wheel of eight prizes around a play button. Chances come free,
// from rewarded videos (up to three) and from red packets opened with a video (a credit per
// ten); a draw runs the light round the wheel for two or three laps and stops on a slot chosen
// by weighted chance, mostly fragments of a phone, with a pop-up for what it gave. The tables
// stop fragment prizes before the tenth fragment can be reached.
// The panel also keeps the player's shipping address: an address sheet whose district comes
// from the picker (AddressView) and whose entries are stored in the player's local state.
#pragma once

#include "economy/phone/PhoneRules.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <array>
#include <string>
#include <vector>

namespace zp {
class InputField;
class Node;
class Slider;
class Text;
class Toggle;
}

class Panel_Phone : public PanelBase {
public:
    // Seconds the light stays on each slot.
    static constexpr float kStepSeconds = 0.15f;
    static constexpr const char* kStepInvoke = "LightNextSlot";

    static constexpr const phone::Weights& GetRange0 = phone::GetRange0;
    static constexpr const phone::Weights& GetRange1 = phone::GetRange1;
    static constexpr const phone::Weights& GetRange2 = phone::GetRange2;
    static constexpr const phone::Weights& GetRange3 = phone::GetRange3;
    static constexpr const phone::Weights& GetRange4 = phone::GetRange4;

    std::array<std::string, phone::kSlots> AllPrzie;
    // One toggle per wheel slot, in hierarchy order under "Prize".
    std::vector<zp::Ref<zp::Toggle>> m_AllToggle;
    // The lit slot; a draw starts where the previous one of this panel stopped.
    int m_Num = 0;
    // Laps completed in the running draw.
    int frequency = 0;
    // No draw is running.
    bool Play_Open = true;

    zp::Ref<zp::Node> Lock_Image, Synthesis_Image, Prize_Image, Tomorrow_Text, Lockmtmp;
    zp::Ref<zp::Text> Exchange_Text, Play_Nub, Congratulations_Text, Stillbad_Text;
    zp::Ref<zp::Slider> ExchangeSlider;
    zp::Ref<zp::InputField> InputField, InputField1;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    void Close() override;
    void OnDestroy() override;

    // Shows the counters as they stand: the two task buttons and the play area.
    void Refresh();
    // Starts a draw unless one is running; false when one was.
    bool RunDraw();
    // The draw in progress (valid while Play_Open is false).
    const phone::Draw& CurrentDraw() const { return m_draw; }

    // Gives what `slot` wins to the player's state: the fragments of a fragment slot (cash
    // slots only show their amount). The panel's end of a draw and the tests go through here.
    static void Award(int slot);

    // --- the shipping address ---
    void OpenAddressSheet();
    // Stores the sheet's entries when they are complete; false (with a tip) when not.
    bool SaveAddress();

private:
    void FindParts();
    void ShowFragments();
    void LightNextSlot();
    void EndDraw(int slot);
    // A draw that is cut short (the panel closes) still pays what it had chosen.
    void SettleRunningDraw();
    void TapPlay();
    void TapVideoTask();
    void TapRedPacketTask();
    void ShowPrizePopup(const std::string& sprite, const std::string& won, const std::string& left);
    zp::Node* Part(const char* name);
    // The toast, only while no other is on the screen; and always.
    static void TipWhenFree(const std::string& text);
    static void Tip(const std::string& text);

    phone::Draw m_draw;
    bool m_closed = false;
    zp::Ref<zp::Node> m_sheet;
};
