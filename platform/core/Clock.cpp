/*
 * Implements the real clock on the system's clocks and the manual one on stored values behind a
 * mutex. Advance moves the manual clock's monotonic and wall time together, while the setters
 * change only wall time or offset.
 */
#include "platform/core/Clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace zp {

double SystemClock::MonotonicSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t SystemClock::UnixMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int SystemClock::UtcOffsetSeconds() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // The offset includes daylight saving time when it is in force.
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

ManualClock::ManualClock(std::int64_t unixMillis, int utcOffsetSeconds)
    : m_unixMillis(static_cast<double>(unixMillis)), m_offset(utcOffsetSeconds) {}

double ManualClock::MonotonicSeconds() {
    std::lock_guard lock(m_mutex);
    return m_monotonic;
}

std::int64_t ManualClock::UnixMillis() {
    std::lock_guard lock(m_mutex);
    // Rounded only on reading: sixty steps of 1/60 s add up to 1000 ms, where rounding each to 17
    // would give 1020.
    return std::llround(m_unixMillis);
}

int ManualClock::UtcOffsetSeconds() {
    std::lock_guard lock(m_mutex);
    return m_offset;
}

void ManualClock::Advance(double seconds) {
    // Keeps monotonic time from running backwards.
    if (seconds <= 0) return;
    std::lock_guard lock(m_mutex);
    m_monotonic += seconds;
    m_unixMillis += seconds * 1000.0;
}

void ManualClock::SetUnixMillis(std::int64_t unixMillis) {
    std::lock_guard lock(m_mutex);
    m_unixMillis = static_cast<double>(unixMillis);
}

void ManualClock::SetUtcOffsetSeconds(int seconds) {
    std::lock_guard lock(m_mutex);
    m_offset = seconds;
}

} // namespace zp
