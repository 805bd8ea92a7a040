#include "ads_analytics/NativeBase.h"

#include "ads_analytics/AdManager.h"
#include "backend/HttpDataManager.h"
#include "device/LogUtil.h"
#include "platform/core/Node.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiSystem.h"
#include "shell/controls/ComponentEx.h"

#include <cmath>
#include <optional>

namespace {

constexpr const char* kTag = "NativeBase";

// Where a node sits on the screen, in pixels from the bottom, truncated; 0 when unknown.
int ScreenY(zp::Node& node) {
    const zp::Vec3 world = node.WorldPosition();
    const float y = zp::UiSystem::Of(node.GetRuntime()).CanvasToScreen({world.x, world.y}).y;
    if (!std::isfinite(y)) return 0;
    constexpr float kLimit = 1e9f;
    return static_cast<int>(std::trunc(std::fmax(-kLimit, std::fmin(kLimit, y))));
}

// The highest point (world y) of what `node` draws: the tops of its and its active
// descendants' graphics; nothing when it draws nothing.
std::optional<float> TopOfDrawing(const zp::Node& node) {
    std::optional<float> top;
    if (node.GetComponent<zp::Graphic>()) {
        const zp::Vec3 centre = node.TransformPoint(zp::Vec3(node.RectMin() + node.RectSize() * 0.5f, 0));
        const float edge = centre.y + node.RectSize().y * node.LossyScale().y * 0.5f;
        if (std::isfinite(edge)) top = edge;
    }
    for (int i = 0; i < node.ChildCount(); ++i) {
        const zp::Node* child = node.Child(i);
        if (!child || !child->ActiveSelf()) continue;
        if (const std::optional<float> below = TopOfDrawing(*child); below && (!top || *below > *top)) top = below;
    }
    return top;
}

// Keeps a lifted page on the screen: it comes down again by as much as its drawing passes
// the top of the canvas, never lower than where it was before the lift.
void KeepBelowTheTop(zp::Node& node, float lift) {
    const std::optional<float> top = TopOfDrawing(node);
    if (!top) return;
    const float canvasTop = zp::UiSystem::Of(node.GetRuntime()).CanvasSize().y * 0.5f;
    const float over = std::fmin(*top - canvasTop, lift);
    if (!(over > 0)) return;
    zp::Vec3 position = node.LocalPosition();
    position.y -= over;
    node.SetLocalPosition(position);
}

} // namespace

void NativeBase::ShowNative() {
    zp::Node* anchor = ComponentEx::SeachTrs<zp::Node>(GetNode(), "bgImag");
    if (!anchor) {
        LogUtil::Error(kTag, "no node \"bgImag\": the native ad is not shown");
        return;
    }
    AdManager* ads = AdManager::Instance();
    if (!ads) {
        LogUtil::Error(kTag, "no AdManager: the native ad is not shown");
        return;
    }
    ads->showNativeAd(ScreenY(*anchor), [](const std::string&) {});
}

void NativeBase::ShowNative(const std::vector<zp::Node*>& nodes) {
    if (!HttpDataManager::GetConfigInfo().isOpenRedNativeBottom) return;
    AdManager* ads = AdManager::Instance();
    if (!ads || !ads->mNativeAd || !ads->mNativeAd->isAdReady()) return;
    constexpr float kLift = 300;
    for (zp::Node* node : nodes) {
        if (!node) continue;
        const zp::Vec3 world = node->WorldPosition();
        node->SetLocalPosition(zp::Vec3(world.x, world.y + kLift, 0));
        node->SetLocalScale(zp::Vec3(0.8f, 0.8f, 0.8f));
        // A page placed high already would leave the screen, its close button with it.
        KeepBelowTheTop(*node, kLift);
    }
    ShowNative();
}

void NativeBase::CloseNative() {
    LogUtil::D(kTag, "关闭");
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}
