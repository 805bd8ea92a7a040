// The game's front to the analytics service: named events with typed properties (every event
// carries the super properties current at the moment of sending), user properties, and the
// ad revenue report.
#pragma once

#include "platform/sdk/AnalyticsTypes.h"

#include <optional>
#include <string>
#include <string_view>

// One ad impression as the ad-mediation service describes it (filled by the ad facade).
struct ImpressionInfo {
    std::string adunitId;
    std::string adunitFormat;
    std::string currency;
    double publisherRevenue = 0;
    int networkFirmId = 0;
    std::string networkPlacementId;
    int adsourceIndex = 0;
    std::string precision;
    std::string adsourceId;
    std::string id;
    int segmentId = 0;
};

class StatisticUtil {
public:
    using Properties = zp::sdk::Properties;

    // The analytics project id (a build setting).
    static std::string APP_ID();

    static void sendEvent(std::string_view name, const Properties& properties = {});
    static void sendEventWithLevel(std::string_view name);
    static void sendEventWithChannel(std::string_view value);
    static void sendEventWithTabao(std::string_view value);
    static void UserSetOnce(std::string_view key, const zp::sdk::PropertyValue& value);
    static void userAdd(const Properties& properties);
    static void adAdd();
    static void levelAdd();
    static void gradeAdd();
    static void failAdd();
    static void addDebris(float d);
    static void moneyAdd(float m);
    static void scoreSet(int s);
    static void maxScoreSet(int s);
    static void maxLevelSet(int l);
    static void maxLevelAdd(int l);
    static void sendCreateTime();
    static void sendLoginTime();
    static void sendILRD(const ImpressionInfo& info);

    // --- direct calls into the analytics service ---
    // User property set.
    static void UserSet(std::string_view key, const zp::sdk::PropertyValue& value);
    // The account id (the backend user id after each login).
    static void login(std::string_view accountId);
    // Automatic tracking of app start (1) and app end (2).
    static void enableAutoTrack(int flags);
    static std::string getDistinctId();
    static std::string getDeviceId();

    // A stored date-time text ("2026-12-22 23:43:30", "2026/12/22 23:43:30", "2026-12-22T23:43:30",
    // a date alone) as the services' date-time; nothing for a text that is not a valid one.
    static std::optional<zp::sdk::DateTime> ParseDateTime(std::string_view text);
    // A revenue as the attribution service receives it: rounded to 15 significant digits and
    // written without an exponent ("0.00123", "12.5", "0"); "0" for a value that is not finite.
    static std::string RevenueText(double revenue);
};
