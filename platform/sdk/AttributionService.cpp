/*
 * Keeps one process-wide attribution service and implements the local one, which records calls
 * instead of sending them anywhere. Event and SetCustomerUserId take the mutex and pass a call to
 * Record, which numbers it, appends a JSON line to the log and then keeps it in a bounded queue.
 * The reading methods copy out of that queue under the same mutex, so callers never hold
 * references into it.
 */
#include "platform/sdk/AttributionService.h"

#include "platform/core/Log.h"
#include "platform/sdk/CurrentInstance.h"

#include <nlohmann/json.hpp>

namespace zp::sdk {
namespace {

CurrentInstance<AttributionService>& Instance() {
    // The default is built with empty options, so it has no data folder and writes no file.
    static CurrentInstance<AttributionService> instance([] { return std::make_shared<LocalAttributionService>(); });
    return instance;
}

} // namespace

std::shared_ptr<AttributionService> AttributionService::Current() { return Instance().Get(); }

void AttributionService::SetCurrent(std::shared_ptr<AttributionService> service) {
    Instance().Set(std::move(service));
}

// The log is built from m_options, not from the parameter, which has been moved from by then;
// m_options must stay declared before m_log.
LocalAttributionService::LocalAttributionService(Options options)
    : m_options(std::move(options)), m_log(m_options.dataFolder, kCallsFileName, "Attribution", m_options.fileLimitBytes) {}

void LocalAttributionService::Record(AttributionCall call) {
    nlohmann::ordered_json line;
    // Numbers both kinds of call, unlike m_eventCount. Since the caller holds the mutex through
    // the append, lines reach the file in this order.
    line["seq"] = ++m_sequence;
    line["time"] = JsonLinesLog::UtcTimestamp();
    if (call.kind == AttributionCall::Kind::Event) {
        line["call"] = "event";
        line["event"] = call.name;
        if (!m_customerUserId.empty()) line["customer_user_id"] = m_customerUserId;
        nlohmann::ordered_json values = nlohmann::ordered_json::object();
        // A repeated key ends up once in the JSON, with its last value; the call kept in memory
        // still has both pairs.
        for (const auto& [key, value] : call.values) values[key] = value;
        line["values"] = std::move(values);
    } else {
        line["call"] = "set_customer_user_id";
        line["customer_user_id"] = call.name;
    }
    m_log.Append(line);
    if (m_options.memoryLimit == 0) return;
    // Makes room before adding: with a limit of 2 and calls A and B held, C pushes out A.
    if (m_calls.size() >= m_options.memoryLimit) m_calls.pop_front();
    m_calls.push_back(std::move(call));
}

void LocalAttributionService::Event(std::string_view name, const TextValues& values) {
    if (name.empty()) {
        Log::Warning("Attribution: an event without a name is dropped");
        return;
    }
    std::lock_guard lock(m_mutex);
    ++m_eventCount;
    Record({AttributionCall::Kind::Event, std::string(name), values});
}

void LocalAttributionService::SetCustomerUserId(std::string_view id) {
    std::lock_guard lock(m_mutex);
    // Kept for later events too: their lines carry this id until another call replaces it, and an
    // empty id leaves the field out.
    m_customerUserId = std::string(id);
    Record({AttributionCall::Kind::SetCustomerUserId, m_customerUserId, {}});
}

std::string LocalAttributionService::CustomerUserId() const {
    std::lock_guard lock(m_mutex);
    return m_customerUserId;
}

std::vector<AttributionCall> LocalAttributionService::Calls() const {
    std::lock_guard lock(m_mutex);
    return {m_calls.begin(), m_calls.end()};
}

std::vector<AttributionCall> LocalAttributionService::Events() const {
    std::lock_guard lock(m_mutex);
    std::vector<AttributionCall> out;
    for (const auto& call : m_calls) {
        if (call.kind == AttributionCall::Kind::Event) out.push_back(call);
    }
    return out;
}

std::optional<AttributionCall> LocalAttributionService::LastEvent(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    // Runs from the newest call back, so the first match is the latest one still in memory.
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->kind == AttributionCall::Kind::Event && it->name == name) return *it;
    }
    return std::nullopt;
}

std::uint64_t LocalAttributionService::EventCount() const {
    std::lock_guard lock(m_mutex);
    return m_eventCount;
}

void LocalAttributionService::ClearCalls() {
    std::lock_guard lock(m_mutex);
    // Only the queue is emptied; the sequence number, event count and customer user id carry on.
    m_calls.clear();
}

} // namespace zp::sdk
