// Helpers the parts of the backend client share (its pipeline, operations and start-up are
// in HttpWithdrawal*.cpp). Private to those files.
#pragma once

#include "backend/SdkData.h"
#include "device/LogUtil.h"

#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace http_withdrawal_detail {

inline std::string Decimal(double value) { return zp::json::ToJsonText(value); }

inline std::int32_t AppId() { return SdkData::Current().appID(); }

// Parses a configuration record carried as text; logs and returns nothing when it does not fit.
template <class T>
std::optional<T> ParseValue(std::string_view what, const std::string& text) {
    T record{};
    if (zp::json::Result parsed = zp::json::FromJsonText(text, record); !parsed) {
        LogUtil::Error("http>>>res>>>error", std::string(what) + ": the value text does not fit: " + parsed.error);
        return std::nullopt;
    }
    return record;
}

} // namespace http_withdrawal_detail
