/*
 * Keeps a tree in which parents own their children and the runtime owns the roots, and derives
 * activity, layout and world transforms along it. A change of pose, rect or parent ends in Touch,
 * which marks the subtree dirty; getters of world values call EnsureWorld, which recomputes from
 * the ancestors down. Activity spreads at once instead: RefreshActiveState compares the wanted
 * state with the current one and passes a change to the components, then to the children. Handlers
 * may alter the tree on the way, so those walks use copied lists and check again at each step.
 */
#include "platform/core/Node.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <algorithm>
#include <cmath>

namespace zp {
namespace {

// Where a child's pivot sits when its anchored position is zero, relative to the parent's pivot.
Vec2 AnchorReferenceIn(const RectData& rect, Vec2 parentSize, Vec2 parentPivot) {
    const Vec2 parentMin = -parentPivot.Scale(parentSize);
    const Vec2 aMin = parentMin + rect.anchorMin.Scale(parentSize);
    const Vec2 aMax = parentMin + rect.anchorMax.Scale(parentSize);
    // The reference lies at the pivot's fraction of the way between the anchors. In a parent 100
    // wide with pivot 0.5, x runs from -50 to 50, so anchors 0 and 1 with an own pivot of 0.25
    // give -50 + 100 * 0.25 = -25. Equal anchors give the anchor itself, whatever the pivot.
    return aMin + (aMax - aMin).Scale(rect.pivot);
}

// Equal anchors cancel the parent's size and leave sizeDelta. With anchors 0 and 1 in a parent 100
// wide, a delta of -20 gives 80.
Vec2 SizeIn(const RectData& rect, Vec2 parentSize) {
    return rect.sizeDelta + (rect.anchorMax - rect.anchorMin).Scale(parentSize);
}

} // namespace

Node::Node(Runtime& runtime, std::string name) : m_runtime(&runtime), m_name(std::move(name)) {}

Node::~Node() = default;

Node* Node::Create(std::string name, Node* parent) { return Runtime::Get().CreateNode(std::move(name), parent); }

void Node::SetActive(bool active) {
    if (m_activeSelf == active) return;
    // Under an inactive parent only this flag changes; it counts once the parent becomes active
    // and refreshes its children.
    m_activeSelf = active;
    RefreshActiveState();
}

void Node::RefreshActiveState() {
    // A node with neither a parent nor a place in the root list stays inactive, whatever its own
    // flag says.
    const bool should = m_activeSelf && (m_parent ? m_parent->m_activeInHierarchy : m_isRoot);
    if (should == m_activeInHierarchy) return;
    m_runtime->TreeChanged();
    if (should) {
        EnterActive();
    } else {
        LeaveActive();
    }
}

void Node::EnterActive() {
    // Set before the handlers run, so that a component added by one of them is entered by
    // AttachComponent. It is not in the snapshot, so it is not entered twice.
    m_activeInHierarchy = true;
    // Snapshots: handlers may add components or children, or deactivate us again.
    std::vector<Component*> components = Components();
    for (Component* c : components) {
        // A handler switched this node off and LeaveActive has already run; going on would wake
        // components of an inactive node.
        if (!m_activeInHierarchy) return;
        if (c->m_node == this) c->EnterActive();
    }
    std::vector<Node*> children = Children();
    for (Node* child : children) {
        if (!m_activeInHierarchy) return;
        // Children are refreshed rather than entered directly, so one whose own flag is off stays
        // inactive.
        if (child->m_parent == this) child->RefreshActiveState();
    }
}

void Node::LeaveActive() {
    m_activeInHierarchy = false;
    std::vector<Component*> components = Components();
    for (Component* c : components) {
        // Active again means a handler switched the node back on, and the nested EnterActive has
        // taken over.
        if (m_activeInHierarchy) return;
        if (c->m_node == this) c->LeaveActive();
    }
    std::vector<Node*> children = Children();
    for (Node* child : children) {
        if (m_activeInHierarchy) return;
        if (child->m_parent == this) child->RefreshActiveState();
    }
}

void Node::SetParent(Node* parent, bool keepWorldPlacement) {
    // For a detached node both parents are null as well; the second test lets that case go on to
    // the error below instead of returning silently.
    if (parent == m_parent && (parent || m_isRoot)) return;
    // A cycle would cut the subtree loose from the scene, and walks up the parents, such as Path,
    // would not end.
    if (parent == this || (parent && parent->IsChildOf(this))) {
        Log::Error("SetParent: cannot move '" + Path() + "' under itself or its own descendant");
        return;
    }
    if (!m_parent && !m_isRoot) {
        Log::Error("SetParent: '" + m_name + "' is not part of the scene yet");
        return;
    }
    if (parent && &parent->GetRuntime() != m_runtime) {
        Log::Error("SetParent: '" + m_name + "' belongs to another runtime");
        return;
    }
    // Taken while the old parent is still in place, since the move changes what the local values
    // mean.
    const Affine world = WorldMatrix();

    std::unique_ptr<Node> self;
    if (m_parent) {
        auto& siblings = m_parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
        // Ownership passes to self first, because erasing a slot that still owned the node would
        // destroy it.
        self = std::move(*it);
        siblings.erase(it);
        m_parent = nullptr;
    } else {
        self = m_runtime->DetachRoot(this);
    }
    if (parent) {
        m_parent = parent;
        parent->m_children.push_back(std::move(self));
    } else {
        m_runtime->AttachRoot(std::move(self));
    }

    if (keepWorldPlacement) ApplyWorldPlacement(world);
    // Needed even when the placement was not recomputed: the cached world transform still belongs
    // to the old parent.
    Touch();
    m_runtime->TreeChanged();
    // Comes last, so that handlers it triggers see the node fully in its new place.
    RefreshActiveState();
}

void Node::ApplyWorldPlacement(const Affine& world) {
    Affine local = world;
    if (m_parent) {
        Affine inverse;
        if (!m_parent->WorldMatrix().Inverse(inverse)) {
            Log::Warning("'" + m_name + "' has a zero-scale parent; its local placement is kept");
            return;
        }
        // World is parent * local, so the parent's inverse on the left leaves the local part.
        local = inverse * world;
    }
    // FromTRS multiplies each rotation column by one scale, so the column's length gives that
    // scale back without its sign.
    auto column = [&](int j) { return Vec3(local.m[0][j], local.m[1][j], local.m[2][j]).Length(); };
    Vec3 scale(column(0), column(1), column(2));
    const float det2 = local.m[0][0] * local.m[1][1] - local.m[0][1] * local.m[1][0];
    float angle = std::atan2(local.m[1][0], local.m[0][0]) * kRadToDeg;
    // A negative determinant shows a mirrored axis. For scale (-2, 1) without a turn, the plain
    // angle would be 180; negating the X axis gives 0 with scale.x = -2. A mirror on Y comes back
    // as a mirror on X plus a half turn, which is the same placement.
    if (det2 < 0) {
        // A mirrored placement: keep the mirror on X.
        scale.x = -scale.x;
        angle = std::atan2(-local.m[1][0], -local.m[0][0]) * kRadToDeg;
    }
    m_euler = Vec3(m_euler.x, m_euler.y, angle);
    m_scale = scale;
    // This call also runs Touch, which covers the angle and scale written directly above.
    SetLocalPosition(local.t);
}

Node* Node::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

std::vector<Node*> Node::Children() const {
    std::vector<Node*> out;
    out.reserve(m_children.size());
    for (const auto& c : m_children) out.push_back(c.get());
    return out;
}

std::vector<Component*> Node::Components() const {
    std::vector<Component*> out;
    out.reserve(m_components.size());
    for (const auto& c : m_components) out.push_back(c.get());
    return out;
}

int Node::SiblingIndex() const {
    if (m_parent) {
        const auto& s = m_parent->m_children;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i].get() == this) return static_cast<int>(i);
        }
        return 0;
    }
    const auto roots = m_runtime->Roots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (roots[i] == this) return static_cast<int>(i);
    }
    return 0;
}

