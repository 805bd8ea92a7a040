// The one clock of a run: monotonic seconds for frame timing and wall-clock time for dates.
// Tests inject a ManualClock so that runs repeat exactly.
#pragma once

#include <cstdint>
#include <mutex>

namespace zp {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds from an arbitrary origin; never goes backwards.
    virtual double MonotonicSeconds() = 0;
    // Wall-clock time as Unix milliseconds (UTC).
    virtual std::int64_t UnixMillis() = 0;
    // Local offset from UTC in seconds at the current wall-clock time.
    virtual int UtcOffsetSeconds() = 0;
    // Called by a runtime in fixed-step mode after every frame with the frame's length, so
    // that a manual clock advances with the simulated time.
    virtual void OnFrameAdvanced(double /*seconds*/) {}

    std::int64_t UnixSeconds() { return UnixMillis() / 1000; }
};

class SystemClock final : public Clock {
public:
    double MonotonicSeconds() override;
    std::int64_t UnixMillis() override;
    int UtcOffsetSeconds() override;
};

// A clock that only moves when told to (or with the frames of a fixed-step run).
// Thread-safe, since SDK stand-ins read the time from their own threads.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t unixMillis = 1767225600000 /* 2026-01-01 00:00 UTC */,
                         int utcOffsetSeconds = 8 * 3600);
    double MonotonicSeconds() override;
    std::int64_t UnixMillis() override;
    int UtcOffsetSeconds() override;
    void OnFrameAdvanced(double seconds) override {
        if (m_followFrames) Advance(seconds);
    }

    void Advance(double seconds);
    void SetUnixMillis(std::int64_t unixMillis);
    void SetUtcOffsetSeconds(int seconds);
    void SetFollowFrames(bool follow) { m_followFrames = follow; }

private:
    mutable std::mutex m_mutex;
    double m_monotonic = 0;
    double m_unixMillis;
    int m_offset;
    bool m_followFrames = true;
};

} // namespace zp
