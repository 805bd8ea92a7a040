// Logging of a list of values, optionally coloured and with a level:
//   LogUtils::Log("score", 16);                          debug "score  16  "
//   LogUtils::Log(LogUtils::LogType::Warning, "slow", 3)
//   LogUtils::Log(LogUtils::LogColor::Green, "ok")       "<color=#00A000>ok  </color>"
//   LogUtils::Log(LogUtils::LogType::Error, LogUtils::LogColor::Red, "failed")
//   LogUtils::Log("ready text", LogUtils::LogType::Debug, LogUtils::LogColor::Blue)
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace Common::Utils {

class LogUtils {
public:
    enum class LogType { Debug = 0, Warning = 1, Error = 2 };
    enum class LogColor { Default = 0, Green = 1, Blue = 2, Yellow = 3, Red = 4 };

private:
    // A type or colour among the values would be a misplaced argument, so the value lists
    // exclude them; that also keeps every call resolving to exactly one overload.
    template <class V>
    static constexpr bool IsPlainValue =
        !std::is_same_v<std::decay_t<V>, LogType> && !std::is_same_v<std::decay_t<V>, LogColor>;

public:
    template <class... V>
        requires(IsPlainValue<V> && ...)
    static void Log(const V&... values) {
        Log(Join(values...), LogType::Debug, LogColor::Default);
    }
    template <class... V>
        requires(IsPlainValue<V> && ...)
    static void Log(LogType type, const V&... values) {
        Log(Join(values...), type, LogColor::Default);
    }
    template <class... V>
        requires(IsPlainValue<V> && ...)
    static void Log(LogColor color, const V&... values) {
        Log(Join(values...), LogType::Debug, color);
    }
    template <class... V>
        requires(IsPlainValue<V> && ...)
    static void Log(LogType type, LogColor color, const V&... values) {
        Log(Join(values...), type, color);
    }
    // A ready text: coloured unless Default, then written at the type's level.
    static void Log(std::string_view text, LogType type, LogColor color);

    // Each value followed by two spaces.
    template <class... V>
    static std::string Join(const V&... values) {
        std::ostringstream out;
        out << std::boolalpha;
        ((out << values << "  "), ...);
        return std::move(out).str();
    }
    // "<color=#...>" + text + "</color>", or the text itself for Default.
    static std::string Colorize(std::string_view text, LogColor color);
    static const char* ColorTag(LogColor color);  // "" for Default
};

} // namespace Common::Utils
