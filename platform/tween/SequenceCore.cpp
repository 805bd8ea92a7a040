/*
 * Builds a timeline of tweens and callbacks and plays it by moving a playhead over it. The
 * building calls check the edit, then keep m_items sorted by start time and m_duration as the
 * total length. RenderLoop turns a loop position into a playhead time and hands it to ForwardPass
 * or BackwardPass, which move the nested tweens and record in each item how far it got. Those
 * records decide what is skipped, fired or undone next, so building has to be finished before
 * playing starts.
 */
#include "platform/tween/SequenceCore.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <string>

namespace zp::detail {

namespace {
void Refuse(const char* operation, const char* why) {
    Log::Error(std::string("Sequence::") + operation + ": " + why);
}
} // namespace

// A parent sequence stores the span of a nested one at insertion and does not read it again, so an
// edit after nesting would leave that length stale.
bool SequenceCore::CanEdit(const char* operation) const {
    if (m_state != State::Active) {
        Refuse(operation, "the sequence is finished or killed");
        return false;
    }
    if (m_owner) {
        Refuse(operation, "the sequence is nested in another sequence and can no longer change");
        return false;
    }
    if (m_started) {
        Refuse(operation, "the sequence is already playing");
        return false;
    }
    return true;
}

bool SequenceCore::Accepts(const TweenCore& tween, const char* operation) const {
    if (&tween == this) {
        Refuse(operation, "a sequence cannot contain itself");
        return false;
    }
    if (tween.GetState() != State::Active) {
        Refuse(operation, "the tween is finished or killed");
        return false;
    }
    // This also stops the same tween from being inserted twice. Together with the self check and
    // the owner check in CanEdit it keeps sequences from containing each other in a circle.
    if (tween.Owner()) {
        Refuse(operation, "the tween is already nested in a sequence");
        return false;
    }
    if (tween.HasAdvanced() || tween.HasStarted()) {
        Refuse(operation, "the tween has already started updating on its own");
        return false;
    }
    if (&tween.System() != m_system) {
        Refuse(operation, "the tween belongs to another runtime");
        return false;
    }
    return true;
}

// With starts 0, 1, 1, 2 a new item at 1 goes to index 3, just before the 2.
void SequenceCore::Place(Item item) {
    // After the items that start at the same time, so that the later one wins on overlaps.
    auto at = std::upper_bound(m_items.begin(), m_items.end(), item.start,
                               [](double start, const Item& other) { return start < other.start; });
    m_items.insert(at, std::move(item));
}

bool SequenceCore::Insert(double at, const std::shared_ptr<TweenCore>& tween, const char* operation) {
    if (!CanEdit(operation)) return false;
    if (!tween) {
        Refuse(operation, "no tween");
        return false;
    }
    if (!Accepts(*tween, operation)) return false;
    if (tween->IsEndless()) {
        Log::Warning(std::string("Sequence::") + operation + ": an endless tween cannot be nested; it plays once");
        // Has to come before Span() is read below, so that the item gets the length of a single
        // play.
        tween->SetLoops(1, tween->GetLoopType());
    }
    tween->SetOwner(this);
    if (!m_hasTarget && tween->HasTarget()) SetTarget(tween->Target(), true);
    Item item;
    item.start = std::max(0.0, at);
    item.span = tween->Span();
    item.tween = tween;
    m_lastStart = item.start;
    // An item inside the timeline leaves the length alone: with a duration of 2, a 3 second tween
    // at 1 makes it 4, while a 1 second tween at 0 keeps it at 2.
    m_duration = std::max(m_duration, item.start + item.span);
    Place(std::move(item));
    return true;
}

// A callback beyond the end lengthens the sequence up to its time. m_lastStart is not touched, so
// a following Join lines up with the last inserted tween.
void SequenceCore::InsertCallback(double at, std::function<void()> callback) {
    if (!CanEdit("InsertCallback")) return;
    Item item;
    item.start = std::max(0.0, at);
    item.callback = std::move(callback);
    m_duration = std::max(m_duration, item.start);
    Place(std::move(item));
}

void SequenceCore::Prepend(const std::shared_ptr<TweenCore>& tween) {
    if (!CanEdit("Prepend")) return;
    if (!tween) {
        Refuse("Prepend", "no tween");
        return;
    }
    // Checked here as well as in Insert, because a refusal after Shift would leave the other items
    // moved with nothing in the gap.
    if (!Accepts(*tween, "Prepend")) return;
    const std::size_t before = m_items.size();
    // Makes room first: items at 0 and 2 move to 1.5 and 3.5 for a tween of 1.5 seconds. An
    // endless tween counts as one loop plus its delay, since Insert cuts it down to that.
    Shift(tween->IsEndless() ? tween->LoopDuration() + tween->Delay() : tween->Span());
    if (!Insert(0, tween, "Prepend")) return;
    // Ahead of anything else that starts at 0 (zero-length items that were not shifted away).
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const Item& i) { return i.tween == tween; });
    if (m_items.size() > before && it != m_items.begin()) std::rotate(m_items.begin(), it, it + 1);
    m_lastStart = 0;
}

