/*
 * Sends the game's events and user properties to the analytics service, and ad revenue to the
 * attribution service as well. Events pass through Track to SendTracked, user properties through
 * Service; both hand a closure to Consent::Deliver and look up the analytics service only when it
 * runs. SendTracked rebuilds the super properties for each event and registers them under one
 * mutex together with the send. ParseDateTime and RevenueText turn stored dates and revenue
 * figures into the one text form that the reports carry.
 */
#include "ads_analytics/StatisticUtil.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "backend/BuildConfig.h"
#include "device/AndroidSend.h"
#include "device/Consent.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "state/DataManager.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using zp::sdk::AnalyticsService;
using zp::sdk::DateTime;
using zp::sdk::Properties;
using zp::sdk::PropertyValue;

constexpr const char* kTag = "kestrel";

// Super properties are cleared and registered again before each event; two threads sending
// at once must not see each other's half-registered set.
std::mutex& SendMutex() {
    static std::mutex mutex;
    return mutex;
}

Properties BuildSuperProperties(AnalyticsService& service) {
    // Read once, so that "Dollar_number" and the threshold for "Active_days_100" below are based
    // on the same amount.
    const float money = DataManager::getCurrentMoney();
    Properties p;
    p.emplace_back("distinct_id", service.DistinctId());
    p.emplace_back("device_id", service.DeviceId());
    p.emplace_back("Dollar_number", money);
    p.emplace_back("Event_maxlevel", static_cast<std::int32_t>(DataManager::maxlevel()));
    p.emplace_back("Level_number", static_cast<std::int32_t>(DataManager::getLevel()));
    p.emplace_back("Score_number", static_cast<std::int32_t>(DataManager::getScore()));
    p.emplace_back("channel", AndroidSend::getNative("channel"));
    // At 99.5 the key is left out, at 100 it is present. Its absence is what makes SendTracked
    // clear the registered set.
    if (money >= 100) p.emplace_back("Active_days_100", std::to_string(WithdrawalData::ActivityDayNumber));
    const std::string created = DataManager::getCreateTime();
    if (auto date = StatisticUtil::ParseDateTime(created)) {
        p.emplace_back("regtime_new", std::move(*date));
    } else {
        // Left out rather than sent as a wrong date; the next valid text puts it back.
        zp::Log::Warning("StatisticUtil: the stored creation time is not a date-time; regtime_new left out");
    }
    return p;
}

// Every event carries the super properties as they are at the moment it is sent.
void SendTracked(const std::string& name, const Properties& properties) {
    const auto service = AnalyticsService::Current();
    // Read before locking, so that a read which itself sends an event cannot wait on us.
    const Properties fresh = BuildSuperProperties(*service);
    // Held from here through Track, so the clearing, the registering and the sending form one step
    // for other threads that send through here.
    std::lock_guard lock(SendMutex());
    // Registering merges, so a key that is gone now ("Active_days_100" below 100) must be
    // cleared first.
    for (const auto& [key, value] : service->SuperProperties()) {
        // One stale key is enough to clear the whole set, and the loop can stop there. When the
        // money falls from 120 to 80, "Active_days_100" is still registered but missing from
        // `fresh`, so everything is cleared and registered anew.
        if (!zp::sdk::FindProperty(fresh, key)) {
            service->ClearSuperProperties();
            break;
        }
    }
    service->RegisterSuperProperties(fresh);
    service->Track(name, properties);
}

// Nothing reaches the analytics service before the player agreed to the consent (Consent
// holds it until then).
void Track(std::string_view name, const Properties& properties) {
    LogUtil::D(kTag, name);
    // The event's own properties are copied now, but SendTracked reads the super properties at
    // delivery. An event held back until the consent therefore carries the state of that later
    // moment.
    Consent::Deliver([name = std::string(name), properties] { SendTracked(name, properties); });
}

// A call into the analytics service, after the consent.
template <class F>
void Service(F call) {
    // The service is looked up inside the closure, so a call that was held back goes to the one
    // current at delivery.
    Consent::Deliver([call = std::move(call)] { call(*AnalyticsService::Current()); });
}

