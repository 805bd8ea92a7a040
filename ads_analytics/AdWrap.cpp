/*
 * Holds what the ad wrappers share: emptying callback slots, copying an SDK impression into the
 * form the reports use, turning revenue into an int, and measuring the screen. EcpmOf and
 * CurrentScreen answer unusable input with a bounded or default value, so their callers need no
 * error path. Sdk() asks for the current mediation at each call, so a swapped one is used from the
 * next call on.
 */
#include "ads_analytics/AdWrap.h"

#include "device/LogUtil.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <cmath>
#include <limits>

void AdWrap::ClearNonRewardSlots() {
    onAdLoadClose.Clear();
    onAdLoadSuccess.Clear();
    onAdLoadError.Clear();
    onAdLoadClick.Clear();
    onAdLoadShow.Clear();
}

namespace ad_detail {

ImpressionInfo ToImpressionInfo(const zp::sdk::AdImpression& impression) {
    ImpressionInfo info;
    info.adunitId = impression.adunitId;
    info.adunitFormat = impression.adunitFormat;
    info.currency = impression.currency;
    info.publisherRevenue = impression.publisherRevenue;
    info.networkFirmId = impression.networkFirmId;
    info.networkPlacementId = impression.networkPlacementId;
    info.adsourceIndex = impression.adsourceIndex;
    info.precision = impression.precision;
    info.adsourceId = impression.adsourceId;
    info.id = impression.id;
    info.segmentId = impression.segmentId;
    return info;
}

int EcpmOf(double revenue) {
    // The fraction is cut, not rounded: 0.25 gives 1600, while 0.0001 gives 0.64 and so 0.
    const double ecpm = std::trunc(revenue * 6400.0);
    // Checked after the multiplication, so a finite revenue whose product overflows to infinity
    // also gives 0.
    if (!std::isfinite(ecpm)) return 0;
    // Converting a double outside int's range is undefined; an SDK cannot be trusted that far.
    constexpr double kMax = static_cast<double>(std::numeric_limits<int>::max());
    constexpr double kMin = static_cast<double>(std::numeric_limits<int>::min());
    if (ecpm >= kMax) return std::numeric_limits<int>::max();
    if (ecpm <= kMin) return std::numeric_limits<int>::min();
    return static_cast<int>(ecpm);
}

ScreenMetrics CurrentScreen(std::string_view tag) {
    ScreenMetrics m;
    zp::Runtime* runtime = zp::Runtime::Current();
    if (!runtime) {
        LogUtil::Error(tag, "no runtime: the ad is sized for a 1080-pixel screen");
        m.widthPx = static_cast<int>(zp::UiSystem::kCanvasWidth);
        m.heightPx = static_cast<int>(zp::UiSystem::kMinCanvasHeight);
        return m;
    }
    zp::UiSystem& ui = zp::UiSystem::Of(*runtime);
    m.widthPx = ui.ScreenWidth();
    m.heightPx = ui.ScreenHeight();
    // The root canvas follows the screen every frame; bring it up to date for this one.
    ui.ApplyCanvasSize();
    float canvasWidth = 0;
    if (const zp::Node* canvas = runtime->Find("Canvas")) canvasWidth = canvas->RectSize().x;
    // Written as a negated comparison so that NaN fails it too.
    if (!(canvasWidth > 0) || !std::isfinite(canvasWidth)) {
        LogUtil::Error(tag, "no root canvas \"Canvas\" with a width: the design width is used");
        canvasWidth = ui.CanvasSize().x;
    }
    // Keeps the division below from a zero width; unitsPerPixel stays at its default of 1.
    if (m.widthPx <= 0) {
        LogUtil::Error(tag, "the screen has no width: one canvas unit a pixel is used");
        return m;
    }
    // A canvas 1080 units wide on a screen of 720 pixels gives 1.5 units per pixel.
    m.unitsPerPixel = canvasWidth / static_cast<float>(m.widthPx);
    return m;
}

std::shared_ptr<zp::sdk::AdMediation> Sdk() { return zp::sdk::AdMediation::Current(); }

void LogDropped(std::string_view tag, std::string_view what, std::string_view id, std::string_view why) {
    LogUtil::Error(tag, std::string(what) + " of " + std::string(id) + " dropped: " + std::string(why));
}

} // namespace ad_detail
