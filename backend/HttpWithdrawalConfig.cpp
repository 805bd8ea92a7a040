// The backend client's configuration requests: the remote configuration, the progress and
// task tables, the update record, the day tasks and the withdrawal tier table.
#include "backend/HttpWithdrawal.h"

#include "backend/HttpConstant.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawalSupport.h"
#include "backend/SdkData.h"
#include "device/LogUtil.h"
#include "economy/ProgressRewardManager.h"
#include "economy/WithdrawalData.h"
#include "state/DataManager.h"

#include "platform/json/JsonRecord.h"

#include <cstdio>

using namespace http_withdrawal_detail;

// Stand-alone form of RequestConfig. Each successful answer adds to HttpOK with no guard against
// repeats, whereas the start-up passes RequestConfig its own callback and counts through
// CountOnce.
void HttpWithdrawal::getConfig() {
    RequestConfig([](bool ok) {
        if (ok) ++HttpOK;
    });
}

// The configuration arrives as JSON text inside JSON: GET delivers the outer record, ParseValue
// reads a second ConfigDataInfo from its value text, and the data of that inner record is what
// gets saved.
void HttpWithdrawal::RequestConfig(std::function<void(bool)> answered) {
    GET<ConfigDataInfo>(URL_USER_CONFIG, std::string(HttpConstant::KEY_CONFIG), AppId(), std::string("{}"),
                        [answered = std::move(answered)](bool ok, const ConfigDataInfo* answer) {
                            // The caller hears the result of the request before the value text is
                            // parsed. A text that does not fit is therefore still an answered
                            // request, and the saved configuration stays as it was.
                            if (answered) answered(ok);
                            if (!ok) return;
                            if (auto inner = ParseValue<ConfigDataInfo>("config", answer->value)) {
                                HttpDataManager::saveConfig(inner->data);
                            }
                        });
}

void HttpWithdrawal::getProgressConfig() {
    GET<ProgressDataInfo>(URL_USER_CONFIG, std::string("xiaoetixian"), AppId(), std::string("{}"),
                          [](bool ok, const ProgressDataInfo* answer) {
                              if (!ok) return;
                              // Counted before the inner text is parsed, so a value that does not
                              // fit still adds to HttpOK and leaves the earlier ProgressInfo in
                              // place.
                              ++HttpOK;
                              if (auto inner = ParseValue<ProgressDataInfo>("xiaoetixian", answer->value)) {
                                  ProgressRewardManager::ProgressInfo = inner->data;
                              }
                          });
}

// Works like getProgressConfig, but a successful answer does not add to HttpOK.
void HttpWithdrawal::getProgressTaskConfig() {
    GET<ProgressTaskDataInfo>(URL_USER_CONFIG, std::string("tixiandang"), AppId(), std::string("{}"),
                              [](bool ok, const ProgressTaskDataInfo* answer) {
                                  if (!ok) return;
                                  if (auto inner = ParseValue<ProgressTaskDataInfo>("tixiandang", answer->value)) {
                                      WithdrawalData::getProgressTask(inner->data);
                                  }
                              });
}

void HttpWithdrawal::getUpdateConfig() {
    GET<ConfigModel>(URL_USER_CONFIG, std::string(HttpConstant::KEY_UPDATE), AppId(), std::string("{}"),
                     [](bool ok, const ConfigModel* answer) {
                         if (!ok) return;
                         // The outer and inner records have different types here: ConfigModel only
                         // carries the text, and the whole UpdateConfig parsed from it is saved.
                         if (auto update = ParseValue<UpdateConfig>("update", answer->value)) {
                             HttpDataManager::saveUpdateConfig(*update);
                         }
                     });
}

// ac runs only after a successful answer; a failed request drops it without a call.
void HttpWithdrawal::GetNeeBeeConfig(std::function<void()> ac) {
    RequestDayTask(std::move(ac), [](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestDayTask(std::function<void()> ac, std::function<void(bool)> answered) {
    // The answer comes later, so the callback tests this reference before it touches the counter.
    // The task tables are static and are filled even when the reference is empty; the logged count
    // is then 0.
    zp::Ref<HttpWithdrawal> self(this);
    GET<ConfigModel>(URL_USER_CONFIG, std::string("daytask"), AppId(), std::string("{}"),
                     [self, ac = std::move(ac), answered = std::move(answered)](bool ok, const ConfigModel* answer) {
                         if (answered) answered(ok);
                         if (!ok) return;
                         const int count = self ? ++self->m_neeBeeCount : 0;
                         LogUtil::D("neb", std::to_string(count));
                         // A text that does not fit keeps the previous myTaskday.
                         if (auto tasks = ParseValue<EveryTask>("daytask", answer->value)) {
                             WithdrawalData::myTaskday = std::move(*tasks);
                         }
                         // The raw text is handed on whether or not it parsed above, and ac runs
                         // in both cases, so ac must not take a fresh myTaskday for granted.
                         WithdrawalData::setConfigEveryTask(answer->value);
                         if (ac) ac();
                     });
}

// Keys have exactly one decimal: 5 gives "5.0", and 0.3 and 0.34 both give "0.3". A lookup in
// myConfigTask has to build its key in the same way, or it misses the tier.
std::string HttpWithdrawal::TierKey(double money) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", money);
    return text;
}

void HttpWithdrawal::GetUserConfig() {
    RequestTierTable([](bool ok) {
        if (ok) ++HttpOK;
    });
}

void HttpWithdrawal::RequestTierTable(std::function<void(bool)> answered) {
    zp::Ref<HttpWithdrawal> self(this);
    // Unlike the other configuration requests, the key comes from the SDK data and the last
    // argument is a default AppConfigRequest written as JSON.
    GET<AppConfigInfo>(URL_USER_CONFIG, SdkData::Current().configKey, AppId(), zp::json::ToJsonText(AppConfigRequest{}),
                       [self, answered = std::move(answered)](bool ok, const AppConfigInfo* answer) {
                           if (answered) answered(ok);
                           if (!ok) return;
                           const int count = self ? ++self->m_userConfigCount : 0;
                           LogUtil::D("userconfig", std::to_string(count));
                           std::optional<AppConfigInfo> table = ParseValue<AppConfigInfo>("userconfig", answer->value);
                           if (!table) return;
                           // The map is not cleared first, and emplace leaves present keys alone.
                           // A repeated request can thus add tiers but does not change those
                           // stored by an earlier answer.
                           for (const Withdrawal& tier : table->data.tixian) {
                               // Two tiers that read alike after rounding: the first one stays.
                               WithdrawalData::myConfigTask.emplace(TierKey(tier.money), tier);
                           }
                       });
}
