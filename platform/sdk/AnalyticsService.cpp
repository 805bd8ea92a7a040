/*
 * Turns analytics calls into JSON lines and in-memory records, and keeps the super properties,
 * user profile and ids those calls build up. Public calls that change state take m_mutex, update
 * that state and then pass an AnalyticsCall to Record, which numbers it, appends it to the log and
 * stores it for the read-back methods. Record and SaveIds expect the lock to be held already; the
 * mutex is not recursive, so a public method must not call another locking one while holding it.
 * Ids are loaded or made in the constructor, before any call can be recorded. Only the ids are
 * read back from disk; the profile and super properties start empty each run.
 */
#include "platform/sdk/AnalyticsService.h"

#include "platform/core/Log.h"
#include "platform/json/NumberFormat.h"
#include "platform/sdk/CurrentInstance.h"
#include "platform/store/FileIO.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <random>

namespace zp::sdk {
namespace {

CurrentInstance<AnalyticsService>& Instance() {
    // A default-constructed service has an empty data folder, so this fallback writes no id file.
    static CurrentInstance<AnalyticsService> instance([] { return std::make_shared<LocalAnalyticsService>(); });
    return instance;
}

// A repeated key keeps its position and takes the new value; a new key goes to the end. As long as
// the target starts without duplicates it stays without them, even if the added list repeats a
// key.
void MergeInto(Properties& target, const Properties& add) {
    for (const auto& [key, value] : add) {
        const std::string& name = key;  // a lambda may not capture a structured binding everywhere
        auto it = std::find_if(target.begin(), target.end(), [&](const auto& p) { return p.first == name; });
        if (it != target.end()) {
            it->second = value;
        } else {
            target.emplace_back(key, value);
        }
    }
}

nlohmann::ordered_json ValueJson(const PropertyValue& value) {
    return std::visit(
        [](const auto& v) -> nlohmann::ordered_json {
            using T = std::decay_t<decltype(v)>;
            // A plain cast to double would print 0.3f as 0.30000001192092896.
            if constexpr (std::is_same_v<T, float>) {
                // Widened so that 0.3f reads "0.3", as the game sent it.
                return ShortestFloatAsDouble(v);
            } else if constexpr (std::is_same_v<T, DateTime>) {
                return v.text;
            } else {
                return v;
            }
        },
        value);
}

// {"properties": {...}, "types": {...}} parts of a line.
void AddProperties(nlohmann::ordered_json& line, const Properties& properties) {
    // Starting from explicit objects makes a call without properties write {} for both parts
    // instead of null.
    nlohmann::ordered_json values = nlohmann::ordered_json::object();
    nlohmann::ordered_json types = nlohmann::ordered_json::object();
    for (const auto& [key, value] : properties) {
        values[key] = ValueJson(value);
        types[key] = PropertyTypeName(value);
    }
    line["properties"] = std::move(values);
    line["types"] = std::move(types);
}

// Relies on the order of the variant's alternatives: int32, float and double are indices 0 to 2,
// as AsDouble spells out. Reordering PropertyValue means changing both functions.
bool IsNumeric(const PropertyValue& value) { return value.index() <= 2; }

double AsDouble(const PropertyValue& value) {
    switch (value.index()) {
    case 0: return std::get<std::int32_t>(value);
    case 1: return ShortestFloatAsDouble(std::get<float>(value));
    case 2: return std::get<double>(value);
    // Not reached from UserAdd, which checks both operands with IsNumeric first.
    default: return 0;
    }
}

// Ids are made by this stand-in and read back from its own file: short texts of letters,
// digits and dashes. Anything else in the file is not an id of ours.
bool IsUsableId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // The parameter is unsigned char because isalnum is undefined for negative char values, which
    // bytes above 127 can be.
    return std::all_of(id.begin(), id.end(), [](unsigned char c) { return std::isalnum(c) || c == '-'; });
}

std::string RandomHex(std::size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string out;
    out.reserve(length);
    for (std::size_t i = 0; i < length; ++i) out += kHex[digit(device)];
    return out;
}

// A random (version 4) UUID text.
std::string MakeDistinctId() {
    std::string hex = RandomHex(32);
    // Index 12 is the first digit of the third group, where a UUID carries its version.
    hex[12] = '4';
    // The first digit of the fourth group carries the variant and must be 8, 9, a or b. The
    // character code picks one: 'a' is 97, 97 % 4 is 1, giving '9'.
    hex[16] = "89ab"[hex[16] % 4];
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

std::string MakeDeviceId() { return RandomHex(16); }

} // namespace

const char* AnalyticsCallName(AnalyticsCall::Kind kind) {
    switch (kind) {
    case AnalyticsCall::Kind::Track: return "track";
    case AnalyticsCall::Kind::RegisterSuperProperties: return "register_super_properties";
    case AnalyticsCall::Kind::ClearSuperProperties: return "clear_super_properties";
    case AnalyticsCall::Kind::UserSet: return "user_set";
    case AnalyticsCall::Kind::UserSetOnce: return "user_set_once";
    case AnalyticsCall::Kind::UserAdd: return "user_add";
    case AnalyticsCall::Kind::Login: return "login";
    case AnalyticsCall::Kind::EnableAutoTrack: return "enable_auto_track";
    }
    return "unknown";
}

std::shared_ptr<AnalyticsService> AnalyticsService::Current() { return Instance().Get(); }

void AnalyticsService::SetCurrent(std::shared_ptr<AnalyticsService> service) { Instance().Set(std::move(service)); }

// m_log is built from m_options, not from the moved-from parameter, so m_options must stay
// declared before m_log in the class.
LocalAnalyticsService::LocalAnalyticsService(Options options)
    : m_options(std::move(options)), m_log(m_options.dataFolder, kCallsFileName, "Analytics", m_options.fileLimitBytes) {
    LoadOrMakeIds();
}

void LocalAnalyticsService::LoadOrMakeIds() {
    // Stays true when there is no folder, no file or an unusable id, so whatever is made below
    // gets saved; only a file with two usable ids clears it.
    bool dirty = true;
    if (!m_options.dataFolder.empty()) {
        const auto path = m_options.dataFolder / kIdsFileName;
        if (const auto text = ReadTextFile(path)) {
            // With exceptions switched off, malformed text gives a discarded value that is not an
            // object, so every read below returns an empty string and new ids are made.
            const auto j = nlohmann::json::parse(*text, nullptr, false);
            auto read = [&](const char* key) -> std::string {
                if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
                return j[key].get<std::string>();
            };
            m_distinctId = read("distinct_id");
            m_deviceId = read("device_id");
            m_accountId = read("account_id");
            if (!IsUsableId(m_distinctId) || !IsUsableId(m_deviceId)) {
                Log::Warning(std::string("Analytics: ") + kIdsFileName + " is damaged; making new install ids");
            } else {
                dirty = false;
            }
        }
    }
    // Each id is checked by itself, so a file with one bad id keeps the good one.
    if (!IsUsableId(m_distinctId)) m_distinctId = MakeDistinctId();
    if (!IsUsableId(m_deviceId)) m_deviceId = MakeDeviceId();
    if (dirty) {
        // No other thread can see the object yet; the lock is here because SaveIds requires it.
        std::lock_guard lock(m_mutex);
        SaveIds();
    }
}

void LocalAnalyticsService::SaveIds() const {
    if (m_options.dataFolder.empty()) return;
    if (!CreateDirectories(m_options.dataFolder)) return;
    nlohmann::ordered_json j;
    j["distinct_id"] = m_distinctId;
    j["device_id"] = m_deviceId;
    j["account_id"] = m_accountId;
    // The replace handler substitutes invalid UTF-8, for instance in an account id passed to
    // Login; the default handler would throw.
    const std::string text = j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (!AtomicWriteFile(m_options.dataFolder / kIdsFileName, text)) {
        Log::Warning(std::string("Analytics: could not save ") + kIdsFileName);
    }
}

void LocalAnalyticsService::Record(AnalyticsCall call) {
    nlohmann::ordered_json line;
    // Incremented under the lock, so numbers follow the order of the appended lines and the first
    // line gets 1.
    line["seq"] = ++m_sequence;
    line["time"] = JsonLinesLog::UtcTimestamp();
    line["call"] = AnalyticsCallName(call.kind);
    switch (call.kind) {
    case AnalyticsCall::Kind::Track:
        line["event"] = call.name;
        line["distinct_id"] = m_distinctId;
        // Left out until a non-empty account id is known, whether from Login or from the id file.
        if (!m_accountId.empty()) line["account_id"] = m_accountId;
        AddProperties(line, call.properties);
        break;
    case AnalyticsCall::Kind::Login: line["account_id"] = call.name; break;
    case AnalyticsCall::Kind::EnableAutoTrack: line["flags"] = call.flags; break;
    case AnalyticsCall::Kind::UserAdd:
        line["app_id"] = call.appId;
        AddProperties(line, call.properties);
        break;
    case AnalyticsCall::Kind::ClearSuperProperties: break;
    // Covers registering super properties, UserSet and UserSetOnce, which need nothing beyond
    // their properties.
    default: AddProperties(line, call.properties); break;
    }
    m_log.Append(line);
    // The line is already in the log here, so a limit of 0 turns off only the in-memory copy.
    if (m_options.memoryLimit == 0) return;
    if (m_calls.size() >= m_options.memoryLimit) m_calls.pop_front();
    m_calls.push_back(std::move(call));
}

void LocalAnalyticsService::Track(std::string_view name, const Properties& properties) {
    if (name.empty()) {
        Log::Warning("Analytics: an event without a name is dropped");
        return;
    }
    std::lock_guard lock(m_mutex);
    AnalyticsCall call;
    call.kind = AnalyticsCall::Kind::Track;
    call.name = std::string(name);
    // Super properties go in first so that the event's own values overwrite them: a registered
    // level=1 and a sent level=2 record level=2.
    call.properties = m_superProperties;
    MergeInto(call.properties, properties);
    ++m_eventCount;
    Record(std::move(call));
}

void LocalAnalyticsService::RegisterSuperProperties(const Properties& properties) {
    std::lock_guard lock(m_mutex);
    MergeInto(m_superProperties, properties);
    Record({AnalyticsCall::Kind::RegisterSuperProperties, {}, properties, {}, 0});
}

void LocalAnalyticsService::ClearSuperProperties() {
    std::lock_guard lock(m_mutex);
    m_superProperties.clear();
    Record({AnalyticsCall::Kind::ClearSuperProperties, {}, {}, {}, 0});
}

Properties LocalAnalyticsService::SuperProperties() const {
    std::lock_guard lock(m_mutex);
    return m_superProperties;
}

void LocalAnalyticsService::UserSet(const Properties& properties) {
    std::lock_guard lock(m_mutex);
    MergeInto(m_profile, properties);
    Record({AnalyticsCall::Kind::UserSet, {}, properties, {}, 0});
}

void LocalAnalyticsService::UserSetOnce(const Properties& properties) {
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : properties) {
        // Checked against the growing profile, so a key repeated within one call keeps its first
        // value. The record below still lists every property sent, including those that changed
        // nothing.
        if (!FindProperty(m_profile, key)) m_profile.emplace_back(key, value);
    }
    Record({AnalyticsCall::Kind::UserSetOnce, {}, properties, {}, 0});
}

