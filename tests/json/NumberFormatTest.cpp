/*
 * Converts numbers to text and back, and fixes the exact spelling for each style. Fixed output
 * rounds the stored binary value half away from zero, shortest output uses just enough digits to
 * read back as the same number, and the save style stops at fifteen digits and marks whole numbers
 * with ".0". The parsers return an empty optional unless the whole text, apart from surrounding
 * whitespace, is one number in range. Most tests are tables of exact texts; the last ones join
 * both directions, with random bit patterns and with money amounts.
 */
#include "platform/json/NumberFormat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace zp {
namespace {

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(NumberFormat, FixedRoundsHalfAwayFromZeroOnTheExactValue) {
    // A tie exists only where the stored value is exact, as with 0.125. 1.45 is stored slightly
    // low and must give 1.4, yet scaling it first would go wrong: 1.45 * 10 rounds to exactly 14.5
    // in double arithmetic, which would then become 1.5.
    const FixedCase cases[] = {
        {0.125, 2, "0.13"},      // exact tie, away from zero
        {-0.125, 2, "-0.13"},    //
        {2.5, 0, "3"},           //
        {-2.5, 0, "-3"},         //
        {0.5, 0, "1"},           //
        {1.5, 0, "2"},           // not banker's rounding
        {1.005, 2, "1.00"},      // stored as 1.00499999999999989...
        {1.45, 1, "1.4"},        // stored as 1.44999999999999995...
        {0.45, 1, "0.5"},        // stored as 0.45000000000000001...
        {-0.005, 2, "-0.01"},    // stored just above the tie
        {12.345, 2, "12.35"},    // stored as 12.3450000000000006...
        {99.995, 2, "100.00"},   // stored just above the tie
        {2.675, 2, "2.67"},      // stored just below the tie
        {999.999, 2, "1000.00"}, // carry through every digit
        {9.96, 1, "10.0"},       //
        {0.3, 1, "0.3"},         //
        {100, 1, "100.0"},       //
        {86.65, 2, "86.65"},     //
        {0.0, 2, "0.00"},        //
        {123456789.0, 2, "123456789.00"},
        {1e20, 0, "100000000000000000000"},
        {0.000001, 3, "0.000"},
        {5e-324, 2, "0.00"}, // smallest subnormal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " F" << c.decimals;
    }
}

TEST(NumberFormat, FixedNeverPrintsNegativeZero) {
    // The sign goes when every printed digit is zero. -0.005 in the table above keeps it, because
    // it rounds to -0.01.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.004999, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.0, 2), "0.00");
    EXPECT_EQ(FormatFixed(-0.4, 0), "0");
    EXPECT_EQ(FormatFixed(-0.001f, 1), "0.0");
}

TEST(NumberFormat, FixedFloatUsesTheFloatsOwnValue) {
    struct FloatCase {
        float value;
        int decimals;
        const char* text;
    };
    // Widening a float to double is exact, so no digit changes before rounding: 0.285f lies just
    // under the tie and goes down, 12.345f just over it and goes up.
    const FloatCase cases[] = {
        {12.345f, 2, "12.35"}, // 12.3450002670288...
        {0.285f, 2, "0.28"},   // 0.2849999964237...
        {0.125f, 2, "0.13"},   //
        {86.65f, 2, "86.65"},  //
        {0.3f, 1, "0.3"},      //
        {100.04f, 1, "100.0"}, //
        {2.5f, 0, "3"},        //
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " F" << c.decimals;
    }
}

TEST(NumberFormat, FixedEdgeInputs) {
    EXPECT_EQ(FormatFixed(1.25, -3), "1"); // negative decimals act as F0
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 2), "Infinity");
    EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 2), "-Infinity");
    const std::string huge = FormatFixed(DBL_MAX, 2);
    // DBL_MAX is about 1.8e308 and so has 309 digits before the point; ".00" adds three more
    // characters.
    EXPECT_EQ(huge.size(), 309u + 3u);
    EXPECT_EQ(huge.substr(0, 6), "179769");
    EXPECT_EQ(huge.substr(huge.size() - 3), ".00");
}

struct ShortestCase {
    double value;
    const char* text;
};

