// The ladder of tier withdrawals (0.3 -> 100 -> 150 -> 200 -> 300 -> 500 -> done) over what the
// backend told this run (WithdrawalData's tier withdrawals and tier table). The rules of
// WithdrawalBase and the active-day count of WithdrawalData both read it. Frame loop only.
#pragma once

#include <string>

namespace WithdrawalTiers {

// The ladder is finished.
inline constexpr float kDone = -1.0f;

// The tier after the largest of `start` and every succeeded or pending tier withdrawal:
// 0 -> 0.3, 0.3 -> 100, ..., 500 -> kDone; an amount off the ladder comes back unchanged.
float Next(float start);
// Where the player's ladder starts: 0 while the 0.3 yuan tier is offered (the board's
// lesstixian, WithdrawalData::events().smallTierOffered), 0.3 otherwise.
float PlayerStart();
// The player's next tier: Next(PlayerStart()).
float PlayerNext();
// The tier table's key of an amount: one decimal ("0.3", "100.0", "-1.0").
std::string Key(float amount);
// Active days, respectively red packets per day, that the player's next tier needs; -1 when
// the tier table has no entry for it (not received yet, or the ladder is done).
int DaysForPlayerNext();
int RedsForPlayerNext();

} // namespace WithdrawalTiers
