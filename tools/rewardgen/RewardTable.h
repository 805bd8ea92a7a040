// The reward table the game packages as "File/number": how much each red packet pays while
// the balance climbs towards, but never reaches, the first large withdrawal of 100 yuan.
#pragma once

#include <string>
#include <vector>

namespace rewardgen {

// Amounts in fen (0.01 yuan), so the table's decimals are exact by construction.
struct Row {
    int id = 0;          // red packet number, 1, 2, ...
    int index = 0;       // group of 50 red packets the row belongs to
    int rewardFen = 0;   // what this red packet pays
    int moneyFen = 0;    // balance after it: the row applies while the balance is below this
    int time = 0;        // rough seconds of play to get here (a red packet about every 30 s)
    int withdrawFen = 0; // what is still missing to 100 yuan
};

inline constexpr int kMaxRows = 5738;       // the game's last table id
inline constexpr int kCeilingFen = 10000;   // 100 yuan: out of reach by red packets alone
inline constexpr int kLastBoundFen = 9990;  // the bounds stop at 99.90

// The rows, always the same: integer arithmetic only.
std::vector<Row> BuildTable();

// "0.44" for 44 fen.
std::string YuanText(int fen);

// A JSON array, one row per line, amounts written as exact decimal text.
std::string ToJson(const std::vector<Row>& rows);

} // namespace rewardgen
