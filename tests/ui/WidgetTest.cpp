// Buttons, toggles and their groups, sliders, scroll views and input fields.
#include "UiFixture.h"

using namespace zp;
using namespace zp::test;

namespace {

struct WidgetTest : UiTest {};

TEST_F(WidgetTest, ButtonClicksOnlyWhenUsable) {
    Image* img = MakeImage("Btn", nullptr, {0, 0}, {200, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    int clicks = 0;
    const int id = button->onClick.AddListener([&] { ++clicks; });
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);

    button->interactable = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    button->interactable = true;

    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Tap({0, 0});
    EXPECT_EQ(clicks, 1);
    img->GetNode()->AddComponent<CanvasGroup>()->ignoreParentGroups = true;  // shields it again
    Tap({0, 0});
    EXPECT_EQ(clicks, 2);

    button->onClick.RemoveListener(id);
    Tap({0, 0});
    EXPECT_EQ(clicks, 2);
    // Press() clicks from code; a listener may remove itself while the event runs.
    int once = 0;
    int self = 0;
    self = button->onClick.AddListener([&] {
        ++once;
        button->onClick.RemoveListener(self);
    });
    button->Press();
    button->Press();
    EXPECT_EQ(once, 1);
}

struct ToggleGroupTest : UiTest {
    ToggleGroup* group = nullptr;
    std::vector<Toggle*> toggles;
    std::vector<std::string> events;

    void Build(bool allowSwitchOff) {
        Node* g = rt->CreateNode("Group", canvas);
        group = g->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        for (int i = 0; i < 3; ++i) {
            Image* bg = MakeImage("T" + std::to_string(i), g, {i * 200.0f, 0}, {100, 100});
            Image* check = MakeImage("Check", bg->GetNode(), {0, 0}, {50, 50});
            auto* t = bg->GetNode()->AddComponent<Toggle>();
            t->graphic = check;
            t->SetGroup(group);
            t->onValueChanged.AddListener([this, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
            toggles.push_back(t);
        }
        Frame();  // the group starts: with switch-off not allowed the first goes on
    }
    Vec2 At(int i) const { return {i * 200.0f, 0}; }
};

TEST_F(ToggleGroupTest, OneOnAtATime) {
    Build(false);
    EXPECT_TRUE(toggles[0]->IsOn());
    EXPECT_EQ(events, std::vector<std::string>{"0+"});
    events.clear();

    Tap(At(1));
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "1+"}));
    EXPECT_FALSE(toggles[0]->IsOn());
    EXPECT_TRUE(toggles[1]->IsOn());
    EXPECT_EQ(group->ActiveToggles(), std::vector<Toggle*>{toggles[1]});
    // The checkmarks follow.
    EXPECT_EQ(toggles[0]->graphic->RendererAlpha(), 0);
    EXPECT_EQ(toggles[1]->graphic->RendererAlpha(), 1);

    // The one that is on cannot be switched off: nothing changes, nothing is sent.
    events.clear();
    Tap(At(1));
    EXPECT_TRUE(toggles[1]->IsOn());
    EXPECT_TRUE(events.empty());
    toggles[1]->SetIsOn(false);
    EXPECT_TRUE(toggles[1]->IsOn());

    // From code, without notification.
    toggles[2]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(toggles[1]->IsOn());

    // A toggle that is not interactable ignores taps.
    toggles[0]->interactable = false;
    Tap(At(0));
    EXPECT_FALSE(toggles[0]->IsOn());
}

TEST_F(ToggleGroupTest, AllowSwitchOffAndLeavingTheGroup) {
    Build(true);
    EXPECT_FALSE(group->AnyTogglesOn());
    Tap(At(2));
    Tap(At(2));
    EXPECT_EQ(events, (std::vector<std::string>{"2+", "2-"}));

    // Out of the group, toggles are independent.
    toggles[0]->SetGroup(nullptr);
    toggles[0]->SetIsOn(true);
    toggles[1]->SetIsOn(true);
    EXPECT_TRUE(toggles[0]->IsOn());
    EXPECT_TRUE(toggles[1]->IsOn());
    // An inactive toggle leaves its group.
    toggles[1]->GetNode()->SetActive(false);
    EXPECT_EQ(group->Toggles().size(), 1u);
    toggles[2]->SetIsOn(true);
    group->SetAllTogglesOff();
    EXPECT_FALSE(toggles[2]->IsOn());
}

TEST_F(WidgetTest, SliderClampsRoundsAndDrivesItsParts) {
    Node* s = MakeImage("Slider", nullptr, {0, 0}, {400, 40})->GetNode();
    Node* area = FullScreen("Fill Area", s);
    Node* fill = FullScreen("Fill", area);
    fill->AddComponent<Image>();
    Node* handleArea = FullScreen("Handle Area", s);
    Node* handle = rt->CreateNode("Handle", handleArea);
    handle->SetSizeDelta({20, 40});
    handle->AddComponent<Image>();
    auto* slider = s->AddComponent<Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    std::vector<float> changes;
    slider->onValueChanged.AddListener([&](float v) { changes.push_back(v); });

    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, 5, 1},      {0, 1, false, -3, 0},
        {0, 10, true, 2.6f, 3},      {0, 10, true, 2.4f, 2},   {0, 10, true, 12, 10},
        {10, 0, false, 12, 10},      {5, 5, false, 7, 5},      {0, 1, false, std::nanf(""), 0},
    };
    for (const Case& c : cases) {
        slider->minValue = c.min;
        slider->maxValue = c.max;
        slider->wholeNumbers = c.whole;
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->Value(), c.expected) << c.min << ".." << c.max << " set " << c.set;
    }

    slider->minValue = 0;
    slider->maxValue = 1;
    slider->wholeNumbers = false;
    slider->SetValue(0.25f);
    changes.clear();
    slider->SetValue(0.25f);  // unchanged: no event
    EXPECT_TRUE(changes.empty());
    EXPECT_FLOAT_EQ(fill->Rect().anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(handle->Rect().anchorMin.x, 0.25f);
    // Narrowing the range re-clamps the value.
    slider->maxValue = 0.1f;
    Frame();
    EXPECT_FLOAT_EQ(slider->Value(), 0.1f);
    EXPECT_FLOAT_EQ(fill->Rect().anchorMax.x, 1);

    // Reversed: the fill grows from the right.
    slider->maxValue = 1;
    slider->direction = Slider::Direction::RightToLeft;
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->Rect().anchorMin.x, 0.75f);
    EXPECT_FLOAT_EQ(handle->Rect().anchorMin.x, 0.75f);
    slider->direction = Slider::Direction::LeftToRight;
    slider->SetValue(0);

    // Pressing sets the value where the pointer is; dragging follows it.
    changes.clear();
    Down({100, 0});  // three quarters along -200..200
    Frame();
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-4);
    Move({-100, 0});
    Frame();
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-4);
    Move({-900, 0});
    Frame();
    EXPECT_FLOAT_EQ(slider->Value(), 0);
    Up({-900, 0});
    Frame();
    ASSERT_EQ(changes.size(), 3u);

    slider->maxValue = 10;
    slider->wholeNumbers = true;
    Tap({-70, 0});  // 0.325 of the way
    EXPECT_FLOAT_EQ(slider->Value(), 3);
}

