// The player's counters, money, charges and dates in the preference store, and the
// milestones they report.
#include "state/DataManager.h"

#include "economy/MoneyManager.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using state_test::StateFixture;
using zp::PlayerPrefs;
using Names = std::vector<std::string>;

// Adds nothing to StateFixture but gives the suite its name. The tests lean on a preference store
// that starts empty: the defaults of 3 charges and 1 draw hold only while no earlier test's values
// remain.
class DataManagerTest : public StateFixture {};

// Keeps each balance it is told, in order, so a test can check both the values and how many calls
// came. It is registered by address and lives on the test's stack, so it must be removed before
// the test returns; an ASSERT between adding and removing could leave early and skip that.
struct RecordingListener : OnMoneyChangeListener {
    std::vector<float> seen;
    void onMoneyChange(float money) override { seen.push_back(money); }
};

TEST_F(DataManagerTest, BalanceReadsAtTwoDecimalsAndCreditsRoundTheSum) {
    // Written straight to the store, past the setter, so that the rounding seen on the next line
    // comes from the read: 12.345 reads as 12.35.
    PlayerPrefs::SetFloat(DataManager::KEY_MONEY, 12.345f);
    EXPECT_EQ(DataManager::getCurrentMoney(), 12.35f);

    RecordingListener listener;
    MoneyManager::addListener(&listener);
    DataManager::addMoney(0.1f);
    MoneyManager::removeListener(&listener);

    EXPECT_EQ(PlayerPrefs::GetFloat(DataManager::KEY_MONEY), 12.45f);
    // One element means one call, and it carries the new balance (12.35 + 0.1 = 12.45), while the
    // analytics event below carries the amount credited, 0.1.
    EXPECT_EQ(listener.seen, std::vector<float>{12.45f});
    auto credit = analytics->LastEvent("money_number");
    ASSERT_TRUE(credit.has_value());
    const auto* amount = zp::sdk::FindProperty(credit->properties, "money_number");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(std::get<float>(*amount), 0.1f);
}

TEST_F(DataManagerTest, SettingAndLoweringTheBalanceStoreAsGivenWithoutNotifying) {
    RecordingListener listener;
    MoneyManager::addListener(&listener);
    // Three decimals on purpose: a setter that rounded to two could not leave 5.125 in the store.
    DataManager::setCurrentMoney(5.125f);
    EXPECT_EQ(PlayerPrefs::GetFloat(DataManager::KEY_MONEY), 5.125f);
    DataManager::UpdateCurrentMoney(-0.3f);
    // The expected value is worked out in the same float arithmetic, so an exact comparison holds.
    // The argument is a change to add, not a new balance.
    EXPECT_EQ(PlayerPrefs::GetFloat(DataManager::KEY_MONEY), 5.125f - 0.3f);
    MoneyManager::removeListener(&listener);
    EXPECT_TRUE(listener.seen.empty());
    EXPECT_FALSE(analytics->LastEvent("money_number").has_value());
}

TEST_F(DataManagerTest, BalanceMilestonesAreReportedOncePerInstall) {
    // Milestones are checked when the balance is read, not when it is set, which is why a read
    // whose result is dropped follows each set.
    DataManager::setCurrentMoney(86.64f);
    DataManager::getCurrentMoney();
    EXPECT_TRUE(AttributionEvents().empty());
    EXPECT_FALSE(PlayerPrefs::HasKey("86"));

    // 86.649 rounds to 86.65: the rounded balance counts.
    DataManager::setCurrentMoney(86.649f);
    DataManager::getCurrentMoney();
    // The second read finds the key "86" already stored and reports nothing more.
    DataManager::getCurrentMoney();
    EXPECT_EQ(AttributionEvents(), Names{"Dollar_num_reach_86"});
    EXPECT_TRUE(PlayerPrefs::HasKey("86"));
    EXPECT_FALSE(PlayerPrefs::HasKey("90"));

    DataManager::addMoney(3.35f);  // 90.00, read once more by the credit's own report
    DataManager::getCurrentMoney();
    // Events were not cleared since the first milestone, so the list holds that report and the one
    // new entry made on reaching 90.
    EXPECT_EQ(AttributionEvents(), (Names{"Dollar_num_reach_86", "Dollar_num_reach_86"}));
    EXPECT_TRUE(PlayerPrefs::HasKey("90"));
}

