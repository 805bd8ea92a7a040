/*
 * Works out what a rewarded video is worth to the current withdrawal task and keeps the task
 * record up to date. The record sits in a static optional, and readers get copies of its tasks, so
 * a changed task counts only after setTaskInfo writes it back.
 */
#include "economy/ProgressRewardManager.h"

#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "platform/json/NumberFormat.h"

#include <cmath>

namespace {
constexpr const char* kTag = "ProgressRewardManager";
} // namespace

std::vector<TaskInfo> ProgressRewardManager::getTaskInfoList() {
    return tixiandang ? tixiandang->tixiandang : std::vector<TaskInfo>{};
}

// The current task is the first unfinished one in record order, not the one with the lowest
// number.
std::optional<TaskInfo> ProgressRewardManager::getTaskInfo() {
    if (!tixiandang) return std::nullopt;
    for (const TaskInfo& task : tixiandang->tixiandang) {
        if (!task.isFinish) return task;
    }
    return std::nullopt;
}

void ProgressRewardManager::setTaskInfo(const TaskInfo& task) {
    if (!tixiandang) return;
    for (TaskInfo& stored : tixiandang->tixiandang) {
        if (stored.task != task.task) continue;
        stored.isFinish = task.isFinish;
        stored.progress = task.progress;
        // The whole record is handed on, not just the changed task. An unknown task number ends
        // the loop without reaching this.
        WithdrawalData::setProgressTask(*tixiandang);
        return;
    }
}

float ProgressRewardManager::getReward(double revenue) {
    const std::optional<TaskInfo> task = getTaskInfo();
    if (!task) {
        LogUtil::D(kTag, "没有未完成的提现任务");
        return 0;
    }
    // The task record comes from the backend: a task without an amount is worth nothing
    // rather than an infinite percentage.
    if (!(task->money > 0) || !std::isfinite(task->money)) {
        LogUtil::Error(kTag, "提现任务金额无效：" + std::to_string(task->task));
        return 0;
    }
    const double coefficient = task->Coefficient + (isBig ? task->LargeAmount : 0.0);
    // 6.4 is the single-precision constant, widened: 6.400000095367432.
    const double factor = static_cast<double>(6.4f);
    // With revenue 0.01, coefficient 0.5 and money 0.32 this is 0.01 * 6.4 * 0.5 / 0.32, about
    // 0.1, so about 10 percent.
    currentGetRewardProgress = static_cast<float>(revenue * factor * coefficient / task->money) * 100.0f;
    LogUtil::D(kTag, zp::FormatShortest(currentGetRewardProgress) + "%");
    return currentGetRewardProgress;
}

int ProgressRewardManager::RvNumForEcpm(int ecpm) {
    if (ecpm > 299) return 1;
    if (ecpm >= 91) return 3;
    if (ecpm >= 41) return 5;
    return 9;
}

void ProgressRewardManager::set03RvNum(int ecpm) { WithdrawalData::Set03RvNum(RvNumForEcpm(ecpm)); }