// A list that snaps after a drag, the way a derived scroll view does.
class SnappingList : public ScrollRect {
public:
    int snaps = 0;
    bool wasDraggingAtSnap = true;
    void OnEndDrag(PointerEventData& e) override {
        ScrollRect::OnEndDrag(e);
        wasDraggingAtSnap = IsDragging();
        ++snaps;
        StopMovement();
    }
};

struct ScrollTest : UiTest {
    Node* view = nullptr;
    Node* content = nullptr;
    Scrollbar* bar = nullptr;
    Node* handle = nullptr;

    template <class T = ScrollRect>
    T* Build(ScrollRect::MovementType type) {
        view = MakeImage("View", nullptr, {0, 0}, {400, 400})->GetNode();
        content = rt->CreateNode("Content", view);
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 1000});
        Node* barNode = MakeImage("Bar", nullptr, {300, 0}, {20, 400})->GetNode();
        handle = FullScreen("Handle", barNode);
        bar = barNode->AddComponent<Scrollbar>();
        bar->handleRect = handle;
        auto* s = view->AddComponent<T>();
        s->content = content;
        s->horizontal = false;
        s->movementType = type;
        s->verticalScrollbar = bar;  // linked from the next frame on
        Frame();
        return s;
    }
};

TEST_F(ScrollTest, DragMovesTheContentAndTheScrollbarFollows) {
    auto* s = Build(ScrollRect::MovementType::Clamped);
    s->inertia = false;
    EXPECT_FLOAT_EQ(bar->Value(), 1);  // at the top
    EXPECT_NEAR(bar->Size(), 0.4f, 1e-5);
    // The content follows from the first move past the threshold (at y -50): 150 up.
    Drag({0, -100}, {0, 100});
    EXPECT_NEAR(content->AnchoredPosition().y, 150, 1e-3);
    EXPECT_NEAR(s->VerticalNormalizedPosition(), 1 - 150.0f / 600, 1e-4);
    EXPECT_NEAR(bar->Value(), 0.75f, 1e-4);
    // The bar's handle sits at its value.
    EXPECT_NEAR(handle->Rect().anchorMin.y, bar->Value() * 0.6f, 1e-4);

    // Clamped: never past the end.
    Drag({0, -150}, {0, 150});
    Drag({0, -150}, {0, 150});
    EXPECT_NEAR(content->AnchoredPosition().y, 600, 1e-3);
    EXPECT_NEAR(bar->Value(), 0, 1e-5);

    // Positions set from code and from the bar.
    s->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3);
    bar->SetValue(0.5f);
    EXPECT_NEAR(content->AnchoredPosition().y, 300, 1e-3);
    // Horizontal scrolling is off.
    Drag({0, 0}, {150, 0});
    EXPECT_NEAR(content->AnchoredPosition().x, 0, 1e-3);
}

