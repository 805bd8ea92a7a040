// Exact decimal amounts: parsing as written, printing back, comparing by value.
#include "economy/Decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(DecimalTest, ParsesNumberTextsKeepingTheirDecimals) {
    struct Case {
        const char* text;
        const char* printed;
    };
    // The exponent moves the point: 1.5e-2 gives 0.015 and 25E+1 gives 250. Trailing zeros after
    // the point stay, leading zeros go, and minus zero loses its sign.
    for (const Case& c : {Case{"0.010", "0.010"}, Case{"12", "12"}, Case{"-0.43", "-0.43"}, Case{"99.90", "99.90"},
                          Case{"1.5e-2", "0.015"}, Case{"25E+1", "250"}, Case{"0.5E1", "5"}, Case{"007.50", "7.50"},
                          Case{"-0", "0"}, Case{"123456789012345678", "123456789012345678"},
                          Case{"0.000000000000000001", "0.000000000000000001"},
                          // more digits than kept: only trailing zeros may go
                          Case{"1.50000000000000000000", "1.50000000000000000"}}) {
        SCOPED_TRACE(c.text);
        auto value = Decimal::Parse(c.text);
        ASSERT_TRUE(value.has_value());
        EXPECT_EQ(value->ToString(), c.printed);
    }
}

TEST(DecimalTest, RejectsWhatIsNotANumberOrDoesNotFit) {
    // The 19-digit number would still fit a signed 64-bit integer, so the limit tested is one of
    // digits: 18 pass in the test above.
    for (const char* text : {"", "-", "1.", "abc", "1.2.3", "1e", "1e+", " 1", "1 ", "0x10", "nan", "inf",
                             "1234567890123456789", "0.0000000000000000001", "1e999999"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Decimal::Parse(text).has_value());
    }
}

TEST(DecimalTest, ComparesByValueWhateverTheScale) {
    // Returns a default Decimal after a failed parse, because ASSERT can't be used in a lambda
    // that returns a value.
    auto d = [](const char* text) {
        auto value = Decimal::Parse(text);
        EXPECT_TRUE(value.has_value()) << text;
        return value.value_or(Decimal());
    };
    EXPECT_EQ(d("0.10"), d("0.1"));
    EXPECT_LT(d("0.3"), d("0.31"));
    EXPECT_LT(d("-1"), d("0"));
    EXPECT_LT(d("-2.5"), d("-2.49"));
    EXPECT_GT(d("100"), d("99.9999999999999999"));
    EXPECT_LT(d("0.000000000000000001"), d("0.00000000000000001"));
    // The constructor accepts a value with more digits than Parse does. This one has no positive
    // counterpart in 64 bits, so neither comparing nor printing may simply negate it.
    EXPECT_LT(Decimal(std::numeric_limits<std::int64_t>::min(), 0), d("-999999999999999999"));
    EXPECT_EQ(Decimal(std::numeric_limits<std::int64_t>::min(), 0).ToString(), "-9223372036854775808");
}

TEST(DecimalTest, BalancesBecomeTheirShortestDecimalAndAmountsTheNearestFloat) {
    // The float nearest to 0.3 is slightly above it; the shortest text that leads back to the same
    // float is expected, not its exact expansion.
    EXPECT_EQ(Decimal::FromFloat(0.3f)->ToString(), "0.3");
    EXPECT_EQ(Decimal::FromFloat(86.65f)->ToString(), "86.65");
    EXPECT_EQ(*Decimal::FromFloat(99.9f), *Decimal::Parse("99.90"));
    EXPECT_FALSE(Decimal::FromFloat(std::numeric_limits<float>::quiet_NaN()).has_value());
    EXPECT_FALSE(Decimal::FromFloat(std::numeric_limits<float>::infinity()).has_value());
    EXPECT_FALSE(Decimal::FromFloat(1e20f).has_value());

    EXPECT_EQ(Decimal::Parse("0.43")->ToFloat(), 0.43f);
    // Ten units at scale 3 are 10 / 1000.
    EXPECT_EQ(Decimal(10, 3).ToDouble(), 0.01);
}

} // namespace
