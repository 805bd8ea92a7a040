// One row of the reward table "File/number": the red packet with this sequence number pays
// `reward` while the balance is below `money`.
#pragma once

#include "economy/Decimal.h"

struct RewardInfo {
    // Table ids count up from 1 and never pass kLastTableId; the fallback entry has kFallbackId.
    static constexpr int kLastTableId = 5738;
    static constexpr int kFallbackId = 5739;

    int id = 0;
    int index = 0;       // carried in the table, not read by the game
    Decimal reward;      // yuan paid by this red packet
    Decimal money;       // the row applies while the balance is below this (exclusive)
    int time = 0;        // carried in the table, not read by the game
    Decimal withdraw;    // carried in the table, not read by the game

    // What a balance past the last row gets: 0.010 yuan (three decimals in its text) under id
    // 5739, every other field zero.
    static RewardInfo Fallback() {
        RewardInfo info;
        info.id = kFallbackId;
        info.reward = Decimal(10, 3);
        return info;
    }
};
