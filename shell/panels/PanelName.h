// The panels (dialogs) of the game. An enumerator's name is also the name of the panel's node
// and of the class that implements it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

// Every panel, written once: its enumerator (whose name is also the name of the panel's node
// and of the class that implements it) and its value. Values run from 0 without gaps, in
// the order of this list, so the names can be indexed by value.
#define ZEPHYRA_PANEL_NAMES(X)      \
    X(none, 0)                      \
    X(Panel_LevelUp, 1)             \
    X(Panel_Over, 2)                \
    X(Panel_Checkpoint, 3)          \
    X(Panel_Withdraw, 4)            \
    X(Panel_PassCheckpoint, 5)      \
    X(Panel_Restart, 6)             \
    X(Panel_Lottery, 7)             \
    X(Panel_Gold, 8)                \
    X(Panel_GameSite, 9)            \
    X(Panel_red_bag, 10)            \
    X(Panel_03, 11)                 \
    X(Panel_03_tips, 12)            \
    X(Panel_Phone, 13)              \
    X(Panel_Version, 14)            \
    X(Panel_Notice, 15)             \
    X(Panel_SkyCart, 16)            \
    X(Panel_FirstTree, 17)          \
    X(Panel_Red, 18)                \
    X(Panel_NewbieWithdraw, 19)     \
    X(Panel_Egg, 20)                \
    X(Panel_SignIn, 21)             \
    X(Panel_Progress, 22)           \
    X(Panel_red_bag_new, 23)

enum class PanelName : int {
#define ZEPHYRA_PANEL_ENUMERATOR(name, value) name = value,
    ZEPHYRA_PANEL_NAMES(ZEPHYRA_PANEL_ENUMERATOR)
#undef ZEPHYRA_PANEL_ENUMERATOR
};

// Indexed by value.
inline constexpr std::array kPanelNames = {
#define ZEPHYRA_PANEL_TEXT(name, value) std::string_view(#name),
    ZEPHYRA_PANEL_NAMES(ZEPHYRA_PANEL_TEXT)
#undef ZEPHYRA_PANEL_TEXT
};

namespace panel_name_detail {
constexpr bool ValuesRunWithoutGaps() {
    int index = 0;
#define ZEPHYRA_PANEL_CHECK(name, value) \
    if (static_cast<int>(PanelName::name) != index++) return false;
    ZEPHYRA_PANEL_NAMES(ZEPHYRA_PANEL_CHECK)
#undef ZEPHYRA_PANEL_CHECK
    return true;
}
static_assert(ValuesRunWithoutGaps(), "panel values run from 0 without gaps, in list order");
} // namespace panel_name_detail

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
