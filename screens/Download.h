// Fetches the app's new package when the player asks for an update: the update record's
// address is streamed into the package file "Pomtrix" in the data folder (through a part file
// renamed when whole, so an interrupted download never leaves half a package under the name),
// the progress is logged as it grows, and the finished file is handed to the native installer.
// A component of the start scene; the update dialog and the settings panel ask it by
// `Download::Instance()`.
//
// Only https addresses are fetched, and plain http only from this machine (the local
// backend). A download that fails can be started again.
#pragma once

#include "shell/base/Singleton.h"

#include "platform/net/HttpClient.h"

#include <filesystem>
#include <string>
#include <string_view>

class Download : public SingletonGetMono<Download> {
public:
    enum class DownType { DownStart = 0, DownIng = 1, DownDone = 2 };

    // The address of the download under way (or the last one).
    std::string uri;
    DownType downType = DownType::DownStart;

    // Starts downloading the update record's package. False, logged, when it cannot start
    // (no address, an address that is refused, no network client); `downType` stays then.
    bool StayDow();

    // The package file: "Pomtrix" in the data folder.
    static std::filesystem::path PackagePath();
    // Whether a package may be fetched from `url`: https, or http to a loopback host.
    static bool AcceptsAddress(std::string_view url);

    void Update() override;
    void OnDestroy() override;

private:
    void Finished(const zp::net::HttpResponse& response);

    zp::net::HttpRequestId m_request = 0;
    int m_loggedPercent = -1;
    std::uint64_t m_loggedBytes = 0;
};
