// The desktop's WeChat app, as the native layer's "loginWx" reaches it: it asks the player
// (or answers by its own setting when nobody is asked), then gets a one-time authorisation
// code for the game from the WeChat stand-in of the local backend:
//
//   GET {apiUrl}sns/desktop/authorize?appid=APPID&user=KEY
//   -> {"code":"<hex>","expires_in":300}   or   {"errcode":N,"errmsg":"..."}
//
// KEY names this desktop's WeChat user: random, made once and kept in a small file of the
// data folder, never the device id. The request carries no secret (the app secret stays
// with the game's own token exchange), and the code is never logged beyond its first four
// characters.
//
// Threads: Authorize blocks (the player's answer, then the request) and runs on the native
// layer's own thread, never on the frame loop, which the player's answer needs. Every other
// call may come from any thread.
#pragma once

#include "platform/sdk/WxAuthPresenter.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace zp::sdk {

class DesktopWeChat {
public:
    // How a run that asks nobody answers: headless runs and the bot approve; tests may refuse.
    enum class Decision { Approve, Refuse };

    // The user file in the data folder.
    static constexpr const char* kUserFileName = "wechat-user";

    struct Options {
        // The WeChat API address of the local backend ("http://127.0.0.1:8600/", ending in "/").
        std::string apiUrl;
        std::string appId;
        // This desktop's WeChat user; empty: the one kept in `userFile`, read (or made) at the
        // first authorisation (see LoadOrCreateUserKey).
        std::string userKey;
        std::filesystem::path userFile;
        // What the player is shown.
        WxAuthRequest request;
        // The answer when there is no presenter.
        Decision unattended = Decision::Approve;
        // Certificates trusted for https instead of the system's; verification stays on.
        std::filesystem::path caBundlePath;
        // The whole issuing request, connection included.
        std::chrono::milliseconds timeout{10'000};
    };

    explicit DesktopWeChat(Options options);
    ~DesktopWeChat();
    DesktopWeChat(const DesktopWeChat&) = delete;
    DesktopWeChat& operator=(const DesktopWeChat&) = delete;

    // The code for the game, or nothing when the player (or the setting) refused, or no code
    // could be had (each logged). Blocks; not on the frame loop.
    std::optional<std::string> Authorize();

    // Who asks the player; null: nobody, the setting answers.
    void SetPresenter(std::shared_ptr<WxAuthPresenter> presenter);
    void SetApiUrl(std::string apiUrl);
    // The game is ending: a question still open counts as refused, a request still running
    // is abandoned, and every later Authorize gives nothing.
    void Shutdown();

    // Issuing requests sent so far (answered or not).
    int RequestsSent() const { return m_requestsSent.load(); }

    // The key kept in `file`: read when it holds one, otherwise made from the secure random
    // source and written (atomically, private to the user). A file that cannot be written
    // gives a fresh key for this run only (logged). Empty only without a random source.
    static std::string LoadOrCreateUserKey(const std::filesystem::path& file);
    // "%XX" for every byte but letters, digits and "-._~".
    static std::string EscapeQueryValue(const std::string& value);

private:
    struct PendingAnswer;

    bool AskPlayer();
    std::optional<std::string> FetchCode();

    mutable std::mutex m_mutex;
    Options m_options;  // apiUrl and userKey under the mutex
    std::shared_ptr<WxAuthPresenter> m_presenter;
    // The open question, answered false by Shutdown.
    std::shared_ptr<PendingAnswer> m_pending;
    std::atomic<bool> m_shutdown{false};
    std::atomic<int> m_requestsSent{0};
};

} // namespace zp::sdk
