/*
 * Checks two logging helpers by what they write to zp::Log, which a LogCapture records with level
 * and text. LogUtil puts a tag and arrows before the message and obeys one static switch. LogUtils
 * joins any values into a line, with an optional level and colour, and takes no notice of that
 * switch.
 */
#include "device/LogUtil.h"
#include "device/LogUtils.h"

#include "platform/core/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Common::Utils::LogUtils;

namespace {

struct LogUtilTest : ::testing::Test {
    zp::LogCapture logs;
    // The switch is static and outlives the fixture, so it is turned on again here; otherwise the
    // test that turns it off would silence the ones after it, and the check of its starting value
    // would fail.
    void TearDown() override { LogUtil::isLog = true; }
};

TEST_F(LogUtilTest, WritesTagArrowsAndMessageAtItsLevel) {
    EXPECT_TRUE(LogUtil::isLog);  // on from the start
    LogUtil::D("AdManager", "showRewardAd");
    LogUtil::Error("HttpWithdrawal", "请求失败");
    const auto entries = logs.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, zp::LogLevel::Log);
    EXPECT_EQ(entries[0].message, "AdManager>>>>showRewardAd");
    EXPECT_EQ(entries[1].level, zp::LogLevel::Error);
    EXPECT_EQ(entries[1].message, "HttpWithdrawal>>>>请求失败");
}

TEST_F(LogUtilTest, SwitchedOffItWritesNothingWhileOtherLoggingGoesOn) {
    LogUtil::setLogDebug(false);
    EXPECT_FALSE(LogUtil::isLog);
    LogUtil::D("Tag", "quiet");
    LogUtil::Error("Tag", "quiet");
    zp::Log::Info("direct");
    LogUtils::Log("values");
    const auto entries = logs.Entries();
    // Four lines were asked for while the switch was off, but only the two that bypass LogUtil
    // arrive.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "direct");
    EXPECT_EQ(entries[1].message, "values  ");
    LogUtil::setLogDebug(true);
    LogUtil::D("Tag", "back");
    EXPECT_TRUE(logs.Contains("Tag>>>>back"));
}

TEST_F(LogUtilTest, LogUtilsJoinsColoursAndLevels) {
    using T = LogUtils::LogType;
    using C = LogUtils::LogColor;
    struct Case {
        std::function<void()> call;
        zp::LogLevel level;
        std::string text;
    };
    // Joined values are each followed by two spaces, the last one too, so a single "ok" becomes
    // "ok  " inside its colour tags. The form with the message first and type and colour after it
    // adds no spaces. Debug comes out at the plain Log level, and Default adds no tags.
    const std::vector<Case> cases = {
        {[] { LogUtils::Log("score", 16, 2.5, true); }, zp::LogLevel::Log, "score  16  2.5  true  "},
        {[] { LogUtils::Log(); }, zp::LogLevel::Log, ""},
        {[] { LogUtils::Log(T::Warning, "slow", 3); }, zp::LogLevel::Warning, "slow  3  "},
        {[] { LogUtils::Log(T::Error, "failed"); }, zp::LogLevel::Error, "failed  "},
        {[] { LogUtils::Log(T::Debug, "plain"); }, zp::LogLevel::Log, "plain  "},
        {[] { LogUtils::Log(C::Green, "ok"); }, zp::LogLevel::Log, "<color=#00A000>ok  </color>"},
        {[] { LogUtils::Log(C::Blue, "b"); }, zp::LogLevel::Log, "<color=#00FFFF>b  </color>"},
        {[] { LogUtils::Log(C::Yellow, "y"); }, zp::LogLevel::Log, "<color=#FFFF00>y  </color>"},
        {[] { LogUtils::Log(C::Default, "d"); }, zp::LogLevel::Log, "d  "},
        {[] { LogUtils::Log(T::Error, C::Red, "bad", 1); }, zp::LogLevel::Error, "<color=#FF0000>bad  1  </color>"},
        {[] { LogUtils::Log("ready", T::Warning, C::Blue); }, zp::LogLevel::Warning, "<color=#00FFFF>ready</color>"},
        {[] { LogUtils::Log(std::string("as is"), T::Debug, C::Default); }, zp::LogLevel::Log, "as is"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Emptied for each case, so that entry 0 belongs to the call under test and the count of
        // one holds.
        logs.Clear();
        cases[i].call();
        const auto entries = logs.Entries();
        ASSERT_EQ(entries.size(), 1u) << "case " << i;
        EXPECT_EQ(entries[0].level, cases[i].level) << "case " << i;
        EXPECT_EQ(entries[0].message, cases[i].text) << "case " << i;
    }
}

} // namespace
