// The operating system's side of opening addresses: a web page in the browser, a mail to
// write in the mail client. On the desktop the address goes to xdg-open as a single argument
// (never through a shell). Launching is off unless the program turns it on, so headless runs
// and tests only log. Every call is recorded for tests to read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zp {

class OperatingSystem {
public:
    struct Call {
        std::string operation;  // "OpenUrl" or "OpenMail"
        std::string url;        // the address opened (or due to be); a refused one as asked for
        bool accepted = false;  // an http, https or mailto address fit to open
        bool launched = false;  // handed to the desktop
    };

    // Opens an http, https or mailto address; anything else is refused with a log line.
    // Characters outside printable ASCII are percent-encoded; control characters refuse the
    // address. Returns whether it was accepted (launched or, with launching off, logged).
    static bool OpenUrl(std::string_view url);
    // Opens the mail client on a new mail to `address` with `subject` (both encoded into a
    // mailto address, so neither can add recipients or headers).
    static bool OpenMail(std::string_view address, std::string_view subject);

    // Whether addresses are handed to the desktop; off by default.
    static void SetLaunchEnabled(bool enabled);
    static bool LaunchEnabled();

    static std::vector<Call> Calls();
    static void ClearCalls();

    // The address OpenUrl would open, or empty when it refuses it.
    static std::string NormalizeUrl(std::string_view url);
    // The mailto address OpenMail opens, or empty for an unusable address.
    static std::string MailtoUrl(std::string_view address, std::string_view subject);
};

} // namespace zp
