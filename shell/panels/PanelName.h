// The panels (dialogs) of the game. An enumerator's name is also the name of the panel's node
// and of the class that implements it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

enum class PanelName : int {
    none = 0,
    Panel_LevelUp = 1,
    Panel_Over = 2,
    Panel_Checkpoint = 3,
    Panel_Withdraw = 4,
    Panel_PassCheckpoint = 5,
    Panel_Restart = 6,
    Panel_Lottery = 7,
    Panel_Gold = 8,
    Panel_GameSite = 9,
    Panel_red_bag = 10,
    Panel_03 = 11,
    Panel_03_tips = 12,
    Panel_Phone = 13,
    Panel_Version = 14,
    Panel_Notice = 15,
    Panel_SkyCart = 16,
    Panel_FirstTree = 17,
    Panel_Red = 18,
    Panel_NewbieWithdraw = 19,
    Panel_Egg = 20,
    Panel_SignIn = 21,
    Panel_Progress = 22,
    Panel_red_bag_new = 23,
};

// Indexed by value.
inline constexpr std::array<std::string_view, 24> kPanelNames = {
    "none",          "Panel_LevelUp",  "Panel_Over",      "Panel_Checkpoint",     "Panel_Withdraw",
    "Panel_PassCheckpoint", "Panel_Restart", "Panel_Lottery", "Panel_Gold",       "Panel_GameSite",
    "Panel_red_bag", "Panel_03",       "Panel_03_tips",   "Panel_Phone",          "Panel_Version",
    "Panel_Notice",  "Panel_SkyCart",  "Panel_FirstTree", "Panel_Red",            "Panel_NewbieWithdraw",
    "Panel_Egg",     "Panel_SignIn",   "Panel_Progress",  "Panel_red_bag_new",
};

// The enumerator's name; "none" for a value outside the table.
inline std::string_view PanelNameName(PanelName name) {
    const auto index = static_cast<std::size_t>(name);
    return index < kPanelNames.size() ? kPanelNames[index] : kPanelNames[0];
}

// The enumerator with exactly this name (a panel node's name), if any.
inline std::optional<PanelName> ParsePanelName(std::string_view text) {
    for (std::size_t i = 0; i < kPanelNames.size(); ++i) {
        if (kPanelNames[i] == text) return static_cast<PanelName>(i);
    }
    return std::nullopt;
}
