/*
 * Returns the static fields of four economy classes to empty, zero or false. Listeners are dropped
 * without a call and are not deleted, since the list holds plain pointers.
 */
#include "economy/EconomyState.h"

#include "economy/MoneyManager.h"
#include "economy/ProgressRewardManager.h"
#include "economy/RewardManager.h"
#include "economy/WithdrawalData.h"

void ResetEconomyState() {
    MoneyManager::mList.clear();

    // Read again on the next lookup, from the resources of the game that asks.
    RewardManager::mCurrentList.clear();
    // Must fall together with the list: with the flag still true, getNextReward would search an
    // empty table and pay the fallback.
    RewardManager::mListLoaded = false;

    ProgressRewardManager::currentGetRewardProgress = 0;
    ProgressRewardManager::tixiandang.reset();
    ProgressRewardManager::ProgressInfo.reset();
    ProgressRewardManager::isBig = false;

    WithdrawalData::ActivityDayNumber = 0;
    WithdrawalData::BigmySuccessAndIn.clear();
    WithdrawalData::myConfigTask.clear();
    WithdrawalData::openId.reset();
    WithdrawalData::myTaskday = {};
    WithdrawalData::ActivityReportInFlight = false;
}
