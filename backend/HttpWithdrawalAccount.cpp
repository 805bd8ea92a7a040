// The backend client's account operations: server time and login, the public address, the
// player's balance, withdrawals and their history, activity days, stored values and removal.
#include "backend/HttpWithdrawal.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawalSupport.h"
#include "backend/RequestText.h"
#include "backend/SdkData.h"
#include "device/LogUtil.h"
#include "device/RegionRule.h"
#include "device/SdkAll.h"
#include "device/Tools.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/NumberFormat.h"
#include "platform/net/HttpSystem.h"
#include "platform/store/PlayerPrefs.h"

#include <algorithm>
#include <cctype>

using namespace http_withdrawal_detail;

namespace {

using zp::net::HttpRequest;
using zp::net::HttpResponse;

// The public address as text: surrounding space trimmed; anything but an address is refused.
std::string AddressFrom(std::string_view body) {
    // Takes unsigned char because std::isspace is undefined for negative values, which a plain
    // char holds for bytes above 127 on platforms where it is signed.
    auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!body.empty() && space(static_cast<unsigned char>(body.front()))) body.remove_prefix(1);
    while (!body.empty() && space(static_cast<unsigned char>(body.back()))) body.remove_suffix(1);
    // Only the length and the alphabet are checked, not the structure: hex digits, dots and colons
    // let both IPv4 and IPv6 spellings through, while an HTML error page already fails at its "<".
    const bool plausible = !body.empty() && body.size() <= 45 && std::all_of(body.begin(), body.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':';
    });
    if (!plausible) {
        // The refused text itself is not logged. The empty result is what GetIP hands on, exactly
        // as after a failed lookup.
        LogUtil::Error("http>>>res>>>error", "the public address answer is not an address");
        return {};
    }
    return std::string(body);
}

} // namespace

// --- operations ---

void HttpWithdrawal::GetServertime(std::function<void(std::int64_t)> callback) {
    // With no failure handler a failed request stays silent: `callback` runs only when a time has
    // arrived.
    SendServertime(std::move(callback), nullptr);
}

// A plain GET with the fixed body "{}". Exactly one of the two handlers is called, if given, as
// long as the component lives; after that Send drops the answer.
void HttpWithdrawal::SendServertime(std::function<void(std::int64_t)> callback, std::function<void()> onFailure) {
    GET<Servertime>(URL_TIME, AppId(), std::string("{}"),
                    [callback = std::move(callback), onFailure = std::move(onFailure)](bool ok, const Servertime* data) {
                        if (!ok) {
                            if (onFailure) onFailure();
                            return;
                        }
                        // Stored before `callback` runs, so that the callback can already rely on
                        // Tools::serverTime. Without a Tools instance only the callback gets the
                        // value.
                        if (Tools* tools = Tools::Instance()) tools->serverTime = data->servertime;
                        if (callback) callback(data->servertime);
                    });
}

void HttpWithdrawal::Login(std::function<void(std::int32_t)> loginBack, std::int32_t loginType,
                           std::optional<std::string> token, std::optional<std::string> openid) {
    // This public form raises HttpOK on each successful login; SendLogin itself never counts but
    // leaves that to the `count` it is given.
    SendLogin(loginType, std::move(token), std::move(openid), std::move(loginBack), nullptr, [] { ++HttpOK; });
}

