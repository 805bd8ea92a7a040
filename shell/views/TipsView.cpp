/*
 * Runs a toast from its text to its removal: the label is filled, the slide and fade start
 * together, and the end of the fade destroys the node. A missing label or slide does not stop it.
 */
#include "shell/views/TipsView.h"

#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Text.h"

void TipsView::StartTips(const std::string& content) {
    zp::Node* node = GetNode();
    if (zp::Node* labelNode = node->FindChild("TipsSprite/Label")) {
        if (auto* label = labelNode->GetComponent<zp::Text>()) label->text = content;
    } else {
        zp::Log::Warning("TipsView: 提示缺少 TipsSprite/Label：" + content);
    }
    auto* slide = GetComponent<TweenPosition>();
    auto* fade = GetComponent<TweenAlpha>();
    if (fade) {
        // Held weakly, and set before Play, so that a fade ending after the toast has gone does
        // nothing.
        zp::Ref<TipsView> self(this);
        fade->onFinished = [self] {
            if (self) self->ReturnPlayStop();
        };
    }
    if (slide) slide->Play(true);
    if (fade) {
        fade->Play(true);
    } else {
        // Without a fade nothing would ever end the toast.
        zp::Log::Warning("TipsView: 提示模板缺少TweenAlpha");
        ReturnPlayStop();
    }
}

void TipsView::ReturnPlayStop() { GetRuntime().Destroy(GetNode()); }
