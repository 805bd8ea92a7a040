/*
 * Answers calls made by name to a native layer, checking them against a table of known targets,
 * methods and argument kinds and turning a mismatch into a failed result. CallActivity and
 * CallStatic meet in Handle, which applies forced failures, asks Answer for the result, logs it
 * and records it. Replies that come later run as jobs on a worker thread, queued by Post and
 * handed to the game by Deliver. Two mutexes split the state: m_mutex covers the records, set-up
 * values and receiver, m_jobsMutex the queue. Callbacks into the game run with neither held.
 */
#include "platform/sdk/NativeBridge.h"

#include "platform/core/Log.h"
#include "platform/sdk/CurrentInstance.h"
#include "platform/sdk/OperatingSystem.h"

#include <algorithm>
#include <array>
#include <filesystem>

namespace zp::sdk {
namespace {

constexpr const char* kActivity = "activity";

// An address OpenUrl opens as https (it lower-cases the scheme and trims blanks).
bool IsHttpsAddress(std::string_view url) {
    // NormalizeUrl gives an empty string for an address it refuses, so a refused address is not
    // https either. Searching backwards from position 0 tests the start of the string only.
    return OperatingSystem::NormalizeUrl(url).rfind("https://", 0) == 0;
}

CurrentInstance<NativeBridge>& Instance() {
    // Built on first use; the factory supplies the bridge that serves when none has been
    // installed.
    static CurrentInstance<NativeBridge> instance([] { return std::make_shared<DesktopNativeBridge>(); });
    return instance;
}

enum class ArgKind { Text, Int };

// One callable method. The length and kinds of args are the whole contract that Matches checks
// before Answer unpacks the values.
struct MethodSignature {
    const char* target;
    const char* method;
    std::vector<ArgKind> args;
    // A zero-based index into args; -1 hides nothing. The record kept in memory still holds the
    // real value.
    int hiddenArg = -1;  // an argument never written to the log
    // Silences successful calls only; a failing quiet method is still logged as a warning.
    bool quiet = false;  // a query asked with every event: recorded, not logged
};

const std::vector<MethodSignature>& Methods() {
    using enum ArgKind;
    // A new row needs a thought for Answer too: a method without a branch there simply succeeds
    // with no value. Rows must be unique by target and method, because FindMethod stops at the
    // first match and does not look at the arguments.
    static const std::vector<MethodSignature> methods = {
        {kActivity, "getNativeValue", {Text}, -1, true},
        {kActivity, "isTaoBao", {}, -1, true},
        {kActivity, "isAliRead", {}, -1, true},
        {kActivity, "OpenAli", {}},
        {kActivity, "sendMsg", {Text}},
        {kActivity, "sendMsgWithUserId", {Text, Text}, 0},
        {kActivity, "Day2Open", {Text, Int}},
        {kActivity, "loginWx", {}},
        {kActivity, "requestPermission", {}},
        {kActivity, "Getauthority", {}},
        {kActivity, "setNotice", {}},
        {kActivity, "getInteractiveTask", {}},
        {kActivity, "startSplash", {}},
        {kActivity, "InstallApk", {Text}},
        {NativeBridge::kSetupClass, "setWxAppId", {Text}, 0},
        {NativeBridge::kSetupClass, "setUmengId", {Text}, 0},
        {NativeBridge::kSetupClass, "setChannel", {Text}},
        {NativeBridge::kSetupClass, "setIsChannel", {Text}},
        {NativeBridge::kSetupClass, "setApplicationId", {Text}},
        {NativeBridge::kSetupClass, "setVersionCode", {Text}},
        {NativeBridge::kSetupClass, "setVersionName", {Text}},
        {NativeBridge::kSetupClass, "initAllSdk", {}},
    };
    return methods;
}

// The pointer refers into the static table, so it stays valid after the call. Null means that the
// pair of names is unknown, even if the method exists on another target.
const MethodSignature* FindMethod(const std::string& target, const std::string& method) {
    for (const MethodSignature& signature : Methods()) {
        if (target == signature.target && method == signature.method) return &signature;
    }
    return nullptr;
}

// Lets Handle tell a wrong class name from a wrong method name in its error text.
bool KnownTarget(const std::string& target) {
    return std::any_of(Methods().begin(), Methods().end(),
                       [&](const MethodSignature& s) { return target == s.target; });
}

// Demands the exact number and kinds, with no conversion: Day2Open takes a text and an integer, so
// two texts fail. Answer relies on this when it reads args[0] as a string without a check.
bool Matches(const MethodSignature& signature, const std::vector<NativeArg>& args) {
    if (args.size() != signature.args.size()) return false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        // NativeArg has just two alternatives, so whatever is not text is the integer.
        const bool isText = std::holds_alternative<std::string>(args[i]);
        if (isText != (signature.args[i] == ArgKind::Text)) return false;
    }
    return true;
}

std::string ArgText(const NativeArg& arg) {
    if (const auto* text = std::get_if<std::string>(&arg)) return *text;
    return std::to_string(std::get<std::int32_t>(arg));
}

// Builds, for example, NativeBridge: sendMsgWithUserId(<hidden>, "hi") for an activity method; a
// static method gets its class name and a dot in front. Numbers arrive here already as text and
// are quoted too.
std::string LogLine(const std::string& target, const std::string& method, const std::vector<std::string>& args,
                    int hiddenArg) {
    std::string line = "NativeBridge: ";
    if (target != kActivity) line += target + ".";
    line += method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) line += ", ";
        if (static_cast<int>(i) == hiddenArg) {
            line += "<hidden>";
        } else {
            // Quoted, with line ends flattened, so a message cannot forge log lines.
            line += '"';
            for (char c : args[i]) line += (c == '\n' || c == '\r') ? ' ' : c;
            line += '"';
        }
    }
    return line + ")";
}

} // namespace

