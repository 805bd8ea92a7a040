// The start scene's time helper: the server time received at start-up and the server date
// the progress-withdrawal records compare ("yyyyMMdd" days).
#pragma once

#include "device/TimeUtils.h"
#include "shell/base/Singleton.h"

#include <cstdint>
#include <string>
#include <string_view>

class Tools : public SingletonGetMono<Tools> {
public:
    // Unix seconds from the backend, set once per run at start-up; -1 until then.
    std::int64_t serverTime = -1;
    // While true the server date is the device's date, whatever the server said.
    bool ISTEST = true;

    // Current Unix time in whole seconds, from the device clock, as text.
    std::string getServerTime() const;
    // The local-time epoch plus `ts` seconds.
    LocalDateTime getServerDate(std::int64_t ts) const;
    // Whole seconds from getServerDate(ts) to the device's now, as text.
    std::string getLocalTimeSecond(std::int64_t ts) const;
    // getServerDate of the server time (of the device's now when no server time is known or
    // ISTEST is on), formatted with `format` (see TimeUtils::Format).
    std::string getFormatServerDate(std::string_view format) const;
};

// "Tools" in templates; field "ISTEST" (bool).
void RegisterToolsComponent();
