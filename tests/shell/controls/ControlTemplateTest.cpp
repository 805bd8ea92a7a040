// The extended controls built from node templates: their base widget's fields and their own.
#include "ControlsFixture.h"

#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "shell/controls/ButtonEx.h"
#include "shell/controls/ControlComponents.h"
#include "shell/controls/HyperlinkText.h"
#include "shell/controls/ItemClick.h"
#include "shell/controls/PolygonImage.h"
#include "shell/controls/ScrollRectEx.h"
#include "shell/controls/ToggleEx.h"

using namespace zp;
using namespace controls_test;

namespace {

// Parses JSON node templates, instantiates them under the canvas and checks that the resulting
// controls hold the values the template gave. One large panel covers the good case: fields
// inherited from the base widget, fields of the extended control, and references to other nodes
// written as paths. A second test feeds in single broken components and expects no instance at
// all. Both go through Make, which needs the control types registered in SetUp, since a template
// names its component types by string.
const char* kPanel = R"({
  "name": "Panel_Address",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
  "children": [
    {"name": "Btn_Close", "position": [400, 800], "rect": {"size": [120, 120]},
     "components": [
       {"type": "Image", "color": "#FF0000"},
       {"type": "ButtonEx", "interactable": false, "colors": {"disabledColor": [0.1, 0.2, 0.3, 0.4]}}
     ]},
    {"name": "List", "position": [0, 0], "rect": {"size": [400, 432]},
     "components": [{"type": "Image"},
                    {"type": "ScrollRectEx", "content": "./addContent", "horizontal": false, "inertia": false}],
     "children": [
       {"name": "addContent", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 432]},
        "children": [
          {"name": "0", "components": [{"type": "Image"}, {"type": "Button"}, {"type": "ItemClick"}],
           "children": [{"name": "Text", "components": [{"type": "Text", "text": "北京"}]}]},
          {"name": "1", "components": [{"type": "Image"}, {"type": "ItemClick", "button": "./Pick"}],
           "children": [{"name": "Pick", "components": [{"type": "Image"}, {"type": "Button"}]},
                        {"name": "Text", "components": [{"type": "Text", "text": "上海"}]}]},
          {"name": "2", "children": [{"name": "Text", "components": [{"type": "Text", "text": "广东"}]}]}
        ]}
     ]},
    {"name": "Toggle_Music", "position": [0, -400], "rect": {"size": [120, 60]},
     "components": [{"type": "Image"},
                    {"type": "ToggleEx", "isOn": true, "graphic": "Toggle_Music/Background/Checkmark", "CheckItemShow": true}],
     "children": [{"name": "Background", "children": [{"name": "Checkmark", "components": [{"type": "Image"}]}]}]},
    {"name": "Wheel", "position": [0, -700], "rect": {"size": [200, 200]},
     "components": [
       {"type": "PolygonCollider2D", "points": [[-100, -100], [100, -100], [0, 100]], "enabled": false},
       {"type": "PolygonImage", "sprite": "pop_p30", "raycastTarget": true, "color": "#00FF00"}
     ]},
    {"name": "Txt_Tips", "position": [0, 600], "rect": {"size": [800, 100]},
     "components": [{"type": "HyperlinkText", "text": "<a href=用户协议>协议</a>", "fontSize": 36, "alignment": "MiddleCenter"}]}
  ]
})";

struct ControlTemplateTest : ControlsTest {
    void SetUp() override {
        ControlsTest::SetUp();
        RegisterControlComponents();
    }
    // Returns null both when the text does not parse and when instantiation yields null, so
    // callers can't tell from the result which step failed. The error log is the other evidence.
    Node* Make(const std::string& text) {
        auto tmpl = Templates::Parse(text, "test");
        return tmpl ? Templates::Instantiate(*tmpl, canvas) : nullptr;
    }
};

