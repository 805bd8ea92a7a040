/*
 * Hands web and mail addresses to the desktop's opener, shows alerts through an installed
 * presenter, and records each such request. OpenUrl and OpenMail first turn their input into an
 * escaped address, where an empty string means refused, and pass it to Open, which launches it
 * only while launching is enabled. The shared state is one static object: its mutex guards the
 * records and the presenter, while the launch switch is atomic. Neither a launch nor the presenter
 * runs under the lock.
 */
#include "platform/sdk/OperatingSystem.h"

#include "platform/core/Log.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <thread>

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace zp {
namespace {

struct State {
    std::mutex mutex;
    std::vector<OperatingSystem::Call> calls;
    // Off until SetLaunchEnabled turns it on; until then addresses are checked and recorded but
    // not opened.
    std::atomic<bool> launch{false};
    OperatingSystem::AlertPresenter presenter;
};

State& Shared() {
    static State state;
    return state;
}

constexpr char kHex[] = "0123456789ABCDEF";

// Writes the high half of the byte first: a blank, 0x20, becomes %20. The parameter is unsigned so
// that bytes from 0x80 up give valid indexes.
void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

bool IsUnreserved(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

// Finds line ends, tabs and DEL as well. Non-ASCII bytes pass, because they are escaped later.
bool HasControl(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Only the text is lowered, so the prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// "https", "http" or "mailto" of an address NormalizeUrl accepted.
std::string SchemeOf(const std::string& url) { return url.substr(0, url.find(':')); }

bool Launch(const std::string& url) {
    std::string program = "xdg-open";
    std::string argument = url;
    // The address travels as a single argument with no shell command line to quote. The strings
    // are local copies because argv needs writable character pointers.
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns the error number itself and does not report it through errno. Success
    // means that the program started, not that it opened the address.
    const int error = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Warning("OperatingSystem: could not start xdg-open (error " + std::to_string(error) + ")");
        return false;
    }
    // xdg-open hands the address on and exits; collect it so that it does not linger.
    std::thread([pid] {
        int status = 0;
        // Waits on a detached thread, so the caller is not held up until the child exits.
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

// `url` is the address to open, empty when `requested` was refused.
bool Open(const char* operation, std::string_view requested, std::string url, const char* where) {
    State& s = Shared();
    OperatingSystem::Call call;
    call.operation = operation;
    // Settled before the address is moved out of url on the next line. A refused request is
    // recorded with the text that was asked for.
    call.accepted = !url.empty();
    call.url = call.accepted ? std::move(url) : std::string(requested);
    // Addresses are build settings and stay out of the log: it names only their kind.
    if (!call.accepted) {
        Log::Warning(std::string("OperatingSystem: ") + operation +
                     " refused an address that is not a usable http, https or mailto address");
    } else if (s.launch.load()) {
        Log::Info(std::string("OperatingSystem: opening the ") + where + " (" + SchemeOf(call.url) + " address)");
        call.launched = Launch(call.url);
    } else {
        Log::Info(std::string("OperatingSystem: launching is off; not opening the ") + where + " (" +
                  SchemeOf(call.url) + " address)");
    }
    // Read before the record is moved into the list. The result tells whether the address was
    // acceptable; whether it was really opened is in the record's launched field.
    const bool accepted = call.accepted;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.push_back(std::move(call));
    return accepted;
}

} // namespace

std::string OperatingSystem::NormalizeUrl(std::string_view url) {
    // Only blanks are trimmed, so a leading or trailing tab still fails the next check.
    url = Trim(url);
    if (HasControl(url)) return {};
    // Index of the first character after the scheme: 7 for http and mailto, 8 for https. It
    // divides the part that is lowered from the part that is escaped.
    std::size_t rest = 0;
    bool web = true;
    if (StartsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (StartsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (StartsWithNoCase(url, "mailto:")) {
        rest = 7;
        web = false;
    } else {
        return {};
    }
    // A scheme with nothing behind it is refused.
    if (rest >= url.size()) return {};
    if (web && (url[rest] == '/' || url[rest] == '?' || url[rest] == '#')) return {};  // no host
    std::string out;
    out.reserve(url.size() + 16);
    for (std::size_t i = 0; i < url.size(); ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        // Lower-case scheme; spaces, non-ASCII bytes and characters URLs never carry raw
        // are escaped.
        if (i < rest) {
            out += static_cast<char>(std::tolower(c));
        } else if (c >= 0x80 || c == ' ' || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
                   c == '{' || c == '|' || c == '}') {
            // Works byte by byte, so a two-byte UTF-8 character such as C3 A9 becomes %C3%A9. The
            // percent sign is not in the list, so parts that are already escaped are not escaped
            // twice.
            AppendEscaped(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string OperatingSystem::MailtoUrl(std::string_view address, std::string_view subject) {
    address = Trim(address);
    const std::size_t at = address.find('@');
    // There must be text on both sides of the first @; beyond that the form of the address is not
    // checked.
    if (address.empty() || HasControl(address) || at == 0 || at == std::string_view::npos || at + 1 == address.size()) {
        return {};
    }
    std::string out = "mailto:";
    for (unsigned char c : address) {
        // The characters ? and & are escaped here, so an address cannot begin a query or add mail
        // fields of its own.
        if (IsUnreserved(c) || c == '@' || c == '+') {
            out += static_cast<char>(c);
        } else {
            AppendEscaped(out, c);
        }
    }
    if (!subject.empty()) {
        out += "?subject=";
        // Stricter than for the address: + becomes %2B, and a line end is escaped as %0A instead
        // of causing a refusal.
        for (unsigned char c : subject) {
            if (IsUnreserved(c)) {
                out += static_cast<char>(c);
            } else {
                AppendEscaped(out, c);
            }
        }
    }
    return out;
}

bool OperatingSystem::OpenUrl(std::string_view url) { return Open("OpenUrl", url, NormalizeUrl(url), "browser"); }

bool OperatingSystem::OpenMail(std::string_view address, std::string_view subject) {
    return Open("OpenMail", address, MailtoUrl(address, subject), "mail client");
}

bool OperatingSystem::Alert(std::string_view title, std::string_view text) {
    State& s = Shared();
    Call call;
    call.operation = "Alert";
    call.url = std::string(title);
    call.text = std::string(text);
    call.accepted = true;
    // Copied under the lock, so another thread may replace the presenter while this one is still
    // showing.
    AlertPresenter presenter;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        presenter = s.presenter;
    }
    // The presenter waits for the player: no lock is held meanwhile.
    call.launched = presenter && presenter(call.url, call.text);
    // Saved before the record is moved away. Without a presenter, or when it returns false, the
    // text goes to the error log so that the message is not lost.
    const bool shown = call.launched;
    if (shown) Log::Info("OperatingSystem: the alert \"" + call.url + "\" was shown");
    else Log::Error("OperatingSystem: " + call.url + ": " + call.text);
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.push_back(std::move(call));
    return shown;
}

void OperatingSystem::SetAlertPresenter(AlertPresenter presenter) {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.presenter = std::move(presenter);
}

void OperatingSystem::SetLaunchEnabled(bool enabled) { Shared().launch.store(enabled); }

bool OperatingSystem::LaunchEnabled() { return Shared().launch.load(); }

std::vector<OperatingSystem::Call> OperatingSystem::Calls() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.calls;
}

void OperatingSystem::ClearCalls() {
    State& s = Shared();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.calls.clear();
}

} // namespace zp