// Adding the same amount to every start keeps the items sorted, and moving m_lastStart along keeps
// Join on the same item.
void SequenceCore::Shift(double seconds) {
    for (Item& item : m_items) item.start += seconds;
    m_duration += seconds;
    m_lastStart += seconds;
}

void SequenceCore::AppendInterval(double seconds) {
    if (!CanEdit("AppendInterval")) return;
    // No item is stored; the pause exists because the next Append starts at m_duration. A negative
    // interval counts as 0.
    m_duration += std::max(0.0, seconds);
}

void SequenceCore::PrependInterval(double seconds) {
    if (!CanEdit("PrependInterval")) return;
    Shift(std::max(0.0, seconds));
}

// Nested sequences answer through this same override, so the search reaches every depth.
bool SequenceCore::Involves(const Node* node) const {
    if (TweenCore::Involves(node)) return true;
    return std::any_of(m_items.begin(), m_items.end(),
                       [node](const Item& item) { return item.tween && item.tween->Involves(node); });
}

// With a duration of 4, position 1 in a loop that runs backwards gives u = 0.75 and a playhead of
// 3. A timeline of no length goes straight to u = 1 before any reversal.
void SequenceCore::RenderLoop(std::int64_t loop, double position, bool callbacks) {
    if (!TargetUsable()) return;
    double u = m_duration > kTimeEpsilon ? position / m_duration : 1.0;
    if (!ForwardLoop(loop)) u = 1.0 - u;
    if (ease != Ease::Linear) {
        // Eases that overshoot would put the playhead off the timeline, hence the clamp. Linear
        // skips this step and so keeps double precision.
        u = std::clamp(static_cast<double>(EvaluateEase(ease, static_cast<float>(u), overshoot, period)), 0.0, 1.0);
    }
    const double to = u * m_duration;
    // An unmoved playhead counts as forward, so items at 0 are reached by a first render at time
    // 0.
    const bool forward = to >= m_playhead;
    // Set first: a callback that completes the sequence moves the playhead on from here.
    m_playhead = to;
    if (forward) {
        ForwardPass(to, callbacks);
    } else {
        BackwardPass(to, callbacks);
    }
}

void SequenceCore::ForwardPass(double to, bool callbacks) {
    // Items are in start order, so earlier tweens write first and a tween that starts where
    // another ends reads that one's end value as its start value.
    for (Item& item : m_items) {
        if (to + kTimeEpsilon < item.start) break;
        if (!item.tween) {
            if (item.reached) continue;
            // Marked before the call and also when callbacks are off, so a callback passed
            // silently does not fire later unless the playhead goes back before it.
            item.reached = true;
            if (callbacks && item.callback) {
                item.callback();
                if (!Alive()) return;
            }
            continue;
        }
        double local = std::max(0.0, to - item.start);
        // Snaps to the exact end when rounding leaves the time a hair short. From then on local
        // equals item.local and the tween is left alone; the reached test lets a first visit at
        // local 0 through.
        if (local + kTimeEpsilon >= item.span) local = item.span;
        if (item.reached && local == item.local) continue;
        item.reached = true;
        item.local = local;
        item.tween->GotoLocal(local, callbacks);
        if (!Alive()) return;
    }
}

// Walks from the last item to the first, so where tweens overlap the earlier one writes last and
// its value stands. Callbacks are not called on the way back, only made ready again.
void SequenceCore::BackwardPass(double to, bool callbacks) {
    for (std::size_t i = m_items.size(); i-- > 0;) {
        Item& item = m_items[i];
        if (!item.reached) continue;
        if (to + kTimeEpsilon < item.start) {
            // The playhead went back before this item: undo it (a callback may fire again later).
            item.reached = false;
            item.local = 0;
            if (item.tween) item.tween->Rewind();
            continue;
        }
        if (!item.tween) continue;
        const double local = std::clamp(to - item.start, 0.0, item.span);
        if (local == item.local) continue;
        item.local = local;
        item.tween->GotoLocal(local, callbacks);
        if (!Alive()) return;
    }
}

// Undoes items that start at 0 too, which BackwardPass cannot do because its target time is never
// below 0.
void SequenceCore::RewindItems() {
    for (std::size_t i = m_items.size(); i-- > 0;) {
        Item& item = m_items[i];
        if (!item.reached) continue;
        item.reached = false;
        item.local = 0;
        if (item.tween) item.tween->Rewind();
    }
    m_playhead = 0;
}

void SequenceCore::EnterLoop(std::int64_t /*loop*/, bool forward) {
    if (m_loopType == LoopType::Yoyo) return;  // the playhead just turns round
    if (forward) {
        RewindItems();
    } else {
        // Going back from the start of one loop to the end of the previous one.
        ForwardPass(m_duration, false);
        // Makes the next RenderLoop compare against the end of the timeline and so run backwards
        // from there.
        m_playhead = m_duration;
    }
}

// A sequence that has not started has nothing to undo. m_started stays set, so rewinding does not
// open the sequence for edits again.
void SequenceCore::Rewind() {
    if (!m_started) return;
    RewindItems();
    m_time = 0;
    m_loop = 0;
}

} // namespace zp::detail
