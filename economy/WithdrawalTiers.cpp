/*
 * Works out the next withdrawal tier from the records in WithdrawalData and looks up its quotas in
 * the tier table by a one-decimal text key. Nothing is cached, so each query follows the current
 * records.
 */
#include "economy/WithdrawalTiers.h"

#include "economy/WithdrawalData.h"

#include <cstdio>

namespace WithdrawalTiers {

float Next(float start) {
    float m = start;
    for (const WithDrawResponseData& record : WithdrawalData::BigmySuccessAndIn) {
        const float value = static_cast<float>(record.withdraw_value);
        // With a start of 0.3 and records 150 and 100, m ends at 150 and the result is 200,
        // whatever the records' order.
        if (m <= value) m = value;
    }
    // The amounts are the ladder's own floats, compared exactly.
    if (m == 0.0f) return 0.3f;
    if (m == 0.3f) return 100.0f;
    if (m == 100.0f) return 150.0f;
    if (m == 150.0f) return 200.0f;
    if (m == 200.0f) return 300.0f;
    if (m == 300.0f) return 500.0f;
    if (m == 500.0f) return kDone;
    return m;
}

float PlayerStart() {
    const auto& offered = WithdrawalData::events().smallTierOffered;
    // An unset function has to be tested first, since calling it would throw.
    return offered && offered() ? 0.0f : 0.3f;
}

float PlayerNext() { return Next(PlayerStart()); }

std::string Key(float amount) {
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(amount));
    return text;
}

namespace {

const Withdrawal* PlayerNextEntry() {
    auto found = WithdrawalData::myConfigTask.find(Key(PlayerNext()));
    return found == WithdrawalData::myConfigTask.end() ? nullptr : &found->second;
}

} // namespace

int DaysForPlayerNext() {
    const Withdrawal* tier = PlayerNextEntry();
    return tier ? tier->activity_day : -1;
}

int RedsForPlayerNext() {
    const Withdrawal* tier = PlayerNextEntry();
    return tier ? tier->activity_rv : -1;
}

} // namespace WithdrawalTiers