TEST_F(ScrollTest, ElasticOverdragSpringsBackAndInertiaCoasts) {
    auto* s = Build(ScrollRect::MovementType::Elastic);
    Drag({0, 100}, {0, -100});  // pulling down at the top
    const float pulled = content->AnchoredPosition().y;
    EXPECT_LT(pulled, 0);
    EXPECT_GT(pulled, -200);  // rubber band: less than the pointer moved
    Frame(120);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 0.5f);

    // A quick flick keeps moving after the release and then stops.
    Drag({0, -100}, {0, 50}, 3);
    const float released = content->AnchoredPosition().y;
    Frame(5);
    const float coasting = content->AnchoredPosition().y;
    EXPECT_GT(coasting, released);
    Frame(600);
    EXPECT_FLOAT_EQ(s->Velocity().y, 0);
    EXPECT_LE(content->AnchoredPosition().y, 600 + 0.5f);
}

TEST_F(ScrollTest, WheelScrollsByTheSensitivity) {
    auto* s = Build(ScrollRect::MovementType::Clamped);
    s->scrollSensitivity = 20;
    Push(PointerEvent::Type::Scroll, {0, 0}, 0, -3);  // towards the user: further down the list
    Frame();
    EXPECT_NEAR(content->AnchoredPosition().y, 60, 1e-3);
    Push(PointerEvent::Type::Scroll, {0, 0}, 0, 10);  // back up, stopping at the top
    Frame();
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3);
    EXPECT_NEAR(bar->Value(), 1, 1e-5);
}

TEST_F(ScrollTest, DerivedListRunsTheStandardHandlingFirst) {
    auto* s = Build<SnappingList>(ScrollRect::MovementType::Elastic);
    Drag({0, -100}, {0, 0});
    EXPECT_EQ(s->snaps, 1);
    EXPECT_FALSE(s->wasDraggingAtSnap);
    EXPECT_NEAR(content->AnchoredPosition().y, 75, 1e-3);  // from the first move at -75
    Frame(10);
    EXPECT_NEAR(content->AnchoredPosition().y, 75, 1e-3);  // stopped: no inertia
}

struct InputTest : UiTest {
    InputField* field = nullptr;
    Text* label = nullptr;
    Text* hint = nullptr;
    std::vector<std::string> changes, ends;

    void SetUp() override {
        UiTest::SetUp();
        Node* n = MakeImage("Input", nullptr, {0, 0}, {400, 80})->GetNode();
        Node* t = FullScreen("Text", n);
        label = t->AddComponent<Text>();
        Node* p = FullScreen("Placeholder", n);
        hint = p->AddComponent<Text>();
        hint->text = "Enter amount";
        field = n->AddComponent<InputField>();
        field->textComponent = label;
        field->placeholder = hint;
        field->onValueChanged.AddListener([this](const std::string& v) { changes.push_back(v); });
        field->onEndEdit.AddListener([this](const std::string& v) { ends.push_back(v); });
        MakeImage("Elsewhere", nullptr, {0, 500}, {100, 100});
        Frame();
    }
    void Type(const std::string& text, std::vector<Key> keys = {}) {
        feed.text = text;
        feed.keys = std::move(keys);
        Frame();
    }
};

