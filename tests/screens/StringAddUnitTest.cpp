// Number shortening for the score labels: the documented cases, the unit steps, and inputs
// no flow produces (negatives, NaN, huge numbers, fractions, texts) that must still give text.
#include "board/StringAddUnit.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

TEST(StringAddUnitTest, ShortensScoresAsDocumented) {
    const struct {
        float num;
        const char* shown;
    } cases[] = {
        {0, "0"},          {2, "2"},           {4096, "4096"},     {4097, "4097"},   {4500, "4500"},
        {9999, "9999"},    {10000, "10K"},     {10499, "10K"},     {10500, "11K"},   {12345, "12K"},
        {45678, "46K"},    {99999, "100K"},    {123456, "123K"},   {999499, "999K"}, {999999, "1,000K"},
        {1000000, "1M"},   {1234567, "1M"},    {1500000, "2M"},    {9999999, "10M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringAddUnit::Numdispose(c.num), c.shown) << "num " << c.num;
    }
}

TEST(StringAddUnitTest, EveryOverloadGivesTheSameText) {
    EXPECT_EQ(StringAddUnit::addUnit(12345), "12K");
    EXPECT_EQ(StringAddUnit::addUnit(12345L), "12K");
    EXPECT_EQ(StringAddUnit::addUnit(12345.0f), "12K");
    EXPECT_EQ(StringAddUnit::addUnit(12345.0), "12K");
    EXPECT_EQ(StringAddUnit::addUnit(std::string("12345")), "12K");
    EXPECT_EQ(StringAddUnit::addUnit("999999"), "1,000K");
    EXPECT_EQ(StringAddUnit::addUnit(" 4096 "), "4096");
}

TEST(StringAddUnitTest, LargeNumbersWalkThroughTheUnits) {
    // Past 10,000,000 the general text is no longer plain digits; the whole part still is.
    const struct {
        double num;
        const char* shown;
    } cases[] = {
        // Floats hold these exactly (powers of two from 2^30 on), so the digits are known.
        {12345678, "12M"},          {123456789, "123M"},        {1e9, "1B"},
        {std::ldexp(1.0, 30), "1B"}, {std::ldexp(1.0, 40), "1T"}, {std::ldexp(1.0, 50), "1aa"},
        {std::ldexp(1.0, 60), "1ab"}, {std::ldexp(1.0, 70), "1ac"}, {std::ldexp(1.0, 80), "1ad"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringAddUnit::Numdispose(static_cast<float>(c.num)), c.shown) << "num " << c.num;
    }
    // Beyond the last unit the head grows instead of running off the table.
    const std::string past = StringAddUnit::Numdispose(1e30f);
    EXPECT_TRUE(past.ends_with("ad")) << past;
    EXPECT_EQ(past.rfind("1,000,000", 0), 0u) << past;
    const std::string top = StringAddUnit::Numdispose(std::numeric_limits<float>::max());
    EXPECT_TRUE(top.ends_with("ad")) << top;
}

TEST(StringAddUnitTest, OddInputsStillGiveText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(StringAddUnit::Numdispose(nan), "NaN");
    EXPECT_EQ(StringAddUnit::Numdispose(inf), "Infinity");
    EXPECT_EQ(StringAddUnit::Numdispose(-inf), "-Infinity");
    // Negatives are never above 4096: shown plainly.
    EXPECT_EQ(StringAddUnit::Numdispose(-12345), "-12345");
    EXPECT_EQ(StringAddUnit::addUnit(std::numeric_limits<int>::min()).front(), '-');
    // Small fractions as they are; above 4096 only the whole part is shortened.
    EXPECT_EQ(StringAddUnit::Numdispose(12.5f), "12.5");
    EXPECT_EQ(StringAddUnit::Numdispose(4500.5f), "4501");
    EXPECT_EQ(StringAddUnit::Numdispose(12345.75f), "12K");
    EXPECT_EQ(StringAddUnit::Numdispose(4096.25f), "4096");
    EXPECT_FALSE(StringAddUnit::addUnit(std::numeric_limits<long>::max()).empty());
}

TEST(StringAddUnitTest, TextsThatAreNoIntAreReadAsNumbersOrShownAsTheyAre) {
    zp::LogCapture logs;
    // Too large for an int, or with a point: still numbers.
    EXPECT_EQ(StringAddUnit::addUnit("12345678901"), "12B");
    EXPECT_EQ(StringAddUnit::addUnit("45678.9"), "46K");
    EXPECT_FALSE(logs.Contains(zp::LogLevel::Error, "StringAddUnit"));
    // No number at all: the text comes back unchanged, with a log line.
    EXPECT_EQ(StringAddUnit::addUnit("abc"), "abc");
    EXPECT_EQ(StringAddUnit::addUnit(""), "");
    EXPECT_EQ(StringAddUnit::addUnit("nan"), "nan");
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "StringAddUnit>>>>"));
}

} // namespace
