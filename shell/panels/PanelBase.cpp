#include "shell/panels/PanelBase.h"

#include "shell/base/AudioMgr.h"

#include "platform/core/Runtime.h"

void PanelBase::OnInit(std::vector<std::any> args) {
    _panelArgs = std::move(args);
    Init();
}

void PanelBase::OnShowing() {
    AudioMgr::Instance().PlayBGAudios(false, 1);
    // Whoever follows the panels (the board quiets itself) hears it after the music stopped.
    PanelMgr::GetInstance()->Showing.Invoke(_type);
}

void PanelBase::OnResetArgs(std::vector<std::any> args) { _panelArgs = std::move(args); }

void PanelBase::OnShowed() {}

void PanelBase::Close() { PanelMgr::GetInstance()->HidePanel(_type); }

void PanelBase::Close(PanelName name) { PanelMgr::GetInstance()->HidePanel(name); }

void PanelBase::CloseImmediate() { PanelMgr::GetInstance()->DestroyPanel(_type); }

void PanelBase::OnHideFront() { _cache = false; }

void PanelBase::OnHideDone() {
    AudioMgr::Instance().PlayBGAudios(true, 1);
    // The board lets its balls go again and wakes up (its hub listens).
    PanelMgr::GetInstance()->HideDone.Invoke(_type);
}

PanelMgr::PanelShowStyle PanelBase::GetShowStyle() {
    PanelStyles.clear();
    for (int i = 0; i < PanelMgr::kShowStyleCount; ++i) PanelStyles.push_back(static_cast<PanelMgr::PanelShowStyle>(i));
    random.Seed(GetRuntime().GetRandom().NextU64());
    return PanelStyles[static_cast<std::size_t>(random.Range(0, static_cast<int>(PanelStyles.size())))];
}
