// Base of every dialog: a view that PanelMgr creates by name, masks, layers and animates.
// A panel sets _type, _showStyle, _maskStyle, _openDuration and _cache in its OnInitFront
// (after the base) and its skin path in OnInitSkinFront; its OnInit calls the base, sizes the
// skin to the canvas and then does its own set-up.
// A panel that overrides one Close overload brings the other in with `using PanelBase::Close;`.
#pragma once

#include "shell/panels/PanelMgr.h"
#include "shell/panels/PanelName.h"
#include "shell/views/ViewBase.h"

#include "platform/core/Random.h"

#include <any>
#include <vector>

class PanelBase : public ViewBase {
public:
    // When true, destroying the panel leaves it registered instead.
    bool _cache = false;
    bool _isShow = false;
    PanelName _type = PanelName::none;
    // Kept for the panels; the mask style alone decides what a tap on the mask does.
    bool _isClickMaskColse = true;
    std::vector<PanelMgr::PanelShowStyle> PanelStyles;
    zp::Random random;
    PanelMgr::PanelShowStyle _showStyle = PanelMgr::PanelShowStyle::CenterScaleBigNomal;
    PanelMgr::PanelMaskSytle _maskStyle = PanelMgr::PanelMaskSytle::None;
    float _openDuration = 0.2f;  // seconds
    std::vector<std::any> _panelArgs;

    bool cache() const { return _cache; }
    bool isShow() const { return _isShow; }
    void SetIsShow(bool value) { _isShow = value; }
    PanelName type() const { return _type; }
    bool isClickMaskColse() const { return _isClickMaskColse; }
    PanelMgr::PanelShowStyle PanelShowStyle() const { return _showStyle; }
    PanelMgr::PanelMaskSytle PanelMaskStyle() const { return _maskStyle; }
    float OpenDuration() const { return _openDuration; }
    const std::vector<std::any>& panelArgs() const { return _panelArgs; }
    // The request's record for this panel (see PanelArgs.h); null when it came without one.
    template <PanelName Name>
    const PanelArgsOf<Name>* ArgsOf() const {
        return FindPanelArgs<Name>(_panelArgs);
    }

    // Stores the request's arguments and initialises the view.
    virtual void OnInit(std::vector<std::any> args);
    // Quiets the board: music off, coin effect hidden.
    virtual void OnShowing();
    // Only stores the arguments.
    virtual void OnResetArgs(std::vector<std::any> args);
    // The opening animation has ended.
    virtual void OnShowed();
    // Closes this panel with its show style played backwards.
    virtual void Close();
    virtual void Close(PanelName name);
    // Destroys this panel at once.
    virtual void CloseImmediate();
    virtual void OnHideFront();
    // The panel is about to be destroyed: the board comes back (balls free, music, coins).
    virtual void OnHideDone();

    // One of the seven show styles, uniformly, from a generator seeded afresh from the
    // runtime's random source.
    PanelMgr::PanelShowStyle GetShowStyle();
};
