/*
 * Owns the node tree, the systems and the frame loop, and settles when component hooks run and
 * when objects die. RunFrame advances time, lets systems take input, then goes through starts,
 * fixed steps, updates, routines, late updates and rendering, and finally deletes the objects
 * marked for destruction. Enabled components sit in one list per frame hook and remember their
 * index there, so leaving a list blanks the entry and a later compaction closes the gap. The lists
 * and queues are changed without locks, so calls belong on one thread.
 */
#include "platform/core/Runtime.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#ifndef ZEPHYRA_RESOURCE_DIR
#define ZEPHYRA_RESOURCE_DIR "resources"
#endif
#ifndef ZEPHYRA_GENERATED_RESOURCE_DIR
#define ZEPHYRA_GENERATED_RESOURCE_DIR ""
#endif

namespace zp {
namespace {
// Live runtimes, newest last; the newest is the current one. Runtimes need not die in the
// reverse order of their creation (a test may replace one with another).
std::vector<Runtime*>& LiveRuntimes() {
    static std::vector<Runtime*> live;
    return live;
}
// Absorbs rounding in summed times; without it a sum a hair short of its target would cost an
// extra frame.
constexpr double kFixedEpsilon = 1e-9;
} // namespace

// The clock and the seed are read from m_options, since the parameter has been moved from by then;
// m_options must therefore be declared before those members.
Runtime::Runtime(RuntimeOptions options)
    : m_options(std::move(options)),
      m_clock(m_options.clock ? m_options.clock : std::make_shared<SystemClock>()),
      m_random(m_options.seed),
      m_scheduler(m_time) {
    // An explicit option wins, then a non-empty environment variable, then the directory built in
    // at compile time.
    if (m_options.resourceRoot.empty()) {
        if (const char* env = std::getenv("ZEPHYRA_RESOURCES"); env && *env) {
            m_options.resourceRoot = env;
        } else {
            m_options.resourceRoot = ZEPHYRA_RESOURCE_DIR;
        }
    }
    // Assets made by the build (pictures, sounds) are searched after every other root.
    if (std::string_view(ZEPHYRA_GENERATED_RESOURCE_DIR).size() > 0) {
        m_options.extraResourceRoots.emplace_back(ZEPHYRA_GENERATED_RESOURCE_DIR);
    }
    // Read here so that the first frame measures from construction and not from the clock's own
    // origin.
    m_lastClock = m_clock->MonotonicSeconds();
    LiveRuntimes().push_back(this);
}

Runtime::~Runtime() {
    // Shut the tree down with its full lifecycle while the systems still exist.
    while (!m_roots.empty()) {
        // OnDestroy handlers may create new roots or queue more objects, so the loop goes on until
        // no root is left.
        DestroyNodeNow(m_roots.back().get());
        ProcessDestroyQueue();
    }
    ProcessDestroyQueue();
    // Later systems may rely on earlier ones (the renderer on the UI): tear down in reverse.
    while (!m_systems.empty()) m_systems.pop_back();
    // Unlisted last, so that code run by the shutdown above can still find this runtime in the
    // live list.
    std::erase(LiveRuntimes(), this);
}

Runtime* Runtime::Current() { return LiveRuntimes().empty() ? nullptr : LiveRuntimes().back(); }

bool Runtime::IsResourcePath(std::string_view path) {
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    // Checks the path part by part. "ui/icons" passes, while "ui//icons", "ui/" and "../icons"
    // fail on an empty or dotted part, which keeps a path from climbing out of its root by name.
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view part = path.substr(start, slash == std::string_view::npos ? path.size() - start : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

std::filesystem::path Runtime::FindResource(std::string_view resourcePath,
                                            std::initializer_list<std::string_view> extensions) const {
    if (!IsResourcePath(resourcePath)) return {};
    // Tries the extensions in the given order within one root, so an earlier root wins even with a
    // later extension. The error_code overload makes an unreadable or absent file count as not
    // found and not throw.
    auto probe = [&](const std::filesystem::path& root) -> std::filesystem::path {
        for (std::string_view ext : extensions) {
            std::filesystem::path file = root / (std::string(resourcePath) + std::string(ext));
            std::error_code ec;
            if (std::filesystem::is_regular_file(file, ec)) return file;
        }
        return {};
    };
    if (auto f = probe(m_options.resourceRoot); !f.empty()) return f;
    for (const auto& root : m_options.extraResourceRoots) {
        if (auto f = probe(root); !f.empty()) return f;
    }
    return {};
}

Runtime& Runtime::Get() {
    Runtime* current = Current();
    assert(current && "no runtime is alive");
    // The assert vanishes in builds with NDEBUG; this check still stops the program before a null
    // reference is formed.
    if (!current) {
        Log::Error("no runtime is alive");
        std::abort();
    }
    return *current;
}

// --- tree ---

Node* Runtime::CreateNode(std::string name, Node* parent) {
    std::unique_ptr<Node> node(new Node(*this, std::move(name)));
    // Taken before ownership moves into the tree; the returned pointer does not own the node.
    Node* raw = node.get();
    TreeChanged();
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(std::move(node));
        raw->RefreshActiveState();
    } else {
        AttachRoot(std::move(node));
    }
    return raw;
}

std::unique_ptr<Node> Runtime::CreateDetached(std::string name) {
    // The caller owns the result. It has no parent and is not a root, so Adopt accepts it and
    // Destroy refuses it.
    return std::unique_ptr<Node>(new Node(*this, std::move(name)));
}

void Runtime::AttachRoot(std::unique_ptr<Node> node, bool refresh) {
    Node* raw = node.get();
    raw->m_parent = nullptr;
    raw->m_isRoot = true;
    m_roots.push_back(std::move(node));
    TreeChanged();
    // Adopt passes false because it still has to place the node, and refreshes the active state
    // itself afterwards.
    if (refresh) raw->RefreshActiveState();
}

Node* Runtime::Adopt(std::unique_ptr<Node> node, Node* parent, bool keepWorldPlacement) {
    if (!node) return nullptr;
    Node* raw = node.get();
    if (raw->m_parent || raw->m_isRoot) {
        Log::Error("Adopt: '" + raw->Name() + "' is already part of the scene");
        node.release();  // still owned by its tree
        return raw;
    }
    // Must be read before relinking, because the new parent changes what the node's local
    // placement means in the world.
    const Affine world = raw->WorldMatrix();
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(std::move(node));
    } else {
        AttachRoot(std::move(node), false);
    }
    if (keepWorldPlacement) raw->ApplyWorldPlacement(world);
    raw->Touch();
    TreeChanged();
    // Comes last, so that code reacting to activation finds the node already linked and placed.
    raw->RefreshActiveState();
    return raw;
}

std::unique_ptr<Node> Runtime::DetachRoot(Node* node) {
    auto it = std::find_if(m_roots.begin(), m_roots.end(), [node](const auto& p) { return p.get() == node; });
    if (it == m_roots.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    m_roots.erase(it);
    // With the flag cleared and no parent, the node can be handed to Adopt again. Its active state
    // is not refreshed here.
    owned->m_isRoot = false;
    TreeChanged();
    return owned;
}

std::vector<Node*> Runtime::Roots() const {
    std::vector<Node*> out;
    out.reserve(m_roots.size());
    for (const auto& r : m_roots) out.push_back(r.get());
    return out;
}

Node* Runtime::Find(std::string_view name) const {
    // Roots are compared by name first, so a matching root wins over a deeper node of an earlier
    // root.
    for (const auto& r : m_roots) {
        if (r->Name() == name) return r.get();
    }
    for (const auto& r : m_roots) {
        if (Node* found = r->Find(name)) return found;
    }
    return nullptr;
}

void Runtime::Destroy(Object* object) {
    // An object already marked is either queued itself or due to go with a queued ancestor, so it
    // is not queued twice.
    if (!object || object->m_destroying) return;
    if (auto* node = dynamic_cast<Node*>(object)) {
        if (!node->m_parent && !node->m_isRoot) {
            Log::Error("Destroy: '" + node->Name() + "' is not part of the scene");
            return;
        }
        // The whole subtree reads as destroying from now on.
        std::vector<Node*> stack{node};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            n->m_destroying = true;
            for (const auto& c : n->m_components) c->m_destroying = true;
            for (const auto& child : n->m_children) stack.push_back(child.get());
        }
    } else {
        object->m_destroying = true;
    }
    // Only queued: deletion waits for ProcessDestroyQueue, so pointers held by the calling code
    // stay usable for the rest of its hook.
    m_destroyQueue.emplace_back(object);
}

void Runtime::Destroy(Object* object, float delaySeconds) {
    if (!object) return;
    if (delaySeconds <= 0) {
        Destroy(object);
        return;
    }
    // The deadline is in scaled time, so a time scale of 0 holds it back. Destroy(o, 0.5f) at time
    // 2.0 falls due at 2.5, and until then the object does not read as destroying. The weak handle
    // covers an object deleted earlier by other means.
    m_delayedDestroy.push_back({Ref<Object>(object), m_time.time + delaySeconds});
}

void Runtime::ProcessDestroyQueue() {
    while (!m_destroyQueue.empty()) {
        std::vector<Ref<Object>> batch;
        // Swapped out because OnDestroy handlers may call Destroy and grow the queue during the
        // loop. Those additions form the next batch, handled within this same call.
        batch.swap(m_destroyQueue);
        for (auto& ref : batch) {
            Object* object = ref.Get();
            // The object may have been deleted along with a node earlier in the batch.
            if (!object) continue;
            if (auto* node = dynamic_cast<Node*>(object)) {
                DestroyNodeNow(node);
            } else if (auto* component = dynamic_cast<Component*>(object)) {
                DestroyComponentNow(component);
            }
        }
    }
}

void Runtime::DisableSubtreeForDestroy(Node* node) {
    // A subtree that is already inactive has nothing left to disable. Otherwise switching off the
    // top node and refreshing disables what was active below it, ahead of any OnDestroy.
    if (!node->m_activeInHierarchy) return;
    node->m_activeSelf = false;
    node->RefreshActiveState();
}

void Runtime::CallOnDestroy(Node* node) {
    // A node's own components hear OnDestroy before those of its children, while the whole subtree
    // still exists. Components that never awoke get no call, but their routines are dropped all
    // the same.
    for (Component* c : node->Components()) {
        if (c->m_awoken) {
            c->m_awoken = false;  // OnDestroy once
            c->OnDestroy();
        }
        m_scheduler.ForgetOwner(*c);
    }
    for (Node* child : node->Children()) CallOnDestroy(child);
}

void Runtime::DestroyNodeNow(Node* node) {
    node->m_destroying = true;
    DisableSubtreeForDestroy(node);
    CallOnDestroy(node);
    // Keeps the subtree alive until this function returns, so the sweep below still works on
    // existing nodes and components.
    std::unique_ptr<Node> owned;
    if (node->m_parent) {
        auto& siblings = node->m_parent->m_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [node](const auto& p) { return p.get() == node; });
        if (it != siblings.end()) {
            owned = std::move(*it);
            siblings.erase(it);
        }
    } else {
        owned = DetachRoot(node);
    }
    TreeChanged();
    // Handlers of OnDisable/OnDestroy may have re-enabled something; make sure nothing under
    // the node stays registered before it is deleted.
    if (owned) {
        std::vector<Node*> stack{owned.get()};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            for (const auto& c : n->m_components) {
                if (c->m_registered) UnregisterEnabled(*c);
                m_scheduler.ForgetOwner(*c);
            }
            for (const auto& child : n->m_children) stack.push_back(child.get());
        }
    }
}