// Builds the login request, notes how the local balance stood when it left, and passes both to
// HandleLogin with the answer. Failure calls `onFailure` alone: no account data changes and
// neither `loginBack` nor `count` runs.
void HttpWithdrawal::SendLogin(std::int32_t loginType, std::optional<std::string> token,
                               std::optional<std::string> openid, std::function<void(std::int32_t)> loginBack,
                               std::function<void()> onFailure, std::function<void()> count) {
    RequestLogin request;
    request.app_id = AppId();
    request.platform = loginType;
    // For a guest (type 0) these four fields are left as RequestLogin sets them up. For other
    // types a missing token or openid is sent as the empty text.
    if (loginType != 0) {
        request.token = token.value_or("");
        request.openid = openid.value_or("");
        request.name = "";
        request.avatar_url = "";
    }
    request.device_id = WithdrawalData::GerDevicId();
    request.country = "cn";
    request.adid = "";
    request.app_version = std::to_string(SdkData::Current().VersionCode);
    // A guest request carries no openid at all; one that is present counts even when empty
    // only if it is not the empty text.
    std::optional<std::string> sentOpenid = loginType != 0 ? std::optional<std::string>(request.openid) : std::nullopt;
    // The answer tells the balance of the moment the backend read it; a credit until then may
    // be newer than that.
    const bool unconfirmedAtSend = MoneyUnconfirmed();
    // Catches an upload that starts and is confirmed while the login is on its way. Example: the
    // login leaves at balance 10, a credit makes it 12 and its upload is confirmed, then the login
    // answers 10. MoneyUnconfirmed() is false at both ends, but the serial has moved, so 12 is
    // kept.
    const std::uint64_t serialAtSend = m_moneySerial;
    zp::Ref<HttpWithdrawal> self(this);
    POST<LoginModel>(URL_LOGIN, zp::json::ToJsonText(request),
                     [self, loginType, sentOpenid, unconfirmedAtSend, serialAtSend, loginBack = std::move(loginBack),
                      onFailure = std::move(onFailure), count = std::move(count)](bool ok, const LoginModel* model) {
                         // `model` is null on failure, so this return has to come before anything
                         // that reads it.
                         if (!ok) {
                             if (onFailure) onFailure();
                             return;
                         }
                         if (!self) return;
                         // One sign is enough: unconfirmed when the login left, an upload asked
                         // for since, or unconfirmed now. Treating the balance as unconfirmed
                         // costs at most an extra upload, while the opposite mistake could drop a
                         // credit.
                         const bool unconfirmed =
                             unconfirmedAtSend || serialAtSend != self->m_moneySerial || MoneyUnconfirmed();
                         self->HandleLogin(*model, loginType, sentOpenid, unconfirmed, loginBack, count);
                     });
}

// Takes a successful login over into the local state. The order matters: the user id is set before
// the upload, because PostUpdateUser puts GetUserId() into its request, and the balance is set
// before it, because SendMoney reads the current one. `loginBack` and `count` come last, when
// account and balance are in place.
void HttpWithdrawal::HandleLogin(const LoginModel& model, std::int32_t loginType,
                                 const std::optional<std::string>& openid, bool moneyUnconfirmed,
                                 const std::function<void(std::int32_t)>& loginBack,
                                 const std::function<void()>& count) {
    if (!openid || !openid->empty()) StatisticUtil::sendEvent("weixin_login");
    // Money the backend has not taken yet stays: the larger balance is kept and uploaded.
    // Once confirmed, the backend's balance is the truth (a withdrawal lowers it there).
    const float local = DataManager::getCurrentMoney();
    // Compared as float, the type of the local balance. With unconfirmed money, local 12 against
    // an answer of 10 keeps 12, and local 8 against 10 takes 10. With everything confirmed, local
    // 12 against 10 takes 10.
    const bool keepLocal = moneyUnconfirmed && local > static_cast<float>(model.money);
    // A zero from the backend does not mark a new player when local money is kept: somebody who
    // earned 0.3 before the login was answered gets no event.
    if (model.money == 0 && !keepLocal) {
        newPlayerLoggedIn().Invoke();
        LogUtil::D("新人", "");
    }
    WithdrawalData::SetUserID(model.ID);
    WithdrawalData::SetUserName(model.name);
    WithdrawalData::SetUserImage(model.avatar_url);
    WithdrawalData::openId = model.openid;
    StatisticUtil::UserSet("new_user_id", model.ID);
    StatisticUtil::login(std::to_string(model.ID));
    AfStatisticUtil::setCustomerUserId(std::to_string(model.ID));
    if (loginType == 1) LogUtil::D("微信登陆成功", "");
    LogUtil::D("登陆接口", RequestText::RedactForLog(zp::json::ToJsonText(model)));
    WithdrawalData::SetUserMoney(keepLocal ? local : static_cast<float>(model.money));
    // While money is unconfirmed the answer is not recorded as confirmed, even if its balance was
    // the one taken; the answer to the upload does that. Otherwise the backend's own figure is
    // stored, so that MoneyUnconfirmed() turns false without another request.
    if (moneyUnconfirmed) {
        UploadMoney();
    } else {
        zp::PlayerPrefs::SetFloat(KEY_MONEY_CONFIRMED, static_cast<float>(model.money));
    }
    if (loginBack) loginBack(-1);
    if (count) count();
}


