// Reading the reward table and picking the next red packet by balance.
#include "economy/RewardManager.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>

namespace {

// Checks how the reward table's JSON text becomes rows, which texts are refused and why, and which
// row a balance leads to. The row list and its loaded flag are static. A test either installs
// parsed rows through UseTable, which also sets the flag, or leaves the flag false so that the
// first lookup reads File/number.json below the runtime's resource root. Tests that look up a
// reward create a Runtime before they ask for the instance.
constexpr const char* kSmallTable = R"([
  {"id":1,"index":1,"reward":0.45,"money":0.45,"time":30,"withdraw":99.55},
  {"id":2,"index":1,"reward":0.30,"money":0.75,"time":60,"withdraw":99.25},
  {"id":3,"index":2,"reward":0.010,"money":1.5,"time":90,"withdraw":98.5,"note":{"nested":[1,2]}}
])";

class RewardManagerTest : public ::testing::Test {
protected:
    RewardManagerTest() { Reset(); }
    ~RewardManagerTest() override { Reset(); }

    // Both members must go back together: with the flag left true, a later test would keep the
    // empty list and not read its resource file.
    static void Reset() {
        RewardManager::mCurrentList.clear();
        RewardManager::mListLoaded = false;
    }
    static void UseTable(const char* text) {
        auto rows = RewardManager::ParseTable(text);
        // On a failure this leaves the helper before the empty result is dereferenced below.
        ASSERT_TRUE(rows.has_value());
        RewardManager::mCurrentList = *rows;
        RewardManager::mListLoaded = true;
    }

    zp::LogCapture logs;
};

TEST_F(RewardManagerTest, TableTextIsReadExactlyAsWritten) {
    std::string error;
    auto rows = RewardManager::ParseTable(kSmallTable, &error);
    ASSERT_TRUE(rows.has_value()) << error;
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1].id, 2);
    // Amounts keep the digits they were written with, trailing zero included, so 0.30 does not
    // become 0.3. The unknown nested "note" in the third row is skipped without an error.
    EXPECT_EQ((*rows)[1].reward.ToString(), "0.30");
    EXPECT_EQ((*rows)[2].reward.ToString(), "0.010");
    EXPECT_EQ((*rows)[2].money.ToString(), "1.5");
    EXPECT_EQ((*rows)[2].index, 2);
    EXPECT_EQ((*rows)[2].time, 90);
    EXPECT_EQ((*rows)[0].withdraw.ToString(), "99.55");

    // Missing keys and nulls leave the field at zero; integers are fine as amounts.
    rows = RewardManager::ParseTable(R"([{"id":4,"money":2,"reward":null}])", &error);
    ASSERT_TRUE(rows.has_value()) << error;
    EXPECT_EQ((*rows)[0].money.ToString(), "2");
    EXPECT_EQ((*rows)[0].reward, Decimal());
    EXPECT_TRUE(RewardManager::ParseTable("[]").has_value());
}

