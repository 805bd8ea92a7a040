#include "state/DataManager.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpWithdrawal.h"
#include "device/LogUtil.h"
#include "economy/MoneyManager.h"
#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/FileIO.h"
#include "platform/store/PlayerPrefs.h"
#include "state/IOperate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <optional>
#include <system_error>

namespace {

using zp::PlayerPrefs;

constexpr const char* kSaveFile = "Config.txt";
constexpr const char* kTag = "DataManager";

constexpr const char* kMarker86 = "86";
constexpr const char* kMarker90 = "90";
constexpr const char* KEY_RV_COUNT_FIRST = "KEY_RV_COUNT_FIRST";
constexpr const char* kDay2 = "Day2";
constexpr const char* kIlrdPrefix = "Vexel_ilrd_over";
constexpr const char* kGravityNum = "GravityNum";
constexpr const char* kUniversalNum = "UniversalNum";
constexpr int kDefaultCharges = 3;

zp::Clock& NowClock() {
    if (zp::Runtime* runtime = zp::Runtime::Current()) return runtime->GetClock();
    static zp::SystemClock system;
    return system;
}

// Seconds since 1970-01-01 00:00 of the local wall clock.
std::int64_t LocalSeconds(zp::Clock& clock) {
    const std::int64_t millis = clock.UnixMillis();
    const std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    return seconds + clock.UtcOffsetSeconds();
}

std::string FormatLocal(std::int64_t localSeconds) {
    using namespace std::chrono;
    const std::int64_t days = localSeconds >= 0 ? localSeconds / 86400 : -((-localSeconds + 86399) / 86400);
    const std::int64_t inDay = localSeconds - days * 86400;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

// "yyyy-MM-dd HH:mm:ss" back to its date; nothing for any other text.
std::optional<std::chrono::year_month_day> ParseLocalDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
        return std::nullopt;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

int DayOfYear(const std::chrono::year_month_day& date) {
    using namespace std::chrono;
    return static_cast<int>((sys_days{date} - sys_days{date.year() / January / 1}).count()) + 1;
}

// Money is kept at two decimals, fragments at one, by formatting ("F2", which rounds) and
// reading the text back. A stored value that is not a number reads as 0.
float Rounded(float value, int decimals, std::string_view what) {
    if (!std::isfinite(value)) {
        LogUtil::Error(kTag, std::string(what) + " is not a number; reading it as 0");
        return 0;
    }
    return zp::ParseFloat(zp::FormatFixed(value, decimals)).value_or(0.0f);
}

int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void AddInt(std::string_view key, int n, int defaultValue = 0) {
    PlayerPrefs::SetInt(key, SaturatingAdd(PlayerPrefs::GetInt(key, defaultValue), n));
}

ClassPlayerInfo NewRecord() { return ClassPlayerInfo{}; }

// A record we can put back on the board: every ball has its two coordinates.
bool Usable(const ClassPlayerInfo& record, std::string& why) {
    for (std::size_t i = 0; i < record.listSphereInfo.size(); ++i) {
        if (record.listSphereInfo[i].pos.size() != 2) {
            why = "listSphereInfo[" + std::to_string(i) + "].pos: expected two numbers";
            return false;
        }
    }
    return true;
}

// Moves a save file we cannot use out of the way, keeping every earlier backup.
void KeepDamaged(const std::filesystem::path& file) {
    const std::string stem = file.string() + ".damaged-" + std::to_string(NowClock().UnixSeconds());
    std::filesystem::path backup = stem;
    for (int n = 1; std::filesystem::exists(backup) || std::filesystem::is_symlink(backup); ++n) {
        backup = stem + "-" + std::to_string(n);
    }
    std::error_code ec;
    std::filesystem::rename(file, backup, ec);
    if (ec) {
        std::error_code copyError;
        std::filesystem::copy_file(file, backup, copyError);
        if (copyError) {
            LogUtil::Error(kTag, "cannot keep the damaged save file: " + ec.message());
            return;
        }
    }
    LogUtil::Error(kTag, "the damaged save file was kept as " + backup.filename().string());
}

} // namespace

std::string DataManager::currentDateTimeText() { return FormatLocal(LocalSeconds(NowClock())); }

// --- money ---

float DataManager::getCurrentMoney() {
    const float money = Rounded(PlayerPrefs::GetFloat(KEY_MONEY, 0), 2, KEY_MONEY);
    if (money >= 86.65f && !PlayerPrefs::HasKey(kMarker86)) {
        AfStatisticUtil::senEvent("Dollar_num_reach_86");
        PlayerPrefs::SetFloat(kMarker86, 1);
    }
    if (money >= 90.0f && !PlayerPrefs::HasKey(kMarker90)) {
        AfStatisticUtil::senEvent("Dollar_num_reach_86");
        PlayerPrefs::SetFloat(kMarker90, 1);
    }
    return money;
}

// Money that was credited or paid out must outlast even a power cut: written at once, to disk.
void DataManager::setCurrentMoney(float money) {
    PlayerPrefs::SetFloat(KEY_MONEY, money);
    flush(true);
}

void DataManager::UpdateCurrentMoney(float money) {
    PlayerPrefs::SetFloat(KEY_MONEY, PlayerPrefs::GetFloat(KEY_MONEY, 0) + money);
    flush(true);
}

void DataManager::addMoney(float money) {
    const float balance = Rounded(getCurrentMoney() + money, 2, KEY_MONEY);
    PlayerPrefs::SetFloat(KEY_MONEY, balance);
    flush(true);
    MoneyManager::sendChange(balance);
    StatisticUtil::moneyAdd(money);
    // The backend keeps the balance too.
    if (HttpWithdrawal* http = HttpWithdrawal::Instance()) http->UpdateUserInfo(-1);
}

// --- phone-fragment draw stock ---

int DataManager::getCurrentLottery() { return PlayerPrefs::GetInt(KEY_LOTTERY, 1); }
void DataManager::setCurrentLottery(int n) { PlayerPrefs::SetInt(KEY_LOTTERY, n); }
void DataManager::addLottery(int n) { AddInt(KEY_LOTTERY, n, 1); }

float DataManager::getCurrentDebris() { return Rounded(PlayerPrefs::GetFloat(KEY_DEBRIS, 0), 1, KEY_DEBRIS); }
void DataManager::setCurrentDebris(float d) { PlayerPrefs::SetFloat(KEY_DEBRIS, d); }
void DataManager::addDebris(float d) {
    PlayerPrefs::SetFloat(KEY_DEBRIS, Rounded(getCurrentDebris() + d, 1, KEY_DEBRIS));
    StatisticUtil::addDebris(d);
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
    StatisticUtil::sendEvent("phone_game_rv_show");
    AddInt(KEY_SHOWVIDEO, n);
}

// --- counters ---

void DataManager::resetGiveUpNum() {
    PlayerPrefs::SetInt(KEY_RED_BAG_GIVE_UP, 0);
    PlayerPrefs::SetInt(KEY_LEVEL_NUN, 0);
}
void DataManager::addGiveUpNum() { AddInt(KEY_RED_BAG_GIVE_UP, 1); }
int DataManager::getGiveUpNum() { return PlayerPrefs::GetInt(KEY_RED_BAG_GIVE_UP, 0); }
void DataManager::addLevelNum() { AddInt(KEY_LEVEL_NUN, 1); }
int DataManager::getLevelNum() { return PlayerPrefs::GetInt(KEY_LEVEL_NUN, 0); }

void DataManager::addFirstRv() {
    if (PlayerPrefs::HasKey(KEY_RV_COUNT_FIRST)) return;
    PlayerPrefs::SetInt(KEY_RV_COUNT_FIRST, 1);
    AfStatisticUtil::senEvent("loyal_user");
}

namespace {
// Counts one more under `key`; the count before it, when it is 5, 10, ... 30, is reported.
void CountVideo(std::string_view key, std::string_view eventPrefix) {
    const int count = PlayerPrefs::GetInt(key, 0);
    PlayerPrefs::SetInt(key, SaturatingAdd(count, 1));
    if (count > 0 && count <= 30 && count % 5 == 0) {
        AfStatisticUtil::senEvent(std::string(eventPrefix) + std::to_string(count));
    }
}
} // namespace

void DataManager::addRv() { CountVideo(KEY_RV_COUNT, "adRVshow_over"); }
int DataManager::getRvCount() { return PlayerPrefs::GetInt(KEY_RV_COUNT, 0); }

void DataManager::addRvDNU() {
    if (PlayerPrefs::HasKey(kDay2)) return;
    CountVideo(KEY_RV_COUNT_DNU, "adRVshow_DNUover");
}
int DataManager::getRvDNUCount() { return PlayerPrefs::GetInt(KEY_RV_COUNT_DNU, 0); }

void DataManager::addRvILRD(int count) {
    for (int threshold : {300, 250, 200, 150, 100}) {
        if (count < threshold) continue;
        const std::string key = kIlrdPrefix + std::to_string(threshold);
        if (PlayerPrefs::HasKey(key)) continue;
        AfStatisticUtil::senEvent(key);
        PlayerPrefs::SetInt(key, threshold);
    }
}

void DataManager::addInter() {
    const int count = SaturatingAdd(PlayerPrefs::GetInt(KEY_INTER_COUNT, 0), 1);
    PlayerPrefs::SetInt(KEY_INTER_COUNT, count);
    if (count == 10 || count == 20 || count == 30) {
        AfStatisticUtil::senEvent("adFSVshow_over_" + std::to_string(count));
    }
}
int DataManager::getInterCount() { return PlayerPrefs::GetInt(KEY_INTER_COUNT, 0); }

void DataManager::compositeBall() {
    const int count = SaturatingAdd(PlayerPrefs::GetInt(KEY_COMPOSITE_COUNT, 0), 1);
    PlayerPrefs::SetInt(KEY_COMPOSITE_COUNT, count);
    if (count == 1 || count == 3 || count == 5 || count == 7 || count == 10) {
        AfStatisticUtil::senEvent("newuser_merge_" + std::to_string(count));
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
    const int charges = isDefult ? kDefaultCharges : std::max(0, PlayerPrefs::GetInt(key, kDefaultCharges) - 1);
    PlayerPrefs::SetInt(key, charges);
}
} // namespace

void DataManager::setGravityNum(bool isDefult) { SetCharges(kGravityNum, isDefult); }
void DataManager::setUniversalNum(bool isDefult) { SetCharges(kUniversalNum, isDefult); }

// --- best values ---

int DataManager::getMaxMaxScore() { return PlayerPrefs::GetInt(KEY_MAX_SCORE, 0); }
void DataManager::setMaxScore(int score) {
    if (PlayerPrefs::GetInt(KEY_MAX_SCORE, 0) >= score) return;
    PlayerPrefs::SetInt(KEY_MAX_SCORE, score);
    StatisticUtil::maxScoreSet(score);
}

int DataManager::getMaxLevel() { return PlayerPrefs::GetInt(KEY_MAX_LEVEL, 0); }
void DataManager::setMaxLevel(int level) {
    if (PlayerPrefs::GetInt(KEY_MAX_LEVEL, 0) >= level) return;
    PlayerPrefs::SetInt(KEY_MAX_LEVEL, level);
    StatisticUtil::maxLevelSet(level);
}

// --- dates ---

void DataManager::setCreateTime() {
    if (!PlayerPrefs::GetString(KEY_CREATE_TIME).empty()) return;
    PlayerPrefs::SetString(KEY_CREATE_TIME, currentDateTimeText());
    StatisticUtil::sendCreateTime();
}

std::string DataManager::getCreateTime() {
    std::string stored = PlayerPrefs::GetString(KEY_CREATE_TIME);
    return stored.empty() ? currentDateTimeText() : stored;
}

void DataManager::setLoginTime() {
    PlayerPrefs::SetString(KEY_LOGIN_TIME, currentDateTimeText());
    StatisticUtil::sendLoginTime();
    if (PlayerPrefs::GetInt(KEY_TWO_OPEN, 0) == 1) return;

    const std::optional<std::chrono::year_month_day> login = ParseLocalDate(getLoginTime());
    const std::optional<std::chrono::year_month_day> created = ParseLocalDate(getCreateTime());
    if (!login || !created) {
        LogUtil::Error(kTag, "cannot read the launch dates back: " + getCreateTime() + " / " + getLoginTime());
        return;
    }
    // Next day of the same year: day-of-year numbers alone would also match a return a year
    // and a day later, which is no next-day return.
    if (login->year() == created->year() && DayOfYear(*login) - DayOfYear(*created) == 1) {
        AfStatisticUtil::senEvent("day2open");
        StatisticUtil::sendEvent("day2open");
        PlayerPrefs::SetInt(KEY_TWO_OPEN, 1);
    }
}

std::string DataManager::getLoginTime() {
    std::string stored = PlayerPrefs::GetString(KEY_LOGIN_TIME);
    return stored.empty() ? currentDateTimeText() : stored;
}

// --- the saved record ---

namespace {

// The record of the data folder in use, as the game has it now.
struct SavedRecord {
    std::filesystem::path folder;  // the data folder it belongs to
    std::filesystem::path file;    // its "Config.txt"
    std::optional<ClassPlayerInfo> record;
    bool dirty = false;      // changed since it was last written
    bool listGiven = false;  // the ball list itself was written since: it is the moment's list
    bool onDisk = false;     // the file holds a record (read or written here)
};

SavedRecord& Saved() {
    static SavedRecord saved;
    return saved;
}

DataManager::BoardSnapshot& Snapshot() {
    static DataManager::BoardSnapshot snapshot;
    return snapshot;
}

// A frame loop flushes at the end of each frame; without one every change is written at once.
bool Batching() { return PlayerPrefs::Store().GetCommitMode() == zp::PreferenceStore::CommitMode::Batched; }

SavedRecord Fresh(const std::filesystem::path& folder) {
    SavedRecord saved;
    saved.folder = folder;
    saved.file = folder / kSaveFile;
    if (std::optional<std::filesystem::path> file = IOperate::Instance().FilePath(kSaveFile)) saved.file = *file;
    return saved;
}

// Hands the record's text to the store for its next commit, the balls taken from the board
// when `withBoard`, unless a caller set the list itself (a save of the board, a restart
// emptying it): what it said the board holds is the board of that moment. False when nothing
// changed.
bool StageRecord(SavedRecord& saved, bool withBoard) {
    if (!saved.record || !saved.dirty) return false;
    if (withBoard && !saved.listGiven && Snapshot()) {
        if (std::optional<std::vector<SphereInfo>> balls = Snapshot()()) saved.record->listSphereInfo = std::move(*balls);
    }
    std::string text = zp::json::ToJsonText(*saved.record);
    LogUtil::D("save", text);
    if (!saved.onDisk) zp::CreateDirectories(saved.file.parent_path());
    PlayerPrefs::Store().StageFile(saved.file, std::move(text));
    saved.dirty = false;
    saved.listGiven = false;
    saved.onDisk = true;
    return true;
}

// A record of another data folder (a test or a new session switched folders) is written
// where it belongs before it is let go.
void LetGo(SavedRecord& saved) {
    if (StageRecord(saved, false)) PlayerPrefs::Store().Commit();
    saved = SavedRecord{};
}

// Reads the record from the file; a missing, empty or damaged one gives a fresh record that
// is written back at once.
void Load(SavedRecord& saved, const std::filesystem::path& folder) {
    saved = Fresh(folder);
    // A write cut short by a killed process leaves its temporary file; the save itself is whole.
    zp::SweepTemporaryFiles(folder, kSaveFile);
    IOperate& files = IOperate::Instance();
    const bool exists = std::filesystem::exists(saved.file);
    const std::optional<std::vector<std::string>> lines = files.ReadFile(kSaveFile);

    const bool gotList = lines.has_value();
    const bool hasLines = gotList && !lines->empty();
    const bool firstLineFilled = hasLines && !lines->front().empty();
    LogUtil::D(kTag, std::string("read list: ") + (gotList ? "true" : "false"));
    LogUtil::D(kTag, std::string("list not empty: ") + (hasLines ? "true" : "false"));
    LogUtil::D(kTag, std::string("first line not empty: ") + (firstLineFilled ? "true" : "false"));
    LogUtil::D(kTag, hasLines ? lines->front() : std::string());

    if (firstLineFilled) {
        ClassPlayerInfo record;
        std::string why;
        if (zp::json::Result decoded = zp::json::FromJsonText(lines->front(), record); !decoded) {
            why = decoded.error;
        } else if (Usable(record, why)) {
            saved.record = std::move(record);
            saved.onDisk = true;
            return;
        }
        LogUtil::Error(kTag, std::string(kSaveFile) + " is damaged (" + why + "); starting a new record");
        KeepDamaged(saved.file);
    } else if (!gotList && exists) {
        // There, but unreadable: keep it aside rather than write over it.
        LogUtil::Error(kTag, std::string(kSaveFile) + " cannot be read; starting a new record");
        KeepDamaged(saved.file);
    } else if (!gotList) {
        LogUtil::D(kTag, std::string(kSaveFile) + " is missing; starting a new record");
    }
    saved.record = NewRecord();
    saved.dirty = true;
}

// The record of the current data folder, loaded on first use.
ClassPlayerInfo& Current() {
    SavedRecord& saved = Saved();
    const std::filesystem::path folder = IOperate::Instance().path();
    if (saved.record && saved.folder == folder) return *saved.record;
    LetGo(saved);
    Load(saved, folder);
    if (saved.dirty) DataManager::flush();
    return *saved.record;
}

// Notes a change of the record: written at the end of the frame, or at once without a frame
// loop (and always at once while the file does not exist yet, so that it is there).
void Changed() {
    SavedRecord& saved = Saved();
    saved.dirty = true;
    if (!Batching() || !saved.onDisk) DataManager::flush();
}

template <class F>
void Change(F&& change) {
    change(Current());
    Changed();
}

} // namespace

ClassPlayerInfo DataManager::getInfo() { return Current(); }

void DataManager::saveInfo(const ClassPlayerInfo& record) {
    SavedRecord& saved = Saved();
    const std::filesystem::path folder = IOperate::Instance().path();
    if (!saved.record || saved.folder != folder) {
        // Replaced whole: no need to read the file first.
        LetGo(saved);
        saved = Fresh(folder);
    }
    saved.record = record;
    saved.listGiven = true;
    Changed();
}

void DataManager::flush(bool durable) {
    SavedRecord& saved = Saved();
    // The board on screen is the board of this data folder only.
    const bool withBoard = saved.dirty && saved.folder == IOperate::Instance().path();
    StageRecord(saved, withBoard);
    PlayerPrefs::Store().Commit(durable);
}

void DataManager::reload() { LetGo(Saved()); }

void DataManager::setBoardSnapshot(BoardSnapshot snapshot) { Snapshot() = std::move(snapshot); }

int DataManager::getLevel() { return Current().level; }
void DataManager::setLevel(int value) {
    Change([&](ClassPlayerInfo& info) { info.level = value; });
}
int DataManager::maxlevel() { return Current().maxLevel; }
void DataManager::setmaxlevel(int value) {
    Change([&](ClassPlayerInfo& info) { info.maxLevel = value; });
}
int DataManager::getExp() { return Current().exp; }
void DataManager::setExp(int value) {
    Change([&](ClassPlayerInfo& info) { info.exp = value; });
}
int DataManager::getLevelScore() { return Current().levelScore; }
void DataManager::setLevelScore(int value) {
    Change([&](ClassPlayerInfo& info) { info.levelScore = value; });
}
int DataManager::getScore() { return Current().score; }
void DataManager::setScore(int value) {
    Change([&](ClassPlayerInfo& info) { info.score = value; });
}
int DataManager::getMaxScore() { return Current().maxScore; }
void DataManager::setMaxScoreField(int value) {
    Change([&](ClassPlayerInfo& info) { info.maxScore = value; });
}
std::vector<SphereInfo> DataManager::getSphereInfo() { return Current().listSphereInfo; }
void DataManager::setSphereInfo(const std::vector<SphereInfo>& list) {
    Change([&](ClassPlayerInfo& info) {
        info.listSphereInfo = list;
        Saved().listGiven = true;
    });
}

void DataManager::addLevel(int n) {
    int level = 0;
    Change([&](ClassPlayerInfo& info) { level = info.level = SaturatingAdd(info.level, n); });
    setMaxLevel(level);
}

void DataManager::addScore(int delta) {
    int score = 0;
    Change([&](ClassPlayerInfo& info) {
        info.score = SaturatingAdd(info.score, delta);
        if (info.score >= info.maxScore) info.maxScore = info.score;
        score = info.score;
    });
    StatisticUtil::scoreSet(score);
    setMaxScore(score);
}

void DataManager::addSphereInfo(const SphereInfo& info) {
    Change([&](ClassPlayerInfo& record) {
        record.listSphereInfo.push_back(info);
        Saved().listGiven = true;
    });
}
