// The player's money, draw stock, counters, special-ball charges and best values; the dates
// are in DataManagerDates.cpp, the saved record in DataManagerRecord.cpp.
#include "state/DataManager.h"

#include "device/LogUtil.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/PlayerPrefs.h"
#include "state/DataManagerSupport.h"

#include <algorithm>
#include <cmath>

using namespace data_manager_detail;

namespace {

// For the two money markers only the presence of the key matters: once it is stored,
// getCurrentMoney does not raise that milestone again.
constexpr const char* kMarker86 = "86";
constexpr const char* kMarker90 = "90";
constexpr const char* KEY_RV_COUNT_FIRST = "KEY_RV_COUNT_FIRST";
constexpr const char* kDay2 = "Day2";
// With the threshold appended, this is both the event's text and the key that remembers it was
// sent.
constexpr const char* kIlrdPrefix = "Vexel_ilrd_over";
constexpr const char* kGravityNum = "GravityNum";
constexpr const char* kUniversalNum = "UniversalNum";
// Shared by the getters and SetCharges, so a key that was never stored counts as a full set in
// both.
constexpr int kDefaultCharges = 3;

// Money is kept at two decimals, fragments at one, by formatting ("F2", which rounds) and
// reading the text back. A stored value that is not a number reads as 0.
float Rounded(float value, int decimals, std::string_view what) {
    // Tested before formatting, so NaN and the infinities become 0 and are logged. A finite value
    // goes through text: 3.14159 at two decimals becomes "3.14" and is read back as 3.14.
    if (!std::isfinite(value)) {
        LogUtil::Error(kTag, std::string(what) + " is not a number; reading it as 0");
        return 0;
    }
    return zp::ParseFloat(zp::FormatFixed(value, decimals)).value_or(0.0f);
}

} // namespace

DataManager::Events& DataManager::events() {
    static Events events;
    return events;
}

// --- money ---

float DataManager::getCurrentMoney() {
    const float money = Rounded(PlayerPrefs::GetFloat(KEY_MONEY, 0), 2, KEY_MONEY);
    // Reading the balance can itself raise a milestone, so this getter has side effects. The test
    // uses the rounded balance, and the marker key keeps later reads quiet.
    if (money >= 86.65f && !PlayerPrefs::HasKey(kMarker86)) {
        events().attributionMilestone.Invoke("Dollar_num_reach_86");
        PlayerPrefs::SetFloat(kMarker86, 1);
    }
    if (money >= 90.0f && !PlayerPrefs::HasKey(kMarker90)) {
        events().attributionMilestone.Invoke("Dollar_num_reach_86");
        PlayerPrefs::SetFloat(kMarker90, 1);
    }
    return money;
}

// Money that was credited or paid out must outlast even a power cut: written at once, to disk.
void DataManager::setCurrentMoney(float money) {
    // Stored as given; the rounding to two decimals happens when getCurrentMoney reads it.
    PlayerPrefs::SetFloat(KEY_MONEY, money);
    flush(true);
}

void DataManager::UpdateCurrentMoney(float money) {
    // Works on the raw stored amount, without rounding, and raises no moneyAdded event, unlike
    // addMoney. A negative amount lowers the balance.
    PlayerPrefs::SetFloat(KEY_MONEY, PlayerPrefs::GetFloat(KEY_MONEY, 0) + money);
    flush(true);
}

void DataManager::addMoney(float money) {
    // The milestones are checked against the balance before this credit. With 86.00 stored and
    // 1.00 added, the read here sees 86.00, and 87.00 passes the 86.65 mark only at the next
    // getCurrentMoney.
    const float balance = Rounded(getCurrentMoney() + money, 2, KEY_MONEY);
    PlayerPrefs::SetFloat(KEY_MONEY, balance);
    flush(true);
    // The open screens show the balance, analytics counts the credit, the backend keeps the
    // balance too.
    events().moneyAdded.Invoke(money, balance);
}

// --- phone-fragment draw stock ---

int DataManager::getCurrentLottery() { return PlayerPrefs::GetInt(KEY_LOTTERY, 1); }
void DataManager::setCurrentLottery(int n) { PlayerPrefs::SetInt(KEY_LOTTERY, n); }
// The last argument repeats the getter's default of 1; change the two together.
void DataManager::addLottery(int n) { AddInt(KEY_LOTTERY, n, 1); }

float DataManager::getCurrentDebris() { return Rounded(PlayerPrefs::GetFloat(KEY_DEBRIS, 0), 1, KEY_DEBRIS); }
void DataManager::setCurrentDebris(float d) { PlayerPrefs::SetFloat(KEY_DEBRIS, d); }
void DataManager::addDebris(float d) {
    // The sum is rounded again at each addition, so float error does not build up: 0.1 and 0.2
    // give 0.3. Listeners get the amount added, not the new total.
    PlayerPrefs::SetFloat(KEY_DEBRIS, Rounded(getCurrentDebris() + d, 1, KEY_DEBRIS));
    events().debrisAdded.Invoke(d);
}

