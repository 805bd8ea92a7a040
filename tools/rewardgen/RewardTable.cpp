#include "tools/rewardgen/RewardTable.h"

#include <cstdint>

namespace rewardgen {
namespace {

// The ideal amount of red packet i is kFloor + E(i) micro-fen, where E starts at kStart and
// loses 1/kDecay of itself per red packet: about 0.45 yuan at first, falling smoothly to
// between one and two fen. Whole fen are handed out by carrying the remainder to the next
// row, so the amounts sum to the ideal curve and never rise by more than one fen.
constexpr std::int64_t kMicro = 1'000'000;
constexpr std::int64_t kFloor = 1'500'000;  // 1.5 fen
constexpr std::int64_t kStart = 43'000'000;  // + 43 fen at the start
constexpr std::int64_t kDecay = 150;

} // namespace

std::vector<Row> BuildTable() {
    std::vector<Row> rows;
    std::int64_t excess = kStart;
    std::int64_t carried = 0;
    int money = 0;
    for (int id = 1; id <= kMaxRows; ++id) {
        excess -= excess / kDecay;
        carried += kFloor + excess;
        const int reward = static_cast<int>(carried / kMicro);
        if (money + reward > kLastBoundFen) break;
        carried -= reward * kMicro;
        money += reward;
        Row row;
        row.id = id;
        row.index = (id - 1) / 50 + 1;
        row.rewardFen = reward;
        row.moneyFen = money;
        row.time = id * 30;
        row.withdrawFen = kCeilingFen - money;
        rows.push_back(row);
    }
    return rows;
}

std::string YuanText(int fen) {
    std::string text = std::to_string(fen / 100) + ".";
    const int cents = fen % 100;
    if (cents < 10) text += '0';
    text += std::to_string(cents);
    return text;
}

std::string ToJson(const std::vector<Row>& rows) {
    std::string out = "[\n";
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        out += "{\"id\":" + std::to_string(r.id) + ",\"index\":" + std::to_string(r.index) +
               ",\"reward\":" + YuanText(r.rewardFen) + ",\"money\":" + YuanText(r.moneyFen) +
               ",\"time\":" + std::to_string(r.time) + ",\"withdraw\":" + YuanText(r.withdrawFen) + "}";
        out += i + 1 < rows.size() ? ",\n" : "\n";
    }
    out += "]\n";
    return out;
}

} // namespace rewardgen
