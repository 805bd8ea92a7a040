/*
 * Checks how Tools chooses between the server's date and the device's, and how it counts seconds.
 * The fixture's manual clock drives the runtime and stands two minutes before local midnight, so
 * advancing it by three minutes separates a date that follows the device from one that stays put.
 * The ISTEST flag and the serverTime field, in seconds, decide which of the two a test sees.
 */
#include "device/Tools.h"

#include "device/DeviceComponents.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace {

// 2026-03-14 23:58:00 at +08:00 (15:58 UTC).
constexpr std::int64_t kBeforeMidnight = 1773503880000;

struct ToolsTest : ::testing::Test {
    zp::LogCapture logs;
    // Kept here as well as in the runtime's options, so that a test can move the time of the
    // running game.
    std::shared_ptr<zp::ManualClock> clock = std::make_shared<zp::ManualClock>(kBeforeMidnight, 8 * 3600);
    std::unique_ptr<zp::Runtime> rt;

    ToolsTest() {
        zp::RuntimeOptions options;
        options.fixedStep = true;
        options.clock = clock;
        rt = std::make_unique<zp::Runtime>(options);
    }

    // Makes a new node at each call, so a second call gives a second Tools beside the first.
    Tools* MakeTools() { return rt->CreateNode("Tools")->AddComponent<Tools>(); }
};

TEST_F(ToolsTest, TheFirstActiveToolsIsTheInstanceAndStartsWithoutServerTime) {
    EXPECT_EQ(Tools::Instance(), nullptr);
    Tools* tools = MakeTools();
    EXPECT_EQ(Tools::Instance(), tools);
    // -1 stands for no server time received yet.
    EXPECT_EQ(tools->serverTime, -1);
    EXPECT_TRUE(tools->ISTEST);
    MakeTools();
    EXPECT_EQ(Tools::Instance(), tools);
}

TEST_F(ToolsTest, WhileTestingTheServerDateIsAlwaysTheDeviceDate) {
    Tools* tools = MakeTools();
    // Divided by 1000 because the field holds seconds while the constant is in milliseconds.
    tools->serverTime = kBeforeMidnight / 1000 - 10 * 86400;  // a server ten days behind
    EXPECT_EQ(tools->getFormatServerDate("yyyyMMdd"), "20260314");
    EXPECT_EQ(tools->getFormatServerDate("yyyy-MM-dd HH:mm:ss"), "2026-03-14 23:58:00");
    clock->Advance(3 * 60);
    EXPECT_EQ(tools->getFormatServerDate("yyyyMMdd"), "20260315");
}

TEST_F(ToolsTest, OutsideTestingTheStartUpServerDateHoldsPastMidnight) {
    Tools* tools = MakeTools();
    tools->ISTEST = false;
    tools->serverTime = kBeforeMidnight / 1000;
    clock->Advance(3 * 60);
    // The device is already at 00:01 on the 15th, but serverTime is a fixed moment that doesn't
    // run on, so the date remains the 14th.
    EXPECT_EQ(tools->getFormatServerDate("yyyyMMdd"), "20260314");
    EXPECT_EQ(tools->getFormatServerDate("yyyy-MM-dd HH:mm:ss"), "2026-03-14 23:58:00");
}

TEST_F(ToolsTest, WithoutAServerTimeTheDeviceDateIsUsed) {
    Tools* tools = MakeTools();
    tools->ISTEST = false;
    clock->Advance(3 * 60);
    // Zero counts as missing just like -1; taken as a time it would give a date in 1970.
    for (std::int64_t none : {std::int64_t{-1}, std::int64_t{0}}) {
        SCOPED_TRACE(none);
        tools->serverTime = none;
        EXPECT_EQ(tools->getFormatServerDate("yyyyMMdd"), "20260315");
    }
}

TEST_F(ToolsTest, ServerTimeAndElapsedSecondsComeFromTheDeviceClock) {
    Tools* tools = MakeTools();
    clock->SetUnixMillis(kBeforeMidnight + 750);
    EXPECT_EQ(tools->getServerTime(), std::to_string(kBeforeMidnight / 1000));
    EXPECT_EQ(tools->getFormatServerDate("HH:mm:ss"), "23:58:00");
    EXPECT_EQ(TimeUtils::Format(tools->getServerDate(0), "yyyy-MM-dd HH:mm:ss"), "1970-01-01 08:00:00");
    // Whole seconds, the part second cut off.
    EXPECT_EQ(tools->getLocalTimeSecond(kBeforeMidnight / 1000 - 90), "90");
    // The exact difference is -59.25 seconds, and cutting towards zero gives -59 where rounding
    // down would give -60. The line above cuts 90.75 to 90 in the same way.
    EXPECT_EQ(tools->getLocalTimeSecond(kBeforeMidnight / 1000 + 60), "-59");
    // Seconds beyond any date do not overflow.
    EXPECT_FALSE(tools->getLocalTimeSecond(std::numeric_limits<std::int64_t>::max()).empty());
}

TEST_F(ToolsTest, TheSceneSetsIstest) {
    RegisterDeviceComponents();
    struct Case {
        const char* text;
        bool expected;
    };
    // A field that the template leaves out keeps the member's own value, true.
    for (const Case& c : {Case{R"({"name": "M", "components": [{"type": "Tools", "ISTEST": false}]})", false},
                          Case{R"({"name": "M", "components": [{"type": "Tools"}]})", true}}) {
        SCOPED_TRACE(c.text);
        const auto tmpl = zp::Templates::Parse(c.text, "test");
        ASSERT_TRUE(tmpl);
        zp::Node* node = zp::Templates::Instantiate(*tmpl, nullptr);
        ASSERT_TRUE(node);
        Tools* tools = node->GetComponent<Tools>();
        ASSERT_TRUE(tools);
        EXPECT_EQ(tools->ISTEST, c.expected);
        rt->Destroy(node);
        rt->RunFrame();
    }
    const auto wrong = zp::Templates::Parse(R"({"name": "M", "components": [{"type": "Tools", "ISTEST": "no"}]})", "test");
    ASSERT_TRUE(wrong);
    // A text where a bool belongs makes the whole instantiation fail; no node with a default value
    // comes back.
    EXPECT_EQ(zp::Templates::Instantiate(*wrong, nullptr), nullptr);
}

} // namespace