int DataManager::getMergaRedNum() { return PlayerPrefs::GetInt(KEY_MERGAREDNUM, 1); }
void DataManager::setMergaRedNum(int n) { PlayerPrefs::SetInt(KEY_MERGAREDNUM, n); }
void DataManager::addMergaRedNum(int n) { AddInt(KEY_MERGAREDNUM, n, 1); }

int DataManager::getRedMergaLotteryNum() { return PlayerPrefs::GetInt(KEY_MERGALOTTERYREDNUM, 0); }
void DataManager::setRedMergaLotteryNum(int n) { PlayerPrefs::SetInt(KEY_MERGALOTTERYREDNUM, n); }
void DataManager::addRedMergaLotteryNum(int n) { AddInt(KEY_MERGALOTTERYREDNUM, n); }

int DataManager::getShowVideoNum() { return PlayerPrefs::GetInt(KEY_SHOWVIDEO, 0); }
void DataManager::setShowVideoNum(int n) { PlayerPrefs::SetInt(KEY_SHOWVIDEO, n); }
void DataManager::addShowVideoNum(int n) {
    // Raised on each call, before the count changes and whatever n is.
    events().analyticsMilestone.Invoke("phone_game_rv_show");
    AddInt(KEY_SHOWVIDEO, n);
}

// --- the shipping address ---

DataManager::ShippingAddress DataManager::getShippingAddress() {
    return {PlayerPrefs::GetString(KEY_ADDRESS_NAME), PlayerPrefs::GetString(KEY_ADDRESS_PHONE),
            PlayerPrefs::GetString(KEY_ADDRESS_CITY), PlayerPrefs::GetString(KEY_ADDRESS_DETAIL)};
}

void DataManager::setShippingAddress(const ShippingAddress& address) {
    PlayerPrefs::SetString(KEY_ADDRESS_NAME, address.name);
    PlayerPrefs::SetString(KEY_ADDRESS_PHONE, address.phone);
    PlayerPrefs::SetString(KEY_ADDRESS_CITY, address.city);
    PlayerPrefs::SetString(KEY_ADDRESS_DETAIL, address.detail);
    // One durable flush after all four entries, so that they reach the disk together.
    flush(true);
}

// --- counters ---

void DataManager::resetGiveUpNum() {
    PlayerPrefs::SetInt(KEY_RED_BAG_GIVE_UP, 0);
    // The level counter restarts as well, so getLevelNum and getGiveUpNum count from the same
    // moment.
    PlayerPrefs::SetInt(KEY_LEVEL_NUN, 0);
}
void DataManager::addGiveUpNum() { AddInt(KEY_RED_BAG_GIVE_UP, 1); }
int DataManager::getGiveUpNum() { return PlayerPrefs::GetInt(KEY_RED_BAG_GIVE_UP, 0); }
void DataManager::addLevelNum() { AddInt(KEY_LEVEL_NUN, 1); }
int DataManager::getLevelNum() { return PlayerPrefs::GetInt(KEY_LEVEL_NUN, 0); }

void DataManager::addFirstRv() {
    // The key is a latch rather than a running count: the first call stores it and raises the
    // milestone, and later calls return here.
    if (PlayerPrefs::HasKey(KEY_RV_COUNT_FIRST)) return;
    PlayerPrefs::SetInt(KEY_RV_COUNT_FIRST, 1);
    events().attributionMilestone.Invoke("loyal_user");
}

namespace {
// Counts one more under `key`; the count before it, when it is 5, 10, ... 30, is reported.
void CountVideo(std::string_view key, std::string_view eventPrefix) {
    const int count = PlayerPrefs::GetInt(key, 0);
    // A count already at the top of the int range stays there instead of wrapping to a negative
    // number.
    PlayerPrefs::SetInt(key, SaturatingAdd(count, 1));
    // The test for zero is needed because 0 % 5 is 0. The sixth call finds 5 stored and reports a
    // name ending in "5"; the thirty-first reports 30, the last one.
    if (count > 0 && count <= 30 && count % 5 == 0) {
        DataManager::events().attributionMilestone.Invoke(std::string(eventPrefix) + std::to_string(count));
    }
}
} // namespace

void DataManager::addRv() { CountVideo(KEY_RV_COUNT, "adRVshow_over"); }
int DataManager::getRvCount() { return PlayerPrefs::GetInt(KEY_RV_COUNT, 0); }