std::shared_ptr<NativeBridge> NativeBridge::Current() { return Instance().Get(); }

void NativeBridge::SetCurrent(std::shared_ptr<NativeBridge> bridge) { Instance().Set(std::move(bridge)); }

std::map<std::string, std::string> DesktopNativeBridge::DefaultValues() {
    return {{"channel", "czc"}, {"is_channel", "0"}, {"Code", ""}, {"imei", ""}};
}

// Values from the options are laid over the defaults key by key, so a caller that sets only
// "channel" keeps the other three.
DesktopNativeBridge::DesktopNativeBridge(Options options) : m_options(std::move(options)) {
    m_values = DefaultValues();
    for (const auto& [key, value] : m_options.values) m_values[key] = value;
    // Started last, when the members that WorkerLoop reads have all been initialised.
    m_worker = std::thread([this] { WorkerLoop(); });
}

DesktopNativeBridge::~DesktopNativeBridge() {
    {
        std::lock_guard lock(m_jobsMutex);
        // Set under the mutex so that the worker cannot test its condition, miss the change and
        // then sleep through the notification.
        m_stopping = true;
    }
    m_jobsChanged.notify_all();
    // Waits for the worker to finish the jobs still queued. They capture this, so the members must
    // outlive them; a job that blocks holds up the destructor as well.
    if (m_worker.joinable()) m_worker.join();
}

NativeResult DesktopNativeBridge::CallActivity(std::string_view method, const std::vector<NativeArg>& args) {
    return Handle(kActivity, std::string(method), args);
}

// The class name is used as the target as it stands, so "activity" here would reach the same
// methods as CallActivity.
NativeResult DesktopNativeBridge::CallStatic(std::string_view className, std::string_view method,
                                             const std::vector<NativeArg>& args) {
    return Handle(std::string(className), std::string(method), args);
}