TEST_F(InputTest, FocusTypingPlaceholderAndEnd) {
    EXPECT_TRUE(hint->Enabled());
    Type("ignored");  // not focused
    EXPECT_EQ(field->Text(), "");

    Tap({0, 0});
    EXPECT_TRUE(field->IsFocused());
    Type("12");
    Type("3", {Key::Backspace, Key::Left});
    EXPECT_EQ(field->Text(), "12");
    Type("9");  // at the caret, before the "2"
    EXPECT_EQ(field->Text(), "192");
    EXPECT_EQ(label->text, "192");
    EXPECT_FALSE(hint->Enabled());
    // One change per frame at most; a frame that ends where it began changes nothing.
    EXPECT_EQ(changes, (std::vector<std::string>{"12", "192"}));

    Type("", {Key::Enter});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends, std::vector<std::string>{"192"});
    Type("5");
    EXPECT_EQ(field->Text(), "192");

    // A press elsewhere ends the edit too; Escape restores the text from the focus.
    Tap({0, 0});
    Type("7");
    Tap({0, 500});
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ends.back(), "1927");
    Tap({0, 0});
    Type("88", {Key::Escape});
    EXPECT_EQ(field->Text(), "1927");
    EXPECT_FALSE(field->IsFocused());

    field->SetText("");
    EXPECT_TRUE(hint->Enabled());
}

TEST_F(InputTest, CaretBlinksAtTheInsertionPointWhileFocused) {
    label->fontSize = 20;
    EXPECT_EQ(field->CaretNode(), nullptr);
    Tap({0, 0});
    Type("ab");
    Node* caret = field->CaretNode();
    ASSERT_NE(caret, nullptr);
    EXPECT_TRUE(caret->ActiveSelf());
    // Right after "ab": the label's rect starts at x -200, characters are 10 wide.
    EXPECT_NEAR(caret->LocalPosition().x, -200 + 20, 1e-3);
    EXPECT_NE(ui->RaycastTop(Screen({-180, 0})), caret);  // taps go through it
    Type("", {Key::Left});
    EXPECT_NEAR(caret->LocalPosition().x, -200 + 10, 1e-3);
    Frame(35);  // more than half a second without typing: off
    EXPECT_FALSE(caret->ActiveSelf());
    Frame(30);
    EXPECT_TRUE(caret->ActiveSelf());
    Type("", {Key::Enter});
    EXPECT_FALSE(caret->ActiveSelf());
}

TEST_F(InputTest, ContentTypesAndLimits) {
    struct Case {
        InputField::ContentType type;
        int limit;
        const char* typed;
        const char* kept;
    };
    const Case cases[] = {
        {InputField::ContentType::Standard, 0, "Zhang 三", "Zhang 三"},
        {InputField::ContentType::Standard, 4, "abcdef", "abcd"},
        {InputField::ContentType::Standard, 3, "中文字符", "中文字"},  // characters, not bytes
        {InputField::ContentType::IntegerNumber, 0, "-12a-3.4", "-1234"},
        {InputField::ContentType::DecimalNumber, 0, "0.5.1x", "0.51"},
        {InputField::ContentType::DecimalNumber, 0, "-.5", "-.5"},
        {InputField::ContentType::Pin, 4, "12ab3456", "1234"},
        {InputField::ContentType::Alphanumeric, 0, "a-b_c 9", "abc9"},
    };
    for (const Case& c : cases) {
        field->SetText("");
        field->contentType = c.type;
        field->characterLimit = c.limit;
        Tap({0, 0});
        Type(c.typed);
        EXPECT_EQ(field->Text(), c.kept) << c.typed;
        Type("", {Key::Enter});
        // Text set from code goes through the same rules.
        field->SetText(c.typed);
        EXPECT_EQ(field->Text(), c.kept) << c.typed;
    }
    field->contentType = InputField::ContentType::Password;
    field->characterLimit = 0;
    field->SetText("abc");
    EXPECT_EQ(label->text, "***");
}

} // namespace