void UserAddOne(const char* key) { StatisticUtil::userAdd({{key, std::int32_t{1}}}); }

void UserSetValue(std::string_view key, PropertyValue value) {
    Service([p = Properties{{std::string(key), std::move(value)}}](AnalyticsService& s) { s.UserSet(p); });
}

// Reads up to `maxDigits` digits at `pos`; nothing when there is none.
std::optional<int> ReadNumber(std::string_view text, std::size_t& pos, std::size_t maxDigits) {
    // Stops after `maxDigits` even when more digits follow: with a limit of 2, "123" gives 12 and
    // leaves `pos` at the 3 for the caller to reject. The callers ask for at most 9 digits, which
    // cannot overflow an int.
    std::size_t start = pos;
    int value = 0;
    while (pos < text.size() && pos - start < maxDigits && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start) return std::nullopt;
    return value;
}

// By this rule 2000 and 2024 are leap years, 1900 is not.
bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12, since it indexes the table; ParseDateTime tests that before it calls
// here.
int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

} // namespace

std::string StatisticUtil::APP_ID() { return BuildConfig::Current().Text(BuildConfig::Key::AnalyticsAppId); }

void StatisticUtil::sendEvent(std::string_view name, const Properties& properties) { Track(name, properties); }

void StatisticUtil::sendEventWithLevel(std::string_view name) {
    // The level is taken at the call, whereas the super property "Level_number" is read at
    // delivery, so the two can differ for an event that had to wait.
    Track(name, {{"level", static_cast<std::int32_t>(DataManager::getLevel())}});
}

void StatisticUtil::sendEventWithChannel(std::string_view value) {
    Track("channel", {{"channel", std::string(value)}});
}

void StatisticUtil::sendEventWithTabao(std::string_view value) { Track("tabao", {{"tabao", std::string(value)}}); }

void StatisticUtil::UserSetOnce(std::string_view key, const PropertyValue& value) {
    Service([p = Properties{{std::string(key), value}}](AnalyticsService& s) { s.UserSetOnce(p); });
}

void StatisticUtil::userAdd(const Properties& properties) {
    // The app id is read at the call and travels with the closure, unlike the service itself.
    Service([properties, project = APP_ID()](AnalyticsService& s) { s.UserAdd(properties, project); });
}

void StatisticUtil::adAdd() {
    // Raises the user's running total; the line after it sends an event of the same name, so the
    // ad appears in both places.
    UserAddOne("ad_count");
    sendEvent("ad_count");
}

void StatisticUtil::levelAdd() { UserAddOne("grade_number"); }

void StatisticUtil::gradeAdd() { UserAddOne("grade_time"); }

void StatisticUtil::failAdd() { UserAddOne("fail_time"); }

void StatisticUtil::addDebris(float d) { userAdd({{"phone_number", d}}); }

void StatisticUtil::moneyAdd(float m) {
    sendEvent("money_number", {{"money_number", m}});
    // The event carries the amount `m`, this property the whole balance. It sends what DataManager
    // holds now and adds nothing itself, so `m` is included only if it has already been stored.
    UserSetValue("user_dollar_number", DataManager::getCurrentMoney());
}

void StatisticUtil::scoreSet(int s) { UserSetValue("jifen_time", static_cast<std::int32_t>(s)); }

void StatisticUtil::maxScoreSet(int s) { UserSetValue("high_grade", static_cast<std::int32_t>(s)); }

void StatisticUtil::maxLevelSet(int l) { UserSetValue("high_jifen", static_cast<std::int32_t>(l)); }

void StatisticUtil::maxLevelAdd(int l) { UserSetValue("User_maxlevel", static_cast<std::int32_t>(l)); }

void StatisticUtil::sendCreateTime() {
    Properties p;
    if (auto created = ParseDateTime(DataManager::getCreateTime())) {
        p.emplace_back("create_time_new", std::move(*created));
    } else {
        zp::Log::Warning("StatisticUtil: the stored creation time is not a date-time; create_time_new not sent");
    }
    // Added outside the date check, so the channel is sent even when the creation time cannot be
    // read.
    p.emplace_back("channel", AndroidSend::getNative("channel"));
    Service([p = std::move(p)](AnalyticsService& s) { s.UserSetOnce(p); });
}