NativeResult DesktopNativeBridge::Handle(const std::string& target, const std::string& method,
                                         const std::vector<NativeArg>& args) {
    // The record is filled before any check, so refused calls are remembered with their arguments
    // just like successful ones.
    NativeCall call;
    call.target = target;
    call.method = method;
    for (const NativeArg& arg : args) call.arguments.push_back(ArgText(arg));

    const MethodSignature* signature = FindMethod(target, method);
    bool failing = false;
    {
        // The lock covers only the two flags. It must be released before Answer, which takes the
        // same non-recursive mutex for some methods.
        std::lock_guard lock(m_mutex);
        failing = m_failAll || m_failing.contains(method);
    }
    NativeResult result;
    // Forced failures come first and go by the method name alone, so they apply even to a target
    // or method that the table does not know.
    if (failing) {
        result = NativeResult::Failed("the native layer failed (" + method + ")");
    } else if (!KnownTarget(target)) {
        result = NativeResult::Failed("no native class " + target);
    } else if (!signature) {
        result = NativeResult::Failed("no native method " + method);
    } else if (!Matches(*signature, args)) {
        result = NativeResult::Failed("no native method " + method + " taking these arguments");
    } else {
        result = Answer(target, method, args);
    }
    call.ok = result.ok;
    call.error = result.error;

    if (!result.ok) {
        // Nothing says which argument of an unknown method is secret, so the first is hidden, the
        // position the table uses wherever it hides one.
        const int hidden = signature ? signature->hiddenArg : 0;
        Log::Warning(LogLine(target, method, call.arguments, hidden) + " failed: " + result.error);
    } else if (!signature->quiet) {
        Log::Info(LogLine(target, method, call.arguments, signature->hiddenArg));
    }
    std::lock_guard lock(m_mutex);
    if (m_options.memoryLimit > 0) {
        // Makes room before adding, so the deque never exceeds the limit: with 10000, the next
        // call drops the oldest. A limit of 0 keeps no record at all.
        if (m_calls.size() >= m_options.memoryLimit) m_calls.pop_front();
        m_calls.push_back(std::move(call));
    }
    return result;
}

// Runs only for calls that Handle has matched against the table, and is entered without m_mutex
// held. Branches that touch shared state lock for themselves.
NativeResult DesktopNativeBridge::Answer(const std::string& target, const std::string& method,
                                         const std::vector<NativeArg>& args) {
    if (target == kSetupClass) {
        std::lock_guard lock(m_mutex);
        if (method == "initAllSdk") {
            // On the desktop the SDKs are the program's own stand-ins; say what is missing.
            for (const char* needed : {"setWxAppId", "setUmengId", "setChannel", "setIsChannel", "setApplicationId",
                                       "setVersionCode", "setVersionName"}) {
                // A missing value only produces a warning; the initialisation still succeeds and
                // is marked as done.
                if (!m_setup.contains(needed)) Log::Warning(std::string("NativeBridge: initAllSdk before ") + needed);
            }
            m_initialised = true;
        } else {
            // Stored under the method name, so a repeated call replaces the earlier value.
            m_setup[method] = std::get<std::string>(args[0]);
        }
        return NativeResult::Ok();
    }
    if (method == "getNativeValue") {
        const auto it = m_values.find(std::get<std::string>(args[0]));
        // An unknown key is not a failure; it reads as an empty string. No lock is needed, since
        // m_values is not changed after construction.
        return NativeResult::Ok(it == m_values.end() ? std::string() : it->second);
    }
    if (method == "isTaoBao" || method == "isAliRead") return NativeResult::Ok(m_options.shoppingAppInstalled);
    if (method == "OpenAli") {
        // Without a configured page the call counts as handled, and nothing is opened.
        if (m_options.shoppingUrl.empty()) return NativeResult::Ok();
        // The shop is a web page; a settings file cannot turn this call into opening a
        // plain-http page, a mail or anything else the desktop would launch.
        if (!IsHttpsAddress(m_options.shoppingUrl)) return NativeResult::Failed("the shopping address is not an https address");
        if (!OperatingSystem::OpenUrl(m_options.shoppingUrl)) return NativeResult::Failed("the shopping address cannot be opened");
        return NativeResult::Ok();
    }
    if (method == "loginWx") {
        if (!m_options.wxAuthorize) return NativeResult::Failed("WeChat is not installed");
        auto authorize = m_options.wxAuthorize;
        // Success here means only that the request was queued. The code arrives later through the
        // receiver, and a cancelled authorisation brings no callback, just a log line.
        Post([this, authorize] {
            if (const auto code = authorize()) {
                Deliver("OtherHttpClient", "getToken", *code);
            } else {
                Log::Info("NativeBridge: WeChat authorisation was cancelled");
            }
        });
        return NativeResult::Ok();
    }
    if (method == "InstallApk") {
        // The desktop build never installs or runs a package; the request is only noted.
        const std::string path = std::get<std::string>(args[0]);
        Log::Info("NativeBridge: InstallApk: the desktop build does not install packages; " +
                  std::filesystem::path(path).filename().string() + " left where it is");
        std::lock_guard lock(m_mutex);
        m_installRequests.push_back(path);
        return NativeResult::Ok();
    }
    // Messages, permission, authorisation, notice settings, interactive task, splash: the
    // desktop has nothing to show for them; recording is all.
    return NativeResult::Ok();
}

