#include "shell/ShellState.h"

#include "shell/base/AudioMgr.h"
#include "shell/logic/LogicMgr.h"
#include "shell/logic/MsgDispatcher.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/SceneMgr.h"

void ResetShellState() {
    // Fresh managers rather than cleared ones: a field added later cannot be forgotten here.
    PanelMgr::ResetInstance();
    SceneMgr::ResetInstance();

    AudioMgr& audio = AudioMgr::Instance();
    audio.SetSound = nullptr;
    AudioMgr::SetMusic.Clear();
    audio.isMute = false;
    audio.m_AllAudio.clear();

    MsgDispatcher::CancelLogicMsg();
    // The logic manager itself lives on a node of its runtime and goes with it.
    LogicMgr::isDestroying = false;
}
