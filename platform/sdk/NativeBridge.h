// The app's native layer as the game reaches it: instance methods of the current activity
// and static methods of native classes, called by name, and the native layer's calls back
// into the game (object, method, argument). A failing call comes back as a failed result,
// never as a crash.
//
// DesktopNativeBridge stands in for the Android layer on the desktop: it answers the
// methods the game uses, records every call (method and arguments, in memory) and logs it
// with secret values hidden. It never installs or runs anything.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace zp::sdk {

using NativeArg = std::variant<std::string, std::int32_t>;
using NativeValue = std::variant<std::monostate, std::string, bool>;

struct NativeResult {
    bool ok = true;
    NativeValue value;
    std::string error;  // why the call failed

    static NativeResult Ok(NativeValue value = {}) { return {true, std::move(value), {}}; }
    static NativeResult Failed(std::string error) { return {false, {}, std::move(error)}; }
};

class NativeBridge {
public:
    // The native class of the SDK set-up calls.
    static constexpr const char* kSetupClass = "sdkall.Constant";

    // (object, method, argument): a call of the native layer into the game.
    using Receiver = std::function<void(const std::string&, const std::string&, const std::string&)>;

    virtual ~NativeBridge() = default;

    // An instance method of the app's current activity.
    virtual NativeResult CallActivity(std::string_view method, const std::vector<NativeArg>& args) = 0;
    // A static method of the native class `className`.
    virtual NativeResult CallStatic(std::string_view className, std::string_view method,
                                    const std::vector<NativeArg>& args) = 0;
    // Where the native layer's calls go. They arrive on the native layer's own thread.
    virtual void SetReceiver(Receiver receiver) = 0;

    // The bridge in use. Without an installed one, a DesktopNativeBridge with the defaults.
    static std::shared_ptr<NativeBridge> Current();
    // Null puts the default back.
    static void SetCurrent(std::shared_ptr<NativeBridge> bridge);
};

// One call as the desktop bridge received it.
struct NativeCall {
    std::string target;                  // "activity" or the class name
    std::string method;
    std::vector<std::string> arguments;  // texts; numbers in decimal
    bool ok = true;
    std::string error;
};

class DesktopNativeBridge final : public NativeBridge {
public:
    struct Options {
        // Native values by key ("channel", "is_channel", "Code", "imei"), over DefaultValues().
        std::map<std::string, std::string> values;
        // Whether "isTaoBao" and "isAliRead" report the shopping app as present.
        bool shoppingAppInstalled = false;
        // The page "OpenAli" opens in the browser, an https address only (anything else
        // fails the call and opens nothing); empty: the call is only recorded.
        std::string shoppingUrl;
        // WeChat authorisation on the desktop: gives the code for "getToken", or nothing when
        // the player cancels. Runs on the bridge's thread. Not set: WeChat is not installed
        // and "loginWx" fails.
        std::function<std::optional<std::string>()> wxAuthorize;
        // Calls kept in memory; the oldest go first.
        std::size_t memoryLimit = 10000;
    };

    // "channel" "czc", "is_channel" "0", "Code" "", "imei" "".
    static std::map<std::string, std::string> DefaultValues();

    explicit DesktopNativeBridge(Options options);
    DesktopNativeBridge() : DesktopNativeBridge(Options{}) {}
    ~DesktopNativeBridge() override;

    NativeResult CallActivity(std::string_view method, const std::vector<NativeArg>& args) override;
    NativeResult CallStatic(std::string_view className, std::string_view method,
                            const std::vector<NativeArg>& args) override;
    void SetReceiver(Receiver receiver) override;

    // --- for tests ---
    // Calls of `method` (any target) fail while set, as a broken native layer would.
    void SetFailing(std::string_view method, bool failing);
    void SetFailAll(bool failing);
    std::vector<NativeCall> Calls() const;
    std::vector<NativeCall> CallsTo(std::string_view method) const;
    void ClearCalls();
    // The package paths handed to "InstallApk".
    std::vector<std::string> InstallRequests() const;
    // What the set-up calls of "sdkall.Constant" handed over, by method ("setChannel" ...).
    std::map<std::string, std::string> SetupValues() const;
    bool SdkInitialised() const;
    // Waits until the native layer's callbacks queued so far have been delivered.
    void Flush();

private:
    NativeResult Handle(const std::string& target, const std::string& method, const std::vector<NativeArg>& args);
    NativeResult Answer(const std::string& target, const std::string& method, const std::vector<NativeArg>& args);
    void Post(std::function<void()> job);
    void Deliver(const std::string& object, const std::string& method, const std::string& argument);
    void WorkerLoop();

    Options m_options;
    std::map<std::string, std::string> m_values;

    mutable std::mutex m_mutex;
    std::deque<NativeCall> m_calls;
    std::vector<std::string> m_installRequests;
    std::map<std::string, std::string> m_setup;
    bool m_initialised = false;
    std::set<std::string, std::less<>> m_failing;
    bool m_failAll = false;
    Receiver m_receiver;

    // The native layer's own thread, for its calls back into the game.
    std::mutex m_jobsMutex;
    std::condition_variable m_jobsChanged;
    std::deque<std::function<void()>> m_jobs;
    std::size_t m_jobsRunning = 0;
    bool m_stopping = false;
    std::thread m_worker;
};

} // namespace zp::sdk