void StatisticUtil::sendLoginTime() {
    const std::string login = DataManager::getLoginTime();
    LogUtil::D("time<<<", login);
    auto date = ParseDateTime(login);
    if (!date) {
        zp::Log::Warning("StatisticUtil: the stored login time is not a date-time; not sent");
        return;
    }
    // Both keys carry the same parsed value.
    Service([p = Properties{{"last_login_time_new", *date}, {"last_login_time", *date}}](AnalyticsService& s) {
        s.UserSet(p);
    });
}

void StatisticUtil::sendILRD(const ImpressionInfo& info) {
    // The same impression goes out twice: here with typed numbers, and below to the attribution
    // service with every value as text.
    Track("vexel_ilrd", {
                            {"adunit_id", info.adunitId},
                            {"adunit_name", std::string()},
                            {"adunit_format", info.adunitFormat},
                            {"currency", info.currency},
                            {"publisher_revenue", info.publisherRevenue},
                            {"network_name", static_cast<std::int32_t>(info.networkFirmId)},
                            {"network_placement_id", info.networkPlacementId},
                            {"adgroup_name", std::string()},
                            {"adgroup_type", std::string()},
                            {"adgroup_priority", static_cast<std::int32_t>(info.adsourceIndex)},
                            {"precision", info.precision},
                            {"adgroup_id", info.adsourceId},
                            {"id", info.id},
                            {"segment_id", static_cast<std::int32_t>(info.segmentId)},
                        });
    // std::to_string would keep only six decimals and turn 0.0000004 into "0.000000", so the
    // revenue gets its own formatting. The text serves both "publisher_revenue" and "af_revenue".
    const std::string revenue = RevenueText(info.publisherRevenue);
    AfStatisticUtil::sendEventWithValues("Vexel_ilrd", {
                                                           {"adunit_id", info.adunitId},
                                                           {"adunit_name", ""},
                                                           {"adunit_format", info.adunitFormat},
                                                           {"currency", info.currency},
                                                           {"publisher_revenue", revenue},
                                                           {"network_name", std::to_string(info.networkFirmId)},
                                                           {"network_placement_id", info.networkPlacementId},
                                                           {"adgroup_name", ""},
                                                           {"adgroup_type", ""},
                                                           {"adgroup_priority", std::to_string(info.adsourceIndex)},
                                                           {"precision", info.precision},
                                                           {"adgroup_id", info.adsourceId},
                                                           {"id", info.id},
                                                           {"segment_id", std::to_string(info.segmentId)},
                                                           {"af_revenue", revenue},
                                                       });
}

void StatisticUtil::UserSet(std::string_view key, const PropertyValue& value) { UserSetValue(key, value); }

void StatisticUtil::login(std::string_view accountId) {
    Service([id = std::string(accountId)](AnalyticsService& s) { s.Login(id); });
}

void StatisticUtil::enableAutoTrack(int flags) {
    Service([flags](AnalyticsService& s) { s.EnableAutoTrack(flags); });
}

// A getter has to answer at once, so it asks the service directly and not through
// Consent::Deliver.
std::string StatisticUtil::getDistinctId() { return AnalyticsService::Current()->DistinctId(); }

std::string StatisticUtil::getDeviceId() { return AnalyticsService::Current()->DeviceId(); }

