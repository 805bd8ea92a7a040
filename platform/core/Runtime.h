// The frame loop that owns the scene tree. One frame runs, in order: input, fixed steps
// (FixedUpdate, then each system's fixed step: physics and its contact callbacks), Update,
// routines and delayed calls, systems after routines (tweens), LateUpdate, render, the
// end-of-frame destruction of everything destroyed during the frame, the systems' end of
// frame, and last the frame-end listeners (where what the frame changed gets written).
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Node.h"
#include "platform/core/Random.h"
#include "platform/core/Scheduler.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace zp {

struct TimeState {
    float deltaTime = 0;          // scaled length of the current frame
    float unscaledDeltaTime = 0;  // real length of the current frame
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    double time = 0;          // scaled seconds since the run began, at the start of this frame
    double unscaledTime = 0;  // real seconds since the run began
    double fixedTime = 0;     // scaled time of the latest fixed step
    std::int64_t frameCount = 0;  // 1 during the first frame
    int fixedStepsThisFrame = 0;
    bool inFixedStep = false;
};

// Engine services plugged into the frame loop (physics, tweens, input, rendering).
class RuntimeSystem {
public:
    virtual ~RuntimeSystem() = default;
    virtual void OnInput(Runtime&) {}
    virtual void OnFixedStep(Runtime&, float /*dt*/) {}
    virtual void OnAfterRoutines(Runtime&) {}
    virtual void OnRender(Runtime&) {}
    virtual void OnEndOfFrame(Runtime&) {}
};

struct RuntimeOptions {
    // Every frame lasts exactly 1/60 s of real time, whatever the clock says.
    bool fixedStep = false;
    std::uint64_t seed = 0x5EED;
    std::shared_ptr<Clock> clock;  // default: the system clock
    std::filesystem::path resourceRoot;  // default: the packaged resources folder
    // Further folders searched after resourceRoot (generated assets, test fixtures).
    std::vector<std::filesystem::path> extraResourceRoots;
    // Longest frame the loop accepts in real mode, so a stall cannot flood the fixed steps.
    float maximumDeltaTime = 1.0f / 3.0f;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // The newest live runtime. Game code and Node::Create use it.
    static Runtime* Current();
    static Runtime& Get();

    // --- tree ---
    Node* CreateNode(std::string name, Node* parent = nullptr);
    // A copy of the root list; RootsView() is the list itself (see PtrListView).
    std::vector<Node*> Roots() const;
    PtrListView<Node> RootsView() const { return PtrListView<Node>(m_roots); }
    // Changes whenever the tree's shape or what the systems look up in it may have changed: a
    // node made, destroyed, moved or reordered, a node's active state, a component with kind
    // bits (Component::Kinds) added, removed, enabled or disabled. Caches of what the tree
    // holds (the UI's visual list) compare it.
    std::uint64_t StructureVersion() const { return m_structureVersion; }
    // The first root named `name`, then a search of every root's subtree.
    Node* Find(std::string_view name) const;
    // Marks a node or component for deletion at the end of the frame.
    void Destroy(Object* object);
    void Destroy(Object* object, float delaySeconds);
    // A node detached from the world, used while a template instance is being built.
    std::unique_ptr<Node> CreateDetached(std::string name);
    // Puts a detached node into the world under `parent` (a root when null) and runs the
    // lifecycle of its subtree. See Node::SetParent for keepWorldPlacement.
    Node* Adopt(std::unique_ptr<Node> node, Node* parent, bool keepWorldPlacement);

    // --- frames ---
    void RunFrame();
    void RunFrames(int count);
    // Runs until the condition holds after a frame, or maxFrames have run; returns whether it held.
    bool RunUntil(const std::function<bool()>& condition, int maxFrames);
    // Runs frames until `seconds` of scaled time have passed.
    void RunSeconds(double seconds);
    // The frame rate the game asks for; 0 leaves the pacing to the renderer's own setting.
    void SetTargetFrameRate(int framesPerSecond) { m_targetFrameRate = framesPerSecond > 0 ? framesPerSecond : 0; }
    int TargetFrameRate() const { return m_targetFrameRate; }

    void RequestQuit() { m_quitRequested = true; }
    bool QuitRequested() const { return m_quitRequested; }
    // The app went to the background (true: a minimised window) or came back (false).
    // Listeners are called in the order they were added; the id removes one.
    int AddPauseListener(std::function<void(bool)> listener);
    void RemovePauseListener(int id);
    void NotifyApplicationPause(bool paused);
    bool ApplicationPaused() const { return m_applicationPaused; }
    // Called at the very end of every frame, after the end-of-frame destruction and every
    // system's OnEndOfFrame, in the order added: the frame's state is final there. A listener
    // may add or remove listeners; changes apply from the next frame. The id removes one.
    int AddFrameEndListener(std::function<void()> listener);
    void RemoveFrameEndListener(int id);

