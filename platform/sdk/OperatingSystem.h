// The operating system's side of opening addresses: a web page in the browser, a mail to
// write in the mail client. On the desktop the address goes to xdg-open as a single argument
// (never through a shell). Launching is off unless the program turns it on, so headless runs
// and tests only log. Also the alert that tells the player why the program cannot go on, in
// a message box of the window system when the program installs one. Every call is recorded
// for tests to read.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

class OperatingSystem {
public:
    struct Call {
        std::string operation;  // "OpenUrl", "OpenMail" or "Alert"
        std::string url;        // the address opened (or due to be); a refused one as asked for;
                                // an alert's title
        std::string text;       // an alert's message
        bool accepted = false;  // an http, https or mailto address fit to open; an alert
        bool launched = false;  // handed to the desktop (an alert: shown in a message box)
    };

    // Opens an http, https or mailto address; anything else is refused with a log line.
    // Characters outside printable ASCII are percent-encoded; control characters refuse the
    // address. Returns whether it was accepted (launched or, with launching off, logged).
    static bool OpenUrl(std::string_view url);
    // Opens the mail client on a new mail to `address` with `subject` (both encoded into a
    // mailto address, so neither can add recipients or headers).
    static bool OpenMail(std::string_view address, std::string_view subject);

    // Tells the player of a problem the program ends on (its data folder in use, settings it
    // cannot use): logged as an error, and shown by the alert presenter when one is installed
    // (a windowed run installs the window system's message box; it returns once the player
    // has closed it). Returns whether it was shown.
    static bool Alert(std::string_view title, std::string_view text);
    // Shows an alert, returning whether it could; empty: alerts are only logged.
    using AlertPresenter = std::function<bool(const std::string& title, const std::string& text)>;
    static void SetAlertPresenter(AlertPresenter presenter);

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