// Reads a date with an optional time and returns it in one padded form, or nothing if any part
// fails. "2024/3/5 7:08" becomes "2024-03-05 07:08:00": the year needs four digits, the other
// parts one or two, and missing seconds count as 0.
std::optional<DateTime> StatisticUtil::ParseDateTime(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::size_t pos = 0;
    // Moves `pos` only when the character is accepted. The optional seconds and fraction depend on
    // this, as a failed try leaves the position untouched.
    auto expect = [&](auto accept) {
        if (pos < text.size() && accept(text[pos])) {
            ++pos;
            return true;
        }
        return false;
    };
    auto dateSeparator = [](char c) { return c == '-' || c == '/' || c == '.'; };
    auto colon = [](char c) { return c == ':'; };

    const std::size_t yearStart = pos;
    const auto year = ReadNumber(text, pos, 4);
    // The count of digits is checked as well as the value, so "24-3-5" is refused and not taken
    // for the year 24.
    if (!year || pos - yearStart != 4 || !expect(dateSeparator)) return std::nullopt;
    const auto month = ReadNumber(text, pos, 2);
    if (!month || !expect(dateSeparator)) return std::nullopt;
    const auto day = ReadNumber(text, pos, 2);
    if (!day) return std::nullopt;
    int hour = 0, minute = 0, second = 0;
    // A date that ends here is complete and stands for midnight.
    if (pos < text.size()) {
        if (text[pos] != ' ' && text[pos] != 'T') return std::nullopt;
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == 'T')) ++pos;
        const auto h = ReadNumber(text, pos, 2);
        if (!h || !expect(colon)) return std::nullopt;
        const auto m = ReadNumber(text, pos, 2);
        if (!m) return std::nullopt;
        hour = *h;
        minute = *m;
        if (expect(colon)) {
            const auto s = ReadNumber(text, pos, 2);
            if (!s) return std::nullopt;
            second = *s;
            // Fractions of a second are dropped.
            if (expect([](char c) { return c == '.' || c == ','; })) {
                // Read only to move `pos` past the fraction. From a tenth digit on, the rest is
                // left over and the end check below refuses the text.
                if (!ReadNumber(text, pos, 9)) return std::nullopt;
            }
        }
        // Nothing may follow the time, so a zone mark as in "07:08:09Z" makes the whole text
        // invalid.
        if (pos != text.size()) return std::nullopt;
    }
    // The month is tested before DaysInMonth is reached, which keeps its table index in range. The
    // day limit follows the year: 2024-02-29 passes, 2023-02-29 does not.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", *year, *month, *day, hour, minute, second);
    return DateTime{buffer};
}

// Writes a revenue as plain decimal text without an exponent. It takes the significant digits and
// the exponent from printf's scientific form, then places the point by hand.
std::string StatisticUtil::RevenueText(double revenue) {
    if (!std::isfinite(revenue)) {
        zp::Log::Warning("StatisticUtil: an impression revenue that is not a number is reported as 0");
        return "0";
    }
    // Handled apart so that negative zero also gives "0", without a sign.
    if (revenue == 0) return "0";
    // d.dddddddddddddde±x: 15 significant digits, rounded.
    char buffer[40];
    // Rounding to 15 digits hides binary noise: 0.1 + 0.2 comes out as "0.3". The sign is dropped
    // here and put back when `out` is started.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(revenue));
    const std::string text = buffer;
    const std::size_t e = text.find('e');
    // Joins the digit before the point to those after it, skipping the point at index 1. For
    // 0.00123 the text is "1.23000000000000e-03", and the digits become "123" once the trailing
    // zeros are gone.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    const int exponent = std::atoi(text.c_str() + e + 1);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Zero or less means that the number is below 1 and needs zeros after the point.
    const int pointAt = exponent + 1;  // digits before the point
    std::string out = revenue < 0 ? "-" : "";
    const int count = static_cast<int>(digits.size());
    if (pointAt <= 0) {
        // With 0.00123 the exponent is -3 and pointAt is -2, so two zeros go in front of "123".
        out += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (pointAt >= count) {
        // With 1200 the digits are "12" and pointAt is 4, so the two zeros stripped above are put
        // back.
        out += digits + std::string(static_cast<std::size_t>(pointAt - count), '0');
    } else {
        const auto at = static_cast<std::size_t>(pointAt);
        // The point falls inside the digits: 12.5 has "125" and pointAt 2, which gives "12" and
        // "5" around it.
        out += digits.substr(0, at) + "." + digits.substr(at);
    }
    return out;
}
