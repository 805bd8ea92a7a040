/*
 * Checks the conversion between millisecond counts since the Unix epoch and local date-times, the
 * formatting of those and the source of the current time. The zone's offset comes from the
 * process's time zone, or from the runtime's clock while a runtime is alive, so tests set one or
 * the other first. One offset, that of 1970, serves for every date, which makes the conversion
 * reversible.
 */
#include "device/TimeUtils.h"

#include "ScopedTimeZone.h"

#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>

namespace {

constexpr const char* kFull = "yyyy-MM-dd HH:mm:ss";
constexpr std::int64_t k2026 = 1767225600000;  // 2026-01-01 00:00:00 UTC

// Takes the two steps together, count to local time and local time to text, so the results below
// depend on the zone in force at the call.
std::string FormatMs(std::int64_t ms, const char* format = kFull) {
    return TimeUtils::Format(TimeUtils::LongToDateTime(ms), format);
}

TEST(TimeUtilsTest, TheLocalEpochIsTheUnixEpochReadInTheDevicesZone) {
    struct Case {
        const char* zone;
        const char* epoch;
        const char* newYear2026;
    };
    // In these zone strings the sign runs against the usual one: "CST-8" is eight hours ahead of
    // UTC and "EST5" five behind. That is why count 0 still reads as 1969 in the second case.
    for (const Case& c : {Case{"CST-8", "1970-01-01 08:00:00", "2026-01-01 08:00:00"},
                          Case{"EST5", "1969-12-31 19:00:00", "2025-12-31 19:00:00"},
                          Case{"UTC0", "1970-01-01 00:00:00", "2026-01-01 00:00:00"}}) {
        SCOPED_TRACE(c.zone);
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(FormatMs(0), c.epoch);
        EXPECT_EQ(FormatMs(k2026), c.newYear2026);
        EXPECT_EQ(TimeUtils::DateTimeToLong(TimeUtils::LocalEpoch()), 0);
    }
}

TEST(TimeUtilsTest, TheEpochKeepsTheZonesOffsetOf1970) {
    // London kept summer time all year round from 1968 to 1971, so its epoch reads 01:00
    // although its winter offset today is zero.
    if (!std::filesystem::exists("/usr/share/zoneinfo/Europe/London")) GTEST_SKIP() << "no tzdata";
    ScopedTimeZone zone("Europe/London");
    EXPECT_EQ(TimeUtils::EpochUtcOffsetSeconds(), 3600);
    EXPECT_EQ(FormatMs(0), "1970-01-01 01:00:00");
}

TEST(TimeUtilsTest, MillisecondCountsRoundTripInEveryZone) {
    // Chosen at the edges: both sides of a second and of a day, a leap day, the last millisecond
    // of year 9999, and 2^53, from where a detour through double would lose single milliseconds.
    // Half the int64 maximum leaves room for adding any zone's offset.
    const std::int64_t counts[] = {0,
                                   1,
                                   999,
                                   1000,
                                   59'999,
                                   86'399'999,
                                   86'400'000,
                                   951'782'400'000 /* 2000-02-29 */,
                                   k2026 + 123,
                                   253'402'300'799'999 /* 9999-12-31 23:59:59.999 */,
                                   std::int64_t{1} << 53,
                                   std::numeric_limits<std::int64_t>::max() / 2};
    for (const char* name : {"CST-8", "EST5", "NPT-5:45"}) {
        ScopedTimeZone zone(name);
        for (std::int64_t n : counts) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(n));
            EXPECT_EQ(TimeUtils::DateTimeToLong(TimeUtils::LongToDateTime(n)), n);
        }
    }
    // With a runtime the manual clock's offset is the zone.
    zp::RuntimeOptions options;
    options.fixedStep = true;
    // The clock takes its offset in seconds, here nine and a half hours behind UTC, so count 0
    // reads 14:30 on the day before.
    options.clock = std::make_shared<zp::ManualClock>(k2026, -(9 * 3600 + 30 * 60));
    zp::Runtime rt(options);
    EXPECT_EQ(FormatMs(0), "1969-12-31 14:30:00");
    for (std::int64_t n : counts) {
        SCOPED_TRACE(n);
        EXPECT_EQ(TimeUtils::DateTimeToLong(TimeUtils::LongToDateTime(n)), n);
    }
}

