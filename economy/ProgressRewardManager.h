// Per-video bookkeeping of the withdrawals: how many rewarded videos unlock the 0.3 yuan
// withdrawal, and the progress-withdrawal task record with what one video is worth to it.
// Static state only.
#pragma once

#include "backend/BackendRecords.h"
#include "backend/TaskRecords.h"

#include <optional>
#include <vector>

class ProgressRewardManager {
public:
    // Percentage the last rewarded video was worth towards the current task.
    static inline float currentGetRewardProgress = 0;
    // The player's progress-withdrawal record, once the daily merge has set it.
    static inline std::optional<ProgressTaskInfo> tixiandang;
    // The remote switches of the "xiaoetixian" record, once received (nothing reads them).
    static inline std::optional<::ProgressInfo> ProgressInfo;
    // Adds a task's LargeAmount to its Coefficient; nothing sets it yet.
    static inline bool isBig = false;

    // The tasks of the current record (none without a record).
    static std::vector<TaskInfo> getTaskInfoList();
    // The first unfinished task, or none.
    static std::optional<TaskInfo> getTaskInfo();
    // Copies the task's isFinish and progress into the record's task of the same number.
    static void setTaskInfo(const TaskInfo& task);
    // What a rewarded video of this ad revenue is worth to the current task, in percent;
    // 0 without an unfinished task.
    static float getReward(double revenue);
    // Fixes, once, how many videos the 0.3 yuan withdrawal needs, by the first video's eCPM.
    static void set03RvNum(int ecpm);
    // The quota for an eCPM: 1 above 299, 3 from 91, 5 from 41, else 9.
    static int RvNumForEcpm(int ecpm);
};
