// The UI of a runtime: the screen and the canvas mapping, the graphics services, input
// sources and the primary pointer, event dispatch, and the draw list of everything visible.
//
// Canvas mapping: the root canvas is 1080 units wide. Its height follows the screen's aspect
// between 1920 units (9:16) and 2400 units (9:20); a screen wider than 9:16 shows the
// 1080x1920 canvas with bars left and right, a screen taller than 9:20 shows 1080x2400 with
// bars above and below. Canvas units have their origin at the canvas centre, y up; screen
// pixels have theirs at the bottom-left corner, y up.
//
// Events: one frame's pointer events are handled in arrival order during the input stage.
// A press goes to the topmost raycast target and bubbles to the nearest handler; a release
// over the press handler (or a child of it) is a click. Presses on the same handler within
// kDoubleClickInterval seconds of unscaled time and kDoubleClickDistance canvas units count
// up (clickCount 1, 2, 3, ...). A drag begins once the pointer has moved kDragThreshold
// screen pixels from the press point. Times are unscaled, so the UI works at time scale 0.
#pragma once

#include "platform/core/Runtime.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/EventData.h"
#include "platform/ui/GraphicsServices.h"
#include "platform/ui/InputSource.h"
#include "platform/ui/PointerInput.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace zp {

class Canvas;
class CanvasGroup;
class Component;
class Graphic;
class ParticleSystem;

struct ScreenRect {
    float x = 0, y = 0, width = 0, height = 0;  // pixels, origin bottom-left
};

struct VibrationRecord {
    std::int64_t frame = 0;  // frame count when it was asked for
    int milliseconds = 0;
    double startTime = 0;    // unscaled seconds
};

class UiSystem : public RuntimeSystem {
public:
    static constexpr float kCanvasWidth = 1080;
    static constexpr float kMinCanvasHeight = 1920;
    static constexpr float kMaxCanvasHeight = 2400;
    static constexpr double kDoubleClickInterval = 0.3;  // seconds, unscaled
    static constexpr float kDoubleClickDistance = 60;    // canvas units between the two presses
    static constexpr float kDragThreshold = 10;          // screen pixels

    explicit UiSystem(Runtime* runtime = nullptr);
    ~UiSystem() override;
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The runtime's UI, created on first use. Create it early (at start-up) rather than from
    // inside another system's hook.
    static UiSystem& Of(Runtime& runtime);

    // --- screen and canvas ---
    void SetScreenSize(int width, int height);
    int ScreenWidth() const { return m_screenWidth; }
    int ScreenHeight() const { return m_screenHeight; }
    Vec2 CanvasSize() const;
    // The part of the screen the canvas covers, and pixels per canvas unit.
    ScreenRect Viewport() const;
    float PixelsPerUnit() const;
    Vec2 ScreenToCanvas(Vec2 screen) const;
    Vec2 CanvasToScreen(Vec2 canvas) const;
    bool ScreenPointInCanvas(Vec2 screen) const;
    // Sizes every root canvas's rect to the canvas size (done each frame; call it after
    // building a canvas when its size is needed in the same frame). The root canvases are
    // looked for again only when the tree changed.
    void ApplyCanvasSize();

    // --- services ---
    void SetGraphics(GraphicsServices* graphics) { m_graphics = graphics; }
    GraphicsServices* Graphics() const { return m_graphics; }
    // Sources are polled in the order they were added. The caller keeps a source alive
    // until it removes it; the owning overload keeps it for the life of the system.
    void AddInputSource(InputSource* source);
    InputSource* AddInputSource(std::unique_ptr<InputSource> source);
    void RemoveInputSource(InputSource* source);
    PointerInput& Pointer() { return m_pointer; }
    const PointerInput& Pointer() const { return m_pointer; }

    // --- drawing and hit testing ---
    // The list of everything visible, in draw order (canvases by sorting order, then
    // hierarchy order), is kept between frames. It is made anew when the tree changed
    // (Runtime::StructureVersion) or when a setting it was made from changed: a canvas's
    // sorting, a canvas group's alpha, blocking or ignoring of its parents, a particle
    // system's sorting order. Those settings are plain fields, so each use compares them.
    void BuildDrawList(DrawList& out);
    // The topmost raycast target under a screen point, or null.
    Node* RaycastTop(Vec2 screen);
    // Every raycast target under a screen point, topmost first.
    std::vector<Node*> RaycastAll(Vec2 screen);
    // How many times the visual list was made (tests of the cache read it).
    std::uint64_t VisualListBuilds() const { return m_visualBuilds; }