TEST_F(DataManagerTest, RewardedVideoCountsReportEveryFifthUpToThirty) {
    struct Case {
        int stored;
        const char* event;
    };
    // The count before the increment decides: stored 5 reports and becomes 6, while stored 4
    // becomes 5 in silence. 35 is a multiple of five too, but lies past the last milestone, 30.
    for (const Case& c : {Case{0, nullptr}, Case{4, nullptr}, Case{5, "adRVshow_over5"}, Case{6, nullptr},
                          Case{30, "adRVshow_over30"}, Case{35, nullptr}}) {
        SCOPED_TRACE(c.stored);
        ClearEvents();
        PlayerPrefs::SetInt(DataManager::KEY_RV_COUNT, c.stored);
        DataManager::addRv();
        EXPECT_EQ(DataManager::getRvCount(), c.stored + 1);
        EXPECT_EQ(AttributionEvents(), c.event ? Names{c.event} : Names{});
    }
}

TEST_F(DataManagerTest, NewUserVideoCountStopsOnceDay2Exists) {
    PlayerPrefs::SetInt(DataManager::KEY_RV_COUNT_DNU, 10);
    DataManager::addRvDNU();
    EXPECT_EQ(DataManager::getRvDNUCount(), 11);
    EXPECT_EQ(AttributionEvents(), Names{"adRVshow_DNUover10"});

    ClearEvents();
    PlayerPrefs::SetInt(DataManager::KEY_RV_COUNT_DNU, 15);
    // With this key in the store the call neither counts nor reports, so the 15 set above stays
    // 15.
    PlayerPrefs::SetInt("Day2", 1);
    DataManager::addRvDNU();
    EXPECT_EQ(DataManager::getRvDNUCount(), 15);
    EXPECT_TRUE(AttributionEvents().empty());
}

TEST_F(DataManagerTest, FirstVideoIsReportedOnce) {
    DataManager::addFirstRv();
    DataManager::addFirstRv();
    EXPECT_EQ(AttributionEvents(), Names{"loyal_user"});
    EXPECT_EQ(PlayerPrefs::GetInt("KEY_RV_COUNT_FIRST"), 1);
}

TEST_F(DataManagerTest, VideoRevenueThresholdsAreReportedHighestFirstAndOnce) {
    // One call reports each threshold it reaches, from the top down: 260 passes 250, 200, 150 and
    // 100 but not 300.
    DataManager::addRvILRD(260);
    EXPECT_EQ(AttributionEvents(), (Names{"Vexel_ilrd_over250", "Vexel_ilrd_over200", "Vexel_ilrd_over150",
                                          "Vexel_ilrd_over100"}));
    // Each threshold has its own mark, stored under the event's name with the threshold as its
    // value.
    for (int threshold : {250, 200, 150, 100}) {
        EXPECT_EQ(PlayerPrefs::GetInt("Vexel_ilrd_over" + std::to_string(threshold)), threshold);
    }
    EXPECT_FALSE(PlayerPrefs::HasKey("Vexel_ilrd_over300"));

    ClearEvents();
    // 180 reaches only 150 and 100, both marked already, and 99 reaches none. Each call is judged
    // by its own value: a running sum of 260 + 180 = 440 would have reported 300 here.
    DataManager::addRvILRD(180);
    DataManager::addRvILRD(99);
    EXPECT_TRUE(AttributionEvents().empty());
    // Exactly 300 counts as reached, and the lower thresholds stay quiet because of their marks.
    DataManager::addRvILRD(300);
    EXPECT_EQ(AttributionEvents(), Names{"Vexel_ilrd_over300"});
}

TEST_F(DataManagerTest, InterstitialAndMergeCountsReportTheirMilestones) {
    // Here the count after the increment decides: the very first merge, 0 to 1, reports milestone
    // 1.
    DataManager::compositeBall();
    EXPECT_EQ(AttributionEvents(), Names{"newuser_merge_1"});
    ClearEvents();
    for (int i = 0; i < 9; ++i) DataManager::compositeBall();
    EXPECT_EQ(DataManager::getCompositeBall(), 10);
    EXPECT_EQ(AttributionEvents(), (Names{"newuser_merge_3", "newuser_merge_5", "newuser_merge_7", "newuser_merge_10"}));

    ClearEvents();
    PlayerPrefs::SetInt(DataManager::KEY_INTER_COUNT, 9);
    DataManager::addInter();
    DataManager::addInter();
    EXPECT_EQ(DataManager::getInterCount(), 11);
    EXPECT_EQ(AttributionEvents(), Names{"adFSVshow_over_10"});
}

