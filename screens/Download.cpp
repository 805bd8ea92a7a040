#include "screens/Download.h"

#include "backend/HttpDataManager.h"
#include "device/AndroidSend.h"
#include "shell/views/LogicTips.h"

#include "platform/core/Log.h"
#include "platform/net/HttpSystem.h"
#include "platform/store/DataFolder.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace {

constexpr const char* kTag = "Download: ";
constexpr const char* kFailedTip = "下载失败，请稍后再试";
// A package may take a while on a slow line; the connection itself must come quickly.
constexpr std::chrono::minutes kDownloadLimit{30};
// Without an announced size the progress is logged every this many bytes.
constexpr std::uint64_t kLogEveryBytes = 1024 * 1024;

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The host of an absolute address, without its port ("[::1]" keeps its brackets); empty for
// an address with user info, which parsers read in different ways.
std::string HostOf(std::string_view url) {
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (rest.find('@') != std::string_view::npos) return {};
    if (!rest.empty() && rest.front() == '[') return Lower(rest.substr(0, rest.find(']') + 1));
    return Lower(rest.substr(0, rest.find(':')));
}


} // namespace

std::filesystem::path Download::PackagePath() { return zp::DataFolder::Current() / "Pomtrix"; }

bool Download::AcceptsAddress(std::string_view url) {
    const std::string lower = Lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    if (lower.rfind("https://", 0) == 0) return !HostOf(url).empty();
    if (lower.rfind("http://", 0) != 0) return false;
    const std::string host = HostOf(url);
    return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

bool Download::StayDow() {
    if (downType == DownType::DownIng) return true;
    const std::string address = HttpDataManager::GetUpdateInfo().path;
    if (address.empty()) {
        zp::Log::Error(std::string(kTag) + "the update record names no package");
        return false;
    }
    if (!AcceptsAddress(address)) {
        // Only the scheme and host go to the log: the rest of an address may carry a token.
        zp::Log::Error(std::string(kTag) + "refused a package address that is not https (host \"" + HostOf(address) +
                       "\")");
        return false;
    }
    zp::net::HttpSystem* http = zp::net::HttpSystem::Find(GetRuntime());
    if (!http) {
        zp::Log::Error(std::string(kTag) + "no network client to download with");
        return false;
    }
    const std::filesystem::path package = PackagePath();
    if (!zp::DataFolder(package.parent_path()).EnsureExists()) return false;

    uri = address;
    zp::net::HttpRequest request = zp::net::HttpRequest::Get(address);
    request.saveTo = package;
    request.totalTimeout = kDownloadLimit;
    const zp::Ref<Download> self(this);
    m_request = http->Client().Start(std::move(request), [self](zp::net::HttpResponse response) {
        if (self) self->Finished(response);
    });
    m_loggedPercent = -1;
    m_loggedBytes = 0;
    downType = DownType::DownIng;
    zp::Log::Info(std::string(kTag) + "downloading the new package from " + HostOf(address));
    return true;
}

void Download::Update() {
    if (downType != DownType::DownIng || m_request == 0) return;
    zp::net::HttpSystem* http = zp::net::HttpSystem::Find(GetRuntime());
    const std::optional<zp::net::HttpProgress> progress = http ? http->Client().Progress(m_request) : std::nullopt;
    if (!progress) return;
    // One line per whole percent (or per megabyte when the size is unknown), not per frame.
    if (const std::optional<int> percent = progress->Percent()) {
        if (*percent == m_loggedPercent) return;
        m_loggedPercent = *percent;
        zp::Log::Info(std::string(kTag) + "进度 " + std::to_string(*percent) + "%");
    } else if (progress->received >= m_loggedBytes + kLogEveryBytes) {
        m_loggedBytes = progress->received;
        zp::Log::Info(std::string(kTag) + std::to_string(progress->received / 1024) + " KiB");
    }
}

void Download::Finished(const zp::net::HttpResponse& response) {
    m_request = 0;
    if (!response.Succeeded() || response.savedTo.empty()) {
        zp::Log::Error(std::string(kTag) + "the package did not arrive: " +
                       (response.ErrorText().empty() ? std::string("no file") : response.ErrorText()));
        // Unlike a stuck "downloading", the player can ask again.
        downType = DownType::DownStart;
        LogicTips::Show(kFailedTip);
        return;
    }
    zp::Log::Info(std::string(kTag) + "进度 100%, handing the package to the installer");
    AndroidSend::InstallApk(response.savedTo.string());
    downType = DownType::DownDone;
}

void Download::OnDestroy() {
    if (m_request != 0) {
        if (zp::net::HttpSystem* http = zp::net::HttpSystem::Find(GetRuntime())) http->Client().Cancel(m_request);
        m_request = 0;
    }
    SingletonGetMono<Download>::OnDestroy();
}
