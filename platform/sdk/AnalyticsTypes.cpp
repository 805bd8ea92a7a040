/*
 * Names a property value's type and looks values up by key in ordered pair lists with a linear
 * scan.
 */
#include "platform/sdk/AnalyticsTypes.h"

namespace zp::sdk {

const char* PropertyTypeName(const PropertyValue& value) {
    switch (value.index()) {
    case 0: return "int";
    case 1: return "float";
    case 2: return "double";
    case 3: return "text";
    default: return "datetime";
    }
}

const PropertyValue* FindProperty(const Properties& properties, const std::string& key) {
    const PropertyValue* found = nullptr;
    // The scan goes on past a match so that a later duplicate replaces it; the pointer returned
    // refers into `properties`.
    for (const auto& [k, v] : properties) {
        if (k == key) found = &v;
    }
    return found;
}

const std::string* FindValue(const TextValues& values, const std::string& key) {
    const std::string* found = nullptr;
    for (const auto& [k, v] : values) {
        if (k == key) found = &v;
    }
    return found;
}

} // namespace zp::sdk
