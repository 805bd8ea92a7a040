// From launch to the board through the embedded backend: the loading screen fills while the
// backend answers, waits at 99 % while it is away, and finishes once it is back; nothing
// leaves the game before the first launch's consent; a start-up request that fails is asked
// again; a healthy start logs no error and no id.
#include "tests/game/GameFixture.h"

#include "backend/BackendRecords.h"
#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "backend/SdkData.h"
#include "devserver/BackendServer.h"
#include "platform/json/JsonRecord.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/NativeBridge.h"
#include "tests/backend/FakeBackend.h"
#include "economy/WithdrawalData.h"
#include "tests/net/LoopbackServers.h"
#include "screens/PrivacyAgreement.h"
#include "shell/views/SceneMgr.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Text.h"
#include "state/DataManager.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace gametest {
namespace {

class StartUpTest : public GameTest {
protected:
    // A first launch whose embedded backend has gone before the consent; `options` can start
    // the same backend again on the same port.
    void StartWithTheBackendAway(zp::devserver::BackendOptions& options) {
        StartGame(false);
        zp::devserver::BackendServer* embedded = game->Backend();
        ASSERT_NE(embedded, nullptr) << err.str();
        options = embedded->Options();
        options.port = embedded->Port();
        embedded->Stop();
        game->AcceptConsent();
    }
    SceneType Current() {
        SceneMgr* scenes = SceneMgr::GetInstance();
        const SceneBase* scene = scenes ? scenes->current.Get() : nullptr;
        return scene ? scene->type() : SceneType::None;
    }
    std::string LoadTip() {
        zp::Node* tip = Rt().Find("LoadTip");
        zp::Text* text = tip ? tip->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : std::string();
    }
    // Lines of a file of the data folder (the analytics and attribution stand-ins keep one
    // line per call).
    int Lines(const char* name) {
        std::ifstream file(folder.Path() / name);
        int count = 0;
        for (std::string line; std::getline(file, line);) count += !line.empty();
        return count;
    }
    // Frames as fast as answers of a backend elsewhere come in real time.
    template <class F>
    bool RunRealUntil(F done, int seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

constexpr const char* kScriptKey = "0123456789abcdef";
constexpr const char* kScriptIv = "1234567890123456";

TEST_F(StartUpTest, TheLoadingScreenFillsWhileTheEmbeddedBackendAnswersAndOpensTheBoard) {
    StartGame(false);
    ASSERT_NE(game->Backend(), nullptr) << err.str();
    game->AcceptConsent();
    Run(2);
    EXPECT_EQ(Current(), SceneType::Scene_Load);
    // A hundred steps of 0.04 s at the least.
    RunSeconds(3.5f);
    EXPECT_EQ(Current(), SceneType::Scene_Load);
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6) << "the backend answered long before the bar is full";
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 2.0f));
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
    // The guest was registered and the history, days and tier table came in.
    EXPECT_GT(WithdrawalData::GetUserId(), 0);
    EXPECT_EQ(WithdrawalData::myConfigTask.size(), 6u);
    EXPECT_TRUE(WithdrawalData::myConfigTask.contains("0.3"));
    EXPECT_TRUE(WithdrawalData::myConfigTask.contains("500.0"));
    StopGame();
}

TEST_F(StartUpTest, WithTheBackendAwayTheBarWaitsAt99AndFinishesOnceItIsBack) {
    zp::devserver::BackendOptions options;
    ASSERT_NO_FATAL_FAILURE(StartWithTheBackendAway(options));
    RunSeconds(8.0f);
    EXPECT_EQ(Current(), SceneType::Scene_Load);
    EXPECT_EQ(LoadTip(), "努力加载中99%");
    EXPECT_EQ(HttpWithdrawal::HttpOK, 0);

    // The same backend comes back on its address; the next try of the start-up gets through.
    zp::devserver::BackendServer again(options);
    std::string error;
    ASSERT_TRUE(again.Start(&error)) << error;
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 40.0f)) << LoadTip();
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
    StopGame();
}

TEST_F(StartUpTest, ASecondLaunchFindsItsBackendUserAgain) {
    StartGame(false);
    game->AcceptConsent();
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f));
    const int user = WithdrawalData::GetUserId();
    ASSERT_GT(user, 0);
    StopGame();

    StartGame(false);
    Run(2);
    EXPECT_EQ(Current(), SceneType::Scene_Load) << "the consent is not asked again";
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f));
    EXPECT_EQ(WithdrawalData::GetUserId(), user);
    StopGame();
}

