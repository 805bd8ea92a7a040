// The UI components built from node templates through the registry.
#include "UiFixture.h"

#include "platform/core/Template.h"

using namespace zp;
using namespace zp::test;

namespace {

// Both widget tests build this one panel. References such as "Tabs/Tab1/Check" are slash-separated
// node paths that start below the panel root, so renaming or moving a node means changing the
// paths to it here and in the FindChild calls. Positions matter as well: the pointer test taps and
// drags at fixed coordinates taken from them. Some values are given in a form the widget has to
// correct, such as 42.4 on a whole-number slider and "12a34" in an integer field.
const char* kPanel = R"({
  "name": "Panel_Test",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
  "components": [
    {"type": "Canvas", "overrideSorting": true, "sortingOrder": 3},
    {"type": "GraphicRaycaster"},
    {"type": "CanvasGroup", "alpha": 0.5, "blocksRaycasts": true}
  ],
  "children": [
    {"name": "Btn_Close", "position": [0, 600], "rect": {"size": [200, 100]},
     "components": [
       {"type": "Image", "color": "#FF000080", "sprite": "Sprites/close", "imageType": "Sliced"},
       {"type": "Button", "transition": "ColorTint", "colors": {"pressedColor": [0.5, 0.5, 0.5]}}
     ],
     "children": [
       {"name": "Label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "components": [{"type": "Text", "text": "<color=blue>关闭</color>", "fontSize": 32,
                        "alignment": "MiddleCenter", "horizontalOverflow": "Overflow", "raycastTarget": false}]}
     ]},
    {"name": "Tabs", "components": [{"type": "ToggleGroup", "allowSwitchOff": false}],
     "children": [
       {"name": "Tab1", "position": [-300, 300], "rect": {"size": [100, 100]},
        "components": [{"type": "Image"}, {"type": "Toggle", "isOn": true, "graphic": "Tabs/Tab1/Check", "group": "Tabs"}],
        "children": [{"name": "Check", "components": [{"type": "Image"}]}]},
       {"name": "Tab2", "position": [-100, 300], "rect": {"size": [100, 100]},
        "components": [{"type": "Image"}, {"type": "Toggle", "graphic": "Tabs/Tab2/Check", "group": "Tabs"}],
        "children": [{"name": "Check", "components": [{"type": "Image"}]}]}
     ]},
    {"name": "LoadSlider", "position": [0, 100], "rect": {"size": [400, 40]},
     "components": [{"type": "Image"},
                    {"type": "Slider", "maxValue": 100, "wholeNumbers": true, "value": 42.4,
                     "direction": "LeftToRight", "fillRect": "LoadSlider/Fill Area/Fill", "handleRect": "LoadSlider/Handle"}],
     "children": [
       {"name": "Fill Area", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
        "children": [{"name": "Fill", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
                      "components": [{"type": "Image", "imageType": "Filled", "fillMethod": "Horizontal", "fillOrigin": 0}]}]},
       {"name": "Handle", "rect": {"size": [20, 40]}}
     ]},
    {"name": "List", "position": [0, -300], "rect": {"size": [400, 400]},
     "components": [{"type": "Image"},
                    {"type": "ScrollRect", "content": "List/Content", "viewport": "List", "verticalScrollbar": "Bar",
                     "horizontal": false, "movementType": "Clamped", "inertia": false}],
     "children": [{"name": "Content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0.5, 1], "size": [0, 1000]}}]},
    {"name": "Bar", "position": [300, -300], "rect": {"size": [20, 400]},
     "components": [{"type": "Image"}, {"type": "Scrollbar", "handleRect": "Bar/Handle", "direction": "BottomToTop", "value": 1}],
     "children": [{"name": "Handle", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]}}]},
    {"name": "Input", "position": [0, -700], "rect": {"size": [300, 60]},
     "components": [{"type": "Image"},
                    {"type": "InputField", "textComponent": "Input/Text", "placeholder": "Input/Placeholder",
                     "contentType": "IntegerNumber", "characterLimit": 3, "text": "12a34"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "Text", "text": "amount"}]}]},
    {"name": "Fx", "components": [{"type": "ParticleSystem", "burstCount": 8, "startSpeed": [10, 20],
                                   "startColor": "yellow", "sortingOrder": 7, "startLifetime": 2}]},
    {"name": "Main Camera", "components": [{"type": "Camera", "orthographicSize": 480, "backgroundColor": [0, 0, 0.2]}]}
  ]
})";

