#include "app/Game.h"

#include "app/NativeMessages.h"
#include "app/PlayerNotices.h"

#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "backend/SdkData.h"
#include "devserver/BackendServer.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "device/Consent.h"
#include "economy/WithdrawalData.h"
#include "game/GameComponents.h"
#include "game/GameState.h"
#include "screens/Main.h"
#include "screens/PrivacyAgreement.h"
#include "shell/views/SceneMgr.h"
#include "state/DataManager.h"
#include "state/IOperate.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Node.h"
#include "platform/core/Template.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/tween/TweenSystem.h"
#include "platform/render/AdOverlay.h"
#include "platform/render/WxAuthOverlay.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/DesktopWeChat.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/sdk/NetworkMonitor.h"
#include "platform/net/HttpSystem.h"
#include "platform/store/DataFolder.h"
#include "platform/store/FileIO.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/UiSystem.h"

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zephyra {

using namespace zp;

struct Game::TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder() {
        std::error_code ec;
        const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 1000 && path.empty() && !ec; ++attempt) {
            std::filesystem::path candidate =
                base / ("zephyra-" + std::to_string(::getpid()) + "-" + std::to_string(attempt));
            if (std::filesystem::create_directory(candidate, ec)) path = std::move(candidate);
        }
    }
    ~TemporaryFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

namespace {

// Drives the ad stand-in with the frame's time, so that loads and automatic videos fall
// due on frames, the same frames on every run of a fixed-step game.
class AdPump final : public RuntimeSystem {
public:
    explicit AdPump(std::shared_ptr<sdk::LocalAdMediation> ads) : m_ads(std::move(ads)) {}
    void OnInput(Runtime& runtime) override { m_ads->Pump(runtime.Time().unscaledTime); }

private:
    std::shared_ptr<sdk::LocalAdMediation> m_ads;
};

// A run that asks nobody waits at the start of each frame for the native layer's callbacks
// of the frame before (an authorisation and its code request), so that they reach the game
// on the same frame in every run of one seed.
class NativeSettle final : public RuntimeSystem {
public:
    explicit NativeSettle(std::shared_ptr<sdk::DesktopNativeBridge> native) : m_native(std::move(native)) {}
    void OnInput(Runtime&) override { m_native->Flush(); }

private:
    std::shared_ptr<sdk::DesktopNativeBridge> m_native;
};

// The game's name on the WeChat authorisation page.
constexpr const char* kAppDisplayName = "合成数字球";

} // namespace

