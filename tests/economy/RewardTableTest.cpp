// The reward table this build packages: its shape, and that playing through it pays every row
// in order without ever reaching the 100 yuan withdrawal.
#include "economy/RewardManager.h"

#include "platform/core/Runtime.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/FileIO.h"
#include "tools/rewardgen/RewardTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class RewardTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::filesystem::path file = std::filesystem::path(ZEPHYRA_GENERATED_DIR) / "File/number.json";
        auto content = zp::ReadTextFile(file);
        ASSERT_TRUE(content.has_value()) << "missing " << file;
        text = *content;
        std::string error;
        auto parsed = RewardManager::ParseTable(text, &error);
        ASSERT_TRUE(parsed.has_value()) << error;
        rows = *parsed;
    }

    void SetUp() override { ASSERT_FALSE(rows.empty()); }

    static inline std::string text;
    static inline std::vector<RewardInfo> rows;
};

TEST_F(RewardTableTest, PackagedTableIsTheGeneratorsOutput) {
    EXPECT_EQ(text, rewardgen::ToJson(rewardgen::BuildTable()));
    EXPECT_EQ(rewardgen::ToJson(rewardgen::BuildTable()), rewardgen::ToJson(rewardgen::BuildTable()));
}

TEST_F(RewardTableTest, IdsCountUpFromOneAndBoundsAscendBelowOneHundred) {
    ASSERT_LE(rows.size(), 5738u);
    const Decimal hundred(100, 0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].id, static_cast<int>(i) + 1);
        EXPECT_LT(rows[i].money, hundred);
        EXPECT_GT(rows[i].reward, Decimal());
        EXPECT_LE(rows[i].reward.Scale(), 3);
        EXPECT_LE(rows[i].money.Scale(), 3);
        if (i > 0) {
            EXPECT_GT(rows[i].money, rows[i - 1].money);
        }
    }
    // Close to 100 at the end, so the last withdrawal feels near.
    EXPECT_GE(rows.back().money, *Decimal::Parse("99"));
}

TEST_F(RewardTableTest, RedPacketsShrinkAsTheBalanceGrows) {
    EXPECT_GE(rows.front().reward, *Decimal::Parse("0.30"));
    EXPECT_LE(rows.front().reward, *Decimal::Parse("0.50"));
    for (std::size_t i = rows.size() - std::min<std::size_t>(rows.size(), 200); i < rows.size(); ++i) {
        EXPECT_LE(rows[i].reward, *Decimal::Parse("0.05")) << "row " << rows[i].id;
    }
    // Never more than a fen above any earlier red packet.
    Decimal lowest = rows.front().reward;
    for (const RewardInfo& row : rows) {
        EXPECT_LE(row.reward.ToDouble(), lowest.ToDouble() + 0.01 + 1e-9) << "row " << row.id;
        lowest = std::min(lowest, row.reward);
    }
    // And the average of each tenth of the table is below the one before, until the floor.
    const std::size_t tenth = rows.size() / 10;
    double previous = 1e9;
    for (int part = 0; part < 4; ++part) {
        double sum = 0;
        for (std::size_t i = part * tenth; i < (part + 1) * tenth; ++i) sum += rows[i].reward.ToDouble();
        EXPECT_LT(sum / tenth, previous) << "tenth " << part;
        previous = sum / tenth;
    }
}

TEST_F(RewardTableTest, PlayingThroughPaysEveryRowInOrderAndStaysBelowOneHundred) {
    zp::Runtime runtime;
    RewardManager::mCurrentList = rows;
    RewardManager::mListLoaded = true;
    RewardManager* manager = RewardManager::Instance();

    // Credit each red packet the way the balance is kept: float, rounded through "F2".
    float balance = 0;
    for (const RewardInfo& row : rows) {
        const RewardInfo next = manager->getNextReward(balance);
        ASSERT_EQ(next.id, row.id) << "at balance " << balance;
        balance = *zp::ParseFloat(zp::FormatFixed(balance + next.reward.ToFloat(), 2));
    }
    EXPECT_LT(balance, 100.0f);
    EXPECT_EQ(manager->getNextReward(balance).id, 5739);

    RewardManager::mCurrentList.clear();
    RewardManager::mListLoaded = false;
}

} // namespace