// Goes to the HTTP client directly instead of through BuildGet and Send: the address is a complete
// one from the settings, and the echo service gets neither the session cookie nor the app headers.
// The answer is plain text, so nothing is decrypted. `done` also runs after a failure, with an
// empty text.
void HttpWithdrawal::GetIP(std::function<void(std::string)> done) {
    HttpRequest request = HttpRequest::Get(BuildConfig::Current().Text(BuildConfig::Key::IpEchoUrl));
    RequestText::ApplyTimeLimits(request);
    zp::net::HttpClient& client = zp::net::HttpSystem::Install(GetRuntime()).Client();
    zp::Ref<HttpWithdrawal> self(this);
    client.Start(std::move(request), [self, done = std::move(done)](HttpResponse response) {
        if (!self) return;
        std::string address;
        if (CheckStatus(response)) address = AddressFrom(response.body);
        if (done) done(std::move(address));
    });
}

// Two requests in a row: the echo service first, then the backend with the address found. A failed
// lookup does not stop the second one, which then carries an empty user_ip. The user id is read
// when the address arrives, not when this is called.
void HttpWithdrawal::GetIpinfo() {
    zp::Ref<HttpWithdrawal> self(this);
    GetIP([self](std::string address) {
        if (!self) return;
        IpinfoModel request;
        request.user_id = WithdrawalData::GetUserId();
        request.app_id = AppId();
        request.user_ip = std::move(address);
        self->POST<Ipdata>(URL_IPINFO, zp::json::ToJsonText(request), [self](bool ok, const Ipdata* data) {
            // A failed answer leaves the region of an earlier lookup in place.
            if (ok && self) self->Remote = data->Region;
        });
    });
}

bool HttpWithdrawal::isRemoteAreas() const { return RegionRule::isRemoteAreas(Remote.value_or("")); }

void HttpWithdrawal::UpdateUserInfo(float money) {
    // Any negative value is only a signal and is never sent; the listener set up in Awake passes
    // -1. Zero is a real amount and is posted as 0.
    if (money < 0) {
        UploadMoney();
        return;
    }
    // Sent outside the upload's bookkeeping: no retry follows a failure, and success does not
    // change the confirmed balance.
    PostUpdateUser(money, nullptr);
}

// Shared by the single send and the balance upload. The record in the answer is ignored; only its
// success counts. If the body cannot be encrypted, `answered` hears false before this method
// returns, so callers must have their state ready beforehand.
void HttpWithdrawal::PostUpdateUser(float money, std::function<void(bool)> answered) {
    UpdateUser request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    const SdkAll* sdk = SdkAll::Instance();
    request.app_version = sdk ? sdk->VERSION_CODE : std::string(SdkAll::DEFAULT_VERSION_CODE);
    request.money = money;
    request.rv_count = DataManager::getRvCount();
    request.name = "";
    POST<LoginModel>(URL_UPDATEUSERINFO, zp::json::ToJsonText(request),
                     [answered = std::move(answered)](bool ok, const LoginModel*) {
                         if (ok) LogUtil::D("更新数据", "");
                         if (answered) answered(ok);
                     });
}

// --- the balance upload ---

