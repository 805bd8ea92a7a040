/*
 * Keeps a flat, order-sorted list of everything visible in the node tree and uses it both to draw,
 * front of the list first, and to find what lies under the pointer, back of the list first. Each
 * frame OnInput polls the input sources, sizes the root canvases and sends the queued pointer
 * events on to handlers on the nodes that were hit. Press, drag, click and hover state lives in
 * one m_data record per button, with hover copied to all three. The list is rebuilt on demand when
 * the structure version or a recorded canvas or group setting differs.
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/ParticleSystem.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zp {

// One entry of the sorted list; either graphic or particles is set, not both. The other fields are
// copies of inherited state made when the list was built, so a new copied setting also needs a
// comparison in VisualsCurrent, or changes to it would go unnoticed.
struct UiSystem::VisualItem {
    int order = 0;
    Graphic* graphic = nullptr;
    ParticleSystem* particles = nullptr;
    float alpha = 1;
    bool raycaster = false;  // the graphic's canvas has a hit-test component
    bool blocksRaycasts = true;
};

namespace {

constexpr float kPi = 3.14159265358979323846f;

template <class H>
bool HasHandler(const Node* node) {
    for (Component* c : node->ComponentsView()) {
        if (c->IsActiveAndEnabled() && detail::CastComponent<H>(c)) return true;
    }
    return false;
}

// The node itself or its nearest ancestor with an enabled handler of kind H.
template <class H>
Node* FindHandler(Node* start) {
    // An inactive node or one without an enabled handler is passed over and the climb goes on; a
    // null start gives null.
    for (Node* n = start; n; n = n->Parent()) {
        if (n->ActiveInHierarchy() && HasHandler<H>(n)) return n;
    }
    return nullptr;
}

// Calls every enabled handler of kind H on `node`; whether there was one.
template <class H, class F>
bool Execute(Node* node, F&& call) {
    if (!node || !node->ActiveInHierarchy()) return false;
    bool any = false;
    for (Component* c : node->Components()) {
        if (!c->IsActiveAndEnabled()) continue;  // a handler may disable the next one
        if (H* h = detail::CastComponent<H>(c)) {
            call(*h);
            any = true;
        }
    }
    return any;
}

// Only the nearest node with a handler gets the call; ancestors further up are not told. The node
// is returned so that the caller can remember who took the event.
template <class H, class F>
Node* ExecuteHierarchy(Node* start, F&& call) {
    Node* n = FindHandler<H>(start);
    if (n) Execute<H>(n, call);
    return n;
}

// Climbs from `of`, so the cost is its depth; a null on either side gives false.
bool IsSelfOrAncestor(const Node* candidate, const Node* of) {
    for (const Node* n = of; n; n = n->Parent()) {
        if (n == candidate) return true;
    }
    return false;
}

} // namespace

UiSystem::UiSystem(Runtime* runtime) : m_runtime(runtime) {
    for (int b = 0; b < 3; ++b) m_data[b].button = b;
}

// Defined here because destroying the vector of VisualItem needs the complete type.
UiSystem::~UiSystem() = default;

UiSystem& UiSystem::Of(Runtime& runtime) {
    return runtime.GetOrAddSystem<UiSystem>([&runtime] { return std::make_unique<UiSystem>(&runtime); });
}

// With no runtime given yet, the global one serves; OnInput and OnAfterRoutines set m_runtime to
// the runtime that calls them.
Runtime& UiSystem::GetRuntimeRef() const { return m_runtime ? *m_runtime : Runtime::Get(); }

// --- screen and canvas ---

void UiSystem::SetScreenSize(int width, int height) {
    // At least one pixel each way keeps the aspect and the scale above zero, since other methods
    // divide by them.
    m_screenWidth = std::max(1, width);
    m_screenHeight = std::max(1, height);
    if (m_runtime) ApplyCanvasSize();
}

// The width is fixed and the height follows the screen's shape: a 1000 x 2000 screen has aspect 2,
// so the height is twice kCanvasWidth unless the limits cut it.
Vec2 UiSystem::CanvasSize() const {
    const float aspect = static_cast<float>(m_screenHeight) / static_cast<float>(std::max(1, m_screenWidth));
    return {kCanvasWidth, std::clamp(kCanvasWidth * aspect, kMinCanvasHeight, kMaxCanvasHeight)};
}

// The smaller of the two scales lets the whole canvas fit. They are equal while the height is not
// clamped; once it is, one direction has pixels to spare.
float UiSystem::PixelsPerUnit() const {
    const Vec2 canvas = CanvasSize();
    return std::min(static_cast<float>(m_screenWidth) / canvas.x, static_cast<float>(m_screenHeight) / canvas.y);
}

// The canvas area in pixels, centred on the screen. If it is 800 wide on a 1000 pixel screen, x is
// 100 and an equal bar remains on the right.
ScreenRect UiSystem::Viewport() const {
    const Vec2 canvas = CanvasSize();
    const float ppu = PixelsPerUnit();
    ScreenRect r;
    r.width = canvas.x * ppu;
    r.height = canvas.y * ppu;
    r.x = (static_cast<float>(m_screenWidth) - r.width) * 0.5f;
    r.y = (static_cast<float>(m_screenHeight) - r.height) * 0.5f;
    return r;
}

// Canvas coordinates have their origin at the centre: a point on the viewport's left edge gives x
// = -canvas.x / 2. Points in the bars are not rejected and come out beyond half the canvas size.
Vec2 UiSystem::ScreenToCanvas(Vec2 screen) const {
    const ScreenRect vp = Viewport();
    const float ppu = PixelsPerUnit();
    const Vec2 canvas = CanvasSize();
    return {(screen.x - vp.x) / ppu - canvas.x * 0.5f, (screen.y - vp.y) / ppu - canvas.y * 0.5f};
}

// The exact inverse of ScreenToCanvas; change the two together.
Vec2 UiSystem::CanvasToScreen(Vec2 point) const {
    const ScreenRect vp = Viewport();
    const float ppu = PixelsPerUnit();
    const Vec2 canvas = CanvasSize();
    return {(point.x + canvas.x * 0.5f) * ppu + vp.x, (point.y + canvas.y * 0.5f) * ppu + vp.y};
}

bool UiSystem::ScreenPointInCanvas(Vec2 screen) const {
    const ScreenRect vp = Viewport();
    return screen.x >= vp.x && screen.y >= vp.y && screen.x <= vp.x + vp.width && screen.y <= vp.y + vp.height;
}

void UiSystem::ApplyCanvasSize() {
    Runtime& runtime = GetRuntimeRef();
    // The tree is walked only when its version or the runtime has changed. The raw node pointers
    // in m_rootCanvases are used only while both match the walk that gathered them.
    if (runtime.StructureVersion() != m_rootCanvasVersion || &runtime != m_cacheRuntime) {
        // Only the outermost canvases of each branch are root canvases.
        m_rootCanvases.clear();
        const PtrListView<Node> roots = runtime.RootsView();
        std::vector<Node*> stack;
        // Pushed in reverse so that they are popped in hierarchy order.
        for (std::size_t i = roots.size(); i-- > 0;) stack.push_back(roots[i]);
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            bool isCanvas = false;
            if (n->KindMask() & ui_kind::kCanvas) {
                // A disabled canvas does not count as a root, so the search goes on among its
                // children.
                for (Component* c : n->ComponentsView()) isCanvas = isCanvas || ((c->Kinds() & ui_kind::kCanvas) && c->Enabled());
            }
            if (isCanvas) {
                m_rootCanvases.push_back(n);
                // Not descending leaves nested canvases with their own size.
                continue;
            }
            const PtrListView<Node> children = n->ChildrenView();
            for (std::size_t i = children.size(); i-- > 0;) stack.push_back(children[i]);
        }
        m_rootCanvasVersion = runtime.StructureVersion();
        m_cacheRuntime = &runtime;
    }
    const Vec2 size = CanvasSize();
    for (Node* n : m_rootCanvases) {
        // Comparing first means that a frame without a size change writes nothing to the nodes.
        if (n->RectSize() != size) n->SetRectSize(size);
    }
}

// --- services ---

void UiSystem::AddInputSource(InputSource* source) {
    // Null is ignored, and so is a source already listed, which would otherwise be polled twice
    // per frame.
    if (!source || std::find(m_sources.begin(), m_sources.end(), source) != m_sources.end()) return;
    m_sources.push_back(source);
}

// Ownership goes to m_ownedSources while m_sources holds the plain pointer used for polling. The
// raw pointer is read before the move, which empties `source`.
InputSource* UiSystem::AddInputSource(std::unique_ptr<InputSource> source) {
    InputSource* raw = source.get();
    if (!raw) return nullptr;
    m_ownedSources.push_back(std::move(source));
    AddInputSource(raw);
    return raw;
}

// Takes the source off the polling list before destroying it if it is owned here; a source added
// by plain pointer remains its caller's to free.
void UiSystem::RemoveInputSource(InputSource* source) {
    m_sources.erase(std::remove(m_sources.begin(), m_sources.end(), source), m_sources.end());
    m_ownedSources.erase(std::remove_if(m_ownedSources.begin(), m_ownedSources.end(),
                                        [source](const auto& s) { return s.get() == source; }),
                         m_ownedSources.end());
}

// --- drawing and hit testing ---

void UiSystem::CollectVisuals() {
    // What a node inherits from its ancestors. It travels by value on the stack, so a change made
    // at one node reaches its descendants but not its siblings.
    struct Context {
        bool inCanvas = false;
        bool hidden = false;  // under a disabled canvas
        int order = 0;
        bool raycaster = false;
        float alpha = 1;
        bool blocks = true;
    };
    m_visuals.clear();
    // These lists record the settings that went into the build, so that VisualsCurrent and
    // ParticleOrdersCurrent can later compare them with the live values.
    m_canvasSettings.clear();
    m_groupSettings.clear();
    m_particleSettings.clear();
    // Depth first in hierarchy order, without recursion (deep trees are fine).
    std::vector<std::pair<Node*, Context>> stack;
    const PtrListView<Node> roots = GetRuntimeRef().RootsView();
    for (std::size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], Context{}});
    while (!stack.empty()) {
        // A copy, not a reference: the entry is popped at once, and ctx is then changed for this
        // node before being handed to its children.
        auto [node, ctx] = stack.back();
        stack.pop_back();
        // Skipping before the children are pushed drops the whole subtree.
        if (!node->ActiveInHierarchy()) continue;
        const std::uint32_t kinds = node->KindMask();
        const PtrListView<Component> components = node->ComponentsView();
        if (kinds & ui_kind::kCanvas) {
            for (Component* c : components) {
                if (!(c->Kinds() & ui_kind::kCanvas)) continue;
                auto* canvas = static_cast<Canvas*>(c);
                if (!canvas->Enabled()) {
                    // Hides the graphics below until an enabled canvas further down clears the
                    // flag again.
                    ctx.hidden = true;
                    continue;
                }
                m_canvasSettings.push_back({canvas, canvas->sortingOrder, canvas->overrideSorting});
                // A nested canvas keeps the inherited order unless it overrides it: inside a
                // canvas of order 2, one with sortingOrder 5 stays at 2 without overrideSorting
                // and moves to 5 with it.
                if (!ctx.inCanvas || canvas->overrideSorting) ctx.order = canvas->sortingOrder;
                ctx.inCanvas = true;
                ctx.hidden = false;
                // Hit testing is not inherited across canvases: a nested canvas needs an enabled
                // raycaster on its own node, or its graphics take no taps.
                ctx.raycaster = false;
                if (kinds & ui_kind::kGraphicRaycaster) {
                    for (Component* r : components) {
                        if ((r->Kinds() & ui_kind::kGraphicRaycaster) && r->IsActiveAndEnabled()) ctx.raycaster = true;
                    }
                }
                break;
            }
        }
        if (kinds & ui_kind::kCanvasGroup) {
            for (Component* c : components) {
                if (!(c->Kinds() & ui_kind::kCanvasGroup) || !c->IsActiveAndEnabled()) continue;
                auto* group = static_cast<CanvasGroup*>(c);
                m_groupSettings.push_back({group, group->alpha, group->blocksRaycasts, group->ignoreParentGroups});
                const float a = std::clamp(group->alpha, 0.0f, 1.0f);
                // Group alphas multiply down the tree, so 0.5 inside 0.5 gives 0.25, and one
                // blocking flag that is off turns off all below it. A group that ignores its
                // parents starts afresh with its own values for both.
                if (group->ignoreParentGroups) {
                    ctx.alpha = a;
                    ctx.blocks = group->blocksRaycasts;
                } else {
                    ctx.alpha *= a;
                    ctx.blocks = ctx.blocks && group->blocksRaycasts;
                }
            }
        }
        if (kinds & (ui_kind::kGraphic | ui_kind::kParticleSystem)) {
            for (Component* c : components) {
                if (!c->IsActiveAndEnabled()) continue;
                if (c->Kinds() & ui_kind::kGraphic) {
                    // A graphic without a canvas above it, or under a disabled one, is left out.
                    if (!ctx.inCanvas || ctx.hidden) continue;
                    m_visuals.push_back({ctx.order, static_cast<Graphic*>(c), nullptr, ctx.alpha, ctx.raycaster, ctx.blocks});
                } else if (c->Kinds() & ui_kind::kParticleSystem) {
                    // Particles need no canvas and sort by their own order, but they still fade
                    // with the canvas groups above them. The two false flags keep them out of hit
                    // tests.
                    auto* p = static_cast<ParticleSystem*>(c);
                    m_particleSettings.push_back({p, p->sortingOrder});
                    m_visuals.push_back({p->sortingOrder, nullptr, p, ctx.alpha, false, false});
                }
            }
        }
        const PtrListView<Node> children = node->ChildrenView();
        for (std::size_t i = children.size(); i-- > 0;) stack.push_back({children[i], ctx});
    }
    SortByOrder();
    m_visualsVersion = GetRuntimeRef().StructureVersion();
    m_visualsRuntime = &GetRuntimeRef();
    // Lets StillPointerHit tell that the indices it remembered belong to an older list.
    ++m_visualBuilds;
}

void UiSystem::SortByOrder() {
    // Stable by order. Items come in long runs of one order, and the orders are few (one per
    // canvas that sorts on its own), so each item goes straight to its order's run; many
    // orders fall back to a stable sort.
    auto byOrder = [](const VisualItem& a, const VisualItem& b) { return a.order < b.order; };
    if (std::is_sorted(m_visuals.begin(), m_visuals.end(), byOrder)) return;
    constexpr std::size_t kFewOrders = 32;
    std::array<int, kFewOrders> orders{};
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < m_visuals.size(); ++i) {
        const int order = m_visuals[i].order;
        // An item with the same order as the one before it adds nothing new, so the search below
        // runs once per run and not once per item.
        if (i > 0 && order == m_visuals[i - 1].order) continue;  // the same run
        if (std::find(orders.begin(), orders.begin() + distinct, order) != orders.begin() + distinct) continue;
        // A further distinct order does not fit the table, so the general sort takes over; nothing
        // has been moved yet.
        if (distinct == kFewOrders) {
            std::stable_sort(m_visuals.begin(), m_visuals.end(), byOrder);
            return;
        }
        orders[distinct++] = order;
    }
    std::sort(orders.begin(), orders.begin() + distinct);
    // The place of an order among the sorted ones, looked up once per run.
    int runOrder = m_visuals.front().order;
    // Holds the slot plus one, so that 0 can mean that no lookup has been made yet.
    std::size_t runSlot = 0;
    auto slot = [&](int order) {
        if (order != runOrder || runSlot == 0) {
            runOrder = order;
            runSlot = static_cast<std::size_t>(std::lower_bound(orders.begin(), orders.begin() + distinct, order) - orders.begin()) + 1;
        }
        return runSlot - 1;
    };
    std::array<std::size_t, kFewOrders + 1> start{};
    // A counting sort. Each count goes one place past its slot, so the running sums below turn
    // into start positions. For orders 0, 0, 5, 0 the counts are {0, 3, 1} and the sums {0, 3, 4}:
    // order 0 fills places 0 to 2 and order 5 begins at place 3.
    for (const VisualItem& item : m_visuals) ++start[slot(item.order) + 1];
    for (std::size_t k = 1; k <= distinct; ++k) start[k] += start[k - 1];
    m_sortScratch.resize(m_visuals.size());
    // Going through the items in list order and advancing the start each time keeps hierarchy
    // order within one sorting order.
    for (const VisualItem& item : m_visuals) m_sortScratch[start[slot(item.order)]++] = item;
    // Swapping keeps both buffers allocated for the next sort.
    m_visuals.swap(m_sortScratch);
}

bool UiSystem::VisualsCurrent() const {
    // This test must come first: the recorded canvas and group pointers are followed only when the
    // structure is the one they were collected from.
    if (&GetRuntimeRef() != m_visualsRuntime || GetRuntimeRef().StructureVersion() != m_visualsVersion) return false;
    for (const CanvasSetting& c : m_canvasSettings) {
        if (c.canvas->sortingOrder != c.sortingOrder || c.canvas->overrideSorting != c.overrideSorting) return false;
    }
    for (const GroupSetting& g : m_groupSettings) {
        if (g.group->alpha != g.alpha || g.group->blocksRaycasts != g.blocksRaycasts ||
            g.group->ignoreParentGroups != g.ignoreParentGroups) {
            return false;
        }
    }
    return true;
}

// Meant to be asked after VisualsCurrent has returned true, as in BuildDrawList, because it
// follows recorded pointers without checking the structure version itself.
bool UiSystem::ParticleOrdersCurrent() const {
    for (const ParticleSetting& p : m_particleSettings) {
        if (p.particles->sortingOrder != p.sortingOrder) return false;
    }
    return true;
}

// The returned reference is to the member itself, so a later rebuild changes what it shows.
const std::vector<UiSystem::VisualItem>& UiSystem::Visuals() {
    if (!VisualsCurrent()) CollectVisuals();
    return m_visuals;
}

void UiSystem::BuildDrawList(DrawList& out) {
    out.Clear();
    ApplyCanvasSize();
    // Drawing needs the particle systems in their places too; hit tests look at graphics
    // alone, whose order among themselves the particles' orders do not touch.
    if (!VisualsCurrent() || !ParticleOrdersCurrent()) CollectVisuals();
    for (const VisualItem& item : m_visuals) {
        if (item.graphic) {
            // A fully transparent item costs no drawing but stays in the list, since it can still
            // take taps.
            if (item.alpha > 0) item.graphic->Draw(out, item.alpha);
        } else if (item.particles) {
            if (item.alpha > 0) item.particles->Draw(out, item.alpha);
        }
    }
}

namespace {

// Whether an item of the visual list can take taps at all (its graphic's own flag and place
// aside, which change without the list being made anew).
bool InRaycast(const UiSystem::VisualItem& item) { return item.graphic && item.raycaster && item.blocksRaycasts; }

} // namespace

std::vector<Node*> UiSystem::RaycastAll(Vec2 screen) {
    std::vector<Node*> hits;
    const std::vector<VisualItem>& items = Visuals();
    const Vec2 canvas = ScreenToCanvas(screen);
    // Later items are drawn over earlier ones, so walking backwards puts the topmost node first in
    // the result.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Graphic* g = it->graphic;
        if (!InRaycast(*it) || !g->raycastTarget) continue;
        // A transparent graphic still takes taps: an invisible full-screen mask must.
        if (!g->RectContainsCanvasPoint(canvas) || !g->IsRaycastLocationValid(screen)) continue;
        hits.push_back(g->GetNode());
    }
    return hits;
}

// Applies the same tests as RaycastAll but stops at the first match. `index` receives its place in
// the list, or -1 on a miss, which StillPointerHit uses to know how far down it must check.
Node* UiSystem::TopHit(Vec2 screen, int& index) {
    const std::vector<VisualItem>& items = Visuals();
    const Vec2 canvas = ScreenToCanvas(screen);
    for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
        const VisualItem& item = items[static_cast<std::size_t>(i)];
        Graphic* g = item.graphic;
        if (!InRaycast(item) || !g->raycastTarget) continue;
        if (!g->RectContainsCanvasPoint(canvas) || !g->IsRaycastLocationValid(screen)) continue;
        index = i;
        return g->GetNode();
    }
    index = -1;
    return nullptr;
}

Node* UiSystem::RaycastTop(Vec2 screen) {
    int index = -1;
    return TopHit(screen, index);
}

Node* UiSystem::StillPointerHit(Vec2 screen) {
    // Has to run before the cache is compared, because it may rebuild the list and raise
    // m_visualBuilds.
    const std::vector<VisualItem>& items = Visuals();
    HitCache& cache = m_hitCache;
    // The items from the top of the list down to the last hit (all of them when nothing was
    // hit) decide the hit; those below it cannot change it. Each one's answer depends on
    // whether it takes taps and on its placement and size.
    const int last = cache.index < 0 ? 0 : cache.index;
    bool same = cache.valid && cache.screen == screen && cache.screenWidth == m_screenWidth &&
                cache.screenHeight == m_screenHeight && cache.visualBuild == m_visualBuilds;
    // Walks the same items in the same order as the loop that filled cache.above, so the k-th
    // entry belongs to the k-th item passing InRaycast. With 10 items and a hit at 7, items 9, 8
    // and 7 are compared. If `same` is already false, the list of entries is not touched.
    for (std::size_t k = 0, i = items.size(); same && i-- > static_cast<std::size_t>(last);) {
        const VisualItem& item = items[i];
        if (!InRaycast(item)) continue;
        const Graphic* g = item.graphic;
        const auto& [target, stamp] = cache.above[k++];
        same = !(g->Kinds() & ui_kind::kCustomHitArea) && g->raycastTarget == target && g->GetNode()->WorldStamp() == stamp;
    }
    if (same) return cache.hit;

    cache.above.clear();
    Node* hit = TopHit(screen, cache.index);
    // Read after TopHit, which has just stored the new index.
    const int stop = cache.index < 0 ? 0 : cache.index;
    for (std::size_t i = items.size(); i-- > static_cast<std::size_t>(stop);) {
        const VisualItem& item = items[i];
        if (InRaycast(item)) cache.above.emplace_back(item.graphic->raycastTarget, item.graphic->GetNode()->WorldStamp());
    }
    cache.valid = true;
    cache.screen = screen;
    cache.screenWidth = m_screenWidth;
    cache.screenHeight = m_screenHeight;
    cache.visualBuild = m_visualBuilds;
    cache.hit = hit;
    return hit;
}

// --- events ---

const PointerEventData& UiSystem::PointerData(int button) const { return m_data[std::clamp(button, 0, 2)]; }

void UiSystem::SetSelected(Node* node) {
    Node* old = m_selected.Get();
    if (old == node) return;
    // Set before any handler runs, so a deselect handler already sees the new selection. If it
    // selects another node, that nested call completes by itself and the check below skips the
    // outdated select.
    m_selected = node;
    if (old) Execute<IDeselectHandler>(old, [](IDeselectHandler& h) { h.OnDeselect(); });
    // The deselect handler may have selected something else.
    if (node && m_selected.Get() == node) Execute<ISelectHandler>(node, [](ISelectHandler& h) { h.OnSelect(); });
}

void UiSystem::FillPosition(PointerEventData& data, Vec2 screen) {
    // Must be computed before the position is overwritten: going from (10, 10) to (13, 14) gives
    // (3, 4), in screen pixels.
    data.delta = screen - data.position;
    data.position = screen;
    data.canvasPosition = ScreenToCanvas(screen);
}

void UiSystem::HandleHover(Node* target, PointerEventData& data) {
    // Drop entries whose nodes are gone.
    data.hovered.erase(std::remove_if(data.hovered.begin(), data.hovered.end(), [](const Ref<Node>& n) { return !n; }),
                       data.hovered.end());
    // A null target always goes on, so that leaving everything sends the exits.
    if (target && data.pointerEnter.Get() == target) return;
    // Exit what is no longer under the pointer, deepest first (the new target and its
    // ancestors stay entered).
    std::vector<Ref<Node>> stay;
    std::vector<std::pair<int, Ref<Node>>> leaving;
    for (const Ref<Node>& h : data.hovered) {
        Node* n = h.Get();
        // Moving from A/B/C to A/B/D keeps A and B, sends an exit to C and later an enter to D
        // alone.
        if (target && IsSelfOrAncestor(n, target)) {
            stay.push_back(h);
            continue;
        }
        int depth = 0;
        for (const Node* p = n; p; p = p->Parent()) ++depth;
        leaving.emplace_back(depth, h);
    }
    std::stable_sort(leaving.begin(), leaving.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    // Updated before the exit handlers run, so they see a list without the nodes being left.
    data.hovered = stay;
    for (const auto& [depth, h] : leaving) {
        // Resolved again for each call, because an earlier exit handler may have destroyed this
        // node.
        if (Node* n = h.Get()) Execute<IPointerExitHandler>(n, [&](IPointerExitHandler& x) { x.OnPointerExit(data); });
    }
    data.pointerEnter = target;
    if (target) {
        for (Node* n = target; n; n = n->Parent()) {
            bool already = false;
            for (const Ref<Node>& h : data.hovered) already = already || h.Get() == n;
            if (already) break;  // the common ancestor: everything above is hovered already
            data.hovered.emplace_back(n);
            Execute<IPointerEnterHandler>(n, [&](IPointerEnterHandler& x) { x.OnPointerEnter(data); });
        }
    }
    // One pointer: every button's data sees the same hover.
    for (PointerEventData& other : m_data) {
        if (&other == &data) continue;
        other.pointerEnter = data.pointerEnter;
        other.hovered = data.hovered;
    }
}

void UiSystem::HandleMove(const PointerEvent& e) {
    Node* hit = RaycastTop(e.position);
    // All three records follow the one pointer, so a drag with any button has the current position
    // and delta.
    for (PointerEventData& data : m_data) {
        FillPosition(data, e.position);
        data.pointerCurrentRaycast = hit;
    }
    HandleHover(hit, m_data[0]);
    for (int b = 0; b < 3; ++b) {
        PointerEventData& data = m_data[b];
        Node* drag = data.pointerDrag.Get();
        if (!drag) continue;  // no press of this button, or nothing to drag
        if (!data.dragging) {
            // Distance is measured from the press point, not from the last move, so many small
            // steps add up to a drag. A handler that clears useDragThreshold when the potential
            // drag is announced makes the first move start it.
            const bool start = !data.useDragThreshold || Vec2::Distance(data.pressPosition, data.position) >= kDragThreshold;
            if (!start) continue;
            data.dragging = true;
            Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        }
        // Dragging something else than what was pressed cancels the press (no click).
        if (data.pointerPress && data.pointerPress.Get() != drag) {
            // For a pressed child whose parent takes the drag, the child gets its pointer-up here
            // and the later release finds no press to click. When one node handles both, the press
            // stays alive.
            Node* press = data.pointerPress.Get();
            Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
            data.eligibleForClick = false;
            data.lastPress = data.pointerPress;
            data.pointerPress.Reset();
            data.rawPointerPress.Reset();
        }
        // Fetched anew, since the handlers above may have destroyed the node or changed the drag
        // target.
        if (Node* d = data.pointerDrag.Get()) Execute<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(data); });
    }
}

void UiSystem::HandlePress(const PointerEvent& e) {
    // Button numbers outside 0 to 2 share the nearest record and do not index past the array.
    const int b = std::clamp(e.button, 0, 2);
    PointerEventData& data = m_data[b];
    Node* hit = RaycastTop(e.position);
    for (PointerEventData& d : m_data) {
        FillPosition(d, e.position);
        d.pointerCurrentRaycast = hit;
    }
    HandleHover(hit, m_data[0]);

    // Saved before pressPosition is overwritten, for the double-click distance below.
    const Vec2 previousPress = data.pressPosition;
    data.button = b;
    data.eligibleForClick = true;
    data.delta = {};
    data.dragging = false;
    data.useDragThreshold = true;
    data.pressPosition = e.position;
    data.pointerPressRaycast = hit;

    // A press on something that cannot be selected clears the selection.
    if (FindHandler<ISelectHandler>(hit) != m_selected.Get()) SetSelected(nullptr);

    Node* pressed = ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    // A node that handles only clicks is remembered as pressed too; otherwise the release could
    // not match it.
    if (!pressed) pressed = FindHandler<IPointerClickHandler>(hit);

    // Unscaled time, so a changed time scale does not alter the double-click interval.
    const double now = GetRuntimeRef().Time().unscaledTime;
    // Measured in canvas units, so the tolerance covers the same part of the layout at any
    // resolution.
    const float distance = Vec2::Distance(ScreenToCanvas(previousPress), ScreenToCanvas(e.position));
    if (pressed && pressed == data.lastPress.Get() && now - data.clickTime < kDoubleClickInterval &&
        distance <= kDoubleClickDistance) {
        // Time runs from press to press, so quick presses on one node count 1, 2, 3 and so on; a
        // different node, a long pause or too great a distance starts again at 1.
        ++data.clickCount;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    // A release normally moves pointerPress to lastPress; this covers a second press that arrives
    // without one.
    if (data.pointerPress && data.pointerPress.Get() != pressed) data.lastPress = data.pointerPress;
    data.pointerPress = pressed;
    data.rawPointerPress = hit;

    // Searched from the hit node independently of `pressed`, so one node may take the press and an
    // ancestor the drag.
    data.pointerDrag = FindHandler<IDragHandler>(hit);
    if (Node* drag = data.pointerDrag.Get()) {
        Execute<IInitializePotentialDragHandler>(
            drag, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    }
}

void UiSystem::HandleRelease(const PointerEvent& e) {
    const int b = std::clamp(e.button, 0, 2);
    PointerEventData& data = m_data[b];
    Node* hit = RaycastTop(e.position);
    for (PointerEventData& d : m_data) {
        FillPosition(d, e.position);
        d.pointerCurrentRaycast = hit;
    }
    data.button = b;

    Node* press = data.pointerPress.Get();
    // The order is pointer-up, then click or drop, then end of drag. pointerPress is cleared only
    // after the click or drop, so those handlers can still read it.
    if (press) Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    Node* upHandler = FindHandler<IPointerClickHandler>(hit);
    // A click needs the release to lead to the same node as the press. If a child took the
    // pointer-down and only its ancestor handles clicks, the two differ and no click is sent.
    if (press && press == upHandler && data.eligibleForClick) {
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    } else if (data.pointerDrag && data.dragging) {
        ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(data); });
    }
    data.eligibleForClick = false;
    if (data.pointerPress) data.lastPress = data.pointerPress;
    data.pointerPress.Reset();
    data.rawPointerPress.Reset();
    // A press that never became a drag gets no end call, which keeps begin and end paired.
    if (Node* drag = data.pointerDrag.Get(); drag && data.dragging) {
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    }
    data.dragging = false;
    data.pointerDrag.Reset();
    HandleHover(hit, m_data[0]);
}

void UiSystem::HandleScroll(const PointerEvent& e) {
    PointerEventData& data = m_data[0];
    Node* hit = RaycastTop(e.position);
    data.scrollDelta = e.scroll;
    ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(data); });
    // Cleared again so that later events using this record do not carry an old scroll amount.
    data.scrollDelta = 0;
}

void UiSystem::DispatchEvents() {
    // A copy, so that the loop is unaffected if a handler changes the queue.
    const std::vector<PointerEvent> events = m_pointer.Events();
    for (const PointerEvent& e : events) {
        // Until a first event arrives, the pointer's position means nothing and must not cause
        // hover.
        m_pointerSeen = true;
        switch (e.type) {
            case PointerEvent::Type::Move: HandleMove(e); break;
            case PointerEvent::Type::Down:
                // A press somewhere else than the last position moves there first.
                if (e.position != m_data[0].position) HandleMove({PointerEvent::Type::Move, e.position, 0, 0});
                HandlePress(e);
                break;
            case PointerEvent::Type::Up:
                // The extra move comes first, so a drag receives its final position, and a jump
                // past the threshold starts the drag before the release is judged.
                if (e.position != m_data[0].position) HandleMove({PointerEvent::Type::Move, e.position, 0, 0});
                HandleRelease(e);
                break;
            case PointerEvent::Type::Scroll: HandleScroll(e); break;
        }
    }
    // Things under a still pointer may appear or go away.
    if (events.empty() && m_pointerSeen) {
        // Runs on each frame without events, hence the cached test.
        Node* hit = StillPointerHit(m_pointer.Position());
        for (PointerEventData& d : m_data) d.pointerCurrentRaycast = hit;
        HandleHover(hit, m_data[0]);
    }
}

void UiSystem::OnInput(Runtime& runtime) {
    m_runtime = &runtime;
    // The order matters: begin the frame, let the sources add events, size the canvases, then
    // dispatch, so that hit tests use the current layout.
    m_pointer.BeginFrame();
    // A source may remove itself (or others) while polled.
    const std::vector<InputSource*> sources = m_sources;
    for (InputSource* s : sources) {
        // A source removed by an earlier one may already be destroyed, so the pointer is looked up
        // in the live list before it is used.
        if (std::find(m_sources.begin(), m_sources.end(), s) != m_sources.end()) s->Poll(m_pointer, runtime);
    }
    ApplyCanvasSize();
    DispatchEvents();
}

void UiSystem::OnAfterRoutines(Runtime& runtime) {
    m_runtime = &runtime;
    // Sizes canvases again, for those that were added after OnInput in the same frame.
    ApplyCanvasSize();
}

// --- vibration ---

void UiSystem::Vibrate(int milliseconds) {
    // A negative length is recorded as 0, which is never active.
    if (milliseconds < 0) milliseconds = 0;
    const TimeState& t = GetRuntimeRef().Time();
    m_vibrations.push_back({t.frameCount, milliseconds, t.unscaledTime});
    Log::Info("vibrate " + std::to_string(milliseconds) + " ms");
}

bool UiSystem::VibrationActive() const {
    if (m_vibrations.empty()) return false;
    const double now = GetRuntimeRef().Time().unscaledTime;
    for (auto it = m_vibrations.rbegin(); it != m_vibrations.rend(); ++it) {
        // A 50 ms vibration begun at 2.0 is active until just before 2.05.
        if (now < it->startTime + it->milliseconds / 1000.0) return true;
        // Entries are in order of start time, so all that remain began even earlier.
        if (now - it->startTime > 10) break;  // older ones are long over
    }
    return false;
}

Vec2 UiSystem::VibrationOffset() const {
    if (!VibrationActive()) return {};
    const float t = static_cast<float>(GetRuntimeRef().Time().unscaledTime);
    const float amplitude = 4 * std::max(1.0f, PixelsPerUnit() * 2);
    // Different frequencies on the two axes, 31 and 23 cycles per second, make the path wander and
    // not run along one line. The amplitude is 8 pixels at one pixel per unit and does not fall
    // below 4.
    return {amplitude * std::sin(t * 2 * kPi * 31), amplitude * std::cos(t * 2 * kPi * 23)};
}

} // namespace zp