void Node::SetSiblingIndex(int index) {
    std::vector<std::unique_ptr<Node>>* list = nullptr;
    if (m_parent) {
        list = &m_parent->m_children;
    } else if (m_isRoot) {
        list = &m_runtime->m_roots;
    } else {
        return;
    }
    auto it = std::find_if(list->begin(), list->end(), [this](const auto& p) { return p.get() == this; });
    if (it == list->end()) return;
    const int count = static_cast<int>(list->size());
    // SetAsLastSibling relies on this clamp when it passes INT32_MAX. The index is the final
    // place: moving A to 1 in A, B, C takes it out first and gives B, A, C.
    index = std::clamp(index, 0, count - 1);
    std::unique_ptr<Node> self = std::move(*it);
    list->erase(it);
    list->insert(list->begin() + index, std::move(self));
    Touch();
    m_runtime->TreeChanged();
}

bool Node::IsChildOf(const Node* ancestor) const {
    for (const Node* n = m_parent; n; n = n->m_parent) {
        if (n == ancestor) return true;
    }
    return false;
}

int Node::SendMessage(const std::string& name, const std::string& argument) {
    int taken = 0;
    // Handlers may add or remove components; each one there now is asked once while it lives.
    std::vector<Ref<Component>> components;
    for (Component* component : Components()) components.emplace_back(component);
    for (const Ref<Component>& component : components) {
        if (Component* alive = component.Get(); alive && alive->ReceiveMessage(name, argument)) ++taken;
    }
    return taken;
}

