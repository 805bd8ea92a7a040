// Opens and closes the game's dialogs by name. Only one panel is open at a time: a request
// made while any panel exists (open, or still playing its closing animation) waits in a
// first-in-first-out queue until that panel has been destroyed. Each panel gets a full-screen
// mask behind its skin, sits on the Panel layer and opens and closes with its show style.
// Frame-loop thread only (ad callbacks come over with runOnMainThread first).
#pragma once

#include "shell/base/GameEvent.h"
#include "shell/panels/PanelArgs.h"
#include "shell/panels/PanelName.h"

#include "platform/core/Object.h"

#include <any>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class PanelBase;

// A queued request: the panel and the arguments it was asked for with.
struct CacheClass {
    PanelName panelName = PanelName::none;
    std::vector<std::any> objectValue;

    CacheClass() = default;
    CacheClass(PanelName name, std::vector<std::any> value) : panelName(name), objectValue(std::move(value)) {}
};

class PanelMgr {
public:
    // How a panel comes in (and, played backwards, goes out).
    enum class PanelShowStyle : int {
        Nomal = 0,
        CenterScaleBigNomal = 1,
        UpToSlide = 2,
        DownToSlide = 3,
        LeftToSlide = 4,
        RightToSlide = 5,
        SomeplaceToSlide = 6,
    };
    static constexpr int kShowStyleCount = 7;

    // The mask behind a panel: how dark it is and whether tapping it closes the panel.
    enum class PanelMaskSytle : int {
        None = 0,
        OpacityNone = 1,
        Opacity = 2,
        TranslucenceNone = 3,
        Translucence = 4,
        LucencyNone = 5,
        Lucency = 6,
    };

    static float MaskAlpha(PanelMaskSytle style);
    static bool MaskTapCloses(PanelMaskSytle style);

    // How far the slides start off screen, in canvas units.
    static constexpr float kSlideDistance = 1000;
    // SomeplaceToSlide draws its point from x in [0, 1919] and y in [0, 1079].
    static constexpr int kSomeplaceWidth = 1920;
    static constexpr int kSomeplaceHeight = 1080;

    // Made on first use, alive for the run.
    static PanelMgr* GetInstance();
    static bool hasInstance();
    // Drops the manager; the next GetInstance makes a fresh one (ResetShellState).
    static void ResetInstance();

    std::function<void()> ActionShow;  // after each request that displays a panel
    std::function<void()> ActionHide;  // after each close request

    // What happens to panels, for whoever follows them without the panels knowing (the board
    // quiets itself while a dialog is up, the run's report counts them):
    //   Requested  every ShowPanel call, with its arguments, before it is queued or shown,
    //              whether or not a panel of that name is registered;
    //   Showing    a panel is on screen and starts opening (its OnShowing);
    //   HideDone   a panel has finished closing (its OnHideDone), just before it goes.
    GameEvent<PanelName, const std::vector<std::any>&> Requested;
    GameEvent<PanelName> Showing;
    GameEvent<PanelName> HideDone;
    // The panels that exist, open or closing.
    std::map<PanelName, zp::Ref<PanelBase>> panels;
    // Requests waiting for the open panel to go, oldest first, one per name.
    std::deque<CacheClass> cachePanel;
    // Open panels in drawing order, topmost last.
    std::vector<zp::Ref<PanelBase>> panelsDethList;
    // The most recently shown panel.
    zp::Ref<PanelBase> current;

    void ShowPanel(PanelName panelName, std::vector<std::any> panelArgs);
    // The typed request: the panel's own record (PanelArgs.h), nothing for a panel without one.
    template <PanelName Name>
    void ShowPanel(PanelArgsOf<Name> record = {}) {
        ShowPanel(Name, PanelArgs<Name>(std::move(record)));
    }
    void HidePanel(PanelName type);
    // Destroys at once (no animation), then shows the next queued request.
    void DestroyPanel(PanelName type);
    void CloseAllPanel();
    // Brings a panel to the top of the depth list and redraws the panels in that order.
    void ChangePanelDeth(PanelBase* panel);

    void StartShowPanel(PanelBase* panel, PanelShowStyle style, bool isOpen);
    void ShowNomal(PanelBase* panel, bool isOpen);
    void CenterScaleBigNomal(PanelBase* panel, bool isOpen);
    void LeftAndRightToSlide(PanelBase* panel, bool isRight, bool isOpen);
    void TopAndDownToSlide(PanelBase* panel, bool isTop, bool isOpen);
    void SomeplaceToSlide(PanelBase* panel, bool isOpen);

    // Hangs the full-screen mask under the panel's node and puts the panel on the Panel layer.
    void MaskStyle(PanelBase* panel);

    void Destroy() {}

private:
    static std::unique_ptr<PanelMgr>& Slot();

    // The completion of an animated open (OnShowed) or close (DestroyPanel).
    static std::function<void()> AnimationDone(PanelBase* panel, bool isOpen);
    void RemoveFromDepth(const PanelBase* panel);
    // A request (new, or one that waited in the queue): queued while a panel exists, else shown.
    void Show(PanelName panelName, std::vector<std::any> panelArgs);
    // Shows queued requests until one of them has made a panel or the queue is empty.
    void ShowNextQueued();
};