void DesktopNativeBridge::SetReceiver(Receiver receiver) {
    std::lock_guard lock(m_mutex);
    m_receiver = std::move(receiver);
}

void DesktopNativeBridge::Deliver(const std::string& object, const std::string& method, const std::string& argument) {
    // The receiver is copied under the lock and called after its release, so it may itself call
    // the bridge or replace the receiver without deadlock. A replacement made during a delivery
    // takes effect from the next one.
    Receiver receiver;
    {
        std::lock_guard lock(m_mutex);
        receiver = m_receiver;
    }
    if (!receiver) {
        Log::Warning("NativeBridge: nobody receives " + object + "." + method);
        return;
    }
    receiver(object, method, argument);
}

void DesktopNativeBridge::Post(std::function<void()> job) {
    {
        std::lock_guard lock(m_jobsMutex);
        m_jobs.push_back(std::move(job));
    }
    // Wakes all waiters because the worker and Flush share one condition variable; waking a single
    // one might pick a Flush and leave the job lying.
    m_jobsChanged.notify_all();
}

void DesktopNativeBridge::WorkerLoop() {
    std::unique_lock lock(m_jobsMutex);
    while (true) {
        // Stopping alone does not end the loop: while jobs remain, the wait returns at once and
        // they are run first.
        m_jobsChanged.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty()) return;  // stopping, nothing left to deliver
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        // Counted under the same lock as the removal, so Flush never sees an empty queue while a
        // job is still between queue and completion.
        ++m_jobsRunning;
        // The job runs unlocked so that other threads can post meanwhile, and so can the job
        // itself.
        lock.unlock();
        job();
        lock.lock();
        --m_jobsRunning;
        // This one is for Flush, whose condition can become true only here once a job has been
        // running.
        m_jobsChanged.notify_all();
    }
}

void DesktopNativeBridge::Flush() {
    std::unique_lock lock(m_jobsMutex);
    // Jobs added during the wait are waited for too. Calling this from the receiver or from
    // wxAuthorize would never return, because the running job would be waiting for itself.
    m_jobsChanged.wait(lock, [this] { return m_jobs.empty() && m_jobsRunning == 0; });
}

void DesktopNativeBridge::SetFailing(std::string_view method, bool failing) {
    std::lock_guard lock(m_mutex);
    if (failing) {
        m_failing.emplace(method);
    } else if (auto it = m_failing.find(method); it != m_failing.end()) {
        m_failing.erase(it);
    }
}

void DesktopNativeBridge::SetFailAll(bool failing) {
    std::lock_guard lock(m_mutex);
    m_failAll = failing;
}

// Returns a copy, oldest first, which later calls do not change. The order is that in which calls
// finished, as Handle records them after the answer.
std::vector<NativeCall> DesktopNativeBridge::Calls() const {
    std::lock_guard lock(m_mutex);
    return {m_calls.begin(), m_calls.end()};
}

std::vector<NativeCall> DesktopNativeBridge::CallsTo(std::string_view method) const {
    std::lock_guard lock(m_mutex);
    std::vector<NativeCall> out;
    for (const NativeCall& call : m_calls) {
        if (call.method == method) out.push_back(call);
    }
    return out;
}

void DesktopNativeBridge::ClearCalls() {
    std::lock_guard lock(m_mutex);
    m_calls.clear();
}

std::vector<std::string> DesktopNativeBridge::InstallRequests() const {
    std::lock_guard lock(m_mutex);
    return m_installRequests;
}

std::map<std::string, std::string> DesktopNativeBridge::SetupValues() const {
    std::lock_guard lock(m_mutex);
    return m_setup;
}

bool DesktopNativeBridge::SdkInitialised() const {
    std::lock_guard lock(m_mutex);
    return m_initialised;
}

} // namespace zp::sdk
