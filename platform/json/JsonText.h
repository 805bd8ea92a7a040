// Reading and writing JSON text without exceptions reaching the caller. The writer produces
// the compact form of the save file: no spaces, doubles as FormatSaveDouble writes them.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace zp::json {

// Objects keep their keys in insertion order.
using Json = nlohmann::ordered_json;

// Outcome of a decode; `error` says what was wrong and where when `ok` is false.
struct Result {
    bool ok = true;
    std::string error;

    explicit operator bool() const { return ok; }
    static Result Success() { return {}; }
    static Result Failure(std::string message) { return {false, std::move(message)}; }
};

// Arrays and objects nested deeper than this are rejected, so that hostile text cannot
// exhaust the stack of the recursive code that walks a parsed value.
inline constexpr int kMaxNesting = 256;

// Parses one JSON value (surrounding whitespace and a leading UTF-8 byte-order mark
// allowed). On failure `out` is left unchanged and the error names the position, never
// the text found there.
Result ParseJsonText(std::string_view text, Json& out);

// Compact text: no whitespace, integers in plain decimal, doubles through FormatSaveDouble
// (8 -> 8.0), NaN and infinities as null, strings as UTF-8 with JSON escapes (invalid
// UTF-8 bytes become U+FFFD).
std::string WriteJsonText(const Json& value);

namespace detail {
void AppendString(std::string& out, std::string_view text);
void AppendDouble(std::string& out, double value);
void AppendFloat(std::string& out, float value);
void AppendJson(std::string& out, const Json& value);
const char* TypeName(const Json& value);
} // namespace detail

} // namespace zp::json
