// Internal state of a sequence: a timeline of nested tweens and callbacks, played as one
// tween. See Tween.h for the rules users see.
#pragma once

#include "platform/tween/TweenCore.h"

namespace zp::detail {

class SequenceCore final : public TweenCore {
public:
    // A sequence keeps the pace of its timeline unless it is given an ease.
    explicit SequenceCore(TweenSystem& system) : TweenCore(system) { ease = Ease::Linear; }

    bool IsSequence() const override { return true; }
    double LoopDuration() const override { return m_duration; }
    void Rewind() override;
    bool Involves(const Node* node) const override;

    // --- building (refused once the sequence plays or is itself nested) ---
    bool CanEdit(const char* operation) const;
    // Takes ownership of `tween` at `at` seconds; false (logged) when the tween cannot be nested.
    bool Insert(double at, const std::shared_ptr<TweenCore>& tween, const char* operation);
    void InsertCallback(double at, std::function<void()> callback);
    void Append(const std::shared_ptr<TweenCore>& tween) { Insert(m_duration, tween, "Append"); }
    // Starts with the item added last (at the start when there is none).
    void Join(const std::shared_ptr<TweenCore>& tween) { Insert(m_lastStart, tween, "Join"); }
    void Prepend(const std::shared_ptr<TweenCore>& tween);
    void AppendInterval(double seconds);
    void PrependInterval(double seconds);
    double AppendTime() const { return m_duration; }

protected:
    void RenderLoop(std::int64_t loop, double position, bool callbacks) override;
    void EnterLoop(std::int64_t loop, bool forward) override;

private:
    struct Item {
        double start = 0;
        double span = 0;
        std::shared_ptr<TweenCore> tween;  // null for a callback
        std::function<void()> callback;
        bool reached = false;  // the playhead is at or past `start` (a callback has fired)
        double local = 0;      // the nested tween's time when last moved
    };

    bool Accepts(const TweenCore& tween, const char* operation) const;
    void Place(Item item);
    void Shift(double seconds);
    void ForwardPass(double to, bool callbacks);
    void BackwardPass(double to, bool callbacks);
    void RewindItems();

    std::vector<Item> m_items;  // ordered by start time, then by insertion
    double m_duration = 0;
    double m_lastStart = 0;
    double m_playhead = 0;  // position on the timeline, in [0, m_duration]
};

} // namespace zp::detail