bool HttpWithdrawal::MoneyUnconfirmed() {
    // Compared as texts with two decimals, so that float noise does not count as a difference: 0.3
    // and 0.3000001 both give "0.30", while 12.5 against 12 gives "12.50" and "12.00". A balance
    // below the confirmed one is unconfirmed too, since any difference counts.
    return zp::FormatFixed(DataManager::getCurrentMoney(), 2) !=
           zp::FormatFixed(zp::PlayerPrefs::GetFloat(KEY_MONEY_CONFIRMED, 0), 2);
}

std::chrono::milliseconds HttpWithdrawal::MoneyRetryDelay(int failedAttempts) {
    // The clamp keeps the shift within 0 to 6 for any input. One failure gives 1 s, four give 8 s,
    // six give 32 s; from seven on the 64 s are cut to 60 s.
    const int doublings = std::clamp(failedAttempts - 1, 0, 6);
    return std::min(std::chrono::milliseconds(1000) * (1 << doublings), std::chrono::milliseconds(60'000));
}

void HttpWithdrawal::UploadMoney() {
    // Raised even when SendMoney returns at once because an upload is on its way: the changed
    // serial is how MoneyAnswered learns that it has to send again.
    ++m_moneySerial;
    SendMoney();
}

void HttpWithdrawal::SendMoney() {
    // Two uploads on their way could reach the backend in either order and leave the older
    // balance there; the one on its way sends the newest when it is answered.
    if (m_moneyInFlight) return;
    // A new request replaces the waiting retry and leaves now, so that the two cannot both fire.
    // The failure count stays, so another failure continues with the longer delay. The name must
    // match the one given to Invoke in MoneyAnswered.
    if (m_moneyRetryPending) {
        CancelInvoke("RetryMoney");
        m_moneyRetryPending = false;
    }
    // Set before the request is built: when the encryption fails, MoneyAnswered runs inside
    // PostUpdateUser and clears the flag. Set afterwards, it would stay true and block every later
    // upload.
    m_moneyInFlight = true;
    const std::uint64_t serial = m_moneySerial;
    const float money = DataManager::getCurrentMoney();
    zp::Ref<HttpWithdrawal> self(this);
    // Serial and amount are captured as they were on sending, because both may have moved on by
    // the time the answer comes.
    PostUpdateUser(money, [self, serial, money](bool ok) {
        if (self) self->MoneyAnswered(serial, money, ok);
    });
}

void HttpWithdrawal::MoneyAnswered(std::uint64_t serial, float sent, bool ok) {
    // Cleared first on either outcome; otherwise the SendMoney further down would return without
    // sending.
    m_moneyInFlight = false;
    if (!ok) {
        ++m_moneyFailures;
        const std::chrono::milliseconds delay = MoneyRetryDelay(m_moneyFailures);
        zp::Log::Warning("HttpWithdrawal: the balance upload failed; it is sent again in " +
                         std::to_string(delay.count()) + " ms");
        m_moneyRetryPending = true;
        // Invoke takes seconds, hence the division: 2000 ms become 2.0.
        Invoke("RetryMoney", static_cast<float>(delay.count()) / 1000.0f, [this] {
            // Cleared before SendMoney, which would otherwise take this very call for a retry
            // still waiting and cancel it.
            m_moneyRetryPending = false;
            SendMoney();
        });
        return;
    }
    m_moneyFailures = 0;
    // The amount sent is recorded, not the current balance. If 10 was sent and the balance has
    // become 12 meanwhile, 10 is confirmed and the check below sends 12.
    zp::PlayerPrefs::SetFloat(KEY_MONEY_CONFIRMED, sent);
    // A credit (or a login) came while this one was on its way: its balance is not the latest.
    if (serial != m_moneySerial || MoneyUnconfirmed()) SendMoney();
}

// An accepted withdrawal is followed by a fresh history, and `callBack` hears the result of that
// second request. So true means that the history is up to date as well, and false may also come
// from the history request after the withdrawal was accepted.
void HttpWithdrawal::requestCash(float cash, std::int32_t withdrawltype, std::function<void(bool)> callBack) {
    StatisticUtil::userAdd({{"withdraw_type", cash}});
    UploadWithdrawal request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.wd_type = withdrawltype;
    request.withdraw_value = cash;
    request.openid = WithdrawalData::openId.value_or("");
    // The user id stays out of the log, as in the answers.
    LogUtil::D("上报的数据", std::to_string(request.app_id) + "-" + RequestText::kRedacted + "-" +
                                std::to_string(withdrawltype) + "-" + Decimal(cash));
    zp::Ref<HttpWithdrawal> self(this);
    POST<UploadWithdrawal>(URL_WITHDRAW, zp::json::ToJsonText(request),
                           [self, callBack = std::move(callBack)](bool ok, const UploadWithdrawal*) {
                               if (ok && self) {
                                   self->getCash(callBack);
                               } else if (callBack) {
                                   callBack(false);
                               }
                           });
}

void HttpWithdrawal::getCash(std::function<void(bool)> callBack) {
    RequestHistory(std::move(callBack), [](bool ok) {
        if (ok) ++HttpOK;
    });
}

// Fetches the withdrawal history and rebuilds WithdrawalData::BigmySuccessAndIn from it. Counting
// is left to `answered`, which hears only whether an answer came; `callBack` runs after the
// records are in place.
void HttpWithdrawal::RequestHistory(std::function<void(bool)> callBack, std::function<void(bool)> answered) {
    WithDrawResponse request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.wd_type = 1;
    // Makes the list present but empty in the request, rather than absent.
    request.GetUserWithdrawResp.emplace();
    POST<WithDrawResponse>(
        URL_USERWITHDRAW, zp::json::ToJsonText(request),
        [callBack = std::move(callBack), answered = std::move(answered)](bool ok, const WithDrawResponse* answer) {
            if (answered) answered(ok);
            if (!ok) {
                if (callBack) callBack(false);
                return;
            }
            // Cleared only once an answer is there, so a failed request keeps the earlier records,
            // and before the check for a missing list, so that an empty history really empties it.
            WithdrawalData::BigmySuccessAndIn.clear();
            if (!answer->GetUserWithdrawResp) {
                // An answer without a list is an empty history; whoever waits still hears it.
                if (callBack) callBack(true);
                return;
            }
            double applied = 0;
            double paid = 0;
            // Counts every entry, whatever its status, unlike the sums. Entries of 0.3 with status
            // 2, 100 with status 1 and 5 with status 3 give applied 100.3, paid 0.3 and count 3.
            const auto count = static_cast<std::int32_t>(answer->GetUserWithdrawResp->size());
            std::vector<Amount> amounts;
            for (const WithDrawResponseData& entry : *answer->GetUserWithdrawResp) {
                // Status 2 goes into both sums and into `amounts`, status 1 only into the applied
                // sum. Both are kept in the list; entries with another status are not.
                if (entry.status == 2) {
                    applied += entry.withdraw_value;
                    paid += entry.withdraw_value;
                    WithdrawalData::BigmySuccessAndIn.push_back(entry);
                    LogUtil::D("大额提现记录", Decimal(entry.withdraw_value));
                    amounts.push_back(Amount{entry.withdraw_value});
                } else if (entry.status == 1) {
                    applied += entry.withdraw_value;
                    WithdrawalData::BigmySuccessAndIn.push_back(entry);
                    LogUtil::D("大额提现中记录", Decimal(entry.withdraw_value));
                }
            }
            StatisticUtil::UserSetOnce("tixian_apply_number", applied);
            StatisticUtil::UserSetOnce("tixian_apply_times", count);
            StatisticUtil::UserSetOnce("tixian_account_number", paid);
            if (!amounts.empty()) WithdrawalData::getWithdrawStatus(amounts);
            if (callBack) callBack(true);
        });
}

void HttpWithdrawal::SetUserActivityDay(std::int32_t day, std::function<void(bool)> done) {
    ActivityModel request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.level = 0;
    // For -1 the field is left unset instead of sending -1 as a number of days.
    if (day != -1) request.days = day;
    POST<ActivityDays>(URL_SETACTIVITY, zp::json::ToJsonText(request),
                       [done = std::move(done)](bool ok, const ActivityDays* answer) {
                           if (ok) {
                               WithdrawalData::ActivityDayNumber = answer->days;
                               LogUtil::D("老接口的天数上传给新服务", std::to_string(answer->days));
                           }
                           if (done) done(ok);
                       });
}

void HttpWithdrawal::ReportActiveDay(std::function<void(bool)> done) { SetUserActivityDay(-1, std::move(done)); }

void HttpWithdrawal::GetUserActivityDay(std::int32_t) {
    RequestActivityDays([](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestActivityDays(std::function<void(bool)> answered) {
    ActivityModel request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    zp::Ref<HttpWithdrawal> self(this);
    POST<ActivityDays>(URL_GETACTIVITY, zp::json::ToJsonText(request),
                       [self, answered = std::move(answered)](bool ok, const ActivityDays* answer) {
                           // Runs before ActivityDayNumber takes the new value, the reverse of
                           // SetUserActivityDay: a handler that reads the number here still sees
                           // the old one.
                           if (answered) answered(ok);
                           if (!ok) return;
                           const int count = self ? ++self->m_activityCount : 0;
                           LogUtil::D("获取连续活跃天数", std::to_string(count));
                           WithdrawalData::ActivityDayNumber = answer->days;
                       });
}

// Stores a single pair, sent as a list of one. `action` runs only on success; a failure is not
// reported to the caller.
void HttpWithdrawal::SetKeyValue(const std::string& key, const std::string& value, std::function<void()> action) {
    UserDataModel<std::vector<GetUserDataModelKV>> request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.data = std::vector<GetUserDataModelKV>{{key, value}};
    POST<zp::json::Json>(URL_USER_DATA, zp::json::ToJsonText(request),
                         [action = std::move(action)](bool ok, const zp::json::Json*) {
                             if (ok && action) action();
                         });
}

void HttpWithdrawal::GetKeyValue(const std::string& key, std::function<void(std::optional<std::string>)> call) {
    GetUserDataModel<std::vector<std::string>> request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.key = {key};
    using Answer = UserDataModel<std::vector<GetUserDataModelKV>>;
    POST<Answer>(URL_GET_USER_DATA, zp::json::ToJsonText(request),
                 [call = std::move(call)](bool ok, const Answer* answer) {
                     // On failure `call` is not run at all, so an empty optional means that the
                     // backend answered and has no value, not that it was out of reach.
                     if (!ok) return;
                     if (!answer->data || answer->data->empty()) {
                         if (call) call(std::nullopt);
                         return;
                     }
                     // One key was asked for, so only the first record is read. The reference
                     // points into the decoded answer, which lives only as long as this handler;
                     // `call` receives its own copy.
                     const std::string& value = answer->data->front().data_v;
                     LogUtil::D("获取参数--》", value);
                     if (call) call(value);
                 });
}

// Touches no local data: clearing it is up to `action`. While the component lives exactly one of
// the two handlers is due, and `failed` may run before this method returns if the request cannot
// be encrypted.
void HttpWithdrawal::RemoveUserData(std::function<void()> action, std::function<void()> failed) {
    ResetUser request;
    request.user_id = WithdrawalData::GetUserId();
    request.app_id = AppId();
    request.device_id = WithdrawalData::GerDevicId();
    POST<ResetUser>(URL_RESET_USER, zp::json::ToJsonText(request),
                    [action = std::move(action), failed = std::move(failed)](bool ok, const ResetUser*) {
                        if (ok && action) action();
                        if (!ok && failed) failed();
                    });
}