TEST_F(ControlTemplateTest, ControlsLoadTheirBaseWidgetsFieldsAndTheirOwn) {
    Node* panel = Make(kPanel);
    ASSERT_NE(panel, nullptr);

    auto* close = panel->FindChild("Btn_Close")->GetComponent<ButtonEx>();
    ASSERT_NE(close, nullptr);
    EXPECT_FALSE(close->interactable);
    EXPECT_EQ(close->colors.disabledColor, Color(0.1f, 0.2f, 0.3f, 0.4f));

    auto* list = panel->FindChild("List")->GetComponent<ScrollRectEx>();
    ASSERT_NE(list, nullptr);
    // The path "./addContent" starts at the node that carries the component, here List. The
    // toggle's graphic path has no "./" and starts at the template's root instead.
    EXPECT_EQ(list->content.Get(), panel->FindChild("List/addContent"));
    EXPECT_FALSE(list->horizontal);
    EXPECT_FALSE(list->inertia);
    // The expected text is that of row "2", the last of the three. No frame is run after Make, so
    // CenterText has to be filled in while the template is instantiated.
    EXPECT_EQ(list->CenterText, "广东") << "enabled with three rows";

    auto* toggle = panel->FindChild("Toggle_Music")->GetComponent<ToggleEx>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(toggle->CheckItemShow);
    EXPECT_EQ(toggle->graphic->GetNode(), panel->FindChild("Toggle_Music/Background/Checkmark"));

    Node* wheel = panel->FindChild("Wheel");
    auto* image = wheel->GetComponent<PolygonImage>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Sprite(), "pop_p30");
    EXPECT_EQ(image->color, Color(0, 1, 0, 1));
    // The template does not name the collider, so the image has to pick up the one on its own
    // node, even though that one is disabled. The count below shows that no second collider was
    // added.
    EXPECT_EQ(image->mCollider.Get(), wheel->GetComponent<PolygonCollider2D>());
    EXPECT_EQ(wheel->GetComponents<PolygonCollider2D>().size(), 1u);
    // Wheel is centred at (0, -700), so this point is (0, 50) in its own space. At height 50 the
    // triangle reaches 25 to each side, and x = 0 is inside.
    EXPECT_EQ(ui->RaycastTop(Screen({0, -650})), wheel);
    // This point is (90, 90) in Wheel's space: within the rect's 100 on each side, but at height
    // 90 the triangle is only 5 wide to each side.
    EXPECT_NE(ui->RaycastTop(Screen({90, -610})), wheel) << "inside the rect, outside the triangle";

    auto* tips = panel->FindChild("Txt_Tips")->GetComponent<HyperlinkText>();
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->fontSize, 36);
    EXPECT_EQ(tips->alignment, TextAnchor::MiddleCenter);
    // The template's text holds the link markup, and GetHyperlinkInfo gives the rewritten form
    // with the label in a blue color tag.
    EXPECT_EQ(tips->GetHyperlinkInfo(), "<color=blue>协议</color>");

    // Rows: the own button, or the one named in the template.
    std::vector<int> picked;
    // Row "2" is left out because the template gives it no ItemClick. Row "0" has a Button on its
    // own node, and row "1" points to its child Pick.
    for (const char* row : {"0", "1"}) {
        auto* item = panel->FindChild(std::string("List/addContent/") + row)->GetComponent<ItemClick>();
        ASSERT_NE(item, nullptr);
        // Captures the local vector by reference, so the buttons may only be pressed while this
        // test body runs.
        item->mClickAction = [&](int index) { picked.push_back(index); };
    }
    // Press skips the pointer and raycasts, so only the link from button to item is tested. The
    // expected numbers are the names of the rows, also for Pick, whose own name is no number.
    panel->FindChild("List/addContent/0")->GetComponent<Button>()->Press();
    panel->FindChild("List/addContent/1/Pick")->GetComponent<Button>()->Press();
    EXPECT_EQ(picked, (std::vector<int>{0, 1}));
}

TEST_F(ControlTemplateTest, BadFieldsFailTheInstance) {
    const char* bad[] = {
        R"({"type": "ToggleEx", "CheckItemShow": "yes"})",
        R"({"type": "ButtonEx", "transition": "Wobble"})",
        R"({"type": "HyperlinkText", "fontSize": "big"})",
        R"({"type": "ItemClick", "button": "Nowhere"})",
        R"({"type": "ItemClick", "button": ""})",  // the root has no Button
    };
    for (const char* component : bad) {
        SCOPED_TRACE(component);
        // Made anew for each case, so an error logged by an earlier component can't satisfy the
        // count for a later one.
        LogCapture capture;
        // Wraps the fragment into a complete one-node template, so the component is the only thing
        // that can be wrong with it.
        EXPECT_EQ(Make(std::string(R"({"name": "Bad", "components": [)") + component + "]}"), nullptr);
        EXPECT_GE(capture.Count(LogLevel::Error), 1);
    }
}

} // namespace
