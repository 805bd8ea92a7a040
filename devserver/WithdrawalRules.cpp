/*
 * Builds a sorted ladder of tier amounts once, then judges each tier withdrawal by its position on
 * it. Amounts are compared as whole cents, so a request must equal a tier exactly. Check changes
 * nothing and reports the first rule broken.
 */
#include "devserver/WithdrawalRules.h"

#include <algorithm>
#include <cmath>

namespace zp::devserver {

WithdrawalRules::WithdrawalRules(const std::vector<Withdrawal>& tiers) {
    for (const Withdrawal& tier : tiers) {
        if (tier.wd_type != kTierType) continue;
        if (std::optional<std::int64_t> cents = ToCents(tier.money); cents && *cents > 0) {
            m_ladder.push_back({*cents, tier.activity_day});
        }
    }
    // Check depends on this order: it reads a tier's index as its rank and front() as the smallest
    // amount.
    std::sort(m_ladder.begin(), m_ladder.end(), [](const Step& a, const Step& b) { return a.cents < b.cents; });
}

std::optional<std::int64_t> WithdrawalRules::ToCents(double yuan) {
    if (!std::isfinite(yuan) || yuan < 0) return std::nullopt;
    const double scaled = yuan * 100;
    if (scaled > static_cast<double>(kMaxCents) + 0.5) return std::nullopt;
    // Rounds because the product may fall just short: 0.29 * 100 is 28.999999999999996, which a
    // plain cast would make 28.
    return std::llround(scaled);
}

int WithdrawalRules::IndexOf(std::int64_t cents) const {
    for (std::size_t i = 0; i < m_ladder.size(); ++i) {
        if (m_ladder[i].cents == cents) return static_cast<int>(i);
    }
    return -1;
}

std::string WithdrawalRules::Check(const WithdrawalContext& context) const {
    if (context.wdType == kProgressType) return {};
    if (context.wdType != kTierType) return "unknown withdrawal type " + std::to_string(context.wdType);

    const int index = IndexOf(context.amountCents);
    if (index < 0) return "the amount is not a tier of the ladder";
    // Tiers no longer on the ladder (the records changed) do not count either way.
    int highest = -1;
    for (const WithdrawalRecord& previous : context.previous) {
        if (previous.wdType == kTierType) highest = std::max(highest, IndexOf(previous.amountCents));
    }
    if (index <= highest) return "that tier has been withdrawn already";
    const bool skipsSmallFirst = index == 1 && m_ladder.front().cents == kSmallFirstCents;
    // With tiers of 30, 100 and 500 cents and no earlier tier withdrawal, 30 and 100 pass; after
    // 100 only 500 does, as 30 was refused above.
    const bool next = highest >= 0 ? index == highest + 1 : index == 0 || skipsSmallFirst;
    if (!next) return "the lower tiers come first";
    const Step& step = m_ladder[static_cast<std::size_t>(index)];
    if (context.activeDays < step.activityDays) {
        return "the tier needs " + std::to_string(step.activityDays) + " active days";
    }
    return {};
}

} // namespace zp::devserver
