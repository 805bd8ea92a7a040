// Test helpers for the UI: a headless runtime with a 540x960 screen (0.5 pixels per canvas
// unit), an input source fed from the test, a fixed-width fake font and a journal of
// pointer events.
#pragma once

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zp::test {

// Events queued by the test, delivered at the next frame's input stage.
class FeedInput : public InputSource {
public:
    std::vector<PointerEvent> queued;
    std::string text;
    std::vector<Key> keys;
    void Poll(PointerInput& pointer, Runtime&) override {
        for (const PointerEvent& e : queued) pointer.Push(e);
        queued.clear();
        if (!text.empty()) pointer.TypeText(text);
        for (Key k : keys) pointer.PressKey(k);
        text.clear();
        keys.clear();
    }
};

// Fixed-width font: advance 0.5 em for ASCII and 1 em for CJK, ascent 0.75 em, descent
// 0.25 em, line height 1.25 em. Glyph textures are 100 + pixel size; sprites are registered
// by the test.
class FakeGraphics : public GraphicsServices {
public:
    std::map<std::string, SpriteInfo> sprites;
    SpriteInfo Sprite(std::string_view path) override {
        auto it = sprites.find(std::string(path));
        return it == sprites.end() ? SpriteInfo{} : it->second;
    }
    FontMetrics Font(int px) override {
        const float em = static_cast<float>(px);
        return {0.75f * em, 0.25f * em, 1.25f * em};
    }
    GlyphInfo Glyph(char32_t c, int px) override {
        const float em = static_cast<float>(px);
        GlyphInfo g;
        const bool wide = c >= 0x2E80;
        g.advance = wide ? em : 0.5f * em;
        if (c != U' ') {
            g.texture = 100 + px;
            g.size = {g.advance, em};
            g.offset = {0, -0.25f * em};
            g.uvMin = {0, 0};
            g.uvMax = {1, 1};
        }
        return g;
    }
};

// Records every pointer event it receives as "<node>.<Event>".
class EventLog : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IPointerEnterHandler,
                 public IPointerExitHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IScrollHandler {
public:
    std::shared_ptr<std::vector<std::string>> journal = std::make_shared<std::vector<std::string>>();
    std::vector<int> clickCounts;
    std::vector<int> clickButtons;
    bool logDrags = true;

    void Note(const std::string& what) { journal->push_back(GetNode()->Name() + "." + what); }
    void OnPointerDown(PointerEventData&) override { Note("Down"); }
    void OnPointerUp(PointerEventData&) override { Note("Up"); }
    void OnPointerClick(PointerEventData& e) override {
        Note("Click");
        clickCounts.push_back(e.clickCount);
        clickButtons.push_back(e.button);
    }
    void OnPointerEnter(PointerEventData&) override { Note("Enter"); }
    void OnPointerExit(PointerEventData&) override { Note("Exit"); }
    void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
    void OnDrag(PointerEventData&) override {
        if (logDrags) Note("Drag");
    }
    void OnEndDrag(PointerEventData&) override { Note("EndDrag"); }
    void OnScroll(PointerEventData&) override { Note("Scroll"); }
};

inline RuntimeOptions FixedOptions(std::uint64_t seed = 7) {
    RuntimeOptions o;
    o.fixedStep = true;
    o.seed = seed;
    o.clock = std::make_shared<ManualClock>();
    return o;
}

struct UiTest : ::testing::Test {
    std::unique_ptr<Runtime> rt;
    UiSystem* ui = nullptr;
    FeedInput feed;
    Node* canvas = nullptr;

    void SetUp() override {
        rt = std::make_unique<Runtime>(FixedOptions());
        ui = &UiSystem::Of(*rt);
        ui->SetScreenSize(540, 960);
        ui->AddInputSource(&feed);
        canvas = MakeCanvas("Canvas", nullptr, 0, true);
    }
    void TearDown() override {
        if (ui) ui->RemoveInputSource(&feed);
        rt.reset();
    }

    Node* MakeCanvas(const std::string& name, Node* parent, int order, bool raycaster, bool overrideSorting = false) {
        Node* n = rt->CreateNode(name, parent);
        if (parent) n->SetAnchors({0, 0}, {1, 1});
        auto* c = n->AddComponent<Canvas>();
        c->sortingOrder = order;
        c->overrideSorting = overrideSorting;
        if (raycaster) n->AddComponent<GraphicRaycaster>();
        return n;
    }
    // An image of `size` centred at `pos` (canvas units relative to the parent's centre).
    Image* MakeImage(const std::string& name, Node* parent, Vec2 pos, Vec2 size, Color color = Color::White()) {
        Node* n = rt->CreateNode(name, parent ? parent : canvas);
        n->SetSizeDelta(size);
        n->SetAnchoredPosition(pos);
        auto* img = n->AddComponent<Image>();
        img->color = color;
        return img;
    }
    Node* FullScreen(const std::string& name, Node* parent) {
        Node* n = rt->CreateNode(name, parent);
        n->SetAnchors({0, 0}, {1, 1});
        return n;
    }

    Vec2 Screen(Vec2 canvasPoint) const { return ui->CanvasToScreen(canvasPoint); }
    void Push(PointerEvent::Type type, Vec2 canvasPoint, int button = 0, float scroll = 0) {
        feed.queued.push_back({type, Screen(canvasPoint), button, scroll});
    }
    void Down(Vec2 p, int button = 0) { Push(PointerEvent::Type::Down, p, button); }
    void Up(Vec2 p, int button = 0) { Push(PointerEvent::Type::Up, p, button); }
    void Move(Vec2 p) { Push(PointerEvent::Type::Move, p); }
    // Press in one frame, release in the next.
    void Tap(Vec2 p, int button = 0) {
        Down(p, button);
        rt->RunFrame();
        Up(p, button);
        rt->RunFrame();
    }
    void Frame(int n = 1) { rt->RunFrames(n); }
    // Press, move to `to` over `steps` frames, release: a drag with one event per frame.
    void Drag(Vec2 from, Vec2 to, int steps = 4) {
        Down(from);
        Frame();
        for (int i = 1; i <= steps; ++i) {
            Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps)));
            Frame();
        }
        Up(to);
        Frame();
    }
};

// A UI test that draws: fake graphics, a draw list, and graphics told apart by a tag in the
// red channel of their colour.
struct DrawnUiTest : UiTest {
    FakeGraphics graphics;
    DrawList list;

    void SetUp() override {
        UiTest::SetUp();
        ui->SetGraphics(&graphics);
    }
    static Color Tag(int n) { return {static_cast<float>(n) / 10.0f, 0, 0, 1}; }
    // The tag of each quad's first vertex, in draw order.
    std::vector<int> QuadTags() {
        ui->BuildDrawList(list);
        std::vector<int> tags;
        for (const DrawBatch& b : list.Batches()) {
            for (std::size_t i = 0; i < b.vertices.size(); i += 4) tags.push_back(static_cast<int>(std::lround(b.vertices[i].color.r * 10)));
        }
        return tags;
    }
};

} // namespace zp::test
