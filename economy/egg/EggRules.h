// The egg game's sums and draws, apart from its dialog: the pools' texts, which eggs are the
// decoys and what they show.
#pragma once

#include "economy/Decimal.h"

#include "platform/core/Random.h"

#include <array>
#include <string>

namespace egg {

inline constexpr int kEggs = 3;
// The row the decoys' amount is drawn from starts here (the first two rows pay the first
// red packets, which would give the decoys away).
inline constexpr int kFirstDecoyRow = 2;

// `times` × `reward` in yuan, written with the row's own decimals: 0.25 × 2 is "0.50元",
// 0.010 × 4 is "0.040元".
std::string PoolText(const Decimal& reward, int times);

// An amount as an egg's prize shows it: two decimals and the unit.
std::string PrizeText(double amount);

// The two eggs that were not chosen, lower number first.
std::array<int, 2> OtherEggs(int chosen);

struct Decoys {
    // The reveal variant of each of the other eggs (lower number first): 1 and 2, one each.
    std::array<int, 2> variants{1, 2};
    // The reward table's row whose amount both decoys show; -1 when the table has no row.
    int row = -1;
};

// The decoys for a table of `rows` rows: the variants' order by one draw from {1, 2}, then
// one row from kFirstDecoyRow to rows - 1. A table too short for that (the packaged one never
// is) takes its row from the whole table.
Decoys DrawDecoys(zp::Random& random, int rows);

} // namespace egg
