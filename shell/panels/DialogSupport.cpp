#include "shell/panels/DialogSupport.h"

#include "platform/core/Log.h"

#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <cmath>
#include <string>

namespace dialogs {

void FitSkinToCanvas(ViewBase& view) {
    zp::Node* skin = view.skin();
    zp::Node* canvas = view.M_Canvas();
    if (skin && canvas) skin->SetRectSize(canvas->RectSize());
}

void ReportMissing(const ViewBase& view, std::string_view name) {
    zp::Log::Error(view.GetNode()->Name() + ": 界面缺少节点 " + std::string(name));
}

int ScreenYOf(const zp::Node* node) {
    if (!node) return 0;
    // Only a runtime that already has its UI can say where a node is on the screen.
    const zp::UiSystem* ui = node->GetRuntime().GetSystem<zp::UiSystem>();
    if (!ui) return 0;
    const zp::Vec3 world = node->WorldPosition();
    const float y = ui->CanvasToScreen({world.x, world.y}).y;
    if (!std::isfinite(y)) return 0;
    // Far outside any screen either way; kept inside int so the truncation is defined.
    constexpr float kLimit = 1e9f;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, y))));
}

} // namespace dialogs