Game::Game(const GameOptions& options, std::ostream& err) : m_previousUmask(::umask(077)) {
    RegisterGameComponents();
    if (!OpenSession(options, err)) return;
    // Nothing an earlier game of this process left behind (managers, board flags, queues,
    // what the backend told it) is this run's.
    ResetGameState();

    RuntimeOptions ro;
    ro.fixedStep = options.headless || options.fixedStep;
    ro.seed = options.seed;
    if (ro.fixedStep) ro.clock = std::make_shared<ManualClock>();
    ro.extraResourceRoots = options.extraResourceRoots;
    m_runtime = std::make_unique<Runtime>(ro);
    // Stored state changes in memory during a frame and is written once at its end: one
    // commit of the preferences with the record of that moment.
    m_store.SetCommitMode(PreferenceStore::CommitMode::Batched);
    m_notices = m_runtime->AddSystem(std::make_unique<PlayerNotices>());
    if (m_settingsReset) m_notices->Toast(PlayerNotices::kSettingsReset);
    m_runtime->AddFrameEndListener([this] {
        DataManager::flush();
        m_notices->Watch(m_store);
    });
    // Going to the background saves the board, as quitting does.
    UiSystem::Of(*m_runtime);
    AudioSystem::Options audio;
    if (options.headless) audio.device = AudioSystem::Device::Silent;
    AudioSystem::Install(*m_runtime, audio);
    RenderOptions render;
    render.mode = options.headless ? RenderMode::Headless : RenderMode::Windowed;
    render.clearColor = Color::FromRgba8(24, 20, 30);
    m_renderer = &RenderSystem::Install(*m_runtime, render);
    // In a window the player watches the ads; headless the stand-in's controller decides.
    if (!options.headless) {
        std::shared_ptr<AdOverlay> overlay = AdOverlay::Install(*m_renderer);
        // A tap on an ad reaches the service as the ad's click.
        std::weak_ptr<sdk::LocalAdMediation> ads = m_ads;
        overlay->SetClickListener([ads](AdOverlay::AdKind, const std::string& placementId) {
            if (auto service = ads.lock()) service->ClickAd(placementId);
        });
        m_ads->SetPresenter(std::move(overlay));
    }
    // The player answers WeChat's question in a window; the bot and headless runs by setting.
    // Above the ads: a phone shows WeChat's page over the game's own views.
    if (!options.headless && !options.autoplay) {
        m_weChatOverlay = WxAuthOverlay::Install(*m_renderer);
        m_weChat->SetPresenter(m_weChatOverlay);
    }
    m_runtime->AddSystem(std::make_unique<AdPump>(m_ads));
    if (ro.fixedStep && !m_weChatOverlay) m_runtime->AddSystem(std::make_unique<NativeSettle>(m_native));
    // A deterministic run against the embedded backend takes each answer on the frame after
    // its request, so that two runs with one seed play alike.
    net::HttpClientOptions http;
    http.caBundlePath = BuildConfig::Current().Text(BuildConfig::Key::CaBundle);
    net::HttpSystem::Install(*m_runtime, http).SetSettleEachFrame(ro.fixedStep && m_backend != nullptr);
    // Systems run in a frame in the order they were added, so every one is added here rather
    // than by whoever first needs it: the notices, UI, audio, rendering, the ad pump and HTTP
    // above, then the consent gate, physics and tweens.
    Consent::Of(*m_runtime);
    PhysicsWorld::Of(*m_runtime);
    TweenSystem::Of(*m_runtime);

    if (!Templates::Instantiate("StartScene", nullptr)) {
        Fail("the start scene could not be loaded", err);
        return;
    }
    m_stats = m_runtime->CreateNode("RunStats")->AddComponent<RunStats>();
    m_messages = std::make_shared<NativeMessages>(*m_runtime);
    m_native->SetReceiver(m_messages->Receiver());
    if (options.autoplay) {
        auto player = std::make_unique<AutoPlayer>(options.seed);
        m_bot = player.get();
        player->SetAdShowing([weak = std::weak_ptr<zp::sdk::LocalAdMediation>(m_ads)] {
            const auto ads = weak.lock();
            return ads && ads->AnyFullScreenShowing();
        });
        Ui().AddInputSource(std::move(player));
    }
    m_ok = true;
}

Game::~Game() {
    // A game turned away before it took the data folder touched nothing of the process's:
    // another game may be running on it.
    if (!m_claimed) {
        ::umask(static_cast<mode_t>(m_previousUmask));
        return;
    }
    // What the last frame changed is written while the board can still say what is on it,
    // and again after the teardown for what that stored; the next game reads the files anew.
    if (m_runtime) DataManager::flush(true);
    // The native layer's calls stop reaching the game before it goes, and a WeChat question
    // still open is answered (no) so that the bridge's thread can end.
    if (m_messages) m_messages->Close();
    if (m_native) m_native->SetReceiver(nullptr);
    if (m_weChat) m_weChat->Shutdown();
    // The runtime goes first: its components may still report to the services.
    m_runtime.reset();
    DataManager::flush(true);
    DataManager::reload();
    sdk::AdMediation::SetCurrent(nullptr);
    sdk::NetworkMonitor::SetCurrent(nullptr);
    // The backend goes after the game that talks to it.
    m_backend.reset();
    if (SceneMgr::hasInstance()) SceneMgr::GetInstance()->Destroy();
    sdk::AnalyticsService::SetCurrent(nullptr);
    sdk::AttributionService::SetCurrent(nullptr);
    sdk::NativeBridge::SetCurrent(nullptr);
    ::umask(static_cast<mode_t>(m_previousUmask));
}

bool Game::Fail(std::string message, std::ostream& err) {
    err << "zephyra: " << message << "\n";
    m_failure = std::move(message);
    return false;
}

const std::vector<std::string>& Game::OwnFilePrefixes() {
    // The preference store and the save file (with the spares of its writes), the settings,
    // the embedded backend's database and records, the stand-ins' logs and ids, the lock, and
    // every damaged copy of them.
    static const std::vector<std::string> prefixes = {
        "prefs.db", "Config.txt", ".Config.txt.", "config.json", ".config.json.", "backend", "analytics",
        "attribution", "wechat", zp::FolderLock::kFileName,
    };
    return prefixes;
}

UiSystem& Game::Ui() {
    return UiSystem::Of(*m_runtime);
}

RenderSystem& Game::Renderer() {
    return *m_renderer;
}

