// The packaged skins carry every part the dialogs look up, with the right kind of
// component, and the ad backgrounds follow the remote "cash_out" switch.
#include "DialogsFixture.h"

#include "platform/core/Log.h"
#include "platform/ui/Image.h"

namespace {

using screenstest::DialogsTest;

// One row per dialog: how to open it and which names its skin must hold, grouped by the type the
// lookup asks for. adBackground is the node whose visibility depends on the cash switch.
struct Parts {
    PanelName panel;
    std::vector<std::any> args;
    std::vector<const char*> nodes, texts, images, buttons;
    const char* adBackground;
};

// The result dialog is opened only as a loss, yet the row lists the parts of both outcomes, since
// the skin holds both.
std::vector<Parts> AllDialogs() {
    return {
        {PanelName::Panel_PassCheckpoint,
         PanelArgs<PanelName::Panel_PassCheckpoint>({.isWin = false}),
         {"Win", "Lose"},
         {"Now_Text", "Data_Text", "Lose_Now_Text", "Lose_Data_Text"},
         {"ImageBc"},
         {"Btn_Continue", "Btn_Lose_Continue", "Btn_Close"},
         "ImageBc"},
        {PanelName::Panel_Restart, {}, {}, {"NowText", "Max_Text"}, {"Image2"}, {"Btn_Continue", "Btn_Close"}, "Image2"},
        {PanelName::Panel_LevelUp, {}, {}, {"LeveNumber"}, {"ImageBc"}, {"Btn_Continue", "Btn_Close"}, "ImageBc"},
    };
}

using DialogPartsTest = DialogsTest;

TEST_F(DialogPartsTest, EverySkinHasThePartsItsDialogLooksUp) {
    for (const Parts& d : AllDialogs()) {
        SCOPED_TRACE(std::string(PanelNameName(d.panel)));
        // Capturing starts before the dialog opens, because the missing-node message would be
        // logged while it looks up its parts.
        zp::LogCapture logs;
        PanelBase* panel = Open(d.panel, d.args);
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->skin(), nullptr);
        EXPECT_FALSE(logs.Contains("界面缺少节点"));
        for (const char* name : d.nodes) EXPECT_NE(Part(panel, name), nullptr) << name;
        // A node of the right name is not enough here: the lookup has to yield the component type
        // asked for.
        for (const char* name : d.texts) EXPECT_NE(ComponentEx::SeachTrs<zp::Text>(panel->skin(), name), nullptr) << name;
        for (const char* name : d.images) EXPECT_NE(ComponentEx::SeachTrs<zp::Image>(panel->skin(), name), nullptr) << name;
        for (const char* name : d.buttons) EXPECT_NE(ComponentEx::SeachTrs<zp::Button>(panel->skin(), name), nullptr) << name;
        Press(panel, "Btn_Close");
        // Asserted because a dialog that stayed registered would disturb the next row.
        ASSERT_EQ(Registered(d.panel), nullptr);
        rt->RunFrame();
    }
}

TEST_F(DialogPartsTest, WithoutCashFeaturesTheAdBackgroundsStayHidden) {
    for (bool cashOut : {true, false}) {
        // The setting is stored before the dialogs open, and both values are tried: the background
        // must be active with cash on and inactive with it off.
        StoreConfig(cashOut);
        for (const Parts& d : AllDialogs()) {
            SCOPED_TRACE(std::string(PanelNameName(d.panel)) + (cashOut ? " with cash" : " without cash"));
            PanelBase* panel = Open(d.panel, d.args);
            ASSERT_NE(panel, nullptr);
            EXPECT_EQ(ActiveSelf(panel, d.adBackground), cashOut);
            Press(panel, "Btn_Close");
            ASSERT_EQ(Registered(d.panel), nullptr);
            rt->RunFrame();
        }
    }
}

} // namespace