// A damaged records file stays for the player to mend and this run serves the built-in
// records; a damaged database is moved aside like every damaged file of the folder and a fresh
// one is kept in its place. Either way the board opens.
TEST_F(StartUpTest, DamagedBackendFilesStillOpenTheBoard) {
    struct Case {
        const char* file;
        const char* text;
        bool movedAside;
    };
    for (const Case c : {Case{"backend-records.json", "{ not json", false}, Case{"backend.db", "this is no database", true}}) {
        SCOPED_TRACE(c.file);
        zp::test::TempFolder own;
        {
            std::ofstream out(own.Path() / c.file);
            out << c.text;
        }
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::GameOptions options;
        options.dataDir = own.Path();
        std::ostringstream messages;
        auto run = std::make_unique<zephyra::Game>(options, messages);
        ASSERT_TRUE(run->Ok()) << messages.str();
        ASSERT_NE(run->Backend(), nullptr) << messages.str();
        run->AcceptConsent();
        for (int i = 0; i < 400 && Current() != SceneType::Scene_Main; ++i) run->RunFrames(1);
        EXPECT_EQ(Current(), SceneType::Scene_Main);
        EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
        run.reset();
        auto read = [](const std::filesystem::path& file) {
            std::ifstream in(file, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        };
        std::vector<std::filesystem::path> aside;
        for (const auto& entry : std::filesystem::directory_iterator(own.Path())) {
            if (entry.path().filename().string().rfind(std::string(c.file) + ".damaged-", 0) == 0) aside.push_back(entry.path());
        }
        if (c.movedAside) {
            ASSERT_EQ(aside.size(), 1u) << "the damaged database goes aside";
            EXPECT_EQ(read(aside.front()), c.text);
            EXPECT_NE(read(own.Path() / c.file), c.text) << "a fresh database in its place";
        } else {
            EXPECT_TRUE(aside.empty());
            EXPECT_EQ(read(own.Path() / c.file), c.text) << "stays for the player to mend";
        }
    }
}

TEST_F(StartUpTest, AStandaloneBackendOverHttpsIsReachedWithTheCertificateTheSettingsTrust) {
    // The game's settings first: the backend takes its keys from them.
    std::string error;
    std::optional<BuildConfig> settings = BuildConfig::LoadOrCreate(folder / "config.json", &error);
    ASSERT_TRUE(settings) << error;
    const zp::test::TestCertificate cert =
        zp::test::MakeSelfSignedCertificate(folder.Path(), "backend", "IP:127.0.0.1,DNS:localhost");
    std::optional<zp::devserver::BackendOptions> options =
        zp::devserver::OptionsFromGameConfig(folder / "config.json", &error);
    ASSERT_TRUE(options) << error;
    options->certFile = cert.certFile;
    options->keyFile = cert.keyFile;
    zp::devserver::BackendServer standalone(*options);
    ASSERT_TRUE(standalone.Start(&error)) << error;
    ASSERT_EQ(standalone.BaseUrl().rfind("https://", 0), 0u);

    struct Case {
        const char* caBundle;
        bool reached;
    };
    for (const Case c : {Case{"", false}, Case{"trusted", true}}) {
        settings->Set(BuildConfig::Key::CaBundle, *c.caBundle ? cert.certFile.string() : "");
        std::ofstream(folder / "config.json") << nlohmann::json(settings->Values()).dump(2);
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::GameOptions game;
        game.dataDir = folder.Path();
        game.backend = standalone.BaseUrl();
        std::ostringstream messages;
        auto run = std::make_unique<zephyra::Game>(game, messages);
        ASSERT_TRUE(run->Ok()) << messages.str();
        EXPECT_EQ(run->Backend(), nullptr);
        run->AcceptConsent();
        // Answers of a backend elsewhere come in real time: frames go on until the board opens
        // or two seconds have passed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(c.reached ? 20 : 2);
        while (Current() != SceneType::Scene_Main && std::chrono::steady_clock::now() < deadline) {
            run->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Without the certificate the handshake fails: verification is never skipped.
        EXPECT_EQ(Current() == SceneType::Scene_Main, c.reached) << c.caBundle;
        EXPECT_EQ(HttpWithdrawal::HttpOK == 6, c.reached) << c.caBundle;
    }
}

TEST_F(StartUpTest, AfterTheStartTheClientWithdrawsAndKeepsValuesOnTheEmbeddedBackend) {
    StartGame(false);
    game->AcceptConsent();
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f));
    HttpWithdrawal* http = HttpWithdrawal::Instance();
    ASSERT_NE(http, nullptr);

    // A credit reaches the backend's balance, which then covers the first tier.
    DataManager::addMoney(0.5f);
    Run(2);
    std::vector<bool> results;
    http->requestCash(0.3f, 1, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 1; }, 2.0f));
    EXPECT_TRUE(results[0]);
    ASSERT_EQ(WithdrawalData::BigmySuccessAndIn.size(), 1u);
    EXPECT_EQ(WithdrawalData::BigmySuccessAndIn[0].status, 1);
    // Each tier is taken once.
    http->requestCash(0.3f, 1, [&](bool ok) { results.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return results.size() == 2; }, 2.0f));
    EXPECT_FALSE(results[1]);

    // Paid: the next history refresh reports it once.
    ASSERT_TRUE(game->Backend()->PayWithdrawal(WithdrawalData::BigmySuccessAndIn[0].id));
    // The analytics stand-in keeps every event as a line of its file.
    auto paidEvents = [&] {
        std::ifstream file(folder.Path() / "analytics.jsonl");
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            count += line.find("\"withdraw_success_status\"") != std::string::npos;
        }
        return count;
    };
    for (int round = 0; round < 2; ++round) {
        http->getCash([&](bool ok) { results.push_back(ok); });
        ASSERT_TRUE(RunUntil([&] { return results.size() == static_cast<std::size_t>(3 + round); }, 2.0f));
        Run(4);
    }
    EXPECT_EQ(WithdrawalData::BigmySuccessAndIn.at(0).status, 2);
    EXPECT_EQ(paidEvents(), 1);

    // The key-value store: a value comes back, an unknown key has none.
    // (Both reads are in flight together; their answers may come in either order.)
    std::optional<std::optional<std::string>> known, unknown;
    http->SetKeyValue("key_test", "kept", nullptr);
    Run(2);
    http->GetKeyValue("key_test", [&](std::optional<std::string> v) { known = v; });
    http->GetKeyValue("key_never_set", [&](std::optional<std::string> v) { unknown = v; });
    ASSERT_TRUE(RunUntil([&] { return known && unknown; }, 2.0f));
    EXPECT_EQ(*known, std::optional<std::string>("kept"));
    EXPECT_EQ(*unknown, std::nullopt);
    StopGame();
}

