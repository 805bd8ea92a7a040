// Process-wide logging with levels and subscribers. Safe to call from any thread:
// the ad and analytics stand-ins log from their own threads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

enum class LogLevel { Log = 0, Warning = 1, Error = 2 };

const char* LogLevelName(LogLevel level);

struct LogEntry {
    LogLevel level;
    std::string message;
};

class Log {
public:
    using Subscriber = std::function<void(const LogEntry&)>;

    static void Info(std::string_view message);
    static void Warning(std::string_view message);
    static void Error(std::string_view message);
    static void Write(LogLevel level, std::string_view message);

    // Subscribers are called in subscription order, on the thread that logged, outside any
    // lock. Returns an id for Unsubscribe. A line logged on another thread at the moment of
    // Unsubscribe may still reach the subscriber just after it returns, so a subscriber must
    // not capture anything that dies with the unsubscribing object; capture shared or weak
    // state instead (as LogCapture does).
    static int Subscribe(Subscriber subscriber);
    static void Unsubscribe(int id);

    // The console sink (stderr) prints entries at or above this level; default Log.
    static void SetConsoleLevel(LogLevel level);
    static void SetConsoleEnabled(bool enabled);
};

// Collects log entries while alive; tests use it to assert on logged texts.
class LogCapture {
public:
    explicit LogCapture(bool silenceConsole = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> Entries() const;
    bool Contains(std::string_view text) const;
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(LogLevel level) const;
    void Clear();

private:
    struct State;
    std::shared_ptr<State> m_state;
    int m_id = 0;
    bool m_silenced = false;
};

} // namespace zp