Node* Node::Find(std::string_view name) {
    if (m_name == name) return this;
    for (const auto& child : m_children) {
        if (Node* found = child->Find(name)) return found;
    }
    return nullptr;
}

Node* Node::FindChild(std::string_view path) const {
    const Node* current = this;
    // An empty path gives this node itself, and a trailing slash changes nothing.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& child : current->m_children) {
            if (child->m_name == part) {
                // Only the first child of that name is followed; if the rest of the path fails
                // below it, later namesakes are not tried.
                next = child.get();
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return const_cast<Node*>(current);
}

std::string Node::Path() const {
    std::string path = m_name;
    for (const Node* n = m_parent; n; n = n->m_parent) path = n->m_name + "/" + path;
    return path;
}

// --- transform ---

void Node::MarkWorldDirty() {
    if (m_worldDirty) return;  // the subtree is dirty already
    m_worldDirty = true;
    for (const auto& child : m_children) child->MarkWorldDirty();
}

// Although const, this writes the mutable caches, so even getters such as RectSize must not run on
// one tree from two threads at once.
void Node::EnsureWorld() const {
    if (!m_worldDirty) return;
    if (!m_parent) {
        // A root has no parent rect: its size is sizeDelta alone, and its anchored position is its
        // position.
        m_size = SizeIn(m_rect, {0, 0});
        m_world = Affine::FromTRS(Vec3(m_rect.anchoredPosition, m_z), m_euler, m_scale);
    } else {
        // The parent comes first, for its size and matrix and to keep clean nodes from sitting
        // below dirty ones. MarkWorldDirty stops early on the strength of that rule.
        m_parent->EnsureWorld();
        const Vec2 p = AnchorReferenceIn(m_rect, m_parent->m_size, m_parent->m_rect.pivot) + m_rect.anchoredPosition;
        m_size = SizeIn(m_rect, m_parent->m_size);
        m_world = m_parent->m_world * Affine::FromTRS(Vec3(p, m_z), m_euler, m_scale);
    }
    m_worldDirty = false;
    ++m_worldStamp;
}

Vec2 Node::AnchorReference() const {
    if (!m_parent) return {0, 0};
    m_parent->EnsureWorld();
    return AnchorReferenceIn(m_rect, m_parent->m_size, m_parent->m_rect.pivot);
}

Vec2 Node::RectSize() const {
    EnsureWorld();
    return m_size;
}

Vec3 Node::LocalPosition() const {
    const Vec2 p = AnchorReference() + m_rect.anchoredPosition;
    return {p.x, p.y, m_z};
}

void Node::SetLocalPosition(Vec3 position) {
    // Local positions count from the parent's pivot, anchored ones from the anchor reference. With
    // the reference at x = -50, a local x of 10 is stored as 60.
    m_rect.anchoredPosition = position.XY() - AnchorReference();
    m_z = position.z;
    Touch();
}

void Node::SetLocalEulerAngles(Vec3 degrees) {
    m_euler = degrees;
    Touch();
}

void Node::SetLocalScale(Vec3 scale) {
    m_scale = scale;
    Touch();
}

Affine Node::LocalMatrix() const { return Affine::FromTRS(LocalPosition(), m_euler, m_scale); }

Affine Node::WorldMatrix() const {
    EnsureWorld();
    return m_world;
}

Vec3 Node::WorldPosition() const {
    if (!m_worldDirty) return m_world.t;
    // The position alone: the parent's transform of the local position, the very sum the
    // whole world matrix would give it, without working out this node's turn and scale.
    if (!m_parent) return Vec3(m_rect.anchoredPosition, m_z);
    // Only the parent is brought up to date; this node stays dirty and its world stamp does not
    // move.
    m_parent->EnsureWorld();
    const Vec2 p = AnchorReferenceIn(m_rect, m_parent->m_size, m_parent->m_rect.pivot) + m_rect.anchoredPosition;
    return m_parent->m_world.TransformPoint(Vec3(p, m_z));
}

void Node::SetWorldPosition(Vec3 position) {
    if (!m_parent) {
        SetLocalPosition(position);
        return;
    }
    Affine inverse;
    if (!m_parent->WorldMatrix().Inverse(inverse)) return;  // a zero-scale parent has no inverse
    SetLocalPosition(inverse.TransformPoint(position));
}

float Node::WorldRotationZ() const { return WorldMatrix().AngleZ(); }

void Node::SetWorldRotationZ(float degrees) {
    const float parentAngle = m_parent ? m_parent->WorldRotationZ() : 0.0f;
    // With the parent at 30 degrees, a wanted 90 is stored as 60. The X and Y angles stay as they
    // are.
    m_euler.z = degrees - parentAngle;
    Touch();
}

Vec3 Node::LossyScale() const {
    const Affine w = WorldMatrix();
    // Lengths carry no sign, so a mirrored node reports positive scales.
    return {Vec3(w.m[0][0], w.m[1][0], w.m[2][0]).Length(), Vec3(w.m[0][1], w.m[1][1], w.m[2][1]).Length(),
            Vec3(w.m[0][2], w.m[1][2], w.m[2][2]).Length()};
}

Vec3 Node::TransformPoint(Vec3 local) const { return WorldMatrix().TransformPoint(local); }

Vec3 Node::InverseTransformPoint(Vec3 world) const {
    Affine inverse;
    // Without an inverse the result is the zero vector, which looks the same as a real hit on the
    // pivot.
    if (!WorldMatrix().Inverse(inverse)) return {};
    return inverse.TransformPoint(world);
}

// --- rect ---

void Node::SetRect(const RectData& rect) {
    m_rect = rect;
    Touch();
}

void Node::SetAnchoredPosition(Vec2 position) {
    m_rect.anchoredPosition = position;
    Touch();
}

void Node::SetSizeDelta(Vec2 size) {
    m_rect.sizeDelta = size;
    Touch();
}

void Node::SetAnchors(Vec2 anchorMin, Vec2 anchorMax) {
    m_rect.anchorMin = anchorMin;
    m_rect.anchorMax = anchorMax;
    Touch();
}

void Node::SetPivot(Vec2 pivot) {
    m_rect.pivot = pivot;
    Touch();
}

void Node::SetRectSize(Vec2 size) {
    const Vec2 parentSize = m_parent ? m_parent->RectSize() : Vec2{0, 0};
    // The reverse of SizeIn: anchors 0 and 1 in a parent 100 wide store a wanted 80 as -20. The
    // delta is fixed from then on, so the size still follows later changes of the parent.
    m_rect.sizeDelta = size - (m_rect.anchorMax - m_rect.anchorMin).Scale(parentSize);
    Touch();
}

// A 100 by 40 rect with a centred pivot gives (-50, -20).
Vec2 Node::RectMin() const { return -m_rect.pivot.Scale(RectSize()); }

// --- components ---

Component* Node::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before EnterActive below, so that the component's handlers can already reach their node.
    raw->m_node = this;
    m_components.push_back(std::move(component));
    m_kindMask |= raw->m_kinds;
    if (raw->m_kinds) m_runtime->TreeChanged();
    // On an inactive node the component waits until Node::EnterActive reaches it.
    if (m_activeInHierarchy) raw->EnterActive();
    return raw;
}

void Node::RefreshKindMask() {
    // Rebuilt from nothing, because several components may share a bit and it must stay set while
    // one of them remains.
    m_kindMask = 0;
    for (const auto& c : m_components) m_kindMask |= c->m_kinds;
}

} // namespace zp