bool Game::OpenSession(const GameOptions& options, std::ostream& err) {
    if (!options.dataDir.empty()) {
        m_dataFolder = options.dataDir;
    } else if (options.temporaryDataFolder) {
        m_temporary = std::make_unique<TemporaryFolder>();
        m_dataFolder = m_temporary->path;
    } else {
        m_dataFolder = zp::DataFolder::DefaultPath();
    }
    const zp::DataFolder folder(m_dataFolder);
    if (m_dataFolder.empty() || !folder.EnsureExists()) {
        return Fail("the data folder '" + m_dataFolder.string() + "' cannot be used", err);
    }
    // Two games on one folder would overwrite each other's saves and settings.
    const zp::FolderLock::Result lock = m_lock.Acquire(m_dataFolder);
    if (lock.outcome == zp::FolderLock::Outcome::InUse) {
        return Fail(lock.message + "; close that game first, or give this one another folder with --data-dir", err);
    }
    // A folder nobody can write in cannot be spoilt by two games either.
    if (lock.outcome == zp::FolderLock::Outcome::Unlockable) err << "zephyra: " << lock.message << "; going on\n";
    m_claimed = true;
    // Folders of older runs were readable by everyone.
    folder.MakePrivate(OwnFilePrefixes());
    // A record another game left in memory is written to its own folder; this one reads the
    // files as a new launch does.
    DataManager::reload();
    zp::DataFolder::SetCurrent(m_dataFolder);
    // A run killed in the middle of a save leaves its temporary file; nothing writes yet.
    zp::SweepTemporaryFiles(m_dataFolder);

    if (!LoadSettings(options, err)) return false;
    ConnectBackend(options, err);

    const auto opened = m_store.Open(m_dataFolder / "prefs.db");
    if (!opened.Persistent()) err << "zephyra: settings are kept for this run only: " << opened.message << "\n";
    m_prefs = std::make_unique<ScopedPlayerPrefs>(m_store);

    sdk::LocalAnalyticsService::Options analytics;
    analytics.dataFolder = m_dataFolder;
    m_analytics = std::make_shared<CountingAnalytics>(std::make_shared<sdk::LocalAnalyticsService>(analytics));
    sdk::AnalyticsService::SetCurrent(m_analytics);
    sdk::LocalAttributionService::Options attribution;
    attribution.dataFolder = m_dataFolder;
    m_attribution = std::make_shared<sdk::LocalAttributionService>(attribution);
    sdk::AttributionService::SetCurrent(m_attribution);

    const BuildConfig& settings = BuildConfig::Current();
    sdk::DesktopNativeBridge::Options native;
    native.values["channel"] = settings.Text(BuildConfig::Key::Channel);
    native.values["is_channel"] = settings.Text(BuildConfig::Key::IsChannel);
    native.values["Code"] = settings.Text(BuildConfig::Key::VersionCode);
    native.values["imei"] = settings.Text(BuildConfig::Key::Imei);
    native.shoppingAppInstalled = settings.Text(BuildConfig::Key::ShoppingAppInstalled) == "1";
    native.shoppingUrl = settings.Text(BuildConfig::Key::ShoppingUrl);
    sdk::DesktopWeChat::Options weChat;
    weChat.apiUrl = settings.Text(BuildConfig::Key::WxApiUrl);
    weChat.appId = settings.Text(BuildConfig::Key::WxAppId);
    weChat.userFile = m_dataFolder / sdk::DesktopWeChat::kUserFileName;
    weChat.request = {kAppDisplayName, settings.Text(BuildConfig::Key::ProductName)};
    weChat.unattended =
        options.wechat == WeChatAnswer::Refuse ? sdk::DesktopWeChat::Decision::Refuse : sdk::DesktopWeChat::Decision::Approve;
    weChat.caBundlePath = settings.Text(BuildConfig::Key::CaBundle);
    m_weChat = std::make_shared<sdk::DesktopWeChat>(weChat);
    // On the desktop WeChat is always there: the stand-in is its app.
    native.wxAuthorize = [wechat = m_weChat] { return wechat->Authorize(); };
    m_native = std::make_shared<sdk::DesktopNativeBridge>(native);
    sdk::NativeBridge::SetCurrent(m_native);

    sdk::LocalAdMediation::Options ads;
    ads.deterministic = options.headless || options.fixedStep;
    ads.seed = options.seed;
    ads.videoSeconds = options.videoSeconds;
    m_ads = std::make_shared<sdk::LocalAdMediation>(ads);
    sdk::AdMediation::SetCurrent(m_ads);
    return true;
}

