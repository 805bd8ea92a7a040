#include "platform/tween/TweenSystem.h"

#include "platform/tween/TweenCore.h"

#include <algorithm>

namespace zp {

using detail::TweenCore;

namespace {
bool IsRunning(const TweenCore& t) { return t.GetState() == TweenCore::State::Active && !t.Owner(); }
// Can still be completed: running and not already on its way to the end.
bool IsCompletable(const TweenCore& t) { return IsRunning(t) && !t.IsCompleting() && !t.IsEndless(); }
} // namespace

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(Runtime& runtime) {
    return runtime.GetOrAddSystem<TweenSystem>([&runtime] { return std::make_unique<TweenSystem>(runtime); });
}

void TweenSystem::Add(std::shared_ptr<TweenCore> tween) {
    if (tween) m_tweens.push_back(std::move(tween));
}

void TweenSystem::OnAfterRoutines(Runtime& runtime) {
    const TimeState& time = runtime.Time();
    ++m_depth;
    // A copy: callbacks add and kill tweens while we walk it, and it keeps each tween alive
    // while its own callbacks run.
    m_passBuffer = m_tweens;
    for (const auto& t : m_passBuffer) {
        // Tweens created during this frame first advance in the next one.
        if (!IsRunning(*t) || t->paused || t->CreatedFrame() >= time.frameCount) continue;
        if (!t->TargetUsable()) {
            t->Kill();
            continue;
        }
        t->Advance(t->ignoreTimeScale ? time.unscaledDeltaTime : time.deltaTime);
    }
    m_passBuffer.clear();
    --m_depth;
    Compact();
}

template <class Match>
TweenSystem::Snapshot TweenSystem::Select(Match&& match) const {
    Snapshot out;
    for (const auto& t : m_tweens) {
        if (IsRunning(*t) && match(*t)) out.push_back(t);
    }
    return out;
}

int TweenSystem::KillSelected(const Snapshot& tweens, bool complete) {
    ++m_depth;
    int count = 0;
    for (const auto& t : tweens) {
        if (!IsRunning(*t)) continue;  // killed or completed by an earlier callback
        if (complete) t->Complete();
        t->Kill();
        ++count;
    }
    --m_depth;
    Compact();
    return count;
}

int TweenSystem::KillTweensOf(const Node* node, bool complete) {
    if (!node) return 0;
    return KillSelected(Select([node](const TweenCore& t) { return t.Involves(node); }), complete);
}

int TweenSystem::Kill(std::string_view id, bool complete) {
    return KillSelected(Select([id](const TweenCore& t) { return t.id == id; }), complete);
}

int TweenSystem::KillAll(bool complete) {
    return KillSelected(Select([](const TweenCore&) { return true; }), complete);
}

namespace {
template <class Snapshot>
int CompleteSelected(const Snapshot& tweens) {
    int count = 0;
    for (const auto& t : tweens) {
        // Each is checked when its turn comes: earlier callbacks may have killed, completed or
        // nested it.
        if (!IsCompletable(*t)) continue;
        if (!t->TargetUsable()) {
            t->Kill();
            continue;
        }
        t->Complete();
        ++count;
    }
    return count;
}
} // namespace

int TweenSystem::Complete(std::string_view id) {
    const Snapshot tweens = Select([id](const TweenCore& t) { return t.id == id && !t.IsEndless(); });
    ++m_depth;
    const int count = CompleteSelected(tweens);
    --m_depth;
    Compact();
    return count;
}

int TweenSystem::CompleteAll() {
    // The snapshot fixes the set: tweens created by the callbacks below are not part of it.
    const Snapshot tweens = Select([](const TweenCore& t) { return !t.IsEndless(); });
    ++m_depth;
    const int count = CompleteSelected(tweens);
    --m_depth;
    Compact();
    return count;
}

bool TweenSystem::IsTweening(const Node* node) const {
    if (!node) return false;
    return std::any_of(m_tweens.begin(), m_tweens.end(), [node](const auto& t) {
        return IsRunning(*t) && t->TargetUsable() && t->Involves(node);
    });
}

bool TweenSystem::IsTweening(std::string_view id) const {
    return std::any_of(m_tweens.begin(), m_tweens.end(),
                       [id](const auto& t) { return IsRunning(*t) && t->TargetUsable() && t->id == id; });
}

int TweenSystem::ActiveCount() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(),
                                          [](const auto& t) { return IsRunning(*t) && t->TargetUsable(); }));
}

int TweenSystem::PlayingCount() const {
    return static_cast<int>(std::count_if(m_tweens.begin(), m_tweens.end(), [](const auto& t) {
        return IsRunning(*t) && t->TargetUsable() && !t->paused;
    }));
}

void TweenSystem::Compact() {
    if (m_depth > 0) return;
    std::erase_if(m_tweens, [](const auto& t) { return !IsRunning(*t); });
}

} // namespace zp
