// Number texts as the game shows, saves and parses them, matching what .NET produces.
// Everything here is locale-independent: the decimal separator is always '.'.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zp {

// Fixed-point text with `decimals` digits after the point, like .NET "F2"/"F1".
// Rounds half away from zero on the exact binary value: 0.125 -> "0.13", 2.5 (F0) -> "3",
// 1.005 (stored just below) -> "1.00". A result that rounds to zero never carries a sign
// ("-0.001" F2 -> "0.00"). `decimals` is clamped to 0..99. Non-finite values give "NaN",
// "Infinity" and "-Infinity". The float overload formats the float's own exact value.
std::string FormatFixed(double value, int decimals);
std::string FormatFixed(float value, int decimals);

// Shortest text that reads back as the same value, like .NET Core 3.0+ ToString():
// "0.3" for 0.3f, "100", "12.5", "-0" for negative zero. Exponent form ("1E+15", "1E-05",
// "1.7976931348623157E+308") is used when the decimal exponent is below -4, or when the
// point would sit further right than max(digit count, 15) digits for double and
// max(digit count, 7) for float (so 1e14 -> "100000000000000", 1e15 -> "1E+15",
// 1e7f -> "1E+07", 16777216f -> "16777216").
std::string FormatShortest(double value);
std::string FormatShortest(float value);

// The save file's double text: general form with at most 15 significant digits (exponent
// form when the exponent is below -4 or at least 15, "1E+20"), no trailing zeros, then ".0"
// appended when the text has neither a point nor an exponent: 8 -> "8.0", 12.5 -> "12.5",
// 0.1 + 0.2 -> "0.3", -430 -> "-430.0", negative zero -> "-0.0". Non-finite values give the
// texts of FormatShortest (the JSON writer puts null instead).
std::string FormatSaveDouble(double value);

// The double nearest to the float's shortest decimal text (0.3f -> 0.3, not
// 0.30000001192092896), so that a float widened for JSON prints as the float would.
double ShortestFloatAsDouble(float value);

// Strict parsing: the whole text must be one number, surrounding whitespace allowed, an
// optional leading '+' or '-'. Only finite results are accepted ("inf", "nan", "1e999"
// give nothing); a value too small for the type reads as zero. Integers reject any point
// or exponent ("3.0" gives nothing) and values out of the type's range.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);
std::optional<int> ParseInt(std::string_view text);
std::optional<std::int64_t> ParseInt64(std::string_view text);

} // namespace zp
