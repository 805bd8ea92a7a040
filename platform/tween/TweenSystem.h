// Owns and advances every tween of one runtime, once per frame after routines and delayed
// calls. One per runtime: TweenSystem::Of(runtime) creates it on first use.
#pragma once

#include "platform/core/Runtime.h"
#include "platform/tween/Tween.h"

#include <memory>
#include <string_view>
#include <vector>

namespace zp {

class TweenSystem final : public RuntimeSystem {
public:
    explicit TweenSystem(Runtime& runtime) : m_runtime(runtime) {}
    ~TweenSystem() override;

    static TweenSystem& Of(Runtime& runtime);

    Runtime& GetRuntime() const { return m_runtime; }

    // Kills the tweens that animate `node` (their target, or a nested tween's target);
    // with `complete` each first jumps to its end. Returns how many were killed.
    int KillTweensOf(const Node* node, bool complete = false);
    int Kill(std::string_view id, bool complete = false);
    int KillAll(bool complete = false);
    // Completes the finite tweens with this id; returns how many completed.
    int Complete(std::string_view id);
    // Every running tween, including those waiting out their delay, paused ones and
    // sequences, jumps to its end value (for finite loops that of the last loop) and its
    // callbacks run, in the order the tweens were created. Endless tweens are left alone.
    // Tweens created by those callbacks are not completed by this call, and no tween
    // completes twice, even when a callback calls CompleteAll again. Returns how many completed.
    int CompleteAll();

    bool IsTweening(const Node* node) const;
    bool IsTweening(std::string_view id) const;
    // Top-level tweens not finished or killed (nested tweens count with their sequence).
    int ActiveCount() const;
    // Active tweens that are not paused.
    int PlayingCount() const;

    // Takes a new tween into the system; used by the tween factories.
    void Add(std::shared_ptr<detail::TweenCore> tween);
    // The number stamped on the next tween, which orders complete-all.
    std::uint64_t NextOrder() { return m_nextOrder++; }

    void OnAfterRoutines(Runtime& runtime) override;

private:
    using Snapshot = std::vector<std::shared_ptr<detail::TweenCore>>;
    template <class Match>
    Snapshot Select(Match&& match) const;
    int KillSelected(const Snapshot& tweens, bool complete);
    void Compact();

    Runtime& m_runtime;
    std::vector<std::shared_ptr<detail::TweenCore>> m_tweens;  // in creation order
    Snapshot m_passBuffer;
    std::uint64_t m_nextOrder = 1;
    int m_depth = 0;  // nesting of passes and bulk operations; the list is compacted at 0
};

} // namespace zp
