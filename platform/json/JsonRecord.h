// Plain record structs to JSON and back, with keys in declaration order.
//
// A record lists its fields once, in declaration order, in a member template `Fields` that
// hands every field to a visitor under its JSON key:
//
//   struct SphereInfo {
//       int id = 0;
//       std::vector<double> pos;
//       double num = 0;
//       template <class V> void Fields(V& v) { v("id", id); v("pos", pos); v("num", num); }
//   };
//
// Field types: bool, integers of any width, float, double, std::string, std::vector<T>,
// std::optional<T>, nested records, and Json (copied through as it is).
//
// Writing: every field in declaration order, an empty optional as null. ToJsonText gives the
// compact save-file text: doubles through FormatSaveDouble (8 -> 8.0), floats with their
// shortest digits and the same ".0" mark (0.3f -> 0.3, 100f -> 100.0), NaN/infinity as null.
// ToJson widens floats to the double of their shortest text, so 0.3f reads as 0.3 there too.
//
// Reading: keys are matched to field names exactly; unknown keys are ignored; a missing key
// or a null value keeps the field's current (default) value, and so does a null element of
// an array. Type rules, strict on purpose so that a damaged record is noticed:
//   - integer fields take JSON integers within the field's range (3.0, "3", true fail);
//   - float/double fields take any JSON number (integers included); a float field fails on
//     a value beyond the float range;
//   - bool fields take only true/false; string fields only strings;
//   - vectors take arrays (and replace the whole vector), records take objects.
// Any failure, including broken text, is reported in the Result with the path of the
// offending field ("listSphereInfo[1].num: expected a number, found string"), and the
// target is left untouched: decoding runs on a copy that is assigned only on success.
#pragma once

#include "platform/json/JsonText.h"
#include "platform/json/NumberFormat.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace zp::json {
namespace detail {

struct FieldProbe {
    template <class T>
    void operator()(std::string_view, T&) {}
};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class>
inline constexpr bool kUnsupported = false;

} // namespace detail

// A struct with a `Fields(visitor)` member template as shown above.
template <class T>
concept Record = std::is_class_v<T> && requires(T& record, detail::FieldProbe& probe) { record.Fields(probe); };

namespace detail {

// Writers only read the fields; Fields is non-const so that one list serves reading too.
template <Record T>
T& Mutable(const T& record) {
    return const_cast<T&>(record);
}

template <class T>
Json Encode(const T& value);

struct EncodeVisitor {
    Json& object;
    template <class T>
    void operator()(std::string_view key, const T& value) {
        object[std::string(key)] = Encode(value);
    }
};

template <class T>
Json Encode(const T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_same_v<T, double> ||
                         std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return Json(ShortestFloatAsDouble(value));
    } else if constexpr (IsOptional<T>::value) {
        return value ? Encode(*value) : Json();
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : value) array.push_back(Encode<typename T::value_type>(element));
        return array;
    } else if constexpr (Record<T>) {
        Json object = Json::object();
        EncodeVisitor visitor{object};
        Mutable(value).Fields(visitor);
        return object;
    } else {
        static_assert(kUnsupported<T>, "unsupported JSON field type");
    }
}

template <class T>
void WriteText(std::string& out, const T& value);

struct TextVisitor {
    std::string& out;
    bool first = true;
    template <class T>
    void operator()(std::string_view key, const T& value) {
        if (!first) out += ',';
        first = false;
        AppendString(out, key);
        out += ':';
        WriteText(out, value);
    }
};

template <class T>
void WriteText(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, Json>) {
        AppendJson(out, value);
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        out += std::to_string(value);
    } else if constexpr (std::is_same_v<T, float>) {
        AppendFloat(out, value);
    } else if constexpr (std::is_same_v<T, double>) {
        AppendDouble(out, value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        AppendString(out, value);
    } else if constexpr (IsOptional<T>::value) {
        if (value) WriteText(out, *value);
        else out += "null";
    } else if constexpr (IsVector<T>::value) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            WriteText<typename T::value_type>(out, element);
        }
        out += ']';
    } else if constexpr (Record<T>) {
        out += '{';
        TextVisitor visitor{out};
        Mutable(value).Fields(visitor);
        out += '}';
    } else {
        static_assert(kUnsupported<T>, "unsupported JSON field type");
    }
}

