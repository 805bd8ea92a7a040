// The phone-fragment draw's skin and what its code finds in it by name: every node the code
// looks up, once, with the widget it drives; the eight wheel slots as toggles of one group,
// each with its caption and its light; the pop-up, the address sheet and the picker hidden
// until the code shows them, and the developer buttons hidden; a tap in the middle of every
// button of each layer reaching that button at every canvas height; the longest texts the
// code writes fitting their places.
#include "tests/skins/SkinFixture.h"

#include "economy/phone/PhoneComponents.h"
#include "economy/phone/PhoneRules.h"
#include "shell/controls/ComponentEx.h"
#include "shell/controls/ControlComponents.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skinstest {
namespace {

// What the lookup test demands of a node beyond being there. Node asks for nothing more, and
// Toggles asks for a ToggleGroup on the node itself; the toggles under it are checked in the wheel
// test.
enum class Kind { Node, Text, Button, Slider, Input, Toggles };

// The active flag is compared with ActiveSelf, the node's own switch, so a node under a hidden
// root can still be listed as true: Btn_Prize_Close is true although its pop-up Prize_Image is
// false.
struct Lookup {
    const char* name;
    Kind kind;
    bool active;
};

// Each name must be unique in the whole skin and not just within its layer, because the test
// counts matches from the skin's root. Adding a second node under one of these names fails the row
// even if it lies in another layer.
const Lookup kLookups[] = {
    {"Prize", Kind::Toggles, true},          {"Btn_Play", Kind::Button, true},
    {"Null_Image", Kind::Node, true},        {"Play_Text", Kind::Text, true},
    {"Play_Nub", Kind::Text, true},          {"Lockmtmp", Kind::Node, false},
    {"Tomorrow_Text", Kind::Text, false},    {"Btn_Lock", Kind::Button, true},
    {"Text_Lock", Kind::Text, true},         {"Lock_Image", Kind::Node, true},
    {"Lock_Text", Kind::Text, true},         {"Btn_Synthesis", Kind::Button, true},
    {"Text_Synthesis", Kind::Text, true},    {"Synthesis_Image", Kind::Node, true},
    {"Synthesis_Text", Kind::Text, true},    {"Exchange_Text", Kind::Text, true},
    {"ExchangeSlider", Kind::Slider, true},  {"Prize_Image", Kind::Node, false},
    {"Prize_Bg_Image", Kind::Node, true},    {"Congratulations_Text", Kind::Text, true},
    {"Stillbad_Text", Kind::Text, true},     {"Btn_Prize_Close", Kind::Button, true},
    {"Btn_Prize_Continue", Kind::Button, true}, {"Btn_Shippingaddress", Kind::Button, true},
    {"Btn_30", Kind::Button, false},         {"Btn_QK", Kind::Button, false},
    {"Btn_Close", Kind::Button, true},       {"AddressSheet", Kind::Node, false},
    {"InputField", Kind::Input, true},       {"InputField (1)", Kind::Input, true},
    {"InputCity", Kind::Input, true},        {"InputDetail", Kind::Input, true},
    {"Btn_City", Kind::Button, true},        {"Btn_SaveAddress", Kind::Button, true},
    {"Btn_AddressClose", Kind::Button, true}, {"AddressPicker", Kind::Node, false},
    {"addContent", Kind::Node, true},        {"provice", Kind::Text, true},
    {"city", Kind::Text, false},             {"area", Kind::Text, false},
    {"Btn_PickerClose", Kind::Button, true}, {"AddressItem", Kind::Node, false},
};

// Registration comes before LoadPanel so that the control and phone components are known when the
// skin is built. Every test here loads through this function, so registering has to bear being
// repeated in one process.
zp::Node* Load(SkinRun& run) {
    RegisterControlComponents();
    RegisterPhoneComponents();
    return run.LoadPanel("Panel/Panel_Phone");
}

TEST(PhoneSkin, EveryNodeTheCodeLooksUpIsThereOnceWithItsWidget) {
    SkinRun run(1920);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr) << "the skin does not load";
    for (const Lookup& l : kLookups) {
        SCOPED_TRACE(l.name);
        const std::vector<zp::Node*> found = NodesNamed(skin, l.name);
        // Fatal on purpose: found[0] below needs an element. It also ends the whole test, so the
        // rows after a missing or doubled name are not checked in that run.
        ASSERT_EQ(found.size(), 1u) << "a search by name must find exactly this node";
        zp::Node* n = found[0];
        EXPECT_EQ(n->ActiveSelf(), l.active);
        switch (l.kind) {
            case Kind::Node: break;
            case Kind::Text: EXPECT_NE(n->GetComponent<zp::Text>(), nullptr); break;
            case Kind::Button: EXPECT_NE(n->GetComponent<zp::Button>(), nullptr); break;
            case Kind::Slider: {
                auto* slider = n->GetComponent<zp::Slider>();
                ASSERT_NE(slider, nullptr);
                EXPECT_EQ(slider->maxValue, 100.0f) << "ten fragments fill it";
                EXPECT_FALSE(slider->interactable) << "the player does not move it";
                break;
            }
            case Kind::Input: EXPECT_NE(n->GetComponent<zp::InputField>(), nullptr); break;
            case Kind::Toggles: EXPECT_NE(n->GetComponent<zp::ToggleGroup>(), nullptr); break;
        }
    }
    // The three tabs each have their underline.
    for (const char* tab : {"provice", "city", "area"}) EXPECT_NE(skin->Find(tab)->FindChild("line"), nullptr) << tab;
    // The list scrolls its container, and its rows come from the row the skin keeps.
    zp::Node* content = skin->Find("addContent");
    // Checked in both directions: the container must lie under a ScrollRect, and that ScrollRect
    // must name this very container as its content, or dragging would move some other node.
    auto* scroll = content->GetComponentInParent<zp::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->content.Get(), content);
    // The row is inactive in the skin, so this relies on Find reaching hidden nodes.
    EXPECT_NE(skin->Find("AddressItem")->FindChild("Text"), nullptr);
    EXPECT_EQ(skin->Find("InputField (1)")->GetComponent<zp::InputField>()->contentType, zp::InputField::ContentType::Pin);
    ExpectEveryButtonTakesTaps(skin);
}