void Runtime::DestroyComponentNow(Component* component) {
    Node* node = component->m_node;
    // Disabling precedes OnDestroy, the same order as for whole nodes.
    if (component->m_enableState) component->SetEnableState(false);
    if (component->m_awoken) {
        component->m_awoken = false;
        component->OnDestroy();
    }
    m_scheduler.ForgetOwner(*component);
    if (component->m_registered) UnregisterEnabled(*component);
    auto& list = node->m_components;
    auto it = std::find_if(list.begin(), list.end(), [component](const auto& p) { return p.get() == component; });
    // Must be read before the erase, which deletes the component; the node's kind mask is rebuilt
    // after it, from what remains.
    const bool hadKinds = component->Kinds() != 0;
    if (it != list.end()) list.erase(it);  // deletes it
    node->RefreshKindMask();
    if (hadKinds) TreeChanged();
}

// --- enabled components ---

void Runtime::RegisterEnabled(Component& component) {
    if (component.m_registered) return;
    component.m_registered = true;
    ++m_enabledCount;
    for (int h = 0; h < 3; ++h) {  // the frame hooks' bits are 1 << h
        if (!(component.m_frameHooks & (1 << h))) continue;
        // The slot is the entry's index in the hook list. It lets UnregisterEnabled and
        // SetHooksPaused reach the entry without a search, so whatever moves an entry must update
        // the slot.
        component.m_hookSlot[h] = static_cast<int>(m_hooks[h].items.size());
        m_hooks[h].items.push_back({&component, component.m_hooksPaused});
    }
    // Switching a component off and on before its Start can queue it twice; RunStarts checks
    // m_started and calls Start once.
    if (!component.m_started) m_pendingStart.emplace_back(&component);
}