TEST_F(DataManagerTest, SpecialBallChargesStartAtThreeAndNeverGoBelowNone) {
    EXPECT_EQ(DataManager::getUniversalNum(), 3);
    // The flag gives the direction: false spends a charge, true gives one back.
    DataManager::setUniversalNum(false);
    EXPECT_EQ(PlayerPrefs::GetInt("UniversalNum"), 2);
    DataManager::setUniversalNum(true);
    EXPECT_EQ(DataManager::getUniversalNum(), 3);

    // Five spends from the starting 3 go 2, 1, 0, 0, 0: spending with none left changes nothing.
    for (int i = 0; i < 5; ++i) DataManager::setGravityNum(false);
    EXPECT_EQ(DataManager::getGravityNum(), 0);
    EXPECT_EQ(DataManager::getUniversalNum(), 3);  // the two are kept apart
}

TEST_F(DataManagerTest, DrawStockAndCountersKeepTheirDefaults) {
    EXPECT_EQ(DataManager::getCurrentLottery(), 1);
    DataManager::addLottery(2);
    EXPECT_EQ(DataManager::getCurrentLottery(), 3);
    EXPECT_EQ(DataManager::getMergaRedNum(), 1);
    DataManager::addMergaRedNum(1);
    EXPECT_EQ(DataManager::getMergaRedNum(), 2);
    // This counter starts from 0, unlike the two above, which start from 1.
    DataManager::addRedMergaLotteryNum(1);
    EXPECT_EQ(DataManager::getRedMergaLotteryNum(), 1);

    DataManager::setCurrentDebris(1.26f);
    EXPECT_EQ(DataManager::getCurrentDebris(), 1.3f);
    DataManager::addDebris(0.14f);  // 1.3 + 0.14 = 1.44 -> 1.4
    EXPECT_EQ(PlayerPrefs::GetFloat(DataManager::KEY_DEBRIS), 1.4f);

    DataManager::addShowVideoNum(1);
    EXPECT_EQ(DataManager::getShowVideoNum(), 1);
    EXPECT_TRUE(analytics->LastEvent("phone_game_rv_show").has_value());

    DataManager::addGiveUpNum();
    DataManager::addLevelNum();
    DataManager::addLevelNum();
    EXPECT_EQ(DataManager::getGiveUpNum(), 1);
    EXPECT_EQ(DataManager::getLevelNum(), 2);
    // One reset clears both counters, the level count as well as the give-up count.
    DataManager::resetGiveUpNum();
    EXPECT_EQ(DataManager::getGiveUpNum(), 0);
    EXPECT_EQ(DataManager::getLevelNum(), 0);
}

TEST_F(DataManagerTest, BestScoreAndLevelOnlyRise) {
    DataManager::setMaxScore(500);
    // A lower score is ignored, not stored, so the best stays 500.
    DataManager::setMaxScore(200);
    EXPECT_EQ(DataManager::getMaxMaxScore(), 500);
    DataManager::setMaxLevel(4);
    DataManager::setMaxLevel(3);
    EXPECT_EQ(DataManager::getMaxLevel(), 4);
}

TEST_F(DataManagerTest, CreationTimeIsStoredOnceAsLocalText) {
    SetLocalTime(2026, 3, 10, 9, 5, 7);
    EXPECT_EQ(DataManager::getCreateTime(), "2026-03-10 09:05:07");  // nothing stored: now
    EXPECT_FALSE(PlayerPrefs::HasKey(DataManager::KEY_CREATE_TIME));
    DataManager::setCreateTime();
    // The clock moves on two days so that a second store, if it happened, would show as a
    // different date below.
    SetLocalTime(2026, 3, 12);
    DataManager::setCreateTime();
    EXPECT_EQ(DataManager::getCreateTime(), "2026-03-10 09:05:07");
}

