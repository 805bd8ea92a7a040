#include "economy/WithdrawalData.h"

#include "board/Config.h"
#include "platform/store/PlayerPrefs.h"
#include "shell/base/ThreadManager.h"
#include "state/DataManager.h"

#include <algorithm>
#include <limits>

namespace {

using zp::PlayerPrefs;

void AddOne(const char* key) {
    const int count = PlayerPrefs::GetInt(key, 0);
    PlayerPrefs::SetInt(key, count == std::numeric_limits<int>::max() ? count : count + 1);
}

} // namespace

float WithdrawalData::GetUserMoney() { return DataManager::getCurrentMoney(); }
void WithdrawalData::ModifyMoney(float money) { PlayerPrefs::SetFloat(UESR_MONEY, money); }
void WithdrawalData::SetUserMoney(float money) { DataManager::setCurrentMoney(money); }

int WithdrawalData::GetUserId() { return PlayerPrefs::GetInt(USER_ID, 0); }
void WithdrawalData::SetUserID(int id) { PlayerPrefs::SetInt(USER_ID, id); }
std::string WithdrawalData::GetUserName() { return PlayerPrefs::GetString(USER_NAME); }
void WithdrawalData::SetUserName(const std::string& name) { PlayerPrefs::SetString(USER_NAME, name); }
std::string WithdrawalData::GetUserImage() { return PlayerPrefs::GetString(USER_IMAGE); }
void WithdrawalData::SetUserImage(const std::string& url) { PlayerPrefs::SetString(USER_IMAGE, url); }
std::string WithdrawalData::GetwxOpenid() { return PlayerPrefs::GetString(WXOPENID); }
void WithdrawalData::SetwxOpenid(const std::string& openid) { PlayerPrefs::SetString(WXOPENID, openid); }

int WithdrawalData::Get03RvNum() { return PlayerPrefs::GetInt(USER_03_RV_NUM, 1); }
void WithdrawalData::Set03RvNum(int num) {
    // The first video ever shown fixes the quota for good.
    if (PlayerPrefs::HasKey(USER_03_RV_NUM)) return;
    PlayerPrefs::SetInt(USER_03_RV_NUM, num);
}

int WithdrawalData::GetLookRvNumber() { return PlayerPrefs::GetInt(LOOKRV_NUMBER, 0); }
void WithdrawalData::AddLookRvNumber() {
    AddOne(LOOKRV_NUMBER);
    const int count = GetLookRvNumber();
    // The count may come from an ad callback; the board is only touched on the frame loop.
    auto notify = [count] {
        if (Config* config = Config::Instance()) config->ShowHandeImg.Invoke(count);
    };
    if (ThreadManager* threads = ThreadManager::Instance()) threads->runOnMainThread(notify);
    else notify();
}

int WithdrawalData::GetContinuityRed() { return PlayerPrefs::GetInt(CONTINUITY_RED, 0); }
void WithdrawalData::AddContinuityRed() { AddOne(CONTINUITY_RED); }
void WithdrawalData::SetContinuityRed(int num) { PlayerPrefs::SetInt(CONTINUITY_RED, num); }
void WithdrawalData::EmptyRed() { PlayerPrefs::SetInt(CONTINUITY_RED, 0); }
int WithdrawalData::GetAllRed() { return PlayerPrefs::GetInt(CONTINUITY_All_RED, 0); }
void WithdrawalData::AddAllRed() { AddOne(CONTINUITY_All_RED); }

int WithdrawalData::GetContinuityDay() { return ActivityDayNumber; }
void WithdrawalData::SetContinuityDay(int day) { PlayerPrefs::SetInt(CONTINUITY_DAY, day); }
int WithdrawalData::GetMinContinuityDay() { return PlayerPrefs::GetInt(CONTINUITY_DAY_MIN, 0); }
void WithdrawalData::SetMinContinuityDay(int day) { PlayerPrefs::SetInt(CONTINUITY_DAY_MIN, day); }
void WithdrawalData::AddMinContinuityDay() { AddOne(CONTINUITY_DAY_MIN); }
int WithdrawalData::GetContinuityDay_min_red() { return PlayerPrefs::GetInt(CONTINUITY_DAY_MIN_RED, 0); }
void WithdrawalData::SetContinuityDay_min_red(int num) { PlayerPrefs::SetInt(CONTINUITY_DAY_MIN_RED, num); }
void WithdrawalData::AddContinuityDay_min_red() { AddOne(CONTINUITY_DAY_MIN_RED); }

void WithdrawalData::setConfigEveryTask(const std::string& text) { PlayerPrefs::SetString(KEY_CONFIG_EVERY_TASK, text); }
std::string WithdrawalData::getConfigEveryTask() { return PlayerPrefs::GetString(KEY_CONFIG_EVERY_TASK); }
