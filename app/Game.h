// One run of the game, in-process: the data folder, build settings, preference store and the
// outside services; the runtime with its UI, audio and renderer; the start scene and the
// board. The program runs it in a window or headless; scenario tests drive it frame by frame.
#pragma once

#include "app/AutoPlayer.h"
#include "app/RunStats.h"

#include "platform/core/Runtime.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PreferenceStore.h"
#include "platform/store/PlayerPrefs.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

namespace zp {
namespace devserver {
class BackendServer;
} // namespace devserver
class UiSystem;
class RenderSystem;
namespace sdk {
class AttributionService;
class LocalAdMediation;
class NativeBridge;
class DesktopNativeBridge;
class DesktopWeChat;
} // namespace sdk
class WxAuthOverlay;
} // namespace zp

namespace zephyra {

class PlayerNotices;
class NativeMessages;

// How the desktop's WeChat answers the game's authorisation when nobody is asked (headless
// runs and the bot); a window asks the player.
enum class WeChatAnswer { Approve, Refuse };

struct GameOptions {
    // The persistent data folder; empty: the user's default one, or a fresh temporary folder
    // when `temporaryDataFolder` is set (removed when the game ends).
    std::filesystem::path dataDir;
    bool temporaryDataFolder = false;
    // How long a rewarded video of the ad stand-in runs when nobody watches (headless).
    double videoSeconds = 3.0;
    // The build settings file; empty: "config.json" in the data folder.
    std::filesystem::path config;
    bool headless = true;
    bool fixedStep = true;
    std::uint64_t seed = 1;
    bool autoplay = false;
    // "embedded": a local backend inside the game, on a free loopback port, with the data
    // folder's own database; otherwise the base address ("http://host:port/") of another.
    std::string backend = "embedded";
    // Extra resource folders searched after the packaged ones (test fixtures).
    std::vector<std::filesystem::path> extraResourceRoots;
    WeChatAnswer wechat = WeChatAnswer::Approve;
};


class Game {
public:
    Game(const GameOptions& options, std::ostream& err);
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // False when the game cannot run (reported on err): its data folder cannot be made or is
    // in use by another game, the settings cannot be used with the backend asked for, or the
    // start scene could not be loaded.
    bool Ok() const { return m_ok; }
    // Why the game cannot run, for the player (a message box of a windowed run); empty when Ok.
    const std::string& Failure() const { return m_failure; }

    // The player's progress could not be saved at some moment of the run: the preference
    // store kept it in memory only, or a write failed (the game went on from memory and wrote
    // again once it could).
    bool SaveFailed() const;
    // "disk": everything is saved; "failing": the last write failed, what changed since is in
    // memory only; "memory": no store file could be opened this run.
    std::string StorageState() const;

    zp::Runtime& GetRuntime() { return *m_runtime; }
    zp::UiSystem& Ui();
    zp::RenderSystem& Renderer();
    const std::filesystem::path& DataFolder() const { return m_dataFolder; }
    const zp::PreferenceStore& Store() const { return m_store; }
    CountingAnalytics& Analytics() { return *m_analytics; }
    zp::sdk::DesktopNativeBridge& Native() { return *m_native; }
    std::shared_ptr<zp::sdk::DesktopNativeBridge> NativeShared() const { return m_native; }
    // The desktop's WeChat app behind the bridge's "loginWx".
    zp::sdk::DesktopWeChat& WeChat() { return *m_weChat; }
    // Its authorisation page in the window; null headless and for the bot.
    zp::WxAuthOverlay* WeChatOverlay() const { return m_weChatOverlay.get(); }
    // Where the native layer's calls back into the game go.
    NativeMessages& Messages() { return *m_messages; }
    // The ad-mediation stand-in: deterministic, driven by the frame loop, decided by its
    // controller when headless; shown in overlays of the window otherwise.
    zp::sdk::LocalAdMediation& Ads() { return *m_ads; }
    RunStats* Stats() const { return m_stats.Get(); }
    AutoPlayer* Bot() const { return m_bot; }

    // Opens the board at once, past the consent and the loading screen.
    void OpenBoard();
    // Answers the first-launch consent with "Yes" before it is asked (call before the first
    // frame): the start scene then goes on to the loading screen as on a later launch.
    void AcceptConsent();
    // The embedded backend, or null when the game talks to another one or it did not start.
    zp::devserver::BackendServer* Backend() const { return m_backend.get(); }
    // The backend's base address in use ("http://127.0.0.1:<port>/").
    const std::string& BackendUrl() const { return m_backendUrl; }
    void RunFrames(int frames);
    // What the app does when it quits: the board is saved unless the account's data was
    // just removed; calls of the native layer that come later are dropped.
    void Quit();

    // The --report summary.
    nlohmann::ordered_json Report();
    // The player's balance as the embedded backend stores it, in yuan; null without an
    // embedded backend or before the player has an account there.
    nlohmann::ordered_json BackendMoney() const;

    // Names of the game's files in its data folder (each one the start of a file name).
    static const std::vector<std::string>& OwnFilePrefixes();

private:
    bool OpenSession(const GameOptions& options, std::ostream& err);
    // The build settings for the backend in use; false (m_failure says why) when they cannot
    // be had: with the embedded backend (whose keys are ours) a damaged file is moved aside for
    // fresh settings, and a file that cannot be written gives fresh keys for this run; another
    // backend needs the keys of the file it shares with the game.
    bool LoadSettings(const GameOptions& options, std::ostream& err);
    bool Fail(std::string message, std::ostream& err);
    // Starts the embedded backend or takes the given address, and points every service
    // address of the settings in use at it.
    void ConnectBackend(const GameOptions& options, std::ostream& err);

    // Every file the game makes is its owner's alone: the run's umask, put back at the end.
    unsigned m_previousUmask = 0;
    struct TemporaryFolder;
    std::unique_ptr<TemporaryFolder> m_temporary;
    // Held from the start to the very end, after every writer is gone.
    zp::FolderLock m_lock;
    std::filesystem::path m_dataFolder;
    zp::PreferenceStore m_store;
    std::unique_ptr<zp::ScopedPlayerPrefs> m_prefs;
    std::shared_ptr<CountingAnalytics> m_analytics;
    std::shared_ptr<zp::sdk::AttributionService> m_attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge> m_native;
    std::shared_ptr<zp::sdk::DesktopWeChat> m_weChat;
    std::shared_ptr<zp::WxAuthOverlay> m_weChatOverlay;
    std::shared_ptr<NativeMessages> m_messages;
    std::shared_ptr<zp::sdk::LocalAdMediation> m_ads;
    std::unique_ptr<zp::devserver::BackendServer> m_backend;
    std::string m_backendUrl;
    std::unique_ptr<zp::Runtime> m_runtime;
    zp::RenderSystem* m_renderer = nullptr;
    zp::Ref<RunStats> m_stats;
    AutoPlayer* m_bot = nullptr;
    PlayerNotices* m_notices = nullptr;
    bool m_settingsReset = false;
    // The game has the data folder and set up the process's shared services and state.
    bool m_claimed = false;
    std::string m_failure;
    bool m_ok = false;
};

} // namespace zephyra
