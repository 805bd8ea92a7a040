// The reward table "File/number": arbitrary texts through RewardManager::ParseTable. A table
// it accepts must hold what the lookup relies on (ids in range, no negative amounts, bounds
// ascending), its amounts must print and parse back to the same decimals, and the lookup must
// pay the first row whose bound lies above the balance.
#include "FuzzSupport.h"

#include "economy/Decimal.h"
#include "economy/RewardInfo.h"
#include "economy/RewardManager.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

void CheckAmount(const Decimal& amount) {
    const std::optional<Decimal> back = Decimal::Parse(amount.ToString());
    if (!back || *back != amount || back->ToString() != amount.ToString()) {
        fuzz::Fail("an amount does not print and parse back to itself");
    }
}

// The lookup at `balance` against a plain scan of the rows.
void CheckLookup(RewardManager& manager, const std::vector<RewardInfo>& rows, float balance) {
    const RewardInfo got = manager.getNextReward(balance);
    const std::optional<Decimal> amount = Decimal::FromFloat(balance);
    if (!amount) return;  // NaN and out-of-range balances have their own rule
    for (const RewardInfo& row : rows) {
        if (*amount < row.money) {
            if (got.id != row.id || got.money != row.money || got.reward != row.reward) {
                fuzz::Fail("the lookup did not pay the first row above the balance");
            }
            return;
        }
    }
    if (got.id != RewardInfo::kFallbackId) fuzz::Fail("a balance past the last row did not get the fallback");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::optional<std::vector<RewardInfo>> rows = RewardManager::ParseTable(fuzz::Text(data, size), &error);
    if (!rows) {
        if (error.empty()) fuzz::Fail("a refused table came without a reason");
        return 0;
    }
    const Decimal zero;
    for (std::size_t i = 0; i < rows->size(); ++i) {
        const RewardInfo& row = (*rows)[i];
        if (row.id > RewardInfo::kLastTableId) fuzz::Fail("an id past the last table id was accepted");
        if (row.reward < zero || row.money < zero) fuzz::Fail("a negative amount was accepted");
        if (i > 0 && row.money < (*rows)[i - 1].money) fuzz::Fail("bounds out of order were accepted");
        CheckAmount(row.reward);
        CheckAmount(row.money);
        CheckAmount(row.withdraw);
    }

    // The lookup over this table, at every bound and just around it.
    RewardManager::mCurrentList = *rows;
    RewardManager::mListLoaded = true;
    RewardManager manager;  // not on a node: the lookup only reads the table
    CheckLookup(manager, *rows, 0.0f);
    for (const RewardInfo& row : *rows) {
        const float bound = row.money.ToFloat();
        CheckLookup(manager, *rows, bound);
        CheckLookup(manager, *rows, std::nextafter(bound, 0.0f));
        CheckLookup(manager, *rows, std::nextafter(bound, INFINITY));
    }
    return 0;
}