// The runtime is given a raw pointer to graphics, which stays valid because TearDown resets the
// runtime before the fixture's members are destroyed.
struct TemplateTest : UiTest {
    FakeGraphics graphics;
    void SetUp() override {
        // The base SetUp must come first, since it creates the runtime, the ui pointer used below
        // and the canvas that Build parents to.
        UiTest::SetUp();
        RegisterUiComponents();
        ui->SetGraphics(&graphics);
        // The key must match the sprite path in kPanel, because FakeGraphics returns an empty
        // SpriteInfo for a path that is not registered.
        graphics.sprites["Sprites/close"] = SpriteInfo{9, 30, 30, {10, 10, 10, 10}};
    }
    // Returns null both when the text does not parse and when the instance cannot be made, so a
    // caller that needs to know why has to look at the log. On success the new node hangs under
    // the fixture's canvas.
    Node* Build(const std::string& text) {
        auto tmpl = Templates::Parse(text, "test");
        if (!tmpl) return nullptr;
        return Templates::Instantiate(*tmpl, canvas);
    }
};

TEST_F(TemplateTest, WidgetsLoadTheirFieldsAndReferences) {
    Node* panel = Build(kPanel);
    ASSERT_NE(panel, nullptr);
    // Some wiring waits for a frame, such as the link between a scroll view and its scrollbar, so
    // the checks come after one has run.
    Frame();

    auto* c = panel->GetComponent<Canvas>();
    EXPECT_TRUE(c->overrideSorting);
    EXPECT_EQ(c->sortingOrder, 3);
    EXPECT_FLOAT_EQ(panel->GetComponent<CanvasGroup>()->alpha, 0.5f);

    Node* close = panel->FindChild("Btn_Close");
    auto* img = close->GetComponent<Image>();
    // The last two hex digits are the alpha, and ToRgba8 packs red into the highest byte and alpha
    // into the lowest, so the digits read the same on both sides.
    EXPECT_EQ(img->color.ToRgba8(), 0xFF000080u);
    EXPECT_EQ(img->Sprite(), "Sprites/close");
    EXPECT_EQ(img->type, Image::Type::Sliced);
    auto* button = close->GetComponent<Button>();
    // The template gives three components, and the missing alpha becomes 1.
    EXPECT_EQ(button->colors.pressedColor, (Color{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(button->targetGraphic.Get(), img);  // its own image by default
    auto* label = panel->FindChild("Btn_Close/Label")->GetComponent<Text>();
    EXPECT_EQ(label->fontSize, 32);
    EXPECT_EQ(label->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(label->horizontalOverflow, HorizontalWrapMode::Overflow);
    EXPECT_FALSE(label->raycastTarget);
    // Only the two characters between the colour tags get quads; well-formed markup gets none.
    EXPECT_EQ(label->CharacterQuads().size(), 2u);

    auto* tab1 = panel->FindChild("Tabs/Tab1")->GetComponent<Toggle>();
    auto* tab2 = panel->FindChild("Tabs/Tab2")->GetComponent<Toggle>();
    auto* group = panel->FindChild("Tabs")->GetComponent<ToggleGroup>();
    EXPECT_EQ(tab1->Group(), group);
    EXPECT_EQ(tab1->graphic.Get(), panel->FindChild("Tabs/Tab1/Check")->GetComponent<Graphic>());
    EXPECT_TRUE(tab1->IsOn());
    EXPECT_FALSE(tab2->IsOn());
    // An off toggle hides its checkmark through the renderer alpha, so the node can still be found
    // by path.
    EXPECT_EQ(tab2->graphic->RendererAlpha(), 0);

    auto* slider = panel->FindChild("LoadSlider")->GetComponent<Slider>();
    // 42.4 lies within 0..100 and is rounded to 42 because wholeNumbers is set.
    EXPECT_FLOAT_EQ(slider->Value(), 42);
    // This fill image is of type Filled, so the slider drives its fillAmount, here 42 / 100.
    EXPECT_FLOAT_EQ(panel->FindChild("LoadSlider/Fill Area/Fill")->GetComponent<Image>()->fillAmount, 0.42f);
    EXPECT_EQ(slider->handleRect.Get(), panel->FindChild("LoadSlider/Handle"));

    auto* scroll = panel->FindChild("List")->GetComponent<ScrollRect>();
    auto* bar = panel->FindChild("Bar")->GetComponent<Scrollbar>();
    EXPECT_EQ(scroll->content.Get(), panel->FindChild("List/Content"));
    // Bar comes after List in the template, so this reference can only be resolved once later
    // siblings exist too.
    EXPECT_EQ(scroll->verticalScrollbar.Get(), bar);
    EXPECT_EQ(scroll->movementType, ScrollRect::MovementType::Clamped);
    EXPECT_FALSE(scroll->horizontal);

    auto* input = panel->FindChild("Input")->GetComponent<InputField>();
    // The letter is dropped before the limit counts: "12a34" becomes "1234" and then "123".
    // Cutting to three characters first would leave "12".
    EXPECT_EQ(input->Text(), "123");
    EXPECT_EQ(input->textComponent->text, "123");
    // The field already holds text, so its placeholder is switched off.
    EXPECT_FALSE(input->placeholder->Enabled());

    auto* fx = panel->FindChild("Fx")->GetComponent<ParticleSystem>();
    // The burst of 8 is still complete, since a single frame is far shorter than the lifetime of
    // 2.
    EXPECT_EQ(fx->ParticleCount(), 8);
    EXPECT_EQ(fx->sortingOrder, 7);
    EXPECT_EQ(fx->startColor, (Color{1, 1, 0, 1}));
    // A two-element array gives a range, with the second number as its maximum.
    EXPECT_FLOAT_EQ(fx->startSpeed.max, 20);

    auto* cam = Camera::Main(*rt);
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->orthographicSize, 480);
    EXPECT_EQ(cam->backgroundColor, (Color{0, 0, 0.2f, 1}));
}

TEST_F(TemplateTest, BuiltWidgetsWorkWithThePointer) {
    Node* panel = Build(kPanel);
    ASSERT_NE(panel, nullptr);
    Frame();
    auto* button = panel->FindChild("Btn_Close")->GetComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    // The panel fills the canvas, so a child's position is also its tap point: the button is 200
    // by 100 around (0, 600).
    Tap({0, 600});
    EXPECT_EQ(clicks, 1);

    auto* tab2 = panel->FindChild("Tabs/Tab2")->GetComponent<Toggle>();
    Tap({-100, 300});
    EXPECT_TRUE(tab2->IsOn());
    // Only Tab2 was tapped; Tab1 goes off because both toggles belong to the same group.
    EXPECT_FALSE(panel->FindChild("Tabs/Tab1")->GetComponent<Toggle>()->IsOn());

    // Dragging the list moves its content and the linked bar.
    Down({0, -400});
    // The press gets a frame of its own, and so does each move below, so the drag advances in
    // separate steps of 50 units.
    Frame();
    for (int i = 1; i <= 4; ++i) {
        Move({0, -400 + 50.0f * i});
        Frame();
    }
    Up({0, -200});
    Frame();
    // The pointer travels 200 units, but the content follows only from the first move past the
    // drag threshold, at y -350. From there to -200 is 150. With inertia off, the release adds
    // nothing.
    EXPECT_NEAR(panel->FindChild("List/Content")->AnchoredPosition().y, 150, 1e-3);
    // Content 1000 high in a view of 400 leaves 600 to scroll, and the bar reads 1 at the top, so
    // the value is 1 - 150 / 600 = 0.75.
    EXPECT_NEAR(panel->FindChild("Bar")->GetComponent<Scrollbar>()->Value(), 0.75f, 1e-4);
}

TEST_F(TemplateTest, BadFieldsFailTheInstance) {
    struct Case {
        const char* what;
        std::string json;
        // A fragment the error message must contain, usually the offending path, value or field
        // name, which ties the failure to the intended cause.
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"missing path",
         R"({"name": "P", "components": [{"type": "Slider", "fillRect": "Nope/Fill"}]})", "Nope/Fill"},
        {"node without the component",
         R"({"name": "P", "components": [{"type": "Toggle", "graphic": ""}]})", "has no graphic"},
        {"bad colour", R"({"name": "P", "components": [{"type": "Image", "color": "#GG0000"}]})", "colour"},
        {"unknown enumeration",
         R"({"name": "P", "components": [{"type": "Text", "alignment": "Diagonal"}]})", "Diagonal"},
        {"wrong type", R"({"name": "P", "components": [{"type": "Canvas", "sortingOrder": "top"}]})", "sortingOrder"},
        {"bad range", R"({"name": "P", "components": [{"type": "ParticleSystem", "startSize": [1, 2, 3]}]})",
         "startSize"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps an earlier case's message from satisfying this one.
        LogCapture log;
        EXPECT_EQ(Build(c.json), nullptr) << c.what;
        EXPECT_TRUE(log.Contains(LogLevel::Error, c.logged)) << c.what;
    }
    // The canvas starts without children, so a count of 0 shows that the failed builds left no
    // partial nodes behind.
    EXPECT_EQ(canvas->ChildCount(), 0);
}

} // namespace
