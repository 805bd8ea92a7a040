// The game's front to the attribution service.
#pragma once

#include "platform/sdk/AnalyticsTypes.h"

#include <string_view>

class AfStatisticUtil {
public:
    // Attribution event `name` with an empty value map.
    static void senEvent(std::string_view name);
    // Attribution event `name` with `values` (the ad revenue report sends this way).
    static void sendEventWithValues(std::string_view name, const zp::sdk::TextValues& values);
    // The customer user id (the backend user id after each login).
    static void setCustomerUserId(std::string_view id);
};
