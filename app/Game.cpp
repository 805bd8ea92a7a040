#include "app/Game.h"

#include "backend/BuildConfig.h"
#include "board/BoardComponents.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "device/DeviceComponents.h"
#include "economy/EconomyComponents.h"
#include "screens/ScreenComponents.h"
#include "shell/base/ShellBaseComponents.h"
#include "shell/controls/ControlComponents.h"
#include "shell/tweens/TweenComponents.h"
#include "shell/views/SceneMgr.h"
#include "shell/views/ViewComponents.h"
#include "state/DataManager.h"
#include "state/IOperate.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Node.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSystem.h"
#include "ads_analytics/AdsComponents.h"
#include "platform/render/AdOverlay.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/DataFolder.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"

#include <system_error>
#include <unistd.h>

namespace demo {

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

void RegisterGameComponents() {
    RegisterPhysicsComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
    RegisterControlComponents();
    RegisterTweenComponents();
    RegisterViewComponents();
    RegisterShellBaseComponents();
    RegisterBoardComponents();
    RegisterDeviceComponents();
    RegisterEconomyComponents();
    RegisterScreenComponents();
    RegisterAdsComponents();
}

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

} // namespace

Game::Game(const GameOptions& options, std::ostream& err) {
    RegisterGameComponents();
    if (!OpenSession(options, err)) return;

    RuntimeOptions ro;
    ro.fixedStep = options.headless || options.fixedStep;
    ro.seed = options.seed;
    if (ro.fixedStep) ro.clock = std::make_shared<ManualClock>();
    ro.extraResourceRoots = options.extraResourceRoots;
    m_runtime = std::make_unique<Runtime>(ro);
    // Going to the background saves the board, as quitting does.
    m_runtime->AddPauseListener([](bool paused) {
        Config* config = Config::Instance();
        if (paused && config) config->Save();
    });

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
    m_runtime->AddSystem(std::make_unique<AdPump>(m_ads));

    if (!Templates::Instantiate("StartScene", nullptr)) {
        err << "zephyra: the start scene could not be loaded\n";
        return;
    }
    m_stats = m_runtime->CreateNode("RunStats")->AddComponent<RunStats>();
    if (options.autoplay) {
        auto player = std::make_unique<AutoPlayer>(options.seed);
        m_bot = player.get();
        Ui().AddInputSource(std::move(player));
    }
    m_ok = true;
}

Game::~Game() {
    // The runtime goes first: its components may still report to the services.
    m_runtime.reset();
    sdk::AdMediation::SetCurrent(nullptr);
    if (SceneMgr::hasInstance()) SceneMgr::GetInstance()->Destroy();
    sdk::AnalyticsService::SetCurrent(nullptr);
    sdk::AttributionService::SetCurrent(nullptr);
    sdk::NativeBridge::SetCurrent(nullptr);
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
    if (m_dataFolder.empty() || !zp::DataFolder(m_dataFolder).EnsureExists()) {
        err << "zephyra: the data folder " << m_dataFolder << " cannot be used\n";
        return false;
    }
    zp::DataFolder::SetCurrent(m_dataFolder);

    const std::filesystem::path configFile = options.config.empty() ? m_dataFolder / "config.json" : options.config;
    std::string error;
    if (auto config = BuildConfig::LoadOrCreate(configFile, &error)) {
        BuildConfig::SetCurrent(std::move(*config));
    } else {
        // The file stays as it is for the player to mend; this run uses the defaults.
        err << "zephyra: the settings file " << configFile << " is not usable (" << error
            << "); running with the default settings\n";
        BuildConfig::SetCurrent(BuildConfig::Defaults());
    }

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
    m_native = std::make_shared<sdk::DesktopNativeBridge>(native);
    sdk::NativeBridge::SetCurrent(m_native);

    sdk::LocalAdMediation::Options ads;
    ads.deterministic = options.headless || options.fixedStep;
    ads.seed = options.seed;
    ads.videoSeconds = options.videoSeconds;
    m_ads = std::make_shared<sdk::LocalAdMediation>(ads);
    sdk::AdMediation::SetCurrent(m_ads);

    // The board reads its record from the first frame on.
    if (!IOperate::Instance().isExistsFile("Config.txt")) DataManager::saveInfo(ClassPlayerInfo{});
    return true;
}

void Game::OpenBoard() {
    if (SceneMgr* scenes = SceneMgr::GetInstance()) scenes->SwitchingScene(SceneType::Scene_Main, {});
}

void Game::RunFrames(int frames) {
    for (int i = 0; i < frames && !m_runtime->QuitRequested(); ++i) m_runtime->RunFrame();
}

void Game::Quit() {
    Config* config = Config::Instance();
    if (config && !config->isOpenSave) config->Save();
}

nlohmann::ordered_json Game::Report() {
    nlohmann::ordered_json report;
    SceneMgr* scenes = SceneMgr::GetInstance();
    const SceneBase* current = scenes ? scenes->current.Get() : nullptr;
    report["scene"] = SceneTypeName(current ? current->type() : SceneType::None);
    report["frames"] = m_runtime->Time().frameCount;
    report["HttpOK"] = 0;
    report["score"] = DataManager::getScore();
    report["maxScore"] = DataManager::getMaxScore();
    report["money"] = DataManager::getCurrentMoney();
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
    return report;
}

} // namespace demo
