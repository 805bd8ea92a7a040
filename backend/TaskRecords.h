// Records of the withdrawal tasks and tiers as the backend sends and stores them: the
// progress-withdrawal tasks ("tixiandang"), the player's withdrawal history entries and the
// tier table entries ("tixian"). JSON keys are the field names, in this order.
#pragma once

#include <string>
#include <vector>

// One progress-withdrawal task.
struct TaskInfo {
    double money = 0;        // yuan paid when the task is finished
    int wd_type = 0;
    int task = 0;            // the task's number, unique within its record
    double Coefficient = 0;
    double LargeAmount = 0;  // added to Coefficient while ProgressRewardManager::isBig
    int Unlocking = 0;
    bool isFinish = false;
    float progress = 0;

    template <class V>
    void Fields(V& v) {
        v("money", money);
        v("wd_type", wd_type);
        v("task", task);
        v("Coefficient", Coefficient);
        v("LargeAmount", LargeAmount);
        v("Unlocking", Unlocking);
        v("isFinish", isFinish);
        v("progress", progress);
    }
};

// The player's progress-withdrawal record: the day it was merged, the highest ball level then,
// and the tasks.
struct ProgressTaskInfo {
    std::string date;  // "yyyyMMdd"
    int level = 0;
    std::vector<TaskInfo> tixiandang;

    template <class V>
    void Fields(V& v) {
        v("date", date);
        v("level", level);
        v("tixiandang", tixiandang);
    }
};

// One withdrawal of the player's history.
struct WithDrawResponseData {
    int id = 0;
    int created_at = 0;
    int updated_at = 0;
    int uid = 0;
    int app_id = 0;
    double current_value = 0;
    int rv_count = 0;
    int wd_type = 0;
    double withdraw_value = 0;
    int status = 0;  // 1 being processed, 2 paid
    int cheat_status = 0;

    template <class V>
    void Fields(V& v) {
        v("id", id);
        v("created_at", created_at);
        v("updated_at", updated_at);
        v("uid", uid);
        v("app_id", app_id);
        v("current_value", current_value);
        v("rv_count", rv_count);
        v("wd_type", wd_type);
        v("withdraw_value", withdraw_value);
        v("status", status);
        v("cheat_status", cheat_status);
    }
};

// One tier of the withdrawal ladder ("tixian" list of the user configuration).
struct Withdrawal {
    double money = 0;      // the tier amount in yuan
    int wd_type = 0;
    int day_rv = 0;
    int sum_rv = 0;
    int activity_rv = 0;   // red packets per day that make a day active
    int frequency = 0;
    int activity_day = 0;  // active days the tier needs

    template <class V>
    void Fields(V& v) {
        v("money", money);
        v("wd_type", wd_type);
        v("day_rv", day_rv);
        v("sum_rv", sum_rv);
        v("activity_rv", activity_rv);
        v("frequency", frequency);
        v("activity_day", activity_day);
    }
};