TEST(TimeUtilsTest, CountsAtTheInt64LimitSaturateInsteadOfWrapping) {
    ScopedTimeZone zone("CST-8");
    const auto max = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(TimeUtils::LongToDateTime(max).time_since_epoch().count(), max);
    // Adding eight hours to the maximum stops at the maximum, but the way back subtracts the full
    // 28,800,000 ms. At this limit a round trip thus loses the offset instead of returning the
    // same number.
    EXPECT_EQ(TimeUtils::DateTimeToLong(TimeUtils::LongToDateTime(max)), max - 8 * 3600 * 1000);
    const auto min = std::numeric_limits<std::int64_t>::min();
    // The same at the other end: subtracting the offset from the minimum stays at the minimum.
    EXPECT_EQ(TimeUtils::DateTimeToLong(LocalDateTime(std::chrono::milliseconds(min))), min);
}

TEST(TimeUtilsTest, FormatsTheDotNetTokensAndCopiesTheRest) {
    ScopedTimeZone zone("UTC0");
    const std::int64_t leapEvening = 1709238896789;  // 2024-02-29 20:34:56.789 UTC
    struct Case {
        std::int64_t ms;
        const char* format;
        const char* expected;
    };
    // Tokens count only at their full length. "yyyyy" is a year followed by a plain y, and "M/d yy
    // hh" contains none, so it is copied as it stands. Count -1 has to round down to 23:59:59 of
    // the day before, not towards zero. The early date is 1461 days, four years with one leap day,
    // after 0001-01-01 and shows the year padded to four digits.
    for (const Case& c : {Case{leapEvening, "yyyyMMdd", "20240229"},
                          Case{leapEvening, kFull, "2024-02-29 20:34:56"},
                          Case{leapEvening, "HH:mm", "20:34"},
                          Case{leapEvening, "yyyy年MM月dd日", "2024年02月29日"},
                          Case{leapEvening, "yyyyy", "2024y"},
                          Case{leapEvening, "M/d yy hh", "M/d yy hh"},
                          Case{leapEvening, "", ""},
                          Case{-1, kFull, "1969-12-31 23:59:59"},
                          Case{-62'135'596'800'000 + std::int64_t{86'400'000} * 1461 /* 0005-01-01 */, "yyyyMMdd",
                               "00050101"},
                          Case{253'402'300'799'999, kFull, "9999-12-31 23:59:59"}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(FormatMs(c.ms, c.format), c.expected);
    }
}

TEST(TimeUtilsTest, NowComesFromTheRuntimesClockWhileOneIsAlive) {
    const std::int64_t before = TimeUtils::GetCurrentTimeUnix();
    {
        zp::RuntimeOptions options;
        options.fixedStep = true;
        auto clock = std::make_shared<zp::ManualClock>(k2026 + 1999, 8 * 3600);
        options.clock = clock;
        zp::Runtime rt(options);
        EXPECT_EQ(TimeUtils::GetCurrentTimeUnix(), k2026 + 1999);
        // 1999 ms past the full second gives 1 and not 2, since the part second is dropped.
        EXPECT_EQ(TimeUtils::GetCurrentTimeSeconds(), k2026 / 1000 + 1);
        EXPECT_EQ(TimeUtils::Format(TimeUtils::Now(), kFull), "2026-01-01 08:00:01");
        clock->Advance(16 * 3600);
        // From 08:00:01 local time, 16 hours lead to 00:00:01 of the next day. In UTC it is still
        // the first, so the date must come from the local time.
        EXPECT_EQ(TimeUtils::Format(TimeUtils::Now(), "yyyyMMdd"), "20260102");
    }
    // Without a runtime the system clock answers again.
    const std::int64_t after = TimeUtils::GetCurrentTimeUnix();
    EXPECT_GE(after, before);
    // Holds on a machine whose own clock stands later than the start of 2026.
    EXPECT_GT(after, k2026);
}

} // namespace
