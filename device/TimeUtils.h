// Clock readings and the millisecond dates the game stores: Unix time from the device clock,
// and wall-clock date-times in the device's zone counted from the local-time epoch.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

// A wall-clock date and time in the device's time zone, to the millisecond (a reading of the
// device's calendar, not an instant). Build one with TimeUtils::LongToDateTime or
// TimeUtils::Now; read it with TimeUtils::Format.
using LocalDateTime = std::chrono::local_time<std::chrono::milliseconds>;

class TimeUtils {
public:
    // Milliseconds since the Unix epoch. "Now" is the current runtime's clock while a
    // zp::Runtime is alive (so tests can set the date), the system clock otherwise.
    static std::int64_t GetCurrentTimeUnix();
    // Whole seconds since the Unix epoch.
    static std::int64_t GetCurrentTimeSeconds();

    // Milliseconds from the local-time epoch (1970-01-01 00:00 UTC read on the device's
    // calendar) to `dt`.
    static std::int64_t DateTimeToLong(LocalDateTime dt);
    // The local-time epoch plus `ms` milliseconds. DateTimeToLong gives `ms` back as long as
    // the date stays representable (counts within a few hours of the int64 limit saturate).
    static LocalDateTime LongToDateTime(std::int64_t ms);

    // The local-time epoch itself.
    static LocalDateTime LocalEpoch();
    // The device's calendar now: the current instant at the zone's current offset.
    static LocalDateTime Now();

    // Offset of the device's zone from UTC, in seconds, now and at the Unix epoch. While a
    // runtime with a manual clock is alive the clock's fixed offset serves for both; the
    // system zone answers from its rules (so a zone whose 1970 offset differs from today's
    // keeps its historical epoch).
    static int CurrentUtcOffsetSeconds();
    static int EpochUtcOffsetSeconds();

    // Formats `dt` with the .NET-style tokens yyyy (year, at least four digits), MM, dd,
    // HH (24-hour), mm and ss (two digits each); everything else is copied as it stands.
    static std::string Format(LocalDateTime dt, std::string_view format);
};
