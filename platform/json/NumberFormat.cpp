#include "platform/json/NumberFormat.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace zp {
namespace {

// A finite number split into sign, significant digits (no trailing zeros) and the decimal
// exponent of the first digit: value = d.ddd x 10^exponent.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Reads the "-d.ddde+XX" text of std::to_chars' scientific form.
DecimalDigits SplitScientific(std::string_view text) {
    DecimalDigits out;
    std::size_t i = 0;
    if (text[i] == '-') {
        out.negative = true;
        ++i;
    }
    const std::size_t e = text.find('e', i);
    for (std::size_t k = i; k < e; ++k) {
        if (text[k] != '.') out.digits += text[k];
    }
    while (out.digits.size() > 1 && out.digits.back() == '0') out.digits.pop_back();
    std::size_t k = e + 1;
    const bool negativeExponent = text[k] == '-';
    if (text[k] == '-' || text[k] == '+') ++k;
    std::from_chars(text.data() + k, text.data() + text.size(), out.exponent);
    if (negativeExponent) out.exponent = -out.exponent;
    return out;
}

template <class T>
DecimalDigits ShortestDigits(T value) {
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific);
    return SplitScientific(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())));
}

// .NET's general layout: exponent form when the point would sit more than
// max(digits, minPrecision) places right of the first digit, or the number is below 1e-4.
std::string ComposeGeneral(const DecimalDigits& d, int minPrecision) {
    const int count = static_cast<int>(d.digits.size());
    const int scale = d.exponent + 1; // digits before the point
    std::string out;
    if (d.negative) out += '-';
    if (scale > std::max(count, minPrecision) || scale < -3) {
        out += d.digits[0];
        if (count > 1) {
            out += '.';
            out.append(d.digits, 1);
        }
        out += 'E';
        out += d.exponent < 0 ? '-' : '+';
        const int magnitude = std::abs(d.exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (scale <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += d.digits;
    } else if (scale >= count) {
        out += d.digits;
        out.append(static_cast<std::size_t>(scale - count), '0');
    } else {
        out.append(d.digits, 0, static_cast<std::size_t>(scale));
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(scale));
    }
    return out;
}

std::string NonFiniteText(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-Infinity" : "Infinity";
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// Strips whitespace and a leading '+' (from_chars takes only '-'); empty when malformed.
std::string_view PrepareNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text[0] == '+' || text[0] == '-')) return {};
    }
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Tells underflow from overflow after from_chars reported a range error for a text it read
// completely: true when the number's magnitude is below one.
bool IsTinyMagnitude(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-') ++i;
    long intDigits = 0;
    long fractionZeros = 0;
    bool significant = false;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (text[i] != '0' || significant) {
            significant = true;
            ++intDigits;
        }
    }
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i) {
            if (significant) continue;
            if (text[i] == '0') ++fractionZeros;
            else significant = true;
        }
    }
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
        for (; i < text.size() && IsDigit(text[i]); ++i) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000L);
        }
        if (negative) exponent = -exponent;
    }
    const long magnitude = (intDigits > 0 ? intDigits : -fractionZeros) + exponent;
    return magnitude <= 0;
}

template <class T>
std::optional<T> ParseFloating(std::string_view text) {
    text = PrepareNumber(text);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        if (!IsTinyMagnitude(text)) return std::nullopt;
        return text[0] == '-' ? -T(0) : T(0);
    }
    if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
    return value;
}

template <class T>
std::optional<T> ParseInteger(std::string_view text) {
    text = PrepareNumber(text);
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc{} || ptr != end) return std::nullopt;
    return value;
}

} // namespace

std::string FormatFixed(double value, int decimals) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    decimals = std::clamp(decimals, 0, 99);

    // Print the exact binary value: a double m * 2^(e-53) has at most 53-e fraction digits,
    // and we need one digit past the cut to decide the rounding.
    int exponent = 0;
    std::frexp(value, &exponent);
    const int exactDigits = std::clamp(53 - exponent, 0, 1074);
    const int precision = std::max(decimals + 1, exactDigits);
    std::array<char, 1500> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed,
                             precision);
    const std::string_view exact(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
    const std::size_t point = exact.find('.');

    std::string digits(exact.substr(0, point));
    digits.append(exact.substr(point + 1, static_cast<std::size_t>(decimals)));
    if (exact[point + 1 + static_cast<std::size_t>(decimals)] >= '5') {
        // Half away from zero: the digits are of the magnitude, so rounding up the
        // magnitude is rounding away from zero.
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) digits.insert(digits.begin(), '1');
        else ++digits[i - 1];
    }

    const bool isZero = digits.find_first_not_of('0') == std::string::npos;
    std::string out;
    if (value < 0 && !isZero) out += '-';
    const std::size_t intCount = digits.size() - static_cast<std::size_t>(decimals);
    out.append(digits, 0, intCount);
    if (decimals > 0) {
        out += '.';
        out.append(digits, intCount);
    }
    return out;
}

std::string FormatFixed(float value, int decimals) { return FormatFixed(static_cast<double>(value), decimals); }

std::string FormatShortest(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return ComposeGeneral(ShortestDigits(value), 15);
}

std::string FormatShortest(float value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    return ComposeGeneral(ShortestDigits(value), 7);
}

std::string FormatSaveDouble(double value) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 14);
    const DecimalDigits d =
        SplitScientific(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data())));
    std::string out = ComposeGeneral(d, 15);
    // Fifteen digits can round a value next to the largest double past it, a text nothing
    // reads back; such a value is written with the digits that keep it. Below 1.79e308 the
    // rounding stays below the largest double, so only those are read back to see.
    double back = 0;
    if (std::fabs(value) >= 1.79e308 &&
        std::from_chars(out.data(), out.data() + out.size(), back).ec == std::errc::result_out_of_range) {
        res = std::to_chars(buf.data(), buf.data() + buf.size(), value, std::chars_format::scientific, 16);
        out = ComposeGeneral(SplitScientific(std::string_view(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()))), 17);
    }
    if (out.find_first_of(".E") == std::string::npos) out += ".0";
    return out;
}

double ShortestFloatAsDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
    double widened = 0;
    std::from_chars(buf.data(), res.ptr, widened);
    return widened;
}

std::optional<float> ParseFloat(std::string_view text) { return ParseFloating<float>(text); }
std::optional<double> ParseDouble(std::string_view text) { return ParseFloating<double>(text); }
std::optional<int> ParseInt(std::string_view text) { return ParseInteger<int>(text); }
std::optional<std::int64_t> ParseInt64(std::string_view text) { return ParseInteger<std::int64_t>(text); }

} // namespace zp