    // --- events ---
    // The event data of a pointer button (0 left, 1 right, 2 middle) as of the latest event.
    const PointerEventData& PointerData(int button = 0) const;
    // The selected node (the last pressed selectable), or null.
    Node* Selected() const { return m_selected.Get(); }
    void SetSelected(Node* node);

    // --- vibration ---
    // Records the request (tests read Vibrations()) and logs it; the window shakes its
    // content while a vibration lasts.
    void Vibrate(int milliseconds);
    const std::vector<VibrationRecord>& Vibrations() const { return m_vibrations; }
    bool VibrationActive() const;
    // A small shake offset in screen pixels while a vibration lasts, zero otherwise.
    Vec2 VibrationOffset() const;

    void OnInput(Runtime& runtime) override;
    void OnAfterRoutines(Runtime& runtime) override;

    struct VisualItem;

private:
    Runtime& GetRuntimeRef() const;
    // The visual list for hit tests, made anew when it is stale for them.
    const std::vector<VisualItem>& Visuals();
    // Whether the list still holds for hit tests (the tree, canvases and groups), and for
    // drawing also the particle systems' orders.
    bool VisualsCurrent() const;
    bool ParticleOrdersCurrent() const;
    void CollectVisuals();
    void SortByOrder();
    // The topmost hit at a canvas point among the visual list's items, and its place in the
    // list (-1: nothing was hit).
    Node* TopHit(Vec2 screen, int& index);
    // The hit of a pointer that did not move: the last one when nothing it depends on
    // changed, else a new test.
    Node* StillPointerHit(Vec2 screen);
    void DispatchEvents();
    void HandleHover(Node* target, PointerEventData& data);
    void HandlePress(const PointerEvent& e);
    void HandleRelease(const PointerEvent& e);
    void HandleMove(const PointerEvent& e);
    void HandleScroll(const PointerEvent& e);
    void FillPosition(PointerEventData& data, Vec2 screen);

    Runtime* m_runtime = nullptr;
    int m_screenWidth = 540;
    int m_screenHeight = 960;
    GraphicsServices* m_graphics = nullptr;
    std::vector<InputSource*> m_sources;
    std::vector<std::unique_ptr<InputSource>> m_ownedSources;
    PointerInput m_pointer;
    PointerEventData m_data[3];
    bool m_pointerSeen = false;
    Ref<Node> m_selected;

    // The visual list and what it was made from.
    struct CanvasSetting {
        const Canvas* canvas;
        int sortingOrder;
        bool overrideSorting;
    };
    struct GroupSetting {
        const CanvasGroup* group;
        float alpha;
        bool blocksRaycasts;
        bool ignoreParentGroups;
    };
    struct ParticleSetting {
        const ParticleSystem* particles;
        int sortingOrder;
    };
    std::vector<VisualItem> m_visuals;
    std::vector<VisualItem> m_sortScratch;
    std::vector<CanvasSetting> m_canvasSettings;
    std::vector<GroupSetting> m_groupSettings;
    std::vector<ParticleSetting> m_particleSettings;
    std::uint64_t m_visualsVersion = ~std::uint64_t{0};  // structure version they were made at
    const Runtime* m_visualsRuntime = nullptr;            // ... of this runtime
    std::uint64_t m_visualBuilds = 0;

    // The last hit test of the pointer: where, on which list, and the state of every item
    // from the top of the list down to the hit (whether it takes taps, its placement).
    struct HitCache {
        bool valid = false;
        Vec2 screen;
        int screenWidth = 0, screenHeight = 0;
        std::uint64_t visualBuild = 0;
        int index = -1;
        Node* hit = nullptr;
        std::vector<std::pair<bool, std::uint64_t>> above;  // raycastTarget, world stamp
    } m_hitCache;

    // The root canvases' nodes, found at structure version m_rootCanvasVersion.
    std::vector<Node*> m_rootCanvases;
    std::uint64_t m_rootCanvasVersion = ~std::uint64_t{0};
    const Runtime* m_cacheRuntime = nullptr;
    std::vector<VibrationRecord> m_vibrations;
};

} // namespace zp
