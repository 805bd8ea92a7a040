// The game's client of its own backend: the request pipeline (plain GET, keyed GET, encrypted
// POST) and every backend operation, with the start-up sequence that raises HttpOK.
//
// The start-up sequence waits for the player's consent (Consent). Requests belong to the
// component: each runs on the frame loop's HTTP client and its answer is handled on the frame
// loop; a request whose component is gone calls nothing back. Every request has connect and
// total time limits (build settings), so each ends with at most one callback. An answer that
// does not decode is a failure like any other.
//
// The registered client stores the withdrawal state's remote values (RemoteValues) and sends
// the balance whenever the player's state credits money (DataManager::events().moneyAdded).
// A credit is never lost: the balance is sent again until the backend has taken it, and until
// then a login answer does not lower it (KEY_MONEY_CONFIRMED, kept across restarts).
#pragma once

#include "backend/BackendRecords.h"
#include "backend/BaseModelNew.h"
#include "economy/RemoteValues.h"
#include "shell/base/GameEvent.h"
#include "shell/base/Singleton.h"

#include "platform/core/Object.h"
#include "platform/net/HttpTypes.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class HttpWithdrawal : public SingletonGetMono<HttpWithdrawal>, public RemoteValues {
public:
    template <class T>
    using CallBack = std::function<void(bool, const T*)>;

    static constexpr const char* URL_TIME = "en/get/servertime";
    static constexpr const char* URL_LOGIN = "en/user/login";
    static constexpr const char* URL_USER_CONFIG = "en/user/config";
    static constexpr const char* URL_IPINFO = "en/get/ipinfo";
    static constexpr const char* URL_UPDATEUSERINFO = "en/update/userinfo";
    static constexpr const char* URL_WITHDRAW = "en/set/userwithdraw";
    static constexpr const char* URL_USERWITHDRAW = "en/get/userwithdraw";
    static constexpr const char* URL_SETACTIVITY = "en/set/useractivity";
    static constexpr const char* URL_GETACTIVITY = "en/get/useractivity";
    static constexpr const char* URL_USER_DATA = "en/user/data";
    static constexpr const char* URL_GET_USER_DATA = "en/get/userdata";
    static constexpr const char* URL_RESET_USER = "en/reset/user";

    // Start-up answers received so far (each counted start-up request once, however often it
    // was sent); the loading screen waits for 6.
    static inline int HttpOK = 0;

    // The region of the last IP lookup; absent until it answers.
    std::optional<std::string> Remote;
    // Whether the start-up sequence runs when the component first wakes (tests of single
    // requests turn it off).
    bool startUpOnAwake = true;

    // The payload key and IV texts (build settings "aes_key" / "aes_iv").
    static std::string KEY();
    static std::string IV();

    // A login answered with a balance of 0: a new player (the board's hub marks newpeople).
    static GameEvent<>& newPlayerLoggedIn();

    // Registers, then begins to follow the player's money and to provide the remote values.
    void Awake() override;
    // Stops following the player's money.
    void OnDestroy() override;

    // --- the pipeline ---
    // GET base+url; `parameter`, when given, is the body as it stands.
    template <class T>
    void GET(std::string url, std::int32_t id, std::optional<std::string> parameter, CallBack<T> callBack) {
        getUrl<T>(std::move(url), id, std::move(parameter), std::move(callBack));
    }
    // GET base+url+"?en="+the encrypted query of key, version code and app id.
    template <class T>
    void GET(std::string url, std::string key, std::int32_t id, std::optional<std::string> parameter,
             CallBack<T> callBack) {
        getUrl<T>(std::move(url), std::move(key), id, std::move(parameter), std::move(callBack));
    }
    // POST base+url with `parameter` encrypted as the body.
    template <class T>
    void POST(std::string url, std::optional<std::string> parameter, CallBack<T> callBack) {
        postUrl<T>(std::move(url), std::move(parameter), std::move(callBack));
    }

    template <class T>
    void getUrl(std::string url, std::int32_t id, std::optional<std::string> parameter, CallBack<T> callBack) {
        Send(BuildGet(getEncodeUrl(url), id, std::move(parameter)), Handler(std::move(callBack), url, false));
    }
    template <class T>
    void getUrl(std::string url, std::string key, std::int32_t id, std::optional<std::string> parameter,
                CallBack<T> callBack) {
        Send(BuildGet(getEncodeUrl(KeyedPath(url, key, id)), id, std::move(parameter)),
             Handler(std::move(callBack), url, false));
    }
    template <class T>
    void postUrl(std::string url, std::optional<std::string> parameter, CallBack<T> callBack) {
        std::optional<zp::net::HttpRequest> request = BuildPost(getEncodeUrl(url), std::move(parameter));
        if (!request) {
            if (callBack) callBack(false, nullptr);
            return;
        }
        Send(std::move(*request), Handler(std::move(callBack), url, true));
    }

    // The chosen base address followed directly by `oldUrl` (logged).
    std::string getEncodeUrl(const std::string& oldUrl) const;

    // --- operations ---
    void GetServertime(std::function<void(std::int64_t)> callback);
    // `openid` absent for a guest login (type 0).
    void Login(std::function<void(std::int32_t)> loginBack, std::int32_t loginType, std::optional<std::string> token,
               std::optional<std::string> openid);
    void getConfig();
    void getProgressConfig();
    void getProgressTaskConfig();
    void getUpdateConfig();
    void GetNeeBeeConfig(std::function<void()> ac);
    void GetUserConfig();
    // Looks the public address up first (without blocking), then asks the backend for its region.
    void GetIpinfo();
    // A negative amount uploads the current balance until the backend has confirmed it
    // (UploadMoney); any other amount is sent once as it is.
    void UpdateUserInfo(float money);
    void requestCash(float cash, std::int32_t withdrawltype, std::function<void(bool)> callBack);
    void getCash(std::function<void(bool)> callBack);
    // -1 reports today as active and lets the backend count the day; `done`, when given, runs
    // with whether it answered (after ActivityDayNumber took the answer).
    void SetUserActivityDay(std::int32_t day, std::function<void(bool)> done = nullptr);
    void GetUserActivityDay(std::int32_t updateday);
    void SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action) override;
    // `call` gets no value when the backend has none for the key.
    void GetKeyValue(const std::string& key, std::function<void(std::optional<std::string>)> call) override;
    // SetUserActivityDay(-1).
    void ReportActiveDay(std::function<void(bool)> done) override;
    // Raises HttpOK.
    std::function<void()> CountAsStartUpAnswer() override;
    // Deletes the user on the backend: `action` once it is done; `failed` (when given) when
    // the backend could not be reached or refused, so that the caller can keep the data.
    void RemoveUserData(std::function<void()> action, std::function<void()> failed = nullptr);

    // The public address as the echo service answers it, handed to `done` on the frame loop
    // (empty when the lookup failed or the answer is not an address).
    void GetIP(std::function<void(std::string)> done);
    // False when the region names Qinghai, Xizang or Xinjiang (in any case), true otherwise
    // (also while no region is known).
    bool isRemoteAreas() const;

    // --- start-up ---
    // The start-up's counted requests: each raises HttpOK once, however often it is sent.
    enum class StartUpStep { Login, Config, History, ActivityDays, DayTask, TierTable };
    static constexpr std::size_t kStartUpSteps = 6;

    // Server time, then the guest login, then the follow-ups. A failed server time or login
    // starts the sequence again after a delay that doubles from 1 s up to 30 s; a failed
    // counted follow-up (configuration, history, active days, daily tasks, tier table) is
    // sent again alone, with its own such delay, until it is answered.
    void StartUpSequence();
    // Sends at once whatever of the start-up waits for its next try (the loading screen's
    // "Btn_Play"); the delays start again from 1 s. Requests on their way are left alone.
    void RetryNow();
    // Whether every counted start-up request has been answered.
    bool StartUpComplete() const;
    // Whether a failed part of the start-up waits for its next try.
    bool StartUpWaitsForRetry() const;
    // Attempts the start-up sequence has made so far (1 once it began).
    int StartUpAttempts() const { return m_startUpAttempts; }
    static std::chrono::milliseconds RetryDelay(int failedAttempts);
    static const char* StepName(StartUpStep step);

    // The one-decimal key of a tier amount ("0.3", "100.0").
    static std::string TierKey(double money);

    // --- the balance upload ---
    // The balance the backend last confirmed (an upload's answer, or a login answer taken as
    // it is). Stored apart from the balance so that a credit needs no write of its own to be
    // known as unconfirmed, even by a game killed right after it.
    static constexpr const char* KEY_MONEY_CONFIRMED = "key_money_confirmed";
    // Whether the local balance holds money the backend has not confirmed: it differs from
    // the confirmed one (with none stored yet, from 0).
    static bool MoneyUnconfirmed();
    // Uploads the current balance until the backend has confirmed it. One upload is on its
    // way at a time and each carries the balance of the moment it leaves; only the answer to
    // the upload of the latest balance confirms it. A failed upload is sent again after
    // MoneyRetryDelay.
    void UploadMoney();
    // 1 s after the first failure, doubling up to 60 s.
    static std::chrono::milliseconds MoneyRetryDelay(int failedAttempts);
    // Whether a failed balance upload waits for its next try.
    bool MoneyUploadWaitsForRetry() const { return m_moneyRetryPending; }

