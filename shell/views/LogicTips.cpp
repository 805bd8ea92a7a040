/*
 * Shows toasts, each a fresh copy of a template placed on the Tips layer. AddTips works out the
 * start position from the latest toast, gives it to the slide tween, then lets the TipsView start
 * with the text. LastTips links one call to the next and is set only once a toast has started.
 */
#include "shell/views/LogicTips.h"

#include "shell/base/ResourceMgr.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/views/LayerMgr.h"
#include "shell/views/TipsView.h"

#include "platform/core/Log.h"

#include <string>

void LogicTips::Awake() {
    if (!mTipsQueue) mTipsQueue.emplace();
}

void LogicTips::OnDestroy() {
    if (mTipsQueue) mTipsQueue->clear();
    mTipsQueue.reset();
}

void LogicTips::Show(const std::string& content) {
    LogicMgr* logic = LogicMgr::GetInstance();
    if (LogicTips* tips = logic ? logic->GetLogic<LogicTips>() : nullptr) tips->AddTips(content);
}

void LogicTips::AddTips(const std::string& content) {
    ResourceMgr* resources = ResourceMgr::GetInstance();
    zp::Node* node = resources ? resources->Instantiate(kTemplatePath, true) : nullptr;
    if (!node) return;  // the missing template was reported by ResourceMgr
    // Reparenting keeps the world placement and so alters local values; the local pose is
    // therefore set afterwards.
    LayerMgr::GetInstance()->SetLayer(node, LayerType::Tips);

    zp::Vec3 start{0, 0, 0};
    // A toast already on its way out (destroyed this frame) no longer holds its place.
    if (LastTips.IsUsable()) {
        zp::Node* last = LastTips.Get();
        if (zp::Node* background = last->FindChild("TipsSprite")) {
            const float h = background->RectSize().y;
            const zp::Vec3 lastPos = last->LocalPosition();
            // With h 100 and the last toast at y 30, the new one starts at 30 - 120 = -90; once
            // the last is at 100 or more, it starts at 0.
            if (lastPos.y < h) start = lastPos - zp::Vec3{0, 1.2f * h, 0};
        }
    }
    node->SetLocalPosition(start);
    node->SetLocalScale(zp::Vec3::One());
    node->SetLocalEulerAngles({0, 0, 0});
    // The tween begins at its from field, so without this a forward slide would jump to the
    // template's start.
    if (auto* slide = node->GetComponent<TweenPosition>()) slide->from = start;

    if (auto* view = node->GetComponent<TipsView>()) {
        view->StartTips(content);
    } else {
        zp::Log::Error(std::string("提示模板缺少TipsView：") + kTemplatePath);
        // Returning here leaves LastTips on the previous toast, so the discarded node does not
        // affect the next position.
        node->GetRuntime().Destroy(node);
        return;
    }
    LastTips = node;
}
