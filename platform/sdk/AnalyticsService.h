// The analytics service as the game uses it: events with typed properties (merged with the
// registered super properties), user properties, an account id, the install's distinct and
// device ids and automatic tracking. Calls may come from any thread.
//
// LocalAnalyticsService is the desktop stand-in: it keeps the ids in its own small file in
// the data folder, appends every call as one JSON line to "analytics.jsonl" there (rotated at
// a size limit, see JsonLinesLog), and keeps the calls in memory for tests to read back.
#pragma once

#include "platform/sdk/AnalyticsTypes.h"
#include "platform/sdk/JsonLinesLog.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <deque>
#include <vector>

namespace zp::sdk {

class AnalyticsService {
public:
    // Automatic tracking flags.
    static constexpr int kAutoTrackAppStart = 1;
    static constexpr int kAutoTrackAppEnd = 2;

    virtual ~AnalyticsService() = default;

    // Event `name`: the registered super properties, then `properties` (which win on a
    // repeated key).
    virtual void Track(std::string_view name, const Properties& properties) = 0;
    // Adds or replaces super properties; keys not given stay registered.
    virtual void RegisterSuperProperties(const Properties& properties) = 0;
    virtual void ClearSuperProperties() = 0;
    virtual Properties SuperProperties() const = 0;

    virtual void UserSet(const Properties& properties) = 0;
    virtual void UserSetOnce(const Properties& properties) = 0;
    // Numeric increments, addressed to the analytics project `appId`.
    virtual void UserAdd(const Properties& properties, std::string_view appId) = 0;

    virtual void Login(std::string_view accountId) = 0;
    virtual std::string AccountId() const = 0;
    virtual std::string DistinctId() const = 0;
    virtual std::string DeviceId() const = 0;

    // kAutoTrackAppStart | kAutoTrackAppEnd.
    virtual void EnableAutoTrack(int flags) = 0;

    // The service in use. Without an installed one, a memory-only LocalAnalyticsService.
    static std::shared_ptr<AnalyticsService> Current();
    // Null puts the default back.
    static void SetCurrent(std::shared_ptr<AnalyticsService> service);
};

// One call as the stand-in received it.
struct AnalyticsCall {
    enum class Kind { Track, RegisterSuperProperties, ClearSuperProperties, UserSet, UserSetOnce, UserAdd, Login,
                      EnableAutoTrack };
    Kind kind = Kind::Track;
    std::string name;       // event name (Track) or account id (Login)
    Properties properties;  // Track: as sent, super properties included
    std::string appId;      // UserAdd
    int flags = 0;          // EnableAutoTrack
};

// "track", "register_super_properties", "clear_super_properties", "user_set", "user_set_once",
// "user_add", "login", "enable_auto_track".
const char* AnalyticsCallName(AnalyticsCall::Kind kind);

class LocalAnalyticsService final : public AnalyticsService {
public:
    struct Options {
        // The data folder for "analytics.jsonl" and the id file; empty: memory only, with
        // ids made for this run.
        std::filesystem::path dataFolder;
        // Calls kept in memory; the oldest go first. 0: keep none.
        std::size_t memoryLimit = 10000;
        // Size at which "analytics.jsonl" is rotated: it becomes "analytics.jsonl.1" (replacing the
        // older one) and a new file begins. 0: it grows without limit.
        std::uint64_t fileLimitBytes = JsonLinesLog::kDefaultLimitBytes;
    };

    static constexpr const char* kCallsFileName = "analytics.jsonl";
    static constexpr const char* kIdsFileName = "analytics_ids.json";

    explicit LocalAnalyticsService(Options options);
    LocalAnalyticsService() : LocalAnalyticsService(Options{}) {}

    void Track(std::string_view name, const Properties& properties) override;
    void RegisterSuperProperties(const Properties& properties) override;
    void ClearSuperProperties() override;
    Properties SuperProperties() const override;
    void UserSet(const Properties& properties) override;
    void UserSetOnce(const Properties& properties) override;
    void UserAdd(const Properties& properties, std::string_view appId) override;
    void Login(std::string_view accountId) override;
    std::string AccountId() const override;
    std::string DistinctId() const override;
    std::string DeviceId() const override;
    void EnableAutoTrack(int flags) override;

    // --- for tests and the run report ---
    std::vector<AnalyticsCall> Calls() const;
    std::vector<AnalyticsCall> Events() const;  // the Track calls kept
    std::optional<AnalyticsCall> LastEvent(std::string_view name) const;
    // Events tracked since the service was made (not limited by memoryLimit).
    std::uint64_t EventCount() const;
    // The user profile as this run's set, set-once and add calls left it.
    std::optional<PropertyValue> UserProperty(std::string_view key) const;
    int AutoTrackFlags() const;
    void ClearCalls();
    const std::filesystem::path& CallsFile() const { return m_log.Path(); }

private:
    void Record(AnalyticsCall call);  // m_mutex held
    void LoadOrMakeIds();
    void SaveIds() const;             // m_mutex held

    Options m_options;
    JsonLinesLog m_log;
    mutable std::mutex m_mutex;
    std::string m_distinctId;
    std::string m_deviceId;
    std::string m_accountId;
    Properties m_superProperties;
    Properties m_profile;
    std::deque<AnalyticsCall> m_calls;
    std::uint64_t m_eventCount = 0;
    std::uint64_t m_sequence = 0;
    int m_autoTrackFlags = 0;
};

} // namespace zp::sdk
