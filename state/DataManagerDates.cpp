// The player's dates: the first launch, the last login and the next-day return they reveal,
// all on the local wall clock of the runtime's clock.
#include "state/DataManager.h"

#include "device/LogUtil.h"
#include "platform/core/Clock.h"
#include "platform/store/PlayerPrefs.h"
#include "state/DataManagerSupport.h"

#include <chrono>
#include <cstdio>
#include <optional>

using namespace data_manager_detail;

namespace {

// Seconds since 1970-01-01 00:00 of the local wall clock.
std::int64_t LocalSeconds(zp::Clock& clock) {
    const std::int64_t millis = clock.UnixMillis();
    const std::int64_t seconds = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
    return seconds + clock.UtcOffsetSeconds();
}

std::string FormatLocal(std::int64_t localSeconds) {
    using namespace std::chrono;
    const std::int64_t days = localSeconds >= 0 ? localSeconds / 86400 : -((-localSeconds + 86399) / 86400);
    const std::int64_t inDay = localSeconds - days * 86400;
    const year_month_day date{sys_days{std::chrono::days{days}}};
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

// "yyyy-MM-dd HH:mm:ss" back to its date; nothing for any other text.
std::optional<std::chrono::year_month_day> ParseLocalDate(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    if (text.size() != 19 ||
        std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) {
        return std::nullopt;
    }
    if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                           std::chrono::day{static_cast<unsigned>(d)}};
    if (!date.ok()) return std::nullopt;
    return date;
}

int DayOfYear(const std::chrono::year_month_day& date) {
    using namespace std::chrono;
    return static_cast<int>((sys_days{date} - sys_days{date.year() / January / 1}).count()) + 1;
}

} // namespace

std::string DataManager::currentDateTimeText() { return FormatLocal(LocalSeconds(NowClock())); }

// --- dates ---

void DataManager::setCreateTime() {
    if (!PlayerPrefs::GetString(KEY_CREATE_TIME).empty()) return;
    PlayerPrefs::SetString(KEY_CREATE_TIME, currentDateTimeText());
    events().createTimeSet.Invoke();
}

std::string DataManager::getCreateTime() {
    std::string stored = PlayerPrefs::GetString(KEY_CREATE_TIME);
    return stored.empty() ? currentDateTimeText() : stored;
}

void DataManager::setLoginTime() {
    PlayerPrefs::SetString(KEY_LOGIN_TIME, currentDateTimeText());
    events().loginTimeSet.Invoke();
    if (PlayerPrefs::GetInt(KEY_TWO_OPEN, 0) == 1) return;

    const std::optional<std::chrono::year_month_day> login = ParseLocalDate(getLoginTime());
    const std::optional<std::chrono::year_month_day> created = ParseLocalDate(getCreateTime());
    if (!login || !created) {
        LogUtil::Error(kTag, "cannot read the launch dates back: " + getCreateTime() + " / " + getLoginTime());
        return;
    }
    // Next day of the same year: day-of-year numbers alone would also match a return a year
    // and a day later, which is no next-day return.
    if (login->year() == created->year() && DayOfYear(*login) - DayOfYear(*created) == 1) {
        events().attributionMilestone.Invoke("day2open");
        events().analyticsMilestone.Invoke("day2open");
        PlayerPrefs::SetInt(KEY_TWO_OPEN, 1);
    }
}

std::string DataManager::getLoginTime() {
    std::string stored = PlayerPrefs::GetString(KEY_LOGIN_TIME);
    return stored.empty() ? currentDateTimeText() : stored;
}