TEST_F(RewardManagerTest, InvalidTablesAreRefusedWithAReason) {
    struct Case {
        const char* text;
        const char* reason;
    };
    // Each reason is only a part of the expected message, and rows are counted from one. Some
    // cases are close neighbours: 1.0 is refused for an id although its value is whole, 3000000000
    // is above the int limit of 2147483647, and 1e30 is valid JSON that does not fit an amount
    // while 1e400 already fails as JSON. Equal or rising "money" is needed because it is the bound
    // the lookup goes by.
    for (const Case& c : {
             Case{"", "not valid JSON"},
             Case{"[{\"id\":1,", "not valid JSON"},
             Case{"[] trailing", "not valid JSON"},
             Case{R"({"id":1})", "not an array"},
             Case{"[1]", "row 1: a row is not an object"},
             Case{"[null]", "row 1: a row is not an object"},
             Case{R"([{"id":1},[2]])", "row 2: a row is not an object"},
             Case{R"([{"id":"1"}])", "row 1 (\"id\"): expected a number, found a string"},
             Case{R"([{"id":1.0}])", "row 1 (\"id\"): expected an integer"},
             Case{R"([{"id":3000000000}])", "integer out of range"},
             Case{R"([{"reward":true}])", "expected a number, found a boolean"},
             Case{R"([{"money":[1]}])", "found an array"},
             Case{R"([{"money":1e30}])", "row 1 (\"money\"): a number that does not fit"},
             Case{R"([{"money":1e400}])", "not valid JSON"},
             Case{R"([{"id":5739,"money":1}])", "row 1: id 5739 is past 5738"},
             Case{R"([{"reward":-0.01,"money":1}])", "negative amount"},
             Case{R"([{"id":1,"money":2},{"id":2,"money":1.99}])", "row 2: \"money\" 1.99 is below"},
         }) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(RewardManager::ParseTable(c.text, &error).has_value());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST_F(RewardManagerTest, BalanceEqualToABoundTakesTheNextRow) {
    zp::Runtime runtime;
    UseTable(kSmallTable);
    RewardManager* manager = RewardManager::Instance();
    ASSERT_NE(manager, nullptr);
    // A row's "money" is its exclusive upper bound: 0 and 0.44 are below 0.45 and take row 1,
    // while 0.75 is no longer below row 2's bound and takes row 3.
    EXPECT_EQ(manager->getNextReward(0).id, 1);
    EXPECT_EQ(manager->getNextReward(0.44f).id, 1);
    // The float nearest to 0.45 is slightly below it, about 0.44999999. Comparing that raw value
    // with the decimal bound would give row 1, so the balance has to count as 0.45 here.
    EXPECT_EQ(manager->getNextReward(0.45f).id, 2);
    EXPECT_EQ(manager->getNextReward(0.75f).id, 3);
    // Balances below zero, even minus infinity, are below the first bound and take the first row.
    EXPECT_EQ(manager->getNextReward(-5).id, 1);
    EXPECT_EQ(manager->getNextReward(-std::numeric_limits<float>::infinity()).id, 1);
}

TEST_F(RewardManagerTest, PastTheLastRowComesTheFallbackEntry) {
    zp::Runtime runtime;
    UseTable(kSmallTable);
    RewardManager* manager = RewardManager::Instance();
    // 1.5 equals the last bound and is therefore already past the table. The huge, infinite and
    // NaN balances have no usable amount to compare, and must end at the same entry instead of
    // failing.
    for (float balance : {1.5f, 2.0f, 1e9f, 1e30f, std::numeric_limits<float>::infinity(),
                          std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(balance);
        const RewardInfo info = manager->getNextReward(balance);
        // Table ids may go up to 5738, so this id cannot belong to a row and marks the fallback.
        EXPECT_EQ(info.id, 5739);
        EXPECT_EQ(info.reward.ToString(), "0.010");
        EXPECT_EQ(info.reward.ToFloat(), 0.01f);
        EXPECT_EQ(info.money, Decimal());
        EXPECT_EQ(info.index, 0);
        EXPECT_EQ(info.time, 0);
    }
}

TEST_F(RewardManagerTest, EmptyTableGivesTheFallbackForEveryBalance) {
    zp::Runtime runtime;
    UseTable("[]");
    for (float balance : {0.0f, 0.3f, 50.0f}) EXPECT_EQ(RewardManager::Instance()->getNextReward(balance).id, 5739);
}

TEST_F(RewardManagerTest, TableIsLoadedOnceFromTheResource) {
    zp::test::TempFolder resources;
    std::filesystem::create_directories(resources / "File");
    zp::test::WriteRaw(resources / "File/number.json", kSmallTable);
    zp::RuntimeOptions options;
    // The root is handed over when the runtime is constructed, so the file and the option are
    // prepared first.
    options.resourceRoot = resources.Path();
    zp::Runtime runtime(options);

    // This first lookup triggers the load. 0.5 is past 0.45 and below 0.75, hence row 2.
    EXPECT_EQ(RewardManager::Instance()->getNextReward(0.5f).id, 2);
    EXPECT_TRUE(RewardManager::mListLoaded);
    EXPECT_EQ(RewardManager::mCurrentList.size(), 3u);
    EXPECT_TRUE(logs.Contains("number>>>>3"));

    // Never reloaded, even when the resource changes.
    zp::test::WriteRaw(resources / "File/number.json", "[]");
    // A second read would find the empty table and give 5739 instead of 2.
    EXPECT_EQ(RewardManager::Instance()->getNextReward(0.5f).id, 2);
}

TEST_F(RewardManagerTest, UnreadableResourceLeavesAnEmptyTableAndAnError) {
    zp::test::TempFolder resources;
    std::filesystem::create_directories(resources / "File");
    // One amount given as text refuses the whole table, so not even this row's valid id is kept.
    zp::test::WriteRaw(resources / "File/number.json", R"([{"id":1,"money":"lots"}])");
    zp::RuntimeOptions options;
    options.resourceRoot = resources.Path();
    zp::Runtime runtime(options);

    EXPECT_EQ(RewardManager::Instance()->getNextReward(0).id, 5739);
    EXPECT_TRUE(RewardManager::mCurrentList.empty());
    // A successful load logs the same prefix with the row count, so the level is what tells the
    // two apart.
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "number>>>>"));
}

} // namespace