void Runtime::UnregisterEnabled(Component& component) {
    if (!component.m_registered) return;
    component.m_registered = false;
    --m_enabledCount;
    for (int h = 0; h < 3; ++h) {
        int& slot = component.m_hookSlot[h];
        if (slot < 0) continue;
        // Blanked and not erased, since erasing would shift the slots of later components and the
        // position of a pass in progress.
        m_hooks[h].items[static_cast<std::size_t>(slot)].component = nullptr;
        ++m_hooks[h].holes;
        slot = -1;
    }
}

void Runtime::CompactEnabled() {
    // A running pass walks the lists by index, so entries may not move until the outermost pass
    // has ended.
    if (m_iterating > 0) return;
    for (int h = 0; h < 3; ++h) {
        HookList& list = m_hooks[h];
        if (list.holes == 0) continue;
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.items.size(); ++i) {
            // Survivors slide down in their existing order, so call order is kept. From [A, null,
            // C], C moves to index 1 and its slot becomes 1.
            const HookEntry entry = list.items[i];
            if (!entry.component) continue;
            entry.component->m_hookSlot[h] = static_cast<int>(out);
            list.items[out++] = entry;
        }
        list.items.resize(out);
        list.holes = 0;
    }
}

int Runtime::EnabledComponentCount() const { return m_enabledCount; }

