#include "ads_analytics/NativeBase.h"

#include "ads_analytics/AdManager.h"
#include "backend/HttpDataManager.h"
#include "device/LogUtil.h"
#include "platform/core/Node.h"
#include "platform/ui/UiSystem.h"
#include "shell/controls/ComponentEx.h"

#include <cmath>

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
    for (zp::Node* node : nodes) {
        if (!node) continue;
        const zp::Vec3 world = node->WorldPosition();
        node->SetLocalPosition(zp::Vec3(world.x, world.y + 300, 0));
        node->SetLocalScale(zp::Vec3(0.8f, 0.8f, 0.8f));
    }
    ShowNative();
}

void NativeBase::CloseNative() {
    LogUtil::D(kTag, "关闭");
    if (AdManager* ads = AdManager::Instance()) ads->removeNativeAd();
}
