// The 0.3 yuan video quota and the progress-withdrawal tasks.
#include "economy/ProgressRewardManager.h"

#include "economy/WithdrawalData.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

namespace {

using state_test::StateFixture;

// Checks the video quota for an eCPM, which task counts as current, what one video is worth
// towards it, and what storing a task changes. The manager keeps its task record, big flag and
// last progress in static members, so they outlive a test and the fixture resets them both before
// and after. Tests seed the record through UseTasks and then call the static functions directly.
class ProgressRewardManagerTest : public StateFixture {
protected:
    ProgressRewardManagerTest() { Reset(); }
    ~ProgressRewardManagerTest() override { Reset(); }
    static void Reset() {
        ProgressRewardManager::tixiandang.reset();
        ProgressRewardManager::isBig = false;
        ProgressRewardManager::currentGetRewardProgress = 0;
    }

    static TaskInfo Task(int number, bool finished, double money = 10, double coefficient = 2, double large = 3) {
        TaskInfo task;
        task.task = number;
        task.isFinish = finished;
        task.money = money;
        task.Coefficient = coefficient;
        task.LargeAmount = large;
        task.wd_type = 5;
        return task;
    }
    // Replaces the whole record, so a second call within a test leaves nothing of the first list
    // behind.
    static void UseTasks(std::vector<TaskInfo> tasks) {
        ProgressTaskInfo record;
        record.date = "20260101";
        record.tixiandang = std::move(tasks);
        ProgressRewardManager::tixiandang = record;
    }
};

TEST_F(ProgressRewardManagerTest, QuotaFollowsTheEcpmBands) {
    struct Case {
        int ecpm, videos;
    };
    // The values sit on both sides of each band edge: 40 still gives 9 videos and 41 gives 5, 90
    // gives 5 and 91 gives 3, 299 gives 3 and 300 gives 1. A negative eCPM falls in the lowest
    // band.
    for (const Case& c : {Case{-5, 9}, Case{0, 9}, Case{40, 9}, Case{41, 5}, Case{90, 5}, Case{91, 3}, Case{299, 3},
                          Case{300, 1}, Case{100000, 1}}) {
        EXPECT_EQ(ProgressRewardManager::RvNumForEcpm(c.ecpm), c.videos) << "eCPM " << c.ecpm;
    }
}

TEST_F(ProgressRewardManagerTest, TheFirstVideoFixesTheQuotaForGood) {
    EXPECT_EQ(WithdrawalData::Get03RvNum(), 1);
    ProgressRewardManager::set03RvNum(299);
    EXPECT_EQ(WithdrawalData::Get03RvNum(), 3);
    // On their own these would give 1 and 9 videos, but the 3 stored by the first call stays. The
    // default of 1 read earlier does not count as a stored quota.
    ProgressRewardManager::set03RvNum(1000);
    ProgressRewardManager::set03RvNum(10);
    EXPECT_EQ(WithdrawalData::Get03RvNum(), 3);
}

TEST_F(ProgressRewardManagerTest, CurrentTaskIsTheFirstUnfinishedOne) {
    EXPECT_FALSE(ProgressRewardManager::getTaskInfo().has_value());
    EXPECT_TRUE(ProgressRewardManager::getTaskInfoList().empty());

    UseTasks({Task(1, true), Task(2, false), Task(3, false)});
    EXPECT_EQ(ProgressRewardManager::getTaskInfo()->task, 2);
    EXPECT_EQ(ProgressRewardManager::getTaskInfoList().size(), 3u);

    UseTasks({Task(1, true)});
    EXPECT_FALSE(ProgressRewardManager::getTaskInfo().has_value());
}

TEST_F(ProgressRewardManagerTest, VideoWorthUsesTheSinglePrecisionFactor) {
    UseTasks({Task(1, false, 10, 2, 3)});
    // The product is taken in double, 0.05 * 6.4 * 2 / 10 = 0.064, narrowed to float and only then
    // multiplied by 100, giving about 6.4. The comparison is exact, so narrowing at another step
    // could change the last bits and fail.
    const float expected = static_cast<float>(0.05 * 6.400000095367432 * 2 / 10) * 100.0f;
    EXPECT_EQ(ProgressRewardManager::getReward(0.05), expected);
    EXPECT_EQ(ProgressRewardManager::currentGetRewardProgress, expected);

    ProgressRewardManager::isBig = true;
    // With the big flag set the factor is 5, the task's coefficient 2 plus its large amount 3, so
    // the same video is worth about 16 instead of 6.4.
    const float big = static_cast<float>(0.05 * 6.400000095367432 * 5 / 10) * 100.0f;
    EXPECT_EQ(ProgressRewardManager::getReward(0.05), big);
    // Nothing adds it to the task.
    EXPECT_EQ(ProgressRewardManager::getTaskInfo()->progress, 0.0f);
}

TEST_F(ProgressRewardManagerTest, VideoIsWorthNothingWithoutAUsableTask) {
    EXPECT_EQ(ProgressRewardManager::getReward(0.05), 0.0f);
    UseTasks({Task(1, true)});
    EXPECT_EQ(ProgressRewardManager::getReward(0.05), 0.0f);
    // A task without an amount (from the backend) is worth nothing rather than infinity.
    UseTasks({Task(1, false, 0)});
    EXPECT_EQ(ProgressRewardManager::getReward(0.05), 0.0f);
    EXPECT_EQ(ProgressRewardManager::currentGetRewardProgress, 0.0f);
}

TEST_F(ProgressRewardManagerTest, StoringATaskCopiesOnlyItsStateIntoTheSameNumber) {
    UseTasks({Task(1, false), Task(2, false)});
    // Money and both factors differ from the stored task 2, so copying more than the finished flag
    // and the progress would show.
    TaskInfo update = Task(2, true, 999, 9, 9);
    update.progress = 42.5f;
    ProgressRewardManager::setTaskInfo(update);
    const auto tasks = ProgressRewardManager::getTaskInfoList();
    EXPECT_TRUE(tasks[1].isFinish);
    EXPECT_EQ(tasks[1].progress, 42.5f);
    EXPECT_EQ(tasks[1].money, 10);
    EXPECT_EQ(tasks[1].Coefficient, 2);
    EXPECT_FALSE(tasks[0].isFinish);

    // No stored task has number 7, so the update is dropped rather than appended.
    ProgressRewardManager::setTaskInfo(Task(7, true));
    for (const TaskInfo& task : ProgressRewardManager::getTaskInfoList()) EXPECT_NE(task.task, 7);
}

} // namespace
