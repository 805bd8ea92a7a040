// The game's own files never leave the player stuck or in the dark: damaged settings are
// replaced (the embedded backend) or refused with a reason (another backend); a disk that is
// full or read-only is told of, the game plays on from memory and catches up once it is back,
// and a headless run that could not save says so in its status; a second game on a data
// folder in use is turned away, in a window with a message box.
#include "tests/game/GameFixture.h"

#include "app/App.h"
#include "app/PlayerNotices.h"
#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "platform/json/JsonRecord.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/FileIO.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Text.h"
#include "shell/views/LayerMgr.h"
#include "shell/views/SceneMgr.h"
#include "state/DataManager.h"
#include "tests/support/ScopedEnv.h"

#include <fstream>
#include <unistd.h>

namespace gametest {
namespace {

namespace fs = std::filesystem;

SceneType CurrentScene() {
    SceneMgr* scenes = SceneMgr::hasInstance() ? SceneMgr::GetInstance() : nullptr;
    const SceneBase* scene = scenes ? scenes->current.Get() : nullptr;
    return scene ? scene->type() : SceneType::None;
}

// The texts of the toasts on screen now.
std::vector<std::string> Toasts() {
    std::vector<std::string> texts;
    zp::Node* layer = LayerMgr::GetInstance()->Layer(LayerType::Tips);
    if (!layer) return texts;
    for (zp::Node* toast : layer->Children()) {
        zp::Node* label = toast->IsDestroying() ? nullptr : toast->FindChild("TipsSprite/Label");
        if (auto* text = label ? label->GetComponent<zp::Text>() : nullptr) texts.push_back(text->text);
    }
    return texts;
}

bool Showing(const std::string& text) {
    const std::vector<std::string> toasts = Toasts();
    return std::find(toasts.begin(), toasts.end(), text) != toasts.end();
}

int SavedScore(const fs::path& folder) {
    const auto lines = zp::ReadLines(folder / "Config.txt");
    ClassPlayerInfo record;
    if (!lines || lines->empty() || !zp::json::FromJsonText(lines->front(), record)) return -1;
    return record.score;
}

// Clears the write fault however a test ends.
struct FaultGuard {
    ~FaultGuard() { zp::WriteFault::Clear(); }
};

class StoredDataTest : public GameTest {
protected:
    // Runs `run` frame by frame until the board shows (false after `seconds`); notes whether
    // the toast `text` was on screen meanwhile.
    bool RunToTheBoard(zephyra::Game& run, float seconds, const std::string& text, bool& shown) {
        for (int i = 0; i < static_cast<int>(seconds * 60) && CurrentScene() != SceneType::Scene_Main; ++i) {
            run.RunFrames(1);
            shown = shown || Showing(text);
        }
        return CurrentScene() == SceneType::Scene_Main;
    }
    // Two balls of `value` on each other in the middle of the container; true once they merged.
    bool MergeTwo(double value) {
        const int before = DataManager::getScore();
        PlaceOnFloor(value, 0);
        PlaceBall(value, 0, Floor() + 81 + 162 + 30);
        return RunUntil([&] { return DataManager::getScore() > before; }, 5);
    }
};

// Every kind of damage, with the embedded backend (whose keys are ours: the file is kept aside,
// fresh settings are written and the loading screen goes on to the board, with a toast) and
// with another one (which needs the lost keys: the game refuses to start, naming the file and
// what is wrong with it, and leaves the file as it is).
TEST_F(StoredDataTest, DamagedSettingsAreReplacedForTheEmbeddedBackendAndRefusedForAnother) {
    struct Case {
        const char* kind;
        const char* text;  // null: a folder in the file's place
        const char* says;
    };
    const Case cases[] = {
        {"garbage", "ceci n'est pas du JSON", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"array", R"(["0123456789abcdef"])", "JSON object of texts"},
        {"wrong type", R"({"aes_key": "0123456789abcdef", "http_total_timeout_ms": 15000})", "must be a text"},
        {"folder", nullptr, "not a regular file"},
        {"short key", R"({"aes_key": "0123456789"})", "\"aes_key\" must be 16 characters long"},
    };
    auto lay = [](const fs::path& file, const Case& c) {
        if (c.text) std::ofstream(file, std::ios::binary) << c.text;
        else fs::create_directory(file);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        {
            zp::test::TempFolder own;
            const fs::path file = own / "config.json";
            lay(file, c);
            zp::sdk::NetworkMonitor::Force(true);
            zephyra::GameOptions options;
            options.dataDir = own.Path();
            std::ostringstream messages;
            auto run = std::make_unique<zephyra::Game>(options, messages);
            ASSERT_TRUE(run->Ok()) << messages.str();
            EXPECT_NE(messages.str().find("was damaged"), std::string::npos) << messages.str();
            EXPECT_NE(messages.str().find(c.says), std::string::npos) << messages.str();
            const fs::path kept = own / "config.json.damaged-1";
            if (c.text) EXPECT_EQ(zp::test::ReadRaw(kept), c.text);
            else EXPECT_TRUE(fs::is_directory(kept));
            std::string error;
            const std::optional<BuildConfig> fresh = BuildConfig::LoadOrCreate(file, &error);
            ASSERT_TRUE(fresh) << error;
            EXPECT_EQ(fresh->Text(BuildConfig::Key::AesKey).size(), 16u);

            run->AcceptConsent();
            bool told = false;
            EXPECT_TRUE(RunToTheBoard(*run, 10, zephyra::PlayerNotices::kSettingsReset, told)) << "HttpOK "
                                                                                          << HttpWithdrawal::HttpOK;
            EXPECT_TRUE(told) << "the player sees that the settings were reset";
            EXPECT_EQ(run->StorageState(), "disk");
        }
        {
            zp::test::TempFolder own;
            const fs::path file = own / "config.json";
            lay(file, c);
            zephyra::GameOptions options;
            options.dataDir = own.Path();
            options.backend = "http://127.0.0.1:9/";
            std::ostringstream messages;
            zephyra::Game run(options, messages);
            EXPECT_FALSE(run.Ok());
            EXPECT_NE(run.Failure().find(file.string()), std::string::npos) << run.Failure();
            EXPECT_NE(run.Failure().find(c.says), std::string::npos) << run.Failure();
            EXPECT_NE(run.Failure().find("--config"), std::string::npos) << run.Failure();
            if (c.text) EXPECT_EQ(zp::test::ReadRaw(file), c.text);
            else EXPECT_TRUE(fs::is_directory(file));
            EXPECT_FALSE(fs::exists(own / "config.json.damaged-1"));
        }
    }
}

// The disk fills up in the middle of a game: the player is told, merges keep scoring from
// memory, and once there is space again the save catches up with the game and the player is
// told that too.
TEST_F(StoredDataTest, ADiskThatFillsUpWhilePlayingIsToldOfAndTheSaveCatchesUpOnceItIsBack) {
    FaultGuard guard;
    StartGame();
    ASSERT_TRUE(MergeTwo(8));
    Run(1);
    const int before = DataManager::getScore();
    EXPECT_EQ(SavedScore(folder.Path()), before);
    EXPECT_EQ(game->Report()["storage"], "disk");

    // Nothing to write, nothing lost: the player hears of it with the first change not saved.
    zp::WriteFault::Set(folder.Path());
    Run(2);
    EXPECT_FALSE(Showing(zephyra::PlayerNotices::kCannotSave));
    ASSERT_TRUE(MergeTwo(16));
    EXPECT_TRUE(RunUntil([] { return Showing(zephyra::PlayerNotices::kCannotSave); }, 0.5f))
        << ::testing::PrintToString(Toasts());
    const int during = DataManager::getScore();
    EXPECT_GT(during, before) << "points keep counting";
    EXPECT_EQ(SavedScore(folder.Path()), before);
    nlohmann::ordered_json report = game->Report();
    EXPECT_EQ(report["storage"], "failing");
    EXPECT_GT(report["saveFailures"].get<int>(), 0);
    EXPECT_TRUE(game->SaveFailed());

    zp::WriteFault::Clear();
    EXPECT_TRUE(RunUntil([] { return Showing(zephyra::PlayerNotices::kSavedAgain); }, 0.5f))
        << ::testing::PrintToString(Toasts());
    EXPECT_EQ(SavedScore(folder.Path()), during) << "the save caught up";
    EXPECT_EQ(game->Report()["storage"], "disk");
    StopGame();

    // What the preferences held in memory reached the store too.
    zp::PreferenceStore store;
    ASSERT_EQ(store.Open(folder / "prefs.db").status, zp::PreferenceStore::Status::Opened);
    EXPECT_EQ(store.GetInt(DataManager::KEY_MAX_SCORE), during);
}

// A data folder that takes no writes from the start (read-only, or full): the game still gets
// past the loading screen on settings kept in memory, and a headless run ends with status 1
// and says why; the same run on a good folder ends with 0.
TEST_F(StoredDataTest, AHeadlessRunOnAFolderThatTakesNoWritesPlaysAndEndsWithStatusOne) {
    FaultGuard guard;
    zp::test::TempFolder reports;
    for (const bool writable : {true, false}) {
        SCOPED_TRACE(writable ? "writable" : "no writes");
        zp::test::TempFolder own;
        if (!writable) zp::WriteFault::Set(own.Path());
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::CommandLine options;
        options.headless = true;
        options.fixedStep = true;
        options.frames = 600;
        options.dataDir = own.Path();
        options.report = (reports / (writable ? "good.json" : "full.json")).string();
        std::ostringstream out, messages;
        const int status = zephyra::RunApp(options, out, messages);
        zp::WriteFault::Clear();
        EXPECT_EQ(status, writable ? 0 : 1) << messages.str();
        std::ifstream in(options.report);
        const nlohmann::json report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_TRUE(report.is_object()) << messages.str();
        EXPECT_EQ(report["scene"], "Scene_Main") << "no waiting on the loading screen for ever";
        EXPECT_EQ(report["HttpOK"], 6);
        EXPECT_EQ(report["storage"], writable ? "disk" : "memory");
        EXPECT_EQ(report["saveFailures"].get<int>() > 0, !writable);
        EXPECT_EQ(messages.str().find("could not always be saved") != std::string::npos, !writable) << messages.str();
        if (!writable) {
            EXPECT_NE(messages.str().find("fresh settings kept in memory"), std::string::npos) << messages.str();
        }
    }
}

using testsupport::ScopedEnv;

// A second game on a folder in use is turned away and touches nothing of the first, which plays
// on; in a window the reason goes to a message box as well (with no display here, the box
// cannot show and the alert says so).
TEST_F(StoredDataTest, ASecondGameOnAFolderInUseIsTurnedAwayAndTheFirstPlaysOn) {
    StartGame();
    {
        zephyra::GameOptions options;
        options.dataDir = folder.Path();
        std::ostringstream messages;
        zephyra::Game second(options, messages);
        EXPECT_FALSE(second.Ok());
        EXPECT_NE(second.Failure().find("in use"), std::string::npos) << second.Failure();
        EXPECT_NE(second.Failure().find("process " + std::to_string(::getpid())), std::string::npos)
            << second.Failure();
    }
    {
        ScopedEnv display("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        zp::OperatingSystem::ClearCalls();
        zephyra::CommandLine windowed;
        windowed.dataDir = folder.Path().string();
        windowed.frames = 10;
        windowed.framesGiven = true;
        std::ostringstream out, messages;
        EXPECT_EQ(zephyra::RunApp(windowed, out, messages), 1);
        EXPECT_NE(messages.str().find("in use"), std::string::npos) << messages.str();
        const std::vector<zp::OperatingSystem::Call> calls = zp::OperatingSystem::Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls.back().operation, "Alert");
        EXPECT_NE(calls.back().text.find("in use"), std::string::npos) << calls.back().text;
        EXPECT_FALSE(calls.back().launched) << "no display to show it on";
    }
    ASSERT_NE(Board(), nullptr) << "the first game's board is still up";
    ASSERT_TRUE(MergeTwo(8));
    Run(1);
    EXPECT_EQ(SavedScore(folder.Path()), DataManager::getScore());
    EXPECT_EQ(game->StorageState(), "disk");
}

} // namespace
} // namespace gametest
