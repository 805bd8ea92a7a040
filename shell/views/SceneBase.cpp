/*
 * Holds a scene's arguments, starts its view on init and deactivates its node on hiding.
 */
#include "shell/views/SceneBase.h"

void SceneBase::OnInitSkin() {
    ViewBase::OnInitSkin();
    zp::Node* skinNode = skin();
    zp::Node* canvas = M_Canvas();
    // Init looks for the canvas in OnInitFront before this runs; either pointer may still be null.
    if (skinNode && canvas) skinNode->SetRectSize(canvas->RectSize());
}

void SceneBase::OnResetArgs(std::vector<std::any> args) { _sceneArgs = std::move(args); }

void SceneBase::OnInit(std::vector<std::any> args) {
    _sceneArgs = std::move(args);
    Init();
}

void SceneBase::OnShowing() {}
void SceneBase::OnShowed() {}

void SceneBase::OnHiding() { GetNode()->SetActive(false); }

void SceneBase::OnHided() {}
