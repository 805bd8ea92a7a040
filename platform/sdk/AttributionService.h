// The attribution service as the game uses it: named events with text values and the
// customer user id. Calls may come from any thread.
//
// LocalAttributionService is the desktop stand-in: every call goes as one JSON line to
// "attribution.jsonl" in the data folder (rotated at a size limit, see JsonLinesLog) and stays
// in memory for tests to read back.
#pragma once

#include "platform/sdk/AnalyticsTypes.h"
#include "platform/sdk/JsonLinesLog.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp::sdk {

class AttributionService {
public:
    virtual ~AttributionService() = default;

    virtual void Event(std::string_view name, const TextValues& values) = 0;
    virtual void SetCustomerUserId(std::string_view id) = 0;
    virtual std::string CustomerUserId() const = 0;

    // The service in use. Without an installed one, a memory-only LocalAttributionService.
    static std::shared_ptr<AttributionService> Current();
    // Null puts the default back.
    static void SetCurrent(std::shared_ptr<AttributionService> service);
};

struct AttributionCall {
    enum class Kind { Event, SetCustomerUserId };
    Kind kind = Kind::Event;
    std::string name;   // event name, or the customer user id
    TextValues values;  // Event
};

class LocalAttributionService final : public AttributionService {
public:
    struct Options {
        // The data folder for "attribution.jsonl"; empty: memory only.
        std::filesystem::path dataFolder;
        // Calls kept in memory; the oldest go first. 0: keep none.
        std::size_t memoryLimit = 10000;
        // Size at which "attribution.jsonl" is rotated: it becomes "attribution.jsonl.1" (replacing the
        // older one) and a new file begins. 0: it grows without limit.
        std::uint64_t fileLimitBytes = JsonLinesLog::kDefaultLimitBytes;
    };

    static constexpr const char* kCallsFileName = "attribution.jsonl";

    explicit LocalAttributionService(Options options);
    LocalAttributionService() : LocalAttributionService(Options{}) {}

    void Event(std::string_view name, const TextValues& values) override;
    void SetCustomerUserId(std::string_view id) override;
    std::string CustomerUserId() const override;

    // --- for tests ---
    std::vector<AttributionCall> Calls() const;
    std::vector<AttributionCall> Events() const;
    std::optional<AttributionCall> LastEvent(std::string_view name) const;
    std::uint64_t EventCount() const;
    void ClearCalls();
    const std::filesystem::path& CallsFile() const { return m_log.Path(); }

private:
    void Record(AttributionCall call);  // m_mutex held

    Options m_options;
    JsonLinesLog m_log;
    mutable std::mutex m_mutex;
    std::string m_customerUserId;
    std::deque<AttributionCall> m_calls;
    std::uint64_t m_eventCount = 0;
    std::uint64_t m_sequence = 0;
};

} // namespace zp::sdk
