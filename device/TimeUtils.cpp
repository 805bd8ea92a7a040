/*
 * Reads the clock and converts between instants, zone-local date-times and text, counting in
 * 64-bit milliseconds. Now adds the zone's current offset to Unix time, while DateTimeToLong and
 * LongToDateTime measure from LocalEpoch, which uses the offset at the Unix epoch. Clock readings
 * and offsets come from the current runtime if there is one, except that the epoch offset under a
 * system clock comes from the zone rules. Format splits the count into days and time of day and
 * gets the date from CivilFromDays.
 */
#include "device/TimeUtils.h"

#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"

#include <ctime>
#include <limits>

namespace {

using Millis = std::chrono::milliseconds;
using Int64Limits = std::numeric_limits<std::int64_t>;

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum can only overflow in the direction of b's sign, so that sign picks the limit.
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? Int64Limits::max() : Int64Limits::min();
    return sum;
}

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t diff = 0;
    // Subtracting a negative b pushes the result up, so the limits are chosen the other way round
    // from SaturatingAdd.
    if (__builtin_sub_overflow(a, b, &diff)) return b < 0 ? Int64Limits::max() : Int64Limits::min();
    return diff;
}

int SystemOffsetAt(std::time_t when) {
    std::tm local{};
    // A time the library cannot convert is treated as UTC.
    if (!localtime_r(&when, &local)) return 0;
    return static_cast<int>(local.tm_gmtoff);
}

// A manual clock models a fixed-offset zone; the system clock stands for the system zone.
zp::Clock* ModelledZoneClock() {
    zp::Runtime* runtime = zp::Runtime::Current();
    if (!runtime) return nullptr;
    zp::Clock& clock = runtime->GetClock();
    if (dynamic_cast<zp::SystemClock*>(&clock)) return nullptr;
    return &clock;
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), in 64 bits so that every
// representable date formats without wrapping.
struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

CivilDate CivilFromDays(std::int64_t z) {
    // Moves day 0 to 0000-03-01: years counted from March have the leap day at their end, where it
    // does not disturb the month arithmetic.
    z += 719468;
    // An era is 400 years or 146097 days. The adjustment makes the division round down for
    // negative z, which keeps doe within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March = 0 here. For 1970-01-01, z is 719468 after the shift, era 4, doe
    // 135080, yoe 369, doy 306 and mp 10, which gives day 1, month 1 and, with the January
    // correction, year 369 + 1600 + 1 = 1970.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

void AppendPadded(std::string& out, std::int64_t value, int width) {
    if (value < 0) {
        out += '-';
        // The year is the only field that can be negative; it is far from the int64 limit.
        value = -value;
    }
    const std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < width) out.append(width - digits.size(), '0');
    out += digits;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Integer division truncates toward zero, so an inexact quotient of mixed signs goes one down:
    // -1 by 1000 gives -1, not 0.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

} // namespace

std::int64_t TimeUtils::GetCurrentTimeUnix() {
    if (zp::Runtime* runtime = zp::Runtime::Current()) return runtime->GetClock().UnixMillis();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::int64_t TimeUtils::GetCurrentTimeSeconds() {
    return FloorDiv(GetCurrentTimeUnix(), 1000);
}

int TimeUtils::CurrentUtcOffsetSeconds() {
    if (zp::Runtime* runtime = zp::Runtime::Current()) return runtime->GetClock().UtcOffsetSeconds();
    return SystemOffsetAt(std::time(nullptr));
}

int TimeUtils::EpochUtcOffsetSeconds() {
    if (zp::Clock* clock = ModelledZoneClock()) return clock->UtcOffsetSeconds();
    return SystemOffsetAt(0);
}

LocalDateTime TimeUtils::LocalEpoch() {
    return LocalDateTime(Millis(std::int64_t{EpochUtcOffsetSeconds()} * 1000));
}

LocalDateTime TimeUtils::Now() {
    const std::int64_t offsetMs = std::int64_t{CurrentUtcOffsetSeconds()} * 1000;
    return LocalDateTime(Millis(SaturatingAdd(GetCurrentTimeUnix(), offsetMs)));
}

std::int64_t TimeUtils::DateTimeToLong(LocalDateTime dt) {
    return SaturatingSub(dt.time_since_epoch().count(), LocalEpoch().time_since_epoch().count());
}

LocalDateTime TimeUtils::LongToDateTime(std::int64_t ms) {
    return LocalDateTime(Millis(SaturatingAdd(LocalEpoch().time_since_epoch().count(), ms)));
}

std::string TimeUtils::Format(LocalDateTime dt, std::string_view format) {
    constexpr std::int64_t kMsPerDay = 86'400'000;
    const std::int64_t ms = dt.time_since_epoch().count();
    const std::int64_t days = FloorDiv(ms, kMsPerDay);
    // Rounding the days down keeps this within 0..86399999 before 1970 too: ms = -1 is day -1 at
    // 23:59:59.
    const std::int64_t msOfDay = ms - days * kMsPerDay;
    const CivilDate date = CivilFromDays(days);
    const std::int64_t hour = msOfDay / 3'600'000;
    const std::int64_t minute = msOfDay / 60'000 % 60;
    const std::int64_t second = msOfDay / 1000 % 60;

    std::string out;
    out.reserve(format.size() + 8);
    std::size_t i = 0;
    while (i < format.size()) {
        const std::string_view rest = format.substr(i);
        // Tokens are case-sensitive (MM is the month, mm the minute) and taken from the left; a
        // lone M or a fifth y matches none and is copied by the last branch.
        if (rest.starts_with("yyyy")) {
            AppendPadded(out, date.year, 4);
            i += 4;
        } else if (rest.starts_with("MM")) {
            AppendPadded(out, date.month, 2);
            i += 2;
        } else if (rest.starts_with("dd")) {
            AppendPadded(out, date.day, 2);
            i += 2;
        } else if (rest.starts_with("HH")) {
            AppendPadded(out, hour, 2);
            i += 2;
        } else if (rest.starts_with("mm")) {
            AppendPadded(out, minute, 2);
            i += 2;
        } else if (rest.starts_with("ss")) {
            AppendPadded(out, second, 2);
            i += 2;
        } else {
            out += format[i];
            ++i;
        }
    }
    return out;
}