void LocalAnalyticsService::UserAdd(const Properties& properties, std::string_view appId) {
    Properties numeric;
    for (const auto& [key, value] : properties) {
        if (IsNumeric(value)) {
            numeric.emplace_back(key, value);
        } else {
            Log::Warning("Analytics: user add of \"" + key + "\" is not a number; dropped");
        }
    }
    // With no numeric property left, the call leaves no record and no log line.
    if (numeric.empty()) return;
    std::lock_guard lock(m_mutex);
    for (const auto& [key, value] : numeric) {
        const std::string& name = key;
        auto it = std::find_if(m_profile.begin(), m_profile.end(), [&](const auto& p) { return p.first == name; });
        if (it == m_profile.end()) {
            // A missing key starts at the increment itself and takes its type.
            m_profile.emplace_back(key, value);
        } else if (it->second.index() == 0 && value.index() == 0) {
            // Two int32 values stay int32, so the property's logged type does not change.
            it->second = static_cast<std::int32_t>(static_cast<std::int64_t>(std::get<std::int32_t>(it->second)) +
                                                   std::get<std::int32_t>(value));
        } else if (IsNumeric(it->second)) {
            // Any other numeric mix becomes a double: int 2 plus float 0.5 gives 2.5.
            it->second = AsDouble(it->second) + AsDouble(value);
        } else {
            // A stored value that is not a number cannot be added to, so the increment replaces
            // it.
            it->second = value;
        }
    }
    Record({AnalyticsCall::Kind::UserAdd, {}, numeric, std::string(appId), 0});
}

