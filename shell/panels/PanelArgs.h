// What a request hands its panel, typed. A request carries either nothing or one record:
// the record of its panel's name, PanelArgsOf<Name>. Asking through the typed request
// (PanelMgr::ShowPanel<Name>(record)) and reading through the typed view (PanelBase::
// ArgsOf<Name>()) lets the compiler hold the caller and the panel to one shape, so no panel
// has to guess what an argument is. The primary template is the empty record of a panel that
// takes no arguments.
//
// A panel that takes arguments gets its record here, next to the names, as plain values
// (the shell knows no game type; a panel turns an int into its own enumeration). Defaults are
// the panel's values for a request made without arguments.
#pragma once

#include "shell/panels/PanelName.h"

#include <any>
#include <type_traits>
#include <vector>

template <PanelName Name>
struct PanelArgsOf {};

// The result dialog: the win view or the lose view.
template <>
struct PanelArgsOf<PanelName::Panel_PassCheckpoint> {
    bool isWin = false;
};

// The update dialog: whether "later" is offered (an optional update) or not (a forced one).
template <>
struct PanelArgsOf<PanelName::Panel_Version> {
    bool isForce = true;
};

// The red packet dialogs: the page they open on (1 locked, 2 open, 3 the floating envelope's).
template <>
struct PanelArgsOf<PanelName::Panel_red_bag> {
    int page = 1;
};
template <>
struct PanelArgsOf<PanelName::Panel_red_bag_new> {
    int page = 1;
};

// The red packet rain and its locked pages: where the reward comes from (a RewardLocation).
template <>
struct PanelArgsOf<PanelName::Panel_Red> {
    int location = 0;
};

// The lucky draw: whether it opens on the draw (true) or credits its reward at once.
template <>
struct PanelArgsOf<PanelName::Panel_Lottery> {
    bool isOpen = false;
};

// A request's argument list: the record, or nothing for a panel that takes no arguments.
template <PanelName Name>
std::vector<std::any> PanelArgs(PanelArgsOf<Name> record = {}) {
    if constexpr (std::is_empty_v<PanelArgsOf<Name>>) {
        return {};
    } else {
        return {std::any(std::move(record))};
    }
}

// The record a request's arguments carry for `Name`; null when there is none or it is not
// that panel's record (an untyped caller's mistake).
template <PanelName Name>
const PanelArgsOf<Name>* FindPanelArgs(const std::vector<std::any>& args) {
    return args.empty() ? nullptr : std::any_cast<PanelArgsOf<Name>>(&args.front());
}