bool Game::LoadSettings(const GameOptions& options, std::ostream& err) {
    const std::filesystem::path file = options.config.empty() ? m_dataFolder / "config.json" : options.config;
    const bool embedded = options.backend == "embedded";
    std::string error;
    BuildConfig::Problem problem = BuildConfig::Problem::None;
    std::optional<BuildConfig> config = BuildConfig::LoadOrCreate(file, &error, &problem);
    if (!config && embedded && problem == BuildConfig::Problem::Damaged) {
        // The embedded backend takes its keys from these settings: fresh ones serve as well.
        m_settingsReset = true;
        std::string moveError;
        if (std::optional<std::filesystem::path> kept = BuildConfig::SetAside(file, &moveError)) {
            err << "zephyra: the settings file '" << file.string() << "' was damaged (" << error << "); it was kept as '"
                << kept->string() << "' and fresh settings were written in its place\n";
            config = BuildConfig::LoadOrCreate(file, &error, &problem);
        } else {
            err << "zephyra: the settings file '" << file.string() << "' is damaged (" << error << ") and " << moveError
                << "\n";
            error = moveError;
            problem = BuildConfig::Problem::NotCreated;
        }
    }
    if (!config && embedded && problem == BuildConfig::Problem::NotCreated) {
        config = BuildConfig::Fresh();
        if (config) {
            err << "zephyra: " << error << "; this run uses fresh settings kept in memory only\n";
        } else {
            error = "no secure random source for the keys";
        }
    }
    if (!config) {
        if (embedded) return Fail("the settings cannot be had: " + error, err);
        // Another backend was given the keys of this file: fresh ones would fail every request.
        return Fail(error + ". The backend at " + options.backend +
                        " needs the keys of these settings: mend the file, or name the right one with --config",
                    err);
    }
    BuildConfig::SetCurrent(std::move(*config));
    return true;
}

bool Game::SaveFailed() const { return !m_store.IsPersistent() || m_store.GetWriteHealth().failedCommits > 0; }

std::string Game::StorageState() const {
    if (!m_store.IsPersistent()) return "memory";
    return m_store.GetWriteHealth().failing ? "failing" : "disk";
}

namespace {

// "http://" or "https://" with a host, ending with "/".
std::optional<std::string> BaseAddress(std::string url) {
    const bool scheme = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const std::size_t hostStart = url.find("://") + 3;
    if (!scheme || url.size() <= hostStart || url.find_first_of(" \t\r\n") != std::string::npos) return std::nullopt;
    if (url.back() != '/') url += '/';
    return url;
}

} // namespace

void Game::ConnectBackend(const GameOptions& options, std::ostream& err) {
    BuildConfig settings = BuildConfig::Current();
    using Key = BuildConfig::Key;
    if (options.backend == "embedded") {
        devserver::BackendOptions backend;
        backend.databaseFile = m_dataFolder / "backend.db";
        backend.recordsFile = m_dataFolder / "backend-records.json";
        backend.packagesFolder = m_dataFolder / "backend-packages";
        backend.payloadKey = settings.Text(Key::AesKey);
        backend.iv = settings.Text(Key::AesIv);
        backend.wxAppId = settings.Text(Key::WxAppId);
        backend.wxAppSecret = settings.Text(Key::WxAppSecret);
        SdkData ids;
        ids.ReadSettings(settings);
        backend.tierConfigKey = ids.configKey;
        backend.appIds = {ids.RELEASE_APPID, ids.DEBUG_APPID};
        // A damaged records file or database must not keep the game on its loading screen:
        // a damaged database is moved aside by the backend itself; a damaged records file
        // stays for the player to mend and this run serves the built-in records; a database
        // that cannot be opened at all (a newer backend's, an unreadable one) leaves this
        // run's data in memory.
        for (int attempt = 0; attempt < 3 && !m_backend; ++attempt) {
            devserver::BackendOptions tried = backend;
            if (attempt >= 1) tried.recordsFile.clear();
            if (attempt >= 2) tried.databaseFile.clear();
            auto server = std::make_unique<devserver::BackendServer>(std::move(tried));
            std::string error;
            if (server->Start(&error)) {
                m_backend = std::move(server);
                m_backendUrl = m_backend->BaseUrl();
                if (attempt == 1) err << "zephyra: the embedded backend serves its built-in records this run\n";
                if (attempt == 2) err << "zephyra: the embedded backend keeps its data in memory this run\n";
            } else {
                err << "zephyra: the embedded backend did not start (" << error << ")\n";
            }
        }
        // Without it the loading screen waits; the settings' own addresses stay.
        if (!m_backend) return;
    } else if (std::optional<std::string> url = BaseAddress(options.backend)) {
        m_backendUrl = *url;
    } else {
        err << "zephyra: the backend address is not an http or https address; using the settings' own\n";
        return;
    }
    // Every service the game reaches lives on that backend for this run; the settings file
    // keeps its own addresses.
    for (const char* key : {Key::BackendReleaseUrl, Key::BackendTestUrl, Key::ToolsReleaseUrl, Key::ToolsDebugUrl,
                            Key::WxApiUrl}) {
        settings.Set(key, m_backendUrl);
    }
    settings.Set(Key::IpEchoUrl, m_backendUrl + "ip");
    BuildConfig::SetCurrent(std::move(settings));
    if (m_backend) {
        // The embedded backend is the network a local game needs.
        sdk::SystemNetworkMonitor::Options network;
        network.probeAddress = "127.0.0.1:" + std::to_string(m_backend->Port());
        sdk::NetworkMonitor::SetCurrent(std::make_shared<sdk::SystemNetworkMonitor>(network));
    }
}