void LocalAnalyticsService::Login(std::string_view accountId) {
    std::lock_guard lock(m_mutex);
    m_accountId = std::string(accountId);
    // Saved at once, so the next run's events carry the account id before any new Login.
    SaveIds();
    Record({AnalyticsCall::Kind::Login, m_accountId, {}, {}, 0});
}

std::string LocalAnalyticsService::AccountId() const {
    std::lock_guard lock(m_mutex);
    return m_accountId;
}

std::string LocalAnalyticsService::DistinctId() const {
    std::lock_guard lock(m_mutex);
    return m_distinctId;
}

std::string LocalAnalyticsService::DeviceId() const {
    std::lock_guard lock(m_mutex);
    return m_deviceId;
}

void LocalAnalyticsService::EnableAutoTrack(int flags) {
    std::lock_guard lock(m_mutex);
    // Flags accumulate: enabling 1 and later 2 leaves 3. The record keeps only the flags of this
    // call.
    m_autoTrackFlags |= flags;
    Record({AnalyticsCall::Kind::EnableAutoTrack, {}, {}, {}, flags});
}

std::vector<AnalyticsCall> LocalAnalyticsService::Calls() const {
    std::lock_guard lock(m_mutex);
    return {m_calls.begin(), m_calls.end()};
}

std::vector<AnalyticsCall> LocalAnalyticsService::Events() const {
    std::lock_guard lock(m_mutex);
    std::vector<AnalyticsCall> out;
    for (const auto& call : m_calls) {
        if (call.kind == AnalyticsCall::Kind::Track) out.push_back(call);
    }
    return out;
}

std::optional<AnalyticsCall> LocalAnalyticsService::LastEvent(std::string_view name) const {
    std::lock_guard lock(m_mutex);
    // Searches from the newest call backwards. An event pushed out by memoryLimit or removed by
    // ClearCalls is no longer found, though EventCount still includes it.
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->kind == AnalyticsCall::Kind::Track && it->name == name) return *it;
    }
    return std::nullopt;
}

std::uint64_t LocalAnalyticsService::EventCount() const {
    std::lock_guard lock(m_mutex);
    return m_eventCount;
}

std::optional<PropertyValue> LocalAnalyticsService::UserProperty(std::string_view key) const {
    std::lock_guard lock(m_mutex);
    if (const PropertyValue* value = FindProperty(m_profile, std::string(key))) return *value;
    return std::nullopt;
}

int LocalAnalyticsService::AutoTrackFlags() const {
    std::lock_guard lock(m_mutex);
    return m_autoTrackFlags;
}

void LocalAnalyticsService::ClearCalls() {
    std::lock_guard lock(m_mutex);
    // Empties only the kept calls; the event count, sequence numbers, profile, super properties
    // and log file carry on.
    m_calls.clear();
}

} // namespace zp::sdk