// The index i ties everything together: toggles come in hierarchy order, caption i must be
// phone::kCaptions[i], and slot i must stand beside slot i + 1. Reordering the slots in the skin
// therefore breaks the captions or the ring, even if it looks the same on screen.
TEST(PhoneSkin, TheWheelIsEightSlotsOfOneGroupEachWithItsCaptionAndItsLight) {
    SkinRun run(1920);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    zp::Node* prize = skin->Find("Prize");
    auto* group = prize->GetComponent<zp::ToggleGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->allowSwitchOff) << "one slot is always lit";
    const std::vector<zp::Toggle*> toggles = prize->GetComponentsInChildren<zp::Toggle>(true);
    ASSERT_EQ(toggles.size(), 8u);
    std::vector<zp::Vec3> places;
    for (std::size_t i = 0; i < toggles.size(); ++i) {
        SCOPED_TRACE(i);
        zp::Node* slot = toggles[i]->GetNode();
        EXPECT_EQ(toggles[i]->Group(), group);
        ASSERT_NE(toggles[i]->graphic.Get(), nullptr) << "the light of the lit slot";
        // The light must belong to its own slot; a graphic borrowed from a neighbour would light
        // the wrong place.
        EXPECT_TRUE(toggles[i]->graphic->GetNode()->IsChildOf(slot));
        // Searched from the slot and not from the skin, since each of the eight slots has a node
        // of this name. That is also why Text_Prize has no row in kLookups.
        auto* caption = ComponentEx::SeachTrs<zp::Text>(slot, "Text_Prize");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text, phone::kCaptions[i]) << "the skin shows what the code writes";
        // The slots take no taps: only the play button starts the light.
        for (auto* image : slot->GetComponentsInChildren<zp::Image>(true)) EXPECT_FALSE(image->raycastTarget);
        places.push_back(slot->LocalPosition());
    }
    // In hierarchy order the slots go round the wheel clockwise: each next to the one before.
    for (std::size_t i = 0; i < places.size(); ++i) {
        // The modulo closes the ring: after slot 7 comes slot 0, so the last step is measured like
        // the others.
        const zp::Vec3 a = places[i], b = places[(i + 1) % places.size()];
        // The sum of both axis distances is one grid step, 262 units give or take 1. Moving from
        // (0, 0) to (262, 0) gives 262 + 0 and passes; a diagonal move to (262, 262) gives 524 and
        // fails, as does a step that skips a slot in a row.
        EXPECT_NEAR(std::abs(a.x - b.x) + std::abs(a.y - b.y), 262, 1) << "slot " << i << " to the next";
    }
}

class PhoneSkinPage : public ::testing::TestWithParam<int> {};