void Game::AcceptConsent() { PlayerPrefs::SetString(PrivacyAgreement::KEY_YES, "yes"); }

void Game::OpenBoard() {
    if (SceneMgr* scenes = SceneMgr::GetInstance()) scenes->SwitchingScene(SceneType::Scene_Main, {});
}

void Game::RunFrames(int frames) {
    for (int i = 0; i < frames && !m_runtime->QuitRequested(); ++i) m_runtime->RunFrame();
}

void Game::Quit() {
    if (m_messages) m_messages->Close();
    if (Main* main = Main::Instance()) main->OnApplicationQuit();
    DataManager::flush(true);
}

nlohmann::ordered_json Game::Report() {
    nlohmann::ordered_json report;
    SceneMgr* scenes = SceneMgr::GetInstance();
    const SceneBase* current = scenes ? scenes->current.Get() : nullptr;
    report["scene"] = SceneTypeName(current ? current->type() : SceneType::None);
    report["frames"] = m_runtime->Time().frameCount;
    report["HttpOK"] = HttpWithdrawal::HttpOK;
    report["score"] = DataManager::getScore();
    report["maxScore"] = DataManager::getMaxScore();
    report["money"] = DataManager::getCurrentMoney();
    report["backendMoney"] = BackendMoney();
    report["backendWithdrawals"] = nullptr;
    if (m_backend) {
        if (const auto count = m_backend->UserWithdrawals(WithdrawalData::GetUserId(), SdkData::Current().appID())) {
            report["backendWithdrawals"] = count->requested;
        }
    }
    RunStats* stats = m_stats.Get();
    report["merges"] = stats ? stats->merges : 0;
    report["gamesLost"] = m_analytics->EventsNamed("game_failed");
    int balls = 0;
    if (Config* config = Config::Instance(); config && config->SphereParent) {
        for (Node* child : config->SphereParent->Children()) {
            if (child->GetComponent<ClassSphere>() && !child->IsDestroying()) ++balls;
        }
    }
    report["ballsOnBoard"] = balls;
    report["escaped"] = stats ? stats->escaped : 0;
    report["events"] = m_analytics->Events();
    report["videosShown"] = m_ads->VideosShown();
    report["videosGranted"] = m_ads->VideosRewarded();
    report["drops"] = m_bot ? m_bot->Drops() : 0;
    report["restarts"] = stats ? stats->restarts : 0;
    report["boardTaps"] = m_bot ? m_bot->BoardTaps() : 0;
    // Withdrawals the backend accepted, and those its history later reported paid.
    report["withdrawals"] = m_analytics->EventsNamed("withdraw_success");
    report["paidOut"] = m_analytics->EventsNamed("withdraw_success_status");
    report["storage"] = StorageState();
    report["saveFailures"] = m_store.GetWriteHealth().failedCommits;
    if (stats) stats->AddTo(report);
    return report;
}

nlohmann::ordered_json Game::BackendMoney() const {
    if (!m_backend) return nullptr;
    const std::optional<std::int64_t> cents = m_backend->UserMoneyCents(WithdrawalData::GetUserId(), SdkData::Current().appID());
    if (!cents) return nullptr;
    return static_cast<double>(*cents) / 100.0;
}

} // namespace zephyra