// The first launch asks before anything leaves the game: with the dialog up there is no
// backend request (no device id, no IP lookup), no ad, no analytics or attribution call and
// no SDK set-up; "同意" starts them all and the board opens. A later launch starts them at
// once, as the start scene wakes.
TEST_F(StartUpTest, TheFirstLaunchSendsNothingBeforeTheConsentAndEverythingAfterIt) {
    StartGame(false);
    zp::devserver::BackendServer* embedded = game->Backend();
    ASSERT_NE(embedded, nullptr) << err.str();
    RunSeconds(3);
    EXPECT_EQ(Current(), SceneType::None);
    EXPECT_EQ(embedded->RequestsServed(), 0u);
    EXPECT_TRUE(game->Ads().Requests().empty());
    EXPECT_EQ(game->Analytics().Events(), 0);
    EXPECT_EQ(Lines("analytics.jsonl"), 0);
    EXPECT_EQ(Lines("attribution.jsonl"), 0);
    EXPECT_FALSE(game->Native().SdkInitialised());
    EXPECT_TRUE(game->Native().SetupValues().empty());
    EXPECT_EQ(HttpWithdrawal::HttpOK, 0);

    Tap(FindNode("Yes"));
    EXPECT_TRUE(game->Native().SdkInitialised());
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f)) << LoadTip();
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
    EXPECT_GT(embedded->RequestsServed(), 0u);
    EXPECT_GT(WithdrawalData::GetUserId(), 0);
    EXPECT_FALSE(game->Ads().Requests().empty());
    EXPECT_GT(game->Analytics().EventsNamed("Start"), 0);
    EXPECT_GT(Lines("attribution.jsonl"), 0);
    StopGame();

    StartGame(false);
    EXPECT_TRUE(game->Native().SdkInitialised()) << "handed over as the start scene wakes";
    EXPECT_FALSE(game->Ads().Requests().empty());
    ASSERT_TRUE(RunUntil([&] { return game->Backend()->RequestsServed() > 0; }, 0.5f));
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f));
    StopGame();
}

