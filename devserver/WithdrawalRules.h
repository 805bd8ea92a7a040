// What the backend allows of a withdrawal beyond the balance: tier withdrawals climb the
// ladder one tier at a time, each tier once and only with its active days; progress
// withdrawals take any positive amount.
#pragma once

#include "devserver/ConfigRecords.h"
#include "devserver/Storage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

class WithdrawalRules {
public:
    static constexpr std::int32_t kTierType = 1;
    static constexpr std::int32_t kProgressType = 5;
    // The most a balance may hold, in cents (10,000 yuan).
    static constexpr std::int64_t kMaxCents = 1'000'000;
    // The small first withdrawal (0.3 yuan): the client offers it only where the channel
    // enables it, so a ladder that starts with it may also be entered at the second tier.
    static constexpr std::int64_t kSmallFirstCents = 30;

    // The ladder is every tier of type 1, by amount.
    explicit WithdrawalRules(const std::vector<Withdrawal>& tiers);

    // Yuan to whole cents (nearest); nothing for NaN, infinities, negatives and amounts
    // beyond kMaxCents.
    static std::optional<std::int64_t> ToCents(double yuan);

    // Empty text when allowed, else why not. The balance is checked by the storage.
    //   type 1: the amount is a tier, the next after the highest tier already requested
    //     (before any: the first, or the second when the first is the small first
    //     withdrawal), and the user has the tier's active days.
    //   type 5: allowed.
    //   any other type: refused.
    std::string Check(const WithdrawalContext& context) const;

private:
    struct Step {
        std::int64_t cents = 0;
        int activityDays = 0;
    };
    int IndexOf(std::int64_t cents) const;

    std::vector<Step> m_ladder;
};

} // namespace zp::devserver