struct DecodeContext {
    std::string path;
    std::string error;
};

// Record the failure at the current path; always returns false.
bool Mismatch(DecodeContext& ctx, const char* expected, const Json& found);
bool OutOfRange(DecodeContext& ctx, const char* type, const Json& found);

template <class T>
bool Decode(const Json& in, T& value, DecodeContext& ctx);

struct DecodeVisitor {
    const Json& object;
    DecodeContext& ctx;
    bool ok = true;

    template <class T>
    void operator()(std::string_view key, T& field) {
        if (!ok) return;
        auto it = object.find(std::string(key));
        if (it == object.end() || it->is_null()) return;
        const std::size_t mark = ctx.path.size();
        if (!ctx.path.empty()) ctx.path += '.';
        ctx.path += key;
        ok = Decode(*it, field, ctx);
        if (ok) ctx.path.resize(mark);
    }
};

template <class T>
bool Decode(const Json& in, T& value, DecodeContext& ctx) {
    if constexpr (std::is_same_v<T, Json>) {
        value = in;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!in.is_boolean()) return Mismatch(ctx, "a boolean", in);
        value = in.get<bool>();
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if (in.is_number_unsigned()) {
            const auto number = in.get<std::uint64_t>();
            if (!std::in_range<T>(number)) return OutOfRange(ctx, "integer field", in);
            value = static_cast<T>(number);
            return true;
        }
        if (in.is_number_integer()) {
            const auto number = in.get<std::int64_t>();
            if (!std::in_range<T>(number)) return OutOfRange(ctx, "integer field", in);
            value = static_cast<T>(number);
            return true;
        }
        return Mismatch(ctx, "an integer", in);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        if (!in.is_number()) return Mismatch(ctx, "a number", in);
        const double number = in.get<double>();
        // Past the midpoint between FLT_MAX and 2^128 a float would round to infinity.
        if constexpr (std::is_same_v<T, float>) {
            if (std::fabs(number) >= 0x1.ffffffp127) return OutOfRange(ctx, "float field", in);
        }
        value = static_cast<T>(number);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!in.is_string()) return Mismatch(ctx, "a string", in);
        value = in.get_ref<const std::string&>();
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (in.is_null()) {
            value.reset();
            return true;
        }
        typename T::value_type inner{};
        if (!Decode(in, inner, ctx)) return false;
        value = std::move(inner);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!in.is_array()) return Mismatch(ctx, "an array", in);
        T result;
        result.reserve(in.size());
        std::size_t index = 0;
        for (const auto& element : in) {
            typename T::value_type item{};
            const std::size_t mark = ctx.path.size();
            ctx.path += '[' + std::to_string(index++) + ']';
            if (!element.is_null() && !Decode(element, item, ctx)) return false;
            ctx.path.resize(mark);
            result.push_back(std::move(item));
        }
        value = std::move(result);
        return true;
    } else if constexpr (Record<T>) {
        if (!in.is_object()) return Mismatch(ctx, "an object", in);
        DecodeVisitor visitor{in, ctx};
        value.Fields(visitor);
        return visitor.ok;
    } else {
        static_assert(kUnsupported<T>, "unsupported JSON field type");
    }
}

} // namespace detail

// The value as JSON; records become objects with keys in declaration order.
template <class T>
Json ToJson(const T& value) {
    return detail::Encode(value);
}

// The value as compact JSON text, the save file's format.
template <class T>
std::string ToJsonText(const T& value) {
    std::string out;
    detail::WriteText(out, value);
    return out;
}

// Decodes `json` into `value` by the rules above; `value` changes only on success.
template <class T>
Result FromJson(const Json& json, T& value) {
    T decoded = value;
    detail::DecodeContext ctx;
    if (!detail::Decode(json, decoded, ctx)) return Result::Failure(std::move(ctx.error));
    value = std::move(decoded);
    return Result::Success();
}

// Parses the text and decodes it; broken text is a failure like a type mismatch.
template <class T>
Result FromJsonText(std::string_view text, T& value) {
    Json json;
    if (Result parsed = ParseJsonText(text, json); !parsed) return parsed;
    return FromJson(json, value);
}

} // namespace zp::json
