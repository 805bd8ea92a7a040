// The app's update packages: "/packages/<name>" serves the file of that name from the
// packages folder, or, when there is none, a stand-in package drawn from its name, so that
// an update can be tried end to end by raising the update record's latest_version alone.
#include "devserver/BackendServiceInternal.h"

#include "platform/core/Log.h"

#include <cstdint>
#include <fstream>
#include <system_error>

namespace zp::devserver {

using detail::Plain;

namespace {

constexpr std::string_view kPackagePrefix = "/packages/";
// A package is read into memory whole; the stand-in is large enough to show its progress.
constexpr std::uintmax_t kMaxPackageBytes = 256u * 1024u * 1024u;
constexpr std::size_t kStandInBytes = 4u * 1024u * 1024u;

// A plain file name: letters, digits, '.', '_' and '-', not starting with a dot.
bool IsPackageName(std::string_view name) {
    if (name.empty() || name.size() > 128 || name.front() == '.') return false;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain) return false;
    }
    return true;
}

// The same name always gives the same bytes: a header line naming it, then a counter's
// pattern.
std::string StandInPackage(std::string_view name) {
    std::string bytes = "ZEPHYRA-STAND-IN-PACKAGE " + std::string(name) + "\n";
    bytes.reserve(kStandInBytes);
    std::uint32_t state = 2166136261u;
    for (const char c : name) state = (state ^ static_cast<unsigned char>(c)) * 16777619u;
    while (bytes.size() < kStandInBytes) {
        state = state * 1664525u + 1013904223u;
        bytes.push_back(static_cast<char>(state >> 24));
    }
    return bytes;
}

} // namespace

std::string BackendService::PackageAddress(const std::string& recorded) const {
    if (recorded.rfind(kPackagePrefix, 0) != 0) return recorded;
    return m_baseUrl + recorded;
}

HttpReply BackendService::HandlePackage(const HttpCall& call) {
    const std::string_view name = std::string_view(call.path).substr(kPackagePrefix.size());
    if (!IsPackageName(name)) return Plain(404, "not found");
    HttpReply reply;
    reply.contentType = "application/octet-stream";
    const std::filesystem::path file = m_options.packagesFolder.empty() ? std::filesystem::path()
                                                                        : m_options.packagesFolder / std::string(name);
    std::error_code error;
    if (!file.empty() && std::filesystem::is_regular_file(file, error)) {
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (error || size > kMaxPackageBytes) {
            Log::Error("backend: package " + std::string(name) + " is unreadable or larger than " +
                       std::to_string(kMaxPackageBytes) + " bytes");
            return Plain(500, "the package cannot be served");
        }
        std::ifstream in(file, std::ios::binary);
        reply.body.resize(static_cast<std::size_t>(size));
        if (!in.read(reply.body.data(), static_cast<std::streamsize>(size))) {
            Log::Error("backend: package " + std::string(name) + " could not be read");
            return Plain(500, "the package cannot be served");
        }
        return reply;
    }
    reply.body = StandInPackage(name);
    return reply;
}

} // namespace zp::devserver