void Runtime::SetHooksPaused(Component& component, bool paused) {
    for (int h = 0; h < 3; ++h) {
        // Changes the lists' copies of the flag, which ForEachStarted reads; RegisterEnabled takes
        // its copy from the component's m_hooksPaused.
        if (component.m_hookSlot[h] >= 0) m_hooks[h].items[static_cast<std::size_t>(component.m_hookSlot[h])].paused = paused;
    }
}

void Runtime::RunStarts() {
    while (!m_pendingStart.empty()) {
        std::vector<Ref<Component>> batch;
        // A Start may enable further components; they land in the emptied queue and are started by
        // the next round of the loop.
        batch.swap(m_pendingStart);
        for (auto& ref : batch) {
            Component* c = ref.Get();
            // A component disabled before its turn is dropped here, and RegisterEnabled queues it
            // again when it is next enabled.
            if (c && c->m_enableState && !c->m_started) {
                c->m_started = true;
                c->Start();
            }
        }
    }
}

template <class F>
void Runtime::ForEachStarted(int hook, F&& call) {
    ++m_iterating;
    std::vector<HookEntry>& items = m_hooks[hook].items;
    // Fixed up front, so components registered during the pass wait for the next one, and a hook
    // that keeps adding components cannot prolong this pass.
    const std::size_t count = items.size();
    for (std::size_t i = 0; i < count; ++i) {
        const HookEntry entry = items[i];  // the list may grow during the call
        if (!entry.component || entry.paused) continue;
        Component* c = entry.component;
        // An entry can be listed before its Start has run; such a component is passed over, so no
        // frame hook precedes Start.
        if (c->m_started && c->m_enableState) call(*c);
    }
    --m_iterating;
    CompactEnabled();
}

// --- frames ---

void Runtime::SetTimeScale(float scale) { m_time.timeScale = std::max(0.0f, scale); }

