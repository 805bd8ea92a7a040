/*
 * Wraps a text in a colour tag and writes it at the level its type selects. The header's templates
 * join their values first and end in the three-argument Log here.
 */
#include "device/LogUtils.h"

#include "platform/core/Log.h"

namespace Common::Utils {

const char* LogUtils::ColorTag(LogColor color) {
    switch (color) {
    case LogColor::Green: return "<color=#00A000>";
    case LogColor::Blue: return "<color=#00FFFF>";
    case LogColor::Yellow: return "<color=#FFFF00>";
    case LogColor::Red: return "<color=#FF0000>";
    case LogColor::Default: break;
    }
    return "";
}

std::string LogUtils::Colorize(std::string_view text, LogColor color) {
    const std::string_view open = ColorTag(color);
    // Default has no opening tag, so it must not get a closing one either.
    if (open.empty()) return std::string(text);
    std::string out;
    // The 8 is the length of "</color>".
    out.reserve(open.size() + text.size() + 8);
    out.append(open).append(text).append("</color>");
    return out;
}

void LogUtils::Log(std::string_view text, LogType type, LogColor color) {
    const std::string line = Colorize(text, color);
    if (type == LogType::Error) {
        zp::Log::Error(line);
    } else if (type == LogType::Warning) {
        zp::Log::Warning(line);
    } else {
        zp::Log::Info(line);
    }
}

} // namespace Common::Utils
