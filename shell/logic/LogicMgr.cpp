#include "shell/logic/LogicMgr.h"

#include "platform/core/Runtime.h"

bool LogicMgr::isDestroying = false;
zp::Ref<LogicMgr> LogicMgr::mInstance;

LogicMgr* LogicMgr::GetInstance() {
    if (LogicMgr* existing = mInstance.Get()) return existing;
    // Once the app is quitting nothing new is made: the flag stays set until the game's state
    // is reset for a new run.
    if (const zp::Runtime* runtime = zp::Runtime::Current(); runtime && runtime->QuitRequested()) isDestroying = true;
    if (isDestroying) return nullptr;
    zp::Node* node = zp::Node::Create("_LogicMgr");
    LogicMgr* manager = node->AddComponent<LogicMgr>();
    mInstance = zp::Ref<LogicMgr>(manager);
    return manager;
}

void LogicMgr::OnDestroy() {
    StopAllCoroutines();
    dictionary.clear();
    if (mInstance.Get() == this) mInstance.Reset();
}