void DataManager::addRvDNU() {
    // Once the "Day2" key exists, videos no longer enter this counter, while addRv goes on
    // counting them in its own.
    if (PlayerPrefs::HasKey(kDay2)) return;
    CountVideo(KEY_RV_COUNT_DNU, "adRVshow_DNUover");
}
int DataManager::getRvDNUCount() { return PlayerPrefs::GetInt(KEY_RV_COUNT_DNU, 0); }

void DataManager::addRvILRD(int count) {
    // The count comes from the caller and is not stored. Each threshold reached but not yet
    // reported is raised, highest first: a first call with 210 reports 200, 150 and 100, and a
    // later one with 260 reports only 250.
    for (int threshold : {300, 250, 200, 150, 100}) {
        if (count < threshold) continue;
        const std::string key = kIlrdPrefix + std::to_string(threshold);
        if (PlayerPrefs::HasKey(key)) continue;
        events().attributionMilestone.Invoke(key);
        PlayerPrefs::SetInt(key, threshold);
    }
}

void DataManager::addInter() {
    const int count = SaturatingAdd(PlayerPrefs::GetInt(KEY_INTER_COUNT, 0), 1);
    PlayerPrefs::SetInt(KEY_INTER_COUNT, count);
    // Here the new count is tested, so the tenth call itself reports 10, whereas CountVideo
    // reports a count one call later.
    if (count == 10 || count == 20 || count == 30) {
        events().attributionMilestone.Invoke("adFSVshow_over_" + std::to_string(count));
    }
}
int DataManager::getInterCount() { return PlayerPrefs::GetInt(KEY_INTER_COUNT, 0); }

void DataManager::compositeBall() {
    const int count = SaturatingAdd(PlayerPrefs::GetInt(KEY_COMPOSITE_COUNT, 0), 1);
    PlayerPrefs::SetInt(KEY_COMPOSITE_COUNT, count);
    // Also tested on the new count: the first merge reports 1, and nothing is reported after the
    // tenth.
    if (count == 1 || count == 3 || count == 5 || count == 7 || count == 10) {
        events().attributionMilestone.Invoke("newuser_merge_" + std::to_string(count));
    }
}
int DataManager::getCompositeBall() { return PlayerPrefs::GetInt(KEY_COMPOSITE_COUNT, 0); }

int DataManager::getRedint() { return PlayerPrefs::GetInt(KEY_RED_INT, 0); }
void DataManager::setRedint(int n) { PlayerPrefs::SetInt(KEY_RED_INT, n); }
int DataManager::getShowAli() { return PlayerPrefs::GetInt(KEY_SHOW_ALI, 0); }
void DataManager::setShowAli(int n) { PlayerPrefs::SetInt(KEY_SHOW_ALI, n); }
void DataManager::addRedBagOpen() { AddInt(KEY_RED_BAG_OPEN, 1); }
int DataManager::getRedBagOpen() { return PlayerPrefs::GetInt(KEY_RED_BAG_OPEN, 0); }

// --- special-ball charges ---

int DataManager::getGravityNum() { return PlayerPrefs::GetInt(kGravityNum, kDefaultCharges); }
int DataManager::getUniversalNum() { return PlayerPrefs::GetInt(kUniversalNum, kDefaultCharges); }

namespace {
// Back to the full three charges, or one fewer; never below none.
void SetCharges(const char* key, bool isDefult) {
    // A missing key reads as three, so the first use stores 2. At 0 the subtraction gives -1,
    // which is raised back to 0.
    const int charges = isDefult ? kDefaultCharges : std::max(0, PlayerPrefs::GetInt(key, kDefaultCharges) - 1);
    PlayerPrefs::SetInt(key, charges);
}
} // namespace

void DataManager::setGravityNum(bool isDefult) { SetCharges(kGravityNum, isDefult); }
void DataManager::setUniversalNum(bool isDefult) { SetCharges(kUniversalNum, isDefult); }

// --- best values ---

int DataManager::getMaxMaxScore() { return PlayerPrefs::GetInt(KEY_MAX_SCORE, 0); }
void DataManager::setMaxScore(int score) {
    // Only a strictly higher score is stored and announced. With nothing stored the best is 0, so
    // a score of 0 or less changes nothing.
    if (PlayerPrefs::GetInt(KEY_MAX_SCORE, 0) >= score) return;
    PlayerPrefs::SetInt(KEY_MAX_SCORE, score);
    events().maxScoreSet.Invoke(score);
}

// This best level has its own preference key, apart from the field of the saved record.
int DataManager::getMaxLevel() { return PlayerPrefs::GetInt(KEY_MAX_LEVEL, 0); }
void DataManager::setMaxLevel(int level) {
    // Equalling the best level raises no event; listeners hear only of a real increase, after it
    // is stored.
    if (PlayerPrefs::GetInt(KEY_MAX_LEVEL, 0) >= level) return;
    PlayerPrefs::SetInt(KEY_MAX_LEVEL, level);
    events().maxLevelSet.Invoke(level);
}
