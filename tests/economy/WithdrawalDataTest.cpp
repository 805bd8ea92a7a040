// The withdrawal state: its preference keys, the watched-video count that the board's hand
// hint follows, the component registration, and the task and tier records.
#include "economy/WithdrawalData.h"

#include "backend/TaskRecords.h"
#include "board/Config.h"
#include "economy/EconomyComponents.h"
#include "platform/core/Template.h"
#include "platform/json/JsonRecord.h"
#include "shell/base/ThreadManager.h"
#include "state/DataManager.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

using state_test::StateFixture;
using zp::PlayerPrefs;

// Checks the withdrawal state from outside: static setters are called and the stored preferences
// are then read back under their literal keys. It also follows a watched video from the counter to
// the board's hand hint, directly and from another thread, and looks at component registration and
// the JSON form of the task and tier records. Most values live in preferences, but the active-day
// count is a static member.
class WithdrawalDataTest : public StateFixture {};

TEST_F(WithdrawalDataTest, KeysKeepTheirDefaultsAndNames) {
    EXPECT_EQ(WithdrawalData::Get03RvNum(), 1);
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 0);
    EXPECT_EQ(WithdrawalData::GetUserId(), 0);
    EXPECT_EQ(WithdrawalData::GetUserName(), "");

    WithdrawalData::SetUserID(42);
    WithdrawalData::SetUserName("小明");
    WithdrawalData::SetUserImage("https://example.invalid/a.png");
    WithdrawalData::SetwxOpenid("oid");
    WithdrawalData::setConfigEveryTask("{\"newBieTasks\":[]}");
    // The keys are spelled out instead of taken from constants, so a renamed key, which would
    // orphan values already saved on a device, fails here.
    EXPECT_EQ(PlayerPrefs::GetInt("user_id"), 42);
    EXPECT_EQ(PlayerPrefs::GetString("user_name"), "小明");
    EXPECT_EQ(PlayerPrefs::GetString("user_image"), "https://example.invalid/a.png");
    EXPECT_EQ(PlayerPrefs::GetString("mwxopenid"), "oid");
    EXPECT_EQ(PlayerPrefs::GetString("key_config_every_task"), "{\"newBieTasks\":[]}");

    // Two steps for this counter and one for each of the others, so that a mix-up with its key
    // would show.
    WithdrawalData::AddContinuityRed();
    WithdrawalData::AddContinuityRed();
    WithdrawalData::AddAllRed();
    WithdrawalData::AddContinuityDay_min_red();
    WithdrawalData::AddMinContinuityDay();
    EXPECT_EQ(PlayerPrefs::GetInt("continuity_red"), 2);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt("continuity_all_red"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("continuity_day_min_red"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("continuity_day_min"), 1);
    WithdrawalData::EmptyRed();
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 0);
    WithdrawalData::SetContinuityRed(5);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 5);

    // The day count is the backend's, not the stored key.
    WithdrawalData::SetContinuityDay(9);
    EXPECT_EQ(PlayerPrefs::GetInt("continuity_day"), 9);
    // The stored 9 and this 4 differ on purpose: the getter must return the static member.
    WithdrawalData::ActivityDayNumber = 4;
    EXPECT_EQ(WithdrawalData::GetContinuityDay(), 4);
    // The static member outlives this test, so it is put back.
    WithdrawalData::ActivityDayNumber = 0;
}

TEST_F(WithdrawalDataTest, QuotaIsWrittenOnlyOnce) {
    WithdrawalData::Set03RvNum(5);
    // The second write is ignored because a quota is already stored.
    WithdrawalData::Set03RvNum(1);
    EXPECT_EQ(WithdrawalData::Get03RvNum(), 5);
}

TEST_F(WithdrawalDataTest, BalanceIsThePlayersAndLoginSetsItAsGiven) {
    WithdrawalData::SetUserMoney(12.345f);
    // The balance is stored as given, 12.345, and rounded to two decimals only when read, which
    // gives 12.35.
    EXPECT_EQ(PlayerPrefs::GetFloat(DataManager::KEY_MONEY), 12.345f);
    EXPECT_EQ(WithdrawalData::GetUserMoney(), 12.35f);
    // This writes a separate key and leaves the player's balance alone, so the current money is
    // still 12.35 afterwards.
    WithdrawalData::ModifyMoney(2.35f);
    EXPECT_EQ(PlayerPrefs::GetFloat("uesr_money"), 2.35f);
    EXPECT_EQ(DataManager::getCurrentMoney(), 12.35f);
}

