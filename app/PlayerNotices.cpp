/*
 * Queues short texts and hands them to the tips logic as toasts once the loading or main scene is
 * current. Toast and Watch change only the queue; OnAfterRoutines drains it in order of arrival
 * and leaves it untouched while no fitting scene or tips logic exists.
 */
#include "app/PlayerNotices.h"

#include "shell/logic/LogicMgr.h"
#include "shell/views/LogicTips.h"
#include "shell/views/SceneMgr.h"

#include "platform/store/PreferenceStore.h"

#include <algorithm>

namespace zephyra {

void PlayerNotices::Toast(std::string text) { m_pending.push_back(std::move(text)); }

void PlayerNotices::Watch(const zp::PreferenceStore& store) {
    const bool cannotSave = !store.IsPersistent() || store.GetWriteHealth().failing;
    // Reacts to a change of state only, so a failure lasting many frames queues one text, not one
    // per frame.
    if (cannotSave == m_cannotSave) return;
    m_cannotSave = cannotSave;
    // Back before the player was told: nothing to tell.
    const auto unseen = std::find(m_pending.begin(), m_pending.end(), cannotSave ? kSavedAgain : kCannotSave);
    if (unseen != m_pending.end()) {
        m_pending.erase(unseen);
        return;
    }
    Toast(cannotSave ? kCannotSave : kSavedAgain);
}

void PlayerNotices::OnAfterRoutines(zp::Runtime&) {
    if (m_pending.empty() || !SceneMgr::hasInstance()) return;
    const SceneBase* scene = SceneMgr::GetInstance()->current.Get();
    const SceneType type = scene ? scene->type() : SceneType::None;
    if (type != SceneType::Scene_Load && type != SceneType::Scene_Main) return;
    LogicMgr* logic = LogicMgr::GetInstance();
    LogicTips* tips = logic ? logic->GetLogic<LogicTips>() : nullptr;
    if (!tips) return;
    for (const std::string& text : m_pending) tips->AddTips(text);
    m_pending.clear();
}

} // namespace zephyra
