// Helpers the parts of DataManager share (the counters and money, the dates and the saved
// record are in DataManager*.cpp). Private to those files.
#pragma once

#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/store/PlayerPrefs.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace data_manager_detail {

using zp::PlayerPrefs;

inline constexpr const char* kTag = "DataManager";

// The running runtime's clock; the system clock when none is alive.
inline zp::Clock& NowClock() {
    if (zp::Runtime* runtime = zp::Runtime::Current()) return runtime->GetClock();
    static zp::SystemClock system;
    return system;
}

inline int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

inline void AddInt(std::string_view key, int n, int defaultValue = 0) {
    PlayerPrefs::SetInt(key, SaturatingAdd(PlayerPrefs::GetInt(key, defaultValue), n));
}

} // namespace data_manager_detail