TEST_F(DataManagerTest, NextDayReturnIsReportedOnceAndOnlyWithinOneYear) {
    struct Case {
        int createdYear, createdMonth, createdDay;
        int loginYear, loginMonth, loginDay;
        bool reported;
    };
    const Case cases[] = {
        {2026, 3, 10, 2026, 3, 11, true},
        {2026, 3, 10, 2026, 3, 10, false},
        {2026, 3, 10, 2026, 3, 12, false},
        {2025, 12, 31, 2026, 1, 1, false},  // across the year boundary: day numbers 365 and 1
        {2025, 3, 10, 2026, 3, 11, false},  // a year and a day later is no next-day return
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.createdYear) + "-" + std::to_string(c.createdMonth) + "-" +
                     std::to_string(c.createdDay) + " -> " + std::to_string(c.loginMonth) + "-" +
                     std::to_string(c.loginDay));
        // The creation time is stored only once and the report leaves a mark, so without this wipe
        // the first case's date and mark would decide all the later ones.
        PlayerPrefs::DeleteAll();
        ClearEvents();
        // Created a minute before midnight and opened a minute after: in the first case two
        // minutes apart still count as the next day, so calendar days matter, not elapsed hours.
        SetLocalTime(c.createdYear, c.createdMonth, c.createdDay, 23, 59, 0);
        DataManager::setCreateTime();
        SetLocalTime(c.loginYear, c.loginMonth, c.loginDay, 0, 1, 0);
        DataManager::setLoginTime();
        EXPECT_EQ(AttributionEvents(), c.reported ? Names{"day2open"} : Names{});
        EXPECT_EQ(analytics->LastEvent("day2open").has_value(), c.reported);
        EXPECT_EQ(PlayerPrefs::GetInt(DataManager::KEY_TWO_OPEN), c.reported ? 1 : 0);
        // The login time is stored whether or not the return is reported.
        EXPECT_EQ(DataManager::getLoginTime(), DataManager::currentDateTimeText());
    }

    // Reported already: a later next-day login stays quiet.
    ClearEvents();
    // The dates below are one day apart in one year and would report by themselves; only this mark
    // keeps the login quiet.
    PlayerPrefs::SetInt(DataManager::KEY_TWO_OPEN, 1);
    PlayerPrefs::SetString(DataManager::KEY_CREATE_TIME, "2026-03-11 10:00:00");
    SetLocalTime(2026, 3, 12);
    DataManager::setLoginTime();
    EXPECT_TRUE(AttributionEvents().empty());
}

TEST_F(DataManagerTest, UnreadableStoredCreationTimeSkipsTheNextDayCheck) {
    // Text that does not parse as a date must not break the login: the check is dropped with an
    // error in the log, and the mark stays unset, so no report is used up.
    PlayerPrefs::SetString(DataManager::KEY_CREATE_TIME, "yesterday-ish");
    DataManager::setLoginTime();
    EXPECT_TRUE(AttributionEvents().empty());
    EXPECT_EQ(PlayerPrefs::GetInt(DataManager::KEY_TWO_OPEN), 0);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "cannot read the launch dates back"));
}

// The shipping address: empty until saved, then its four entries under their own keys,
// each one the player's text as typed (a second save replaces all four).
TEST_F(DataManagerTest, TheShippingAddressIsEmptyUntilSavedAndKeptUnderItsFourKeys) {
    // With nothing stored, each entry reads as empty text.
    const DataManager::ShippingAddress none = DataManager::getShippingAddress();
    EXPECT_TRUE(none.name.empty() && none.phone.empty() && none.city.empty() && none.detail.empty());
    DataManager::setShippingAddress({"张三", "13800138000", "广东省 深圳市 南山区", "科技园路1号"});
    EXPECT_EQ(PlayerPrefs::GetString(DataManager::KEY_ADDRESS_NAME), "张三");
    EXPECT_EQ(PlayerPrefs::GetString(DataManager::KEY_ADDRESS_PHONE), "13800138000");
    EXPECT_EQ(PlayerPrefs::GetString(DataManager::KEY_ADDRESS_CITY), "广东省 深圳市 南山区");
    EXPECT_EQ(PlayerPrefs::GetString(DataManager::KEY_ADDRESS_DETAIL), "科技园路1号");
    // The last entry is empty on purpose: it must overwrite the earlier detail, not be passed over
    // as missing.
    DataManager::setShippingAddress({"李四", "13900139000", "浙江省 杭州市 西湖区", ""});
    const DataManager::ShippingAddress second = DataManager::getShippingAddress();
    EXPECT_EQ(second.name, "李四");
    EXPECT_EQ(second.city, "浙江省 杭州市 西湖区");
    EXPECT_EQ(second.detail, "") << "an entry cleared by the second save is cleared";
}

} // namespace