TEST_F(WithdrawalDataTest, WatchedVideoCountReachesTheBoardsHandHint) {
    WithdrawalData::AddLookRvNumber();  // no board hub yet: only counted
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 1);

    auto* config = zp::Node::Create("Config")->AddComponent<Config>();
    std::vector<int> heard;
    // The listener is added after the first video, so it hears 2 first; the earlier count of 1 is
    // not replayed.
    config->ShowHandeImg.Add([&](int count) { heard.push_back(count); });
    WithdrawalData::AddLookRvNumber();
    // On the test's own thread the event arrives within the call, before any frame has run.
    EXPECT_EQ(heard, std::vector<int>{2});

    // From an ad callback's thread the hub hears it on the frame loop.
    auto* threads = zp::Node::Create("ThreadManager")->AddComponent<ThreadManager>();
    ASSERT_EQ(ThreadManager::Instance(), threads);
    std::thread sdk([] { WithdrawalData::AddLookRvNumber(); });
    // Joining first makes the next check free of a race: the count has been raised by then, and
    // only the event is still waiting for a frame.
    sdk.join();
    EXPECT_EQ(heard, std::vector<int>{2});
    runtime.RunFrames(2);
    EXPECT_EQ(heard, (std::vector<int>{2, 3}));
    EXPECT_EQ(WithdrawalData::GetLookRvNumber(), 3);
}

TEST_F(WithdrawalDataTest, StartSceneComponentIsRegisteredByName) {
    RegisterEconomyComponents();
    auto component = zp::ComponentRegistry::Global().Create("WithdrawalData");
    ASSERT_NE(component, nullptr);
    EXPECT_NE(dynamic_cast<WithdrawalData*>(component.get()), nullptr);

    // Adding the component to a node is what makes it the instance.
    auto* data = zp::Node::Create("WithdrawalData")->AddComponent<WithdrawalData>();
    EXPECT_EQ(WithdrawalData::Instance(), data);
}

TEST_F(WithdrawalDataTest, TaskAndTierRecordsUseTheirKeysInOrder) {
    ProgressTaskInfo record;
    record.date = "20260101";
    record.level = 3;
    TaskInfo task;
    task.money = 0.3;
    task.wd_type = 5;
    task.task = 1;
    task.Coefficient = 1.5;
    task.progress = 12.5f;
    record.tixiandang.push_back(task);
    // The text is compared whole, so key order matters too, as does the form of numbers: a
    // floating-point zero is written 0.0 and an integer zero 0.
    const std::string text = zp::json::ToJsonText(record);
    EXPECT_EQ(text, R"({"date":"20260101","level":3,"tixiandang":[{"money":0.3,"wd_type":5,"task":1,)"
                    R"("Coefficient":1.5,"LargeAmount":0.0,"Unlocking":0,"isFinish":false,"progress":12.5}]})");
    ProgressTaskInfo back;
    ASSERT_TRUE(zp::json::FromJsonText(text, back));
    EXPECT_EQ(back.tixiandang.at(0).progress, 12.5f);

    Withdrawal tier;
    // The unknown key "extra" is ignored, and the integer 100 is accepted for an amount.
    ASSERT_TRUE(zp::json::FromJsonText(R"({"money":100,"activity_rv":8,"activity_day":3,"extra":1})", tier));
    EXPECT_EQ(tier.money, 100.0);
    EXPECT_EQ(tier.activity_rv, 8);
    EXPECT_EQ(tier.activity_day, 3);

    WithDrawResponseData entry;
    ASSERT_TRUE(zp::json::FromJsonText(R"({"id":1,"withdraw_value":150.0,"status":2})", entry));
    EXPECT_EQ(entry.withdraw_value, 150.0);
    EXPECT_EQ(entry.status, 2);
    // A default record still writes all its keys; zero values are not left out.
    EXPECT_EQ(zp::json::ToJsonText(WithDrawResponseData{}),
              R"({"id":0,"created_at":0,"updated_at":0,"uid":0,"app_id":0,"current_value":0.0,"rv_count":0,)"
              R"("wd_type":0,"withdraw_value":0.0,"status":0,"cheat_status":0})");
}

} // namespace
