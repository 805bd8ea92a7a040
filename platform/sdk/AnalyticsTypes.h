// Values the analytics and attribution services accept: typed event and user properties,
// and the attribution service's text values.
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

// The attribution service's event values: texts by key, in the order they were given.
using TextValues = std::vector<std::pair<std::string, std::string>>;

// "int", "float", "double", "text" or "datetime".
const char* PropertyTypeName(const PropertyValue& value);

// The value of `key` in `properties`, or null. The last one wins when a key repeats.
const PropertyValue* FindProperty(const Properties& properties, const std::string& key);
const std::string* FindValue(const TextValues& values, const std::string& key);

} // namespace zp::sdk
