/*
 * Turns rewards into yuan texts and picks the decoys' eggs, variants and table row, with the
 * caller's random generator as the only outside state.
 */
#include "economy/egg/EggRules.h"

#include "platform/json/NumberFormat.h"

#include <cstdint>
#include <limits>

namespace egg {

std::string PoolText(const Decimal& reward, int times) {
    const std::int64_t units = reward.Units();
    // An eighth of the range leaves room for factors up to 8, so the dialog's 1, 2 and 4 cannot
    // overflow the product.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 8;
    if (units > kLimit || units < -kLimit) {
        // Far beyond any red packet; write it at the row's scale all the same.
        return zp::FormatFixed(reward.ToDouble() * times, reward.Scale()) + "元";
    }
    return Decimal(units * times, reward.Scale()).ToString() + "元";
}

std::string PrizeText(double amount) { return zp::FormatFixed(amount, 2) + "元"; }

std::array<int, 2> OtherEggs(int chosen) {
    std::array<int, 2> others{};
    int n = 0;
    for (int egg = 0; egg < kEggs && n < 2; ++egg) {
        if (egg != chosen) others[static_cast<std::size_t>(n++)] = egg;
    }
    return others;
}

Decoys DrawDecoys(zp::Random& random, int rows) {
    Decoys decoys;
    const int k = random.Range(1, 3);
    decoys.variants = k == 2 ? std::array<int, 2>{2, 1} : std::array<int, 2>{1, 2};
    if (rows > kFirstDecoyRow) {
        // The upper bound is exclusive: 10 rows give a row from 2 to 9.
        decoys.row = random.Range(kFirstDecoyRow, rows);
    } else if (rows > 0) {
        decoys.row = random.Range(0, rows);
    }
    return decoys;
}

} // namespace egg
