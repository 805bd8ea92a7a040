// Values the analytics and attribution services accept: typed event and user properties.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace zp::sdk {

// A local date and time, as the services receive it ("2026-12-22 23:43:30").
struct DateTime {
    std::string text;
    bool operator==(const DateTime&) const = default;
};

using PropertyValue = std::variant<std::int32_t, float, double, std::string, DateTime>;

// Properties in the order they were given.
using Properties = std::vector<std::pair<std::string, PropertyValue>>;

} // namespace zp::sdk
