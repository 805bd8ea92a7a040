/*
 * Turns Unix seconds into dates and text on the device's calendar by way of TimeUtils, and
 * registers the component with its template field.
 */
#include "device/Tools.h"

#include "platform/core/Template.h"

#include <limits>

std::string Tools::getServerTime() const {
    return std::to_string(TimeUtils::GetCurrentTimeSeconds());
}

LocalDateTime Tools::getServerDate(std::int64_t ts) const {
    // Seconds this far out cannot be dates; keep them at the representable limit.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 1000;
    std::int64_t ms = 0;
    if (ts > kMaxSeconds) {
        ms = std::numeric_limits<std::int64_t>::max();
    } else if (ts < -kMaxSeconds) {
        ms = std::numeric_limits<std::int64_t>::min();
    } else {
        ms = ts * 1000;
    }
    // The epoch offset is added with saturation, so even the extreme values chosen above do not
    // wrap.
    return TimeUtils::LongToDateTime(ms);
}

std::string Tools::getLocalTimeSecond(std::int64_t ts) const {
    const auto elapsed = TimeUtils::Now() - getServerDate(ts);
    // The cast drops the fraction toward zero; a ts ahead of the device's date gives a negative
    // count.
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

std::string Tools::getFormatServerDate(std::string_view format) const {
    // Zero and below count as no server time, which covers the initial -1.
    const std::int64_t t = (serverTime <= 0 || ISTEST) ? TimeUtils::GetCurrentTimeSeconds() : serverTime;
    return TimeUtils::Format(getServerDate(t), format);
}

void RegisterToolsComponent() {
    zp::ComponentRegistry::Global().Register<Tools>(
        "Tools", [](Tools& tools, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "ISTEST", tools.ISTEST);
        });
}