private:
    using AnswerHandler = std::function<void(const zp::net::HttpResponse&)>;

    // Status, decryption, the POST log (`path` as the caller named it) and the envelope.
    template <class T>
    static AnswerHandler Handler(CallBack<T> callBack, std::string path, bool isPost);

    zp::net::HttpRequest BuildGet(std::string fullUrl, std::int32_t id, std::optional<std::string> parameter) const;
    std::optional<zp::net::HttpRequest> BuildPost(std::string fullUrl, std::optional<std::string> parameter) const;
    std::string KeyedPath(const std::string& url, const std::string& key, std::int32_t id) const;
    void Send(zp::net::HttpRequest request, AnswerHandler handler);
    static bool CheckStatus(const zp::net::HttpResponse& response);
    static void LogDecrypted(const std::string& path, const std::string& plainText);

    // The counted operations, each telling `answered` first whether its answer came.
    void RequestConfig(std::function<void(bool)> answered);
    void RequestHistory(std::function<void(bool)> callBack, std::function<void(bool)> answered);
    void RequestActivityDays(std::function<void(bool)> answered);
    void RequestDayTask(std::function<void()> ac, std::function<void(bool)> answered);
    void RequestTierTable(std::function<void(bool)> answered);

    // The start-up steps, each with its own failure path for the retry.
    void StartUpTime();
    void StartUpLogin();
    void StartUpFollowUps();
    void RetryStartUp(const char* what);
    void SendStep(StartUpStep step);
    void StepAnswered(StartUpStep step, bool ok);
    void CountOnce(StartUpStep step);
    // `moneyUnconfirmed`: the local balance held unconfirmed money while the login was on its
    // way, so the answer's balance may be older than it.
    void HandleLogin(const LoginModel& model, std::int32_t loginType, const std::optional<std::string>& openid,
                     bool moneyUnconfirmed, const std::function<void(std::int32_t)>& loginBack,
                     const std::function<void()>& count);
    void SendServertime(std::function<void(std::int64_t)> callback, std::function<void()> onFailure);
    // `count` raises HttpOK for a successful login.
    void SendLogin(std::int32_t loginType, std::optional<std::string> token, std::optional<std::string> openid,
                   std::function<void(std::int32_t)> loginBack, std::function<void()> onFailure,
                   std::function<void()> count);

    // The "en/update/userinfo" request with this balance; `answered` hears whether it came.
    void PostUpdateUser(float money, std::function<void(bool)> answered);
    // Sends the current balance unless an upload is on its way (its answer sends again).
    void SendMoney();
    void MoneyAnswered(std::uint64_t serial, float sent, bool ok);

    struct StepState {
        bool counted = false;       // answered, and counted towards HttpOK
        bool inFlight = false;      // a request is on its way
        bool retryPending = false;  // a failed request waits for its next try
        int failures = 0;           // failures in a row
    };
    std::array<StepState, kStartUpSteps> m_steps{};
    int m_startUpAttempts = 0;
    int m_failedStartUps = 0;
    bool m_startUpDone = false;
    bool m_sequenceRetryPending = false;
    bool m_waitingForConsent = false;
    // The handler on the player's money (0: none).
    int m_moneyListener = 0;
    // The balance upload: which upload is the latest asked for (raised by UploadMoney),
    // whether one is on its way, and its failures in a row.
    std::uint64_t m_moneySerial = 0;
    bool m_moneyInFlight = false;
    bool m_moneyRetryPending = false;
    int m_moneyFailures = 0;
    // Counters of the debug lines.
    int m_userConfigCount = 0;
    int m_neeBeeCount = 0;
    int m_activityCount = 0;
};

template <class T>
HttpWithdrawal::AnswerHandler HttpWithdrawal::Handler(CallBack<T> callBack, std::string path, bool isPost) {
    return [callBack = std::move(callBack), path = std::move(path), isPost](const zp::net::HttpResponse& response) {
        if (!CheckStatus(response)) {
            if (callBack) callBack(false, nullptr);
            return;
        }
        DecodedAnswer<T> answer = DecodeAnswer<T>(response.body, KEY());
        if (isPost && !answer.plainText.empty()) LogDecrypted(path, answer.plainText);
        if (!callBack) return;
        callBack(answer.success, answer.success ? &answer.data : nullptr);
    };
}

// "HttpWithdrawal" in templates; field "startUpOnAwake" (bool).
void RegisterHttpWithdrawalComponent();
