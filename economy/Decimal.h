// An exact decimal amount in yuan ("0.43", "0.010"), as the reward table writes it. It keeps
// the digits it was written with, so it compares without binary rounding and prints back as
// written; it becomes a float only when money is credited.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Decimal {
public:
    // Up to 18 digits after the point and 18 digits in all.
    static constexpr int kMaxScale = 18;

    constexpr Decimal() = default;
    // units × 10^-scale: Decimal(10, 3) is 0.010. The scale is kept within 0..kMaxScale.
    constexpr Decimal(std::int64_t units, int scale)
        : m_units(units), m_scale(scale < 0 ? 0 : scale > kMaxScale ? kMaxScale : scale) {}

    // A JSON or plain number text: "-0.43", "12", "1.5e-2", "0.010" (keeps three decimals).
    // Nothing when the text is not a number or does not fit.
    static std::optional<Decimal> Parse(std::string_view text);
    // The decimal with the float's shortest text (0.3f -> 0.3, 86.65f -> 86.65), which is what
    // the balance means after its "F2" rounding. Nothing for NaN, infinities and values of
    // 10^15 or more.
    static std::optional<Decimal> FromFloat(float value);

    std::int64_t Units() const { return m_units; }
    int Scale() const { return m_scale; }

    // Plain text with exactly Scale() decimals: "0.010", "-3.50", "12".
    std::string ToString() const;
    // The nearest float and double (correctly rounded from the text).
    float ToFloat() const;
    double ToDouble() const;

    std::strong_ordering operator<=>(const Decimal& other) const;
    // By value: 0.10 == 0.1.
    bool operator==(const Decimal& other) const { return (*this <=> other) == 0; }

private:
    std::int64_t m_units = 0;
    int m_scale = 0;
};