TEST(NumberFormat, ShortestDouble) {
    // Magnitude and digit count together choose the form. 1e14 is written out and 1e15 takes an
    // exponent, yet 1234567890123456 stays fixed because it needs all its sixteen digits. At the
    // small end, 0.0001 is fixed and 0.00001 is not. Exponents carry a sign and at least two
    // digits, except that 5E-324 needs three, and negative zero keeps its sign here, unlike in
    // fixed output.
    const ShortestCase cases[] = {
        {0.3, "0.3"},
        {100, "100"},
        {12.5, "12.5"},
        {-60, "-60"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0, "0"},
        {-0.0, "-0"},
        {1e14, "100000000000000"},
        {1e15, "1E+15"},
        {1234567890123456.0, "1234567890123456"}, // 16 digits stay fixed
        {123456789012345680.0, "1.2345678901234568E+17"},
        {1e20, "1E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-1.5e-7, "-1.5E-07"},
        {1e100, "1E+100"},
        {DBL_MAX, "1.7976931348623157E+308"},
        {5e-324, "5E-324"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text) << c.text;
}

TEST(NumberFormat, ShortestFloat) {
    struct FloatCase {
        float value;
        const char* text;
    };
    // The digits are the fewest that identify the float: 0.1f gives 0.1, though as a double the
    // same value would need 0.10000000149011612. The exponent form starts earlier than for
    // doubles, at 1e7f, while 16777216 needs its eight digits and stays fixed.
    const FloatCase cases[] = {
        {0.3f, "0.3"},
        {0.1f, "0.1"},
        {1.1f, "1.1"},
        {12.35f, "12.35"},
        {100.0f, "100"},
        {-2.5f, "-2.5"},
        {1234567.0f, "1234567"},
        {16777216.0f, "16777216"},
        {1e7f, "1E+07"},
        {0.00001f, "1E-05"},
        {FLT_MAX, "3.4028235E+38"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatShortest(c.value), c.text) << c.text;
    EXPECT_EQ(FormatShortest(std::numeric_limits<float>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatShortest(-std::numeric_limits<float>::infinity()), "-Infinity");
}

TEST(NumberFormat, SaveDouble) {
    // Fifteen digits just fit 123456789012345, which stays fixed and gains ".0". One digit more is
    // rounded and moves to an exponent, 1.23456789012346E+15, where no ".0" is added.
    const ShortestCase cases[] = {
        {8, "8.0"},
        {-430, "-430.0"},
        {12.5, "12.5"},
        {-96.25, "-96.25"},
        {64, "64.0"},
        {0, "0.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.3"}, // 15 digits hide the binary noise
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345.0"},
        {1234567890123456.0, "1.23456789012346E+15"},
        {999999999999999.9, "1E+15"}, // rounding carries into the exponent
        {1e15, "1E+15"},
        {1e20, "1E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {-2.5e-300, "-2.5E-300"},
        // Fifteen digits would round these past the largest double.
        {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
        {-std::numeric_limits<double>::max(), "-1.7976931348623157E+308"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatSaveDouble(c.value), c.text) << c.text;
    // Whatever is written reads back as a finite number.
    for (double v : {std::numeric_limits<double>::max(), std::nextafter(std::numeric_limits<double>::max(), 0.0),
                     1.79769313486231e308}) {
        // ParseDouble refuses overflow. The largest double cut to fifteen digits would read
        // 1.79769313486232E+308, which is past the limit, and would come back empty.
        const std::optional<double> back = ParseDouble(FormatSaveDouble(v));
        ASSERT_TRUE(back.has_value()) << FormatSaveDouble(v);
        EXPECT_TRUE(std::isfinite(*back));
    }
}

TEST(NumberFormat, ShortestFloatAsDoubleKeepsTheDecimalMeaning) {
    // A plain widening of 0.3f would give about 0.3000000119. The result here is the double
    // nearest to the float's shortest text.
    EXPECT_EQ(ShortestFloatAsDouble(0.3f), 0.3);
    EXPECT_EQ(ShortestFloatAsDouble(12.35f), 12.35);
    EXPECT_EQ(ShortestFloatAsDouble(-0.0f), 0.0);
    // -0.0 == 0.0 is true, so the line above cannot see the sign; signbit can.
    EXPECT_TRUE(std::signbit(ShortestFloatAsDouble(-0.0f)));
    // The shortest text, 3.4028235E+38, lies slightly above FLT_MAX, so narrowing has to round
    // back down to it and not to infinity.
    EXPECT_EQ(static_cast<float>(ShortestFloatAsDouble(FLT_MAX)), FLT_MAX);
}

TEST(NumberFormat, ParseAcceptsWholeNumbersOnly) {
    struct ParseCase {
        const char* text;
        // Empty means that the text must be refused.
        std::optional<double> value;
    };
    // Too small and too large are treated differently: 1e-400 becomes 0, but 1e400 is refused. A
    // comma is no decimal point, only one leading sign is accepted, and hex and the words for
    // infinity and NaN are not numbers here.
    const ParseCase cases[] = {
        {"12.5", 12.5},   {" 12.5\t\n", 12.5}, {"+3", 3.0},        {"-0.5", -0.5}, {"1e3", 1000.0},
        {"1E-05", 1e-5},  {".5", 0.5},         {"5.", 5.0},        {"1E+20", 1e20}, {"1e-400", 0.0},
        {"", {}},         {"   ", {}},         {"abc", {}},        {"1.2.3", {}},  {"12,5", {}},
        {"1 2", {}},      {"12abc", {}},       {"+-1", {}},        {"--1", {}},    {"0x10", {}},
        {"inf", {}},      {"nan", {}},         {"Infinity", {}},   {"1e400", {}},  {"1e", {}},
    };
    // Two empty optionals compare equal, so one comparison covers both accepted and refused texts.
    for (const auto& c : cases) EXPECT_EQ(ParseDouble(c.text), c.value) << '"' << c.text << '"';
    auto tiny = ParseDouble("-1e-400");
    ASSERT_TRUE(tiny);
    EXPECT_TRUE(std::signbit(*tiny));
}

TEST(NumberFormat, ParseFloatRange) {
    EXPECT_EQ(ParseFloat("0.3"), 0.3f);
    EXPECT_EQ(ParseFloat("3.4028235E+38"), FLT_MAX);
    // Fits a double but not a float, so the range has to be checked against the narrower type.
    EXPECT_EQ(ParseFloat("1e39"), std::nullopt);
    EXPECT_EQ(ParseFloat("1e-50"), 0.0f);
    // The float nearest to this long text is the smallest subnormal. It must not be flushed to
    // zero as 1e-50 is.
    EXPECT_EQ(ParseFloat("0.000000000000000000000000000000000000000000001"), 1e-45f);
    EXPECT_EQ(ParseFloat("12.35 "), 12.35f);
    EXPECT_EQ(ParseFloat("nan"), std::nullopt);
}

TEST(NumberFormat, ParseIntegers) {
    struct IntCase {
        const char* text;
        std::optional<int> value;
    };
    // The lower limit is written as -2147483647 - 1 because 2147483648 alone does not fit an int,
    // so its negation would not be an int either. "3.0" and "3e2" are whole in value but are
    // refused as integer texts.
    const IntCase cases[] = {
        {"42", 42},      {" -7 ", -7},          {"+7", 7},          {"0", 0},
        {"2147483647", 2147483647},             {"-2147483648", -2147483647 - 1},
        {"2147483648", {}},                     {"3.0", {}},        {"3e2", {}},
        {"", {}},        {"12abc", {}},         {"+", {}},          {"- 1", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInt(c.text), c.value) << '"' << c.text << '"';
    EXPECT_EQ(ParseInt64("9223372036854775807"), INT64_MAX);
    EXPECT_EQ(ParseInt64("9223372036854775808"), std::nullopt);
}

// Every finite value must come back bit for bit from its shortest text.
TEST(NumberFormat, ShortestTextsRoundTrip) {
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    std::mt19937_64 random(20240601);
    int checked = 0;
    while (checked < 20000) {
        const auto bits = random();
        const double d = std::bit_cast<double>(bits);
        // One draw serves both types: all 64 bits for the double, the upper 32 for the float.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(bits >> 32));
        // Random bits can also spell infinity or NaN, whose texts the parsers refuse, so those are
        // skipped.
        if (std::isfinite(d)) {
            auto back = ParseDouble(FormatShortest(d));
            ASSERT_TRUE(back) << FormatShortest(d);
            // Comparing bits also catches a lost sign on zero, which == would let through.
            ASSERT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(d)) << FormatShortest(d);
        }
        if (std::isfinite(f)) {
            auto back = ParseFloat(FormatShortest(f));
            ASSERT_TRUE(back) << FormatShortest(f);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*back), std::bit_cast<std::uint32_t>(f)) << FormatShortest(f);
        }
        // Counts draws, not checked values, so the loop ends after 20000 rounds even though some
        // draws are skipped.
        ++checked;
    }
}

// Money is kept at two decimals by formatting with F2 and reading the text back.
TEST(NumberFormat, MoneyRoundingThroughText) {
    // The value has to be finite: ParseFloat refuses "NaN" and "Infinity", and the result is
    // dereferenced unchecked.
    auto roundMoney = [](float value) { return *ParseFloat(FormatFixed(value, 2)); };
    EXPECT_EQ(roundMoney(12.345f), 12.35f);
    EXPECT_EQ(roundMoney(12.35f + 0.1f), 12.45f);
    EXPECT_EQ(roundMoney(0.0049f), 0.0f);
    // 7 shares no factor with 100, so the steps reach every possible pair of cents digits.
    for (int cents = 0; cents <= 100000; cents += 7) {
        // Both numbers are exact as floats, so the division gives the float nearest to the amount.
        // Parsing the two-decimal text gives that same float, which is why strict equality holds.
        const float money = static_cast<float>(cents) / 100.0f;
        ASSERT_EQ(roundMoney(money), money) << cents; // two-decimal amounts are stable
    }
}

} // namespace
} // namespace zp
