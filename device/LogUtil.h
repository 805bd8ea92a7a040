// The game's tagged log: "<tag>>>>><message>" at debug or error level, while logging is on.
#pragma once

#include <atomic>
#include <string>
#include <string_view>

class LogUtil {
public:
    // Master switch; SDK threads log through here too, hence atomic.
    static inline std::atomic<bool> isLog{true};

    static void D(std::string_view tag, std::string_view msg);
    static void Error(std::string_view tag, std::string_view msg);
    static void setLogDebug(bool on) { isLog = on; }

    // tag + ">>>>" + msg
    static std::string Format(std::string_view tag, std::string_view msg);
};
