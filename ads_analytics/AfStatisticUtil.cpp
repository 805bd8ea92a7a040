#include "ads_analytics/AfStatisticUtil.h"

#include "platform/sdk/AttributionService.h"

void AfStatisticUtil::senEvent(std::string_view name) { zp::sdk::AttributionService::Current()->Event(name, {}); }

void AfStatisticUtil::sendEventWithValues(std::string_view name, const zp::sdk::TextValues& values) {
    zp::sdk::AttributionService::Current()->Event(name, values);
}

void AfStatisticUtil::setCustomerUserId(std::string_view id) {
    zp::sdk::AttributionService::Current()->SetCustomerUserId(id);
}
