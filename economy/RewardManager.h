// The reward table and its lookup: which red packet the player gets next at a balance. The
// table is the text resource "File/number", read once per game on the first lookup.
#pragma once

#include "economy/RewardInfo.h"
#include "shell/base/Singleton.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class RewardManager : public SingletonMono<RewardManager> {
public:
    static constexpr const char* kTablePath = "File/number";

    // The table's rows in ascending order of `money`, once loaded; callers read them and never
    // change them (the egg game picks decoy amounts from it by position). A table that could
    // not be read leaves it empty.
    static inline std::vector<RewardInfo> mCurrentList;
    // Whether mCurrentList holds the table of this game (ResetEconomyState lets it go).
    static inline bool mListLoaded = false;

    // The text of "File/number" (also written to the debug log, tag "number"); empty, with an
    // error logged, when the resource cannot be loaded.
    std::string readFile();
    // The rows of readFile(); empty, with an error logged, when the text is not a valid table.
    std::vector<RewardInfo> getAllReward();
    // The row whose `money` is the first one above `balance` (a balance equal to a row's bound
    // takes the next row); past the last row, or for an empty table, a fresh fallback entry.
    RewardInfo getNextReward(float balance);

    // Reads a table text: a JSON array of objects with "id", "index", "time" (integers) and
    // "reward", "money", "withdraw" (numbers, kept exactly as written); unknown keys are
    // ignored and a missing key leaves the field 0. A valid table has ids up to 5738,
    // amounts that are not negative and bounds in ascending order. Nothing, with the reason
    // in `error`, for anything else.
    static std::optional<std::vector<RewardInfo>> ParseTable(std::string_view text, std::string* error = nullptr);
};
