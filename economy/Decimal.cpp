#include "economy/Decimal.h"

#include "platform/json/NumberFormat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// 18 digits stay below 10^18, which std::int64_t can hold, so the accumulation at the end of Parse
// cannot overflow.
constexpr int kMaxDigits = 18;

// Fits for n up to 19; the callers here pass 0 to 18.
std::uint64_t Pow10(int n) {
    std::uint64_t value = 1;
    for (int i = 0; i < n; ++i) value *= 10;
    return value;
}

std::uint64_t Magnitude(std::int64_t units) {
    // Through unsigned arithmetic, so that the most negative value has a magnitude too.
    return units < 0 ? 0u - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
}

// The magnitude as (whole part, fraction in units of 10^-18): exact for every scale we keep.
std::pair<std::uint64_t, std::uint64_t> Split(std::uint64_t magnitude, int scale) {
    // 10 units at scale 3 and 1 unit at scale 2 both give (0, 10^16), so 0.010 equals 0.01.
    const std::uint64_t unit = Pow10(scale);
    return {magnitude / unit, magnitude % unit * Pow10(Decimal::kMaxScale - scale)};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

// Traced for "1.5e-2": digits "15" at scale 1, the exponent raises the scale to 3, and the result
// is 15 units, or 0.015.
std::optional<Decimal> Decimal::Parse(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';

    std::string digits;
    int scale = 0;
    bool any = false;
    while (i < text.size() && IsDigit(text[i])) {
        digits += text[i++];
        any = true;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        bool fraction = false;
        while (i < text.size() && IsDigit(text[i])) {
            digits += text[i++];
            ++scale;
            fraction = true;
        }
        // "1." is refused, while ".5" passes here and below because its scale is 1.
        if (!fraction) return std::nullopt;
    }
    if (!any && scale == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) negativeExponent = text[i++] == '-';
        int exponent = 0;
        bool exponentDigits = false;
        while (i < text.size() && IsDigit(text[i])) {
            // Tested before each further digit, so the exponent ends at 10009 at most and neither
            // it nor the scale overflows.
            if (exponent > 1000) return std::nullopt;
            exponent = exponent * 10 + (text[i++] - '0');
            exponentDigits = true;
        }
        if (!exponentDigits) return std::nullopt;
        scale += negativeExponent ? exponent : -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // Leading zeros do not count towards the 18 digits. Zero leaves the string empty but keeps its
    // scale, so "0.00" prints back as written.
    const std::size_t firstSignificant = digits.find_first_not_of('0');
    digits.erase(0, firstSignificant == std::string::npos ? digits.size() : firstSignificant);
    // "12e3" arrives here as "12" at scale -3 and becomes "12000" at scale 0.
    if (scale < 0) {
        if (!digits.empty()) digits.append(static_cast<std::size_t>(-scale), '0');
        scale = 0;
    }
    // Trailing zeros after the point may go when the number would not fit otherwise.
    while ((scale > kMaxScale || static_cast<int>(digits.size()) > kMaxDigits) && scale > 0 && !digits.empty() &&
           digits.back() == '0') {
        digits.pop_back();
        --scale;
    }
    if (digits.empty()) scale = std::min(scale, kMaxScale);
    if (scale > kMaxScale || static_cast<int>(digits.size()) > kMaxDigits) return std::nullopt;

    std::int64_t units = 0;
    for (char c : digits) units = units * 10 + (c - '0');
    return Decimal(negative ? -units : units, scale);
}

std::optional<Decimal> Decimal::FromFloat(float value) {
    // NaN compares false with any bound, so it needs the finiteness test.
    if (!std::isfinite(value) || std::fabs(value) >= 1e15f) return std::nullopt;
    return Parse(zp::FormatShortest(value));
}

std::string Decimal::ToString() const {
    const bool negative = m_units < 0;
    std::string digits = std::to_string(Magnitude(m_units));
    if (m_scale > 0) {
        // Pads so that a digit stands before the point: 10 at scale 3 becomes "0010", then
        // "0.010".
        if (static_cast<int>(digits.size()) <= m_scale) {
            digits.insert(0, static_cast<std::size_t>(m_scale + 1) - digits.size(), '0');
        }
        digits.insert(digits.size() - static_cast<std::size_t>(m_scale), 1, '.');
    }
    return negative ? "-" + digits : digits;
}

float Decimal::ToFloat() const { return zp::ParseFloat(ToString()).value_or(0.0f); }

double Decimal::ToDouble() const { return zp::ParseDouble(ToString()).value_or(0.0); }

std::strong_ordering Decimal::operator<=>(const Decimal& other) const {
    const bool negative = m_units < 0;
    if (negative != (other.m_units < 0)) return negative ? std::strong_ordering::less : std::strong_ordering::greater;
    const auto mine = Split(Magnitude(m_units), m_scale);
    const auto theirs = Split(Magnitude(other.m_units), other.m_scale);
    // Among negatives the larger magnitude is the smaller number, hence the swapped sides.
    return negative ? theirs <=> mine : mine <=> theirs;
}