// Systems are visited by index: a hook may add a system (the first tween started by a tap
// creates the tween system from inside the UI's input stage).
void Runtime::RunFrame() {
    double real;
    if (m_options.fixedStep) {
        real = 1.0 / 60.0;
    } else {
        const double now = m_clock->MonotonicSeconds();
        // A clock that steps back counts as no time, and a long stall is cut to maximumDeltaTime,
        // which also limits how many fixed steps the frame has to catch up on.
        real = std::clamp(now - m_lastClock, 0.0, static_cast<double>(m_options.maximumDeltaTime));
        m_lastClock = now;
    }
    m_time.frameCount += 1;
    m_time.unscaledDeltaTime = static_cast<float>(real);
    m_time.deltaTime = static_cast<float>(real * m_time.timeScale);
    m_time.unscaledTime += real;
    m_time.time += real * m_time.timeScale;
    m_time.fixedStepsThisFrame = 0;

    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnInput(*this);
    // Runs after input, so components enabled by an input handler start in time for this frame's
    // updates.
    RunStarts();

    m_fixedAccumulator += real * m_time.timeScale;
    const double fixed = m_time.fixedDeltaTime;
    // Takes as many whole steps as fit and carries the rest over: with a step of 0.02 and 0.05
    // accumulated, two steps run and 0.01 remains. A frame may thus have no step or several.
    // fixedDeltaTime must be above zero, or the loop would not end.
    while (m_fixedAccumulator + kFixedEpsilon >= fixed) {
        m_fixedAccumulator -= fixed;
        m_time.fixedTime += fixed;
        m_time.inFixedStep = true;
        ForEachStarted(0, [](Component& c) { c.FixedUpdate(); });
        for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnFixedStep(*this, m_time.fixedDeltaTime);
        m_time.inFixedStep = false;
        ++m_time.fixedStepsThisFrame;
        // Components enabled during this step are started before the next step or Update.
        RunStarts();
    }

    // No RunStarts follows in this frame, so a component first enabled from here on starts in the
    // next frame and gets no LateUpdate in this one.
    ForEachStarted(1, [](Component& c) { c.Update(); });
    m_scheduler.Tick();
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnAfterRoutines(*this);
    ForEachStarted(2, [](Component& c) { c.LateUpdate(); });
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnRender(*this);

    if (!m_delayedDestroy.empty()) {
        std::vector<DelayedDestroy> pending;
        // Swapped out so that entries not yet due can be pushed back while the old list is walked.
        pending.swap(m_delayedDestroy);
        for (auto& d : pending) {
            if (!d.object) continue;
            if (m_time.time + kFixedEpsilon >= d.due) {
                Destroy(d.object.Get());
            } else {
                m_delayedDestroy.push_back(std::move(d));
            }
        }
    }
    // Placed after rendering, so objects destroyed during the frame stay reachable through it;
    // OnEndOfFrame then sees the tree without them.
    ProcessDestroyQueue();
    for (std::size_t i = 0; i < m_systems.size(); ++i) m_systems[i]->OnEndOfFrame(*this);
    if (!m_frameEndListeners.empty()) {
        // A copy: a listener may add or remove listeners.
        const auto listeners = m_frameEndListeners;
        // A listener removed by an earlier one is still called this time, and an added one waits
        // for the next frame.
        for (const auto& [id, listener] : listeners) {
            if (listener) listener();
        }
    }
    // Passes on the unscaled step of 1/60 s, whatever the time scale, since this frame did not
    // read the clock.
    if (m_options.fixedStep) m_clock->OnFrameAdvanced(real);
}

void Runtime::RunFrames(int count) {
    for (int i = 0; i < count && !m_quitRequested; ++i) RunFrame();
}

bool Runtime::RunUntil(const std::function<bool()>& condition, int maxFrames) {
    // Tested before the first frame, so a condition that already holds costs none. A quit request
    // does not end this loop, only the condition or maxFrames does.
    if (condition()) return true;
    for (int i = 0; i < maxFrames; ++i) {
        RunFrame();
        if (condition()) return true;
    }
    return false;
}

void Runtime::RunSeconds(double seconds) {
    // With no scaled time passing, the loop below would never reach its target.
    if (m_time.timeScale <= 0) {
        Log::Warning("RunSeconds: the time scale is 0, scaled time does not pass");
        return;
    }
    // Counted in scaled time: with fixedStep, one second takes 60 frames at scale 1 and 120 at
    // scale 0.5.
    const double target = m_time.time + seconds;
    while (m_time.time + kFixedEpsilon < target && !m_quitRequested) RunFrame();
}

int Runtime::AddPauseListener(std::function<void(bool)> listener) {
    // The number only grows, so an id is not handed out again after removal and a stale one
    // removes nothing.
    const int id = ++m_nextPauseListener;
    m_pauseListeners.emplace_back(id, std::move(listener));
    return id;
}

void Runtime::RemovePauseListener(int id) {
    std::erase_if(m_pauseListeners, [id](const auto& entry) { return entry.first == id; });
}

int Runtime::AddFrameEndListener(std::function<void()> listener) {
    const int id = ++m_nextFrameEndListener;
    m_frameEndListeners.emplace_back(id, std::move(listener));
    return id;
}

void Runtime::RemoveFrameEndListener(int id) {
    std::erase_if(m_frameEndListeners, [id](const auto& entry) { return entry.first == id; });
}

void Runtime::NotifyApplicationPause(bool paused) {
    if (paused == m_applicationPaused) return;
    // Set before the listeners run, so a listener that reports the same state again returns at
    // once and does not recurse.
    m_applicationPaused = paused;
    // A copy: a listener may add or remove listeners.
    const auto listeners = m_pauseListeners;
    for (const auto& [id, listener] : listeners) {
        if (listener) listener(paused);
    }
}

} // namespace zp