// Each layer is brought up in turn, and for each of its buttons the centre of its rect is
// converted to screen coordinates and raycast. What comes back must be that button or something
// inside it, so an overlapping picture that takes taps makes the test fail.
TEST_P(PhoneSkinPage, ATapInTheMiddleOfEachButtonOfEachLayerReachesIt) {
    SkinRun run(GetParam());
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    // The layers from the bottom up: the wheel page, the pop-up, the sheet, the picker. Each
    // shows over the one before.
    const std::vector<std::vector<const char*>> layers = {
        {"Btn_Play", "Btn_Lock", "Btn_Synthesis", "Btn_Shippingaddress", "Btn_Close", "Btn_30", "Btn_QK"},
        {"Btn_Prize_Close", "Btn_Prize_Continue"},
        {"Btn_City", "Btn_SaveAddress", "Btn_AddressClose"},
        {"Btn_PickerClose"},
    };
    // Parallel to layers by index, so both lists must grow together. The wheel page has no root of
    // its own to switch, hence the null.
    const char* roots[] = {nullptr, "Prize_Image", "AddressSheet", "AddressPicker"};
    int tapped = 0;
    for (std::size_t layer = 0; layer < layers.size(); ++layer) {
        for (const char* root : roots) {
            // Every root is switched off first, so that what an earlier pass left open cannot
            // cover the layer under test.
            if (root) skin->Find(root)->SetActive(false);
        }
        if (roots[layer]) {
            skin->Find(roots[layer])->SetActive(true);
            // The picker opens from the sheet and is tested with the sheet still showing beneath
            // it, where a tap could wrongly land.
            if (layer == 3) skin->Find("AddressSheet")->SetActive(true);
        }
        // The developer buttons are hidden in the skin and a hidden node takes no tap, so they are
        // switched on for the wheel page alone.
        for (const char* name : {"Btn_30", "Btn_QK"}) skin->Find(name)->SetActive(layer == 0);
        // A frame passes between switching the layers and raycasting, so that the taps meet the
        // new state.
        run.Runtime().RunFrames(1);
        for (const char* name : layers[layer]) {
            SCOPED_TRACE(name);
            zp::Node* n = skin->Find(name);
            ++tapped;
            zp::Node* hit = run.Ui().RaycastTop(run.Ui().CanvasToScreen(RectBox(n).Centre()));
            ASSERT_NE(hit, nullptr) << "nothing takes the tap";
            // The hit may be a picture or label inside the button, so the nearest Button at or
            // above it is taken as the owner. If there is none, owner ends as null and the
            // comparison fails.
            zp::Node* owner = hit;
            while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
            EXPECT_EQ(owner, n) << "the tap lands on " << hit->Path();
            // On the screen, whatever its height.
            const Box box = RectBox(n);
            // The canvas has its origin in the middle: at a height of 1920 the button must lie
            // between -960 and 960.
            EXPECT_GE(box.bottom, -run.CanvasHeight() * 0.5f);
            EXPECT_LE(box.top, run.CanvasHeight() * 0.5f);
        }
    }
    // Counted by name over the whole skin, hidden layers included. The lists above hold 7 + 2 + 3
    // + 1 = 13 names, so a new button fails here until it is put in its layer.
    int buttons = 0;
    Walk(skin, [&](zp::Node* n) { buttons += n->Name().starts_with("Btn") ? 1 : 0; });
    EXPECT_EQ(tapped, buttons) << "every button of the skin lies in one of the layers";
}

INSTANTIATE_TEST_SUITE_P(CanvasHeights, PhoneSkinPage, ::testing::ValuesIn(CanvasHeights()), HeightName);

TEST(PhoneSkin, TheLongestTextsTheCodeWritesFitTheirPlaces) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    struct Fit {
        const char* label;
        // A string of its own, so the texts built by the phone functions live as long as the
        // table.
        std::string text;
    };
    // Most texts come from the functions in phone, so a change of wording or number format there
    // is measured here too. A label that takes several texts has a row for each, as Stillbad_Text
    // does.
    const Fit fits[] = {
        {"Congratulations_Text", phone::FragmentsWonText(0.5f)},
        {"Stillbad_Text", phone::FragmentsLeftText(1.5f)},
        {"Stillbad_Text", phone::CashLeftText(0.01f)},
        {"Exchange_Text", phone::ExchangeText(8.5f)},
        {"Lock_Text", phone::VideoTask(3).caption},
        {"Synthesis_Text", phone::RedPacketTask(31, 1).caption},
        {"Text_Lock", "已完成"},
        {"Play_Nub", phone::ChancesText(99)},
        {"InputCity", "新疆维吾尔自治区 伊犁哈萨克自治州 察布查尔锡伯自治县"},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        zp::Node* node = skin->Find(f.label);
        ASSERT_NE(node, nullptr);
        zp::Text* label = node->GetComponent<zp::Text>();
        if (!label) {
            // An entry field: its text child, which wraps a long address onto a second line.
            zp::Node* text = node->FindChild("Text");
            label = text->GetComponent<zp::Text>();
            ASSERT_NE(label, nullptr);
            label->text = f.text;
            // A wrapped text is limited by height, not width, so the height and the number of
            // lines are compared instead.
            EXPECT_LE(label->PreferredHeight(), text->RectSize().y);
            EXPECT_LE(label->LineCount(), 2);
            continue;
        }
        label->text = f.text;
        EXPECT_LE(label->PreferredWidth(), node->RectSize().x);
    }
}

} // namespace
} // namespace skinstest
