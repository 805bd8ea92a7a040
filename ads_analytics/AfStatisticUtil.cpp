/*
 * Wraps each attribution call in a closure for Consent::Deliver, which decides when it runs.
 */
#include "ads_analytics/AfStatisticUtil.h"

#include "device/Consent.h"

#include "platform/sdk/AttributionService.h"

#include <string>

// Like analytics, nothing reaches the attribution service before the player agreed to the
// consent.

void AfStatisticUtil::senEvent(std::string_view name) {
    // The name is copied into the closure, because a string_view may point at text that is gone by
    // the time the consent arrives.
    Consent::Deliver([name = std::string(name)] { zp::sdk::AttributionService::Current()->Event(name, {}); });
}

void AfStatisticUtil::sendEventWithValues(std::string_view name, const zp::sdk::TextValues& values) {
    Consent::Deliver(
        [name = std::string(name), values] { zp::sdk::AttributionService::Current()->Event(name, values); });
}

void AfStatisticUtil::setCustomerUserId(std::string_view id) {
    Consent::Deliver([id = std::string(id)] { zp::sdk::AttributionService::Current()->SetCustomerUserId(id); });
}