    const TimeState& Time() const { return m_time; }
    void SetTimeScale(float scale);
    bool FixedStepMode() const { return m_options.fixedStep; }

    Random& GetRandom() { return m_random; }
    Clock& GetClock() { return *m_clock; }
    Scheduler& GetScheduler() { return m_scheduler; }
    const std::filesystem::path& ResourceRoot() const { return m_options.resourceRoot; }
    void SetResourceRoot(std::filesystem::path root) { m_options.resourceRoot = std::move(root); }
    void AddResourceRoot(std::filesystem::path root) { m_options.extraResourceRoots.push_back(std::move(root)); }
    // The file of a resource path ("Prefabs/m_Sphere") with one of the given extensions
    // (".json"), searched in every resource root in order; empty when there is none or the
    // path is not a plain relative resource path.
    std::filesystem::path FindResource(std::string_view resourcePath,
                                       std::initializer_list<std::string_view> extensions) const;
    static bool IsResourcePath(std::string_view resourcePath);

    // --- systems ---
    template <class S>
    S* AddSystem(std::unique_ptr<S> system) {
        S* raw = system.get();
        m_systems.push_back(std::move(system));
        return raw;
    }
    template <class S>
    S* GetSystem() const {
        for (const auto& s : m_systems) {
            if (auto* t = dynamic_cast<S*>(s.get())) return t;
        }
        return nullptr;
    }
    // Returns the system of the kind, creating it with `make` the first time.
    template <class S, class F>
    S& GetOrAddSystem(F&& make) {
        if (S* s = GetSystem<S>()) return *s;
        return *AddSystem<S>(make());
    }

    // Counts, for tests and reports.
    int EnabledComponentCount() const;

private:
    friend class Node;
    friend class Component;

    void TreeChanged() { ++m_structureVersion; }
    void AttachRoot(std::unique_ptr<Node> node, bool refresh = true);
    std::unique_ptr<Node> DetachRoot(Node* node);
    void RegisterEnabled(Component& component);
    void UnregisterEnabled(Component& component);
    void SetHooksPaused(Component& component, bool paused);
    void RunStarts();
    template <class F>
    void ForEachStarted(int hook, F&& call);
    void CompactEnabled();
    void ProcessDestroyQueue();
    void DestroyNodeNow(Node* node);
    void DestroyComponentNow(Component* component);
    void DisableSubtreeForDestroy(Node* node);
    void CallOnDestroy(Node* node);
    void DeleteObject(Object* object);

    RuntimeOptions m_options;
    std::shared_ptr<Clock> m_clock;
    Random m_random;
    TimeState m_time;
    Scheduler m_scheduler;
    std::vector<std::unique_ptr<Node>> m_roots;
    std::uint64_t m_structureVersion = 0;
    // The enabled components whose class has each frame hook (FixedUpdate, Update,
    // LateUpdate), in the order they were enabled; slots are cleared on disable and the
    // lists compacted between passes when they have holes.
    // An entry keeps its component's pause (Component::PauseFrameHooks) beside it, so a pass
    // steps over paused ones without touching them.
    struct HookEntry {
        Component* component;
        bool paused;
    };
    struct HookList {
        std::vector<HookEntry> items;
        std::size_t holes = 0;
    };
    HookList m_hooks[3];
    int m_enabledCount = 0;
    int m_iterating = 0;
    std::vector<Ref<Component>> m_pendingStart;
    std::vector<Ref<Object>> m_destroyQueue;
    struct DelayedDestroy {
        Ref<Object> object;
        double due;
    };
    std::vector<DelayedDestroy> m_delayedDestroy;
    std::vector<std::unique_ptr<RuntimeSystem>> m_systems;
    double m_lastClock = 0;
    double m_fixedAccumulator = 0;
    bool m_quitRequested = false;
    int m_targetFrameRate = 0;
    bool m_applicationPaused = false;
    std::vector<std::pair<int, std::function<void(bool)>>> m_pauseListeners;
    int m_nextPauseListener = 0;
    std::vector<std::pair<int, std::function<void()>>> m_frameEndListeners;
    int m_nextFrameEndListener = 0;
};

// Unity-style static access to the current runtime's time.
struct Time {
    static float deltaTime() { return Runtime::Get().Time().deltaTime; }
    static float unscaledDeltaTime() { return Runtime::Get().Time().unscaledDeltaTime; }
    static float fixedDeltaTime() { return Runtime::Get().Time().fixedDeltaTime; }
    static float timeScale() { return Runtime::Get().Time().timeScale; }
    static void setTimeScale(float scale) { Runtime::Get().SetTimeScale(scale); }
    static double time() { return Runtime::Get().Time().time; }
    static double unscaledTime() { return Runtime::Get().Time().unscaledTime; }
    static std::int64_t frameCount() { return Runtime::Get().Time().frameCount; }
};

} // namespace zp
