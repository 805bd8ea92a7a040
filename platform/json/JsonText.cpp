/*
 * Turns text into a Json value and back. Parsing scans the raw text for depth first, then runs the
 * library parser and converts its exceptions into a Result. Writing appends to one string owned by
 * the caller: AppendJson walks the value recursively and hands strings and doubles to the smaller
 * append functions, which the record writer also calls directly, so both routes format them alike.
 */
#include "platform/json/JsonText.h"

#include "platform/json/NumberFormat.h"

#include <algorithm>
#include <cmath>

namespace zp::json {
namespace {

// Depth of the deepest array/object in the text, counted outside string literals.
int MaxNesting(std::string_view text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string.
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
        case '"': inString = true; break;
        case '[':
        case '{': deepest = std::max(deepest, ++depth); break;
        case ']':
        // Stray closers can take depth below zero, but the parser then fails at or before the
        // first of them.
        case '}': --depth; break;
        default: break;
        }
    }
    return deepest;
}

bool HasFractionOrExponent(const std::string& text) { return text.find_first_of(".E") != std::string::npos; }

} // namespace

Result ParseJsonText(std::string_view text, Json& out) {
    // Runs before the parser builds anything; 256 levels pass, 257 fail.
    if (MaxNesting(text) > kMaxNesting) {
        return Result::Failure("JSON nested deeper than " + std::to_string(kMaxNesting) + " levels");
    }
    try {
        // Parsed into a local, so a throw leaves `out` as it was.
        Json parsed = Json::parse(text.begin(), text.end());
        out = std::move(parsed);
        return Result::Success();
    } catch (const nlohmann::json::exception& e) {
        // The parser quotes the token it stopped at; answers may carry tokens and keys that
        // must not reach a log through this message, so leave the quote out.
        std::string message = e.what();
        // Cuts to the end of the message, so any expected-token hint after the quote goes too.
        if (const auto quote = message.find("; last read:"); quote != std::string::npos) message.erase(quote);
        return Result::Failure(std::move(message));
    }
}

std::string WriteJsonText(const Json& value) {
    std::string out;
    detail::AppendJson(out, value);
    return out;
}

namespace detail {

void AppendString(std::string& out, std::string_view text) {
    // Printable ASCII without quotes or backslashes is written as it is; anything else goes
    // through the JSON library's escaping (control characters, UTF-8, damaged bytes).
    const bool plain = std::all_of(text.begin(), text.end(), [](char ch) {
        const auto c = static_cast<unsigned char>(ch);
        return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    });
    if (plain) {
        out += '"';
        out += text;
        out += '"';
        return;
    }
    // The replace handler matters: the default one throws on invalid UTF-8.
    out += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

void AppendDouble(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    out += FormatSaveDouble(value);
}

void AppendFloat(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Shortest digits of the float itself, marked as a floating number like doubles are.
    std::string text = FormatShortest(value);
    // 100f gives "100" and becomes "100.0"; text with an exponent stays, as a suffix after it
    // would break the number.
    if (!HasFractionOrExponent(text)) text += ".0";
    out += text;
}

void AppendJson(std::string& out, const Json& value) {
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: out += "null"; break;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    // Kept apart from the signed case so values above the int64 maximum, such as
    // 9223372036854775808, print correctly.
    case Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case Json::value_t::number_float: AppendDouble(out, value.get<double>()); break;
    case Json::value_t::string: AppendString(out, value.get_ref<const std::string&>()); break;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            // Uses one stack frame per level; ParseJsonText caps that for parsed text, but not for
            // values built in code.
            AppendJson(out, element);
        }
        out += ']';
        break;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, element] : value.items()) {
            if (!first) out += ',';
            first = false;
            AppendString(out, key);
            out += ':';
            AppendJson(out, element);
        }
        out += '}';
        break;
    }
    case Json::value_t::binary: out += value.dump(-1, ' ', false, Json::error_handler_t::replace); break;
    }
}

const char* TypeName(const Json& value) {
    // The library calls every numeric kind "number"; splitting them lets 3.0 in an integer field
    // report "expected an integer, found floating number".
    switch (value.type()) {
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    case Json::value_t::number_float: return "floating number";
    default: return value.type_name();
    }
}

} // namespace detail
} // namespace zp::json
