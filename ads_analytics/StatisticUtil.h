// The game's front to the analytics service: named events with typed properties (every event
// carries the super properties current at the moment of sending), user properties, and the
// ad revenue report.
#pragma once

#include "platform/sdk/AnalyticsTypes.h"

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
};