// The board opens whichever counted start-up request fails once: that request is asked again
// after a second and counted once.
TEST_F(StartUpTest, ACountedStartUpRequestThatFailsOnceStillOpensTheBoard) {
    backend_test::FakeBackend scripted(kScriptKey, kScriptIv);
    for (const char* kind : {"en/user/login", "config", "en/get/userwithdraw", "en/get/useractivity", "daytask",
                             "tixian_config"}) {
        SCOPED_TRACE(kind);
        zp::test::TempFolder own;
        std::string error;
        std::optional<BuildConfig> settings = BuildConfig::LoadOrCreate(own / "config.json", &error);
        ASSERT_TRUE(settings) << error;
        settings->Set(BuildConfig::Key::AesKey, kScriptKey);
        settings->Set(BuildConfig::Key::AesIv, kScriptIv);
        std::ofstream(own / "config.json") << nlohmann::json(settings->Values()).dump(2);
        const std::string failing = kind;
        backend_test::StartUpScript script(scripted, [failing](const std::string& k, int nth) {
            return k == failing && nth == 1 ? std::optional<backend_test::FakeAnswer>({500, "", true}) : std::nullopt;
        });

        zephyra::GameOptions options;
        options.dataDir = own.Path();
        options.backend = scripted.BaseUrl();
        game = std::make_unique<zephyra::Game>(options, err);
        ASSERT_TRUE(game->Ok()) << err.str();
        game->Ui().AddInputSource(&feed);
        game->AcceptConsent();
        ASSERT_TRUE(RunRealUntil([&] { return Current() == SceneType::Scene_Main; }, 20)) << LoadTip();
        RunRealUntil([] { return false; }, 1);
        EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
        EXPECT_EQ(script.Count(kind), 2);
        EXPECT_EQ(WithdrawalData::myConfigTask.size(), 2u);
        StopGame();
    }
}

// The backend away so long that the hint shows with its "Btn_Play"; once it is back, the
// button asks it at once instead of after the next delay of the retry (16 s by then).
TEST_F(StartUpTest, AfterALongWaitPlayAsksTheReturnedBackendAtOnce) {
    zp::devserver::BackendOptions options;
    ASSERT_NO_FATAL_FAILURE(StartWithTheBackendAway(options));
    RunSeconds(17);
    EXPECT_EQ(Current(), SceneType::Scene_Load);
    zp::Node* play = FindNode("Btn_Play");
    ASSERT_NE(play, nullptr);
    EXPECT_TRUE(play->ActiveInHierarchy()) << "the hint shows after a long wait";

    zp::devserver::BackendServer again(options);
    std::string error;
    ASSERT_TRUE(again.Start(&error)) << error;
    Tap(play);
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 3.0f)) << LoadTip();
    EXPECT_EQ(HttpWithdrawal::HttpOK, 6);
    StopGame();
}

// A healthy start says what it does at debug level only, and no line names the device or the
// player: the device id and the invite code stay out of every answer that is logged.
TEST_F(StartUpTest, AHealthyStartLogsNoErrorAndNeitherTheDeviceIdNorTheInviteCode) {
    zp::LogCapture logs;
    StartGame(false);
    game->AcceptConsent();
    ASSERT_TRUE(RunUntil([&] { return Current() == SceneType::Scene_Main; }, 8.0f)) << LoadTip();
    RunSeconds(2);
    const std::vector<zp::LogEntry> entries = logs.Entries();
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Log, "url-->en/user/login-->解密后数据--->")) << "the diagnostics stay";

    // What the backend knows this device by.
    const std::string device = WithdrawalData::GerDevicId();
    ASSERT_FALSE(device.empty());
    RequestLogin again;
    again.app_id = SdkData::Current().appID();
    again.device_id = device;
    again.country = "cn";
    std::optional<std::string> invite;
    HttpWithdrawal::Instance()->POST<LoginModel>(HttpWithdrawal::URL_LOGIN, zp::json::ToJsonText(again),
                                                 [&](bool ok, const LoginModel* model) {
                                                     if (ok) invite = model->invite_code;
                                                 });
    ASSERT_TRUE(RunUntil([&] { return invite.has_value(); }, 2.0f));
    ASSERT_FALSE(invite->empty());

    for (const zp::LogEntry& entry : entries) {
        EXPECT_NE(entry.level, zp::LogLevel::Error) << entry.message;
        EXPECT_EQ(entry.message.find(device), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find(*invite), std::string::npos) << entry.message;
    }
    StopGame();
}

} // namespace
} // namespace gametest
