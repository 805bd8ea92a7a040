/*
 * Joins tag and message into one line for the platform log, at info or error level.
 */
#include "device/LogUtil.h"

#include "platform/core/Log.h"

std::string LogUtil::Format(std::string_view tag, std::string_view msg) {
    std::string line;
    line.reserve(tag.size() + 4 + msg.size());
    line.append(tag).append(">>>>").append(msg);
    return line;
}

void LogUtil::D(std::string_view tag, std::string_view msg) {
    if (!isLog) return;
    zp::Log::Info(Format(tag, msg));
}

void LogUtil::Error(std::string_view tag, std::string_view msg) {
    // The same switch silences errors, before any text is built.
    if (!isLog) return;
    zp::Log::Error(Format(tag, msg));
}
