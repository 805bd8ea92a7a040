// The saved player record ("Config.txt"): read once and kept, its damaged forms set aside,
// every change written with the preference store's changes by flush().
#include "state/DataManager.h"

#include "device/LogUtil.h"
#include "platform/json/JsonRecord.h"
#include "platform/store/FileIO.h"
#include "platform/store/PlayerPrefs.h"
#include "state/DataManagerSupport.h"
#include "state/IOperate.h"

#include <filesystem>
#include <optional>
#include <system_error>

using namespace data_manager_detail;

namespace {

constexpr const char* kSaveFile = "Config.txt";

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
    events().scoreSet.Invoke(score);
    setMaxScore(score);
}

void DataManager::addSphereInfo(const SphereInfo& info) {
    Change([&](ClassPlayerInfo& record) {
        record.listSphereInfo.push_back(info);
        Saved().listGiven = true;
    });
}
