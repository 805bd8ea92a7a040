/*
 * Sends log entries to stderr and to a list of subscriber callbacks, with the state for both in
 * one process-wide registry. The level shortcuts go through Write, which copies the callbacks
 * under the registry's mutex, prints, and then calls the copies on the logging thread. LogCapture
 * is a subscriber too: its callback appends entries to a state block with its own mutex, and the
 * query methods read from that block.
 */
#include "platform/core/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

namespace zp {
namespace {

// The mutex guards the list and nextId. The two console settings are atomics, so Write can read
// them without holding it.
struct Registry {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Subscriber>> subscribers;
    int nextId = 1;
    std::atomic<int> consoleLevel{static_cast<int>(LogLevel::Log)};
    std::atomic<int> consoleMuted{0};
};

Registry& Reg() {
    static Registry registry;
    return registry;
}

} // namespace

const char* LogLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Log: return "log";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "log";
}

void Log::Info(std::string_view message) { Write(LogLevel::Log, message); }
void Log::Warning(std::string_view message) { Write(LogLevel::Warning, message); }
void Log::Error(std::string_view message) { Write(LogLevel::Error, message); }

void Log::Write(LogLevel level, std::string_view message) {
    Registry& reg = Reg();
    // The copy supplies the terminating null that fprintf needs, which a string_view need not
    // have.
    LogEntry entry{level, std::string(message)};
    std::vector<Subscriber> targets;
    {
        std::lock_guard lock(reg.mutex);
        targets.reserve(reg.subscribers.size());
        for (auto& [id, fn] : reg.subscribers) targets.push_back(fn);
    }
    // The level is a threshold: with the console at Warning (1), Log (0) is dropped and Error (2)
    // is printed. Neither this nor muting affects the subscribers.
    if (reg.consoleMuted.load() == 0 && static_cast<int>(level) >= reg.consoleLevel.load()) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level), entry.message.c_str());
    }
    // Called outside the lock so a subscriber may log or unsubscribe without deadlocking.
    for (auto& fn : targets) fn(entry);
}

int Log::Subscribe(Subscriber subscriber) {
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    int id = reg.nextId++;
    reg.subscribers.emplace_back(id, std::move(subscriber));
    return id;
}

void Log::Unsubscribe(int id) {
    Registry& reg = Reg();
    std::lock_guard lock(reg.mutex);
    std::erase_if(reg.subscribers, [id](const auto& entry) { return entry.first == id; });
}

void Log::SetConsoleLevel(LogLevel level) { Reg().consoleLevel.store(static_cast<int>(level)); }

void Log::SetConsoleEnabled(bool enabled) {
    // Counted so nested captures restore the console correctly.
    if (enabled) {
        if (Reg().consoleMuted.load() > 0) Reg().consoleMuted.fetch_sub(1);
    } else {
        // Two nested silencing captures bring the count to 2, and printing resumes when both are
        // gone and it is back at 0.
        Reg().consoleMuted.fetch_add(1);
    }
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogEntry> entries;
};

LogCapture::LogCapture(bool silenceConsole) : m_state(std::make_shared<State>()), m_silenced(silenceConsole) {
    // A copy of the callback that Write took before Unsubscribe finds no state once the capture is
    // gone, and does nothing.
    std::weak_ptr<State> weak = m_state;
    m_id = Log::Subscribe([weak](const LogEntry& entry) {
        if (auto state = weak.lock()) {
            std::lock_guard lock(state->mutex);
            state->entries.push_back(entry);
        }
    });
    if (m_silenced) Log::SetConsoleEnabled(false);
}

LogCapture::~LogCapture() {
    Log::Unsubscribe(m_id);
    if (m_silenced) Log::SetConsoleEnabled(true);
}

std::vector<LogEntry> LogCapture::Entries() const {
    std::lock_guard lock(m_state->mutex);
    // The copy is complete before the lock is released.
    return m_state->entries;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(m_state->mutex);
    // An empty text matches any message, so one entry is then enough for true.
    return std::any_of(m_state->entries.begin(), m_state->entries.end(),
                       [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(m_state->mutex);
    return std::any_of(m_state->entries.begin(), m_state->entries.end(), [&](const LogEntry& e) {
        return e.level == level && e.message.find(text) != std::string::npos;
    });
}

int LogCapture::Count(LogLevel level) const {
    std::lock_guard lock(m_state->mutex);
    return static_cast<int>(std::count_if(m_state->entries.begin(), m_state->entries.end(),
                                          [&](const LogEntry& e) { return e.level == level; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->entries.clear();
}

} // namespace zp
