#include "backend/BuildConfig.h"

#include "backend/Constant.h"
#include "backend/HttpConstant.h"
#include "platform/core/Log.h"
#include "platform/json/JsonText.h"
#include "platform/net/Crypto.h"
#include "platform/store/FileIO.h"
#include "platform/store/SecureRandom.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Key = BuildConfig::Key;

struct DefaultValue {
    const char* key;
    const char* value;
};

// Every key in the order a new file lists them. The backend and service addresses are
// loopback placeholders: the program points them at the embedded backend or at the hosts
// a real build configures. Secrets are empty here and generated for a new file.
constexpr DefaultValue kDefaults[] = {
    {Key::ProductName, "Zephyra"},
    {Key::VersionName, "1.0.19"},
    {Key::VersionCode, "19"},
    {Key::Channel, "czc"},
    {Key::IsChannel, "0"},
    {Key::Imei, ""},
    {Key::SupportMail, "support@zephyra.example"},
    {Key::AnalyticsAppId, ""},
    {Key::UmengAppKey, ""},
    {Key::WxAppId, "wx0000000000000000"},
    {Key::WxAppSecret, ""},
    {Key::ServerType, "release"},
    {Key::BackendReleaseUrl, "http://127.0.0.1:0/"},
    {Key::BackendTestUrl, "http://127.0.0.1:0/"},
    {Key::BackendAppId, "18"},
    {Key::BackendTestAppId, "22"},
    {Key::AesKey, ""},
    {Key::AesIv, ""},
    {Key::FallbackKey, ""},
    {Key::ToolsReleaseUrl, "http://127.0.0.1:0/"},
    {Key::ToolsDebugUrl, "http://127.0.0.1:0/"},
    {Key::OppoUrl, "http://127.0.0.1:0/"},
    {Key::IpEchoUrl, "http://127.0.0.1:0/ip"},
    {Key::WxApiUrl, "http://127.0.0.1:0/"},
    {Key::ConfigKey, "tixian_config"},
    {Key::CaBundle, ""},
    {Key::HttpConnectTimeoutMs, "5000"},
    {Key::HttpTotalTimeoutMs, "15000"},
    {Key::OppoKey, ""},
    {Key::OppoSalt, ""},
    {Key::TencentAdsUrl, "http://127.0.0.1:0/"},
    {Key::TencentAccountId, "1000000001"},
    {Key::TencentActionSetId, "1100000001"},
    {Key::TencentAccessToken, ""},
    {Key::YsxyUrl, "https://zephyra.example/privacy.html"},
    {Key::YhxyUrl, "https://zephyra.example/agreement.html"},
    {Key::KehuUrl, "https://zephyra.example/support.html"},
    {Key::KehuUrlVivo, "https://zephyra.example/support-vivo.html"},
    // Placeholders of the SDK's shape; the desktop stand-in serves any id.
    {Key::AdAppId, "a5f3c2e1d0b9a8"},
    {Key::AdAppKey, "k5f3c2e1d0b9a8"},
    {Key::AdIdInterstitial, "b5f3c2e1d0b9a1"},
    {Key::AdIdInterstitialImage, "b5f3c2e1d0b9a2"},
    {Key::AdIdReward, "b5f3c2e1d0b9a3"},
    {Key::AdIdBanner, "b5f3c2e1d0b9a4"},
    {Key::AdIdNative, "b5f3c2e1d0b9a5"},
};

struct SecretShape {
    const char* key;
    std::size_t length;
    std::string_view alphabet;
    // Stored as the Base64 text of the drawn characters (a binary key in text form).
    bool base64 = false;
};

// The shapes the pipeline, the WeChat client and the SDKs expect of each secret.
constexpr SecretShape kSecrets[] = {
    {Key::AesKey, 16, zp::SecureRandom::kLowerHex},
    {Key::AesIv, 16, zp::SecureRandom::kDigits},
    {Key::FallbackKey, 16, zp::SecureRandom::kAlphanumeric},
    {Key::WxAppSecret, 32, zp::SecureRandom::kLowerHex},
    {Key::AnalyticsAppId, 32, zp::SecureRandom::kLowerHex},
    {Key::UmengAppKey, 24, zp::SecureRandom::kLowerHex},
    {Key::OppoKey, 16, zp::SecureRandom::kAlphanumeric, true},
    {Key::OppoSalt, 16, zp::SecureRandom::kLowerAlphanumeric},
    {Key::TencentAccessToken, 32, zp::SecureRandom::kLowerHex},
};

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

std::string Quoted(const fs::path& file) { return "'" + file.string() + "'"; }

BuildConfig& Storage() {
    static BuildConfig current = BuildConfig::Defaults();
    return current;
}

// Human-editable text: one key per line.
std::string FileText(const zp::json::Json& object) {
    return object.dump(2, ' ', false, zp::json::Json::error_handler_t::replace) + "\n";
}

bool SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

enum class CreateOutcome { Created, AlreadyThere, Failed };

// Publishes a complete, private file under `file` only if no file is there yet, so that two
// programs starting on the same folder never replace each other's secrets: the loser finds
// the winner's file and loads it.
CreateOutcome CreateExclusive(const fs::path& file, const std::string& content, std::string* error) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    std::string temp = (folder / ("." + file.filename().string() + ".new-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot create a file in " + Quoted(folder) + ": " + ErrnoText(errno));
        return CreateOutcome::Failed;
    }
    auto fail = [&](const std::string& what, int code) {
        ::unlink(temp.c_str());
        SetError(error, what + " " + Quoted(file) + " failed: " + ErrnoText(code));
        return CreateOutcome::Failed;
    };
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    std::string_view rest = content;
    while (ok && !rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            ok = false;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (ok) ok = ::fsync(fd) == 0;
    const int writeErrno = errno;
    if (::close(fd) != 0 && ok) return fail("writing", errno);
    if (!ok) return fail("writing", writeErrno);

    int result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // File systems without the no-replace rename still refuse a hard link over a file.
        result = ::link(temp.c_str(), file.c_str());
        ::unlink(temp.c_str());
    }
    if (result != 0) {
        const int code = errno;
        ::unlink(temp.c_str());
        if (code == EEXIST) return CreateOutcome::AlreadyThere;
        SetError(error, "creating " + Quoted(file) + " failed: " + ErrnoText(code));
        return CreateOutcome::Failed;
    }
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return CreateOutcome::Created;
}

// Fresh values for every secret `json` lacks; false when the system has no secure source.
bool AddMissingSecrets(zp::json::Json& json, std::vector<std::string>& added) {
    for (const SecretShape& secret : kSecrets) {
        if (json.contains(secret.key)) continue;
        std::optional<std::string> value = zp::SecureRandom::Text(secret.length, secret.alphabet);
        if (!value) return false;
        if (secret.base64) *value = zp::net::Crypto::Base64Encode(*value);
        json[secret.key] = std::move(*value);
        added.emplace_back(secret.key);
    }
    return true;
}

void WarnIfShared(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        zp::Log::Warning("BuildConfig: " + Quoted(file) +
                         " holds keys and secrets but other users may read it; restrict it to its owner (chmod 600)");
    }
}

std::optional<BuildConfig> Load(const fs::path& file, std::string* error) {
    std::optional<std::string> text = zp::ReadTextFile(file);
    if (!text) {
        SetError(error, "cannot read the config file " + Quoted(file));
        return std::nullopt;
    }
    zp::json::Json json;
    if (zp::json::Result parsed = zp::json::ParseJsonText(*text, json); !parsed) {
        // The parser names the position only, never the text found there (it may be a secret).
        SetError(error, "the config file " + Quoted(file) + " is not valid JSON: " + parsed.error);
        return std::nullopt;
    }
    if (!json.is_object()) {
        SetError(error, "the config file " + Quoted(file) + " must hold a JSON object of texts, found " +
                            zp::json::detail::TypeName(json));
        return std::nullopt;
    }
    BuildConfig config = BuildConfig::Defaults();
    for (const auto& [key, value] : json.items()) {
        if (!value.is_string()) {
            SetError(error, "the config file " + Quoted(file) + ": the value of \"" + key + "\" must be a text, found " +
                                zp::json::detail::TypeName(value));
            return std::nullopt;
        }
        config.Set(key, value.get<std::string>());
    }

    // A hand-written file without a secret gets one, written back so that it stays the same
    // from run to run (an empty key would make every request fail).
    std::vector<std::string> added;
    if (!AddMissingSecrets(json, added)) {
        SetError(error, "no secure random source to create the missing keys of " + Quoted(file));
        return std::nullopt;
    }
    if (!added.empty()) {
        std::string names;
        for (const std::string& name : added) {
            config.Set(name, json[name].get<std::string>());
            names += (names.empty() ? "" : ", ") + name;
        }
        if (zp::AtomicWriteFile(file, FileText(json))) {
            zp::Log::Info("BuildConfig: added fresh values for " + names + " to " + Quoted(file));
        } else {
            zp::Log::Warning("BuildConfig: could not add " + names + " to " + Quoted(file) +
                             "; fresh values are used for this run only");
        }
    }
    WarnIfShared(file);
    return config;
}

} // namespace

const BuildConfig& BuildConfig::Current() { return Storage(); }

void BuildConfig::SetCurrent(BuildConfig config) {
    Storage() = std::move(config);
    Constant::FromSettings(Storage());
    HttpConstant::FromSettings(Storage());
}

BuildConfig BuildConfig::Defaults() {
    BuildConfig config;
    for (const DefaultValue& entry : kDefaults) config.m_values.emplace(entry.key, entry.value);
    return config;
}

bool BuildConfig::IsSecret(std::string_view key) {
    for (const SecretShape& secret : kSecrets) {
        if (key == secret.key) return true;
    }
    return false;
}

std::optional<BuildConfig> BuildConfig::LoadOrCreate(const fs::path& file, std::string* error) {
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec && status.type() != fs::file_type::not_found) {
        SetError(error, "cannot look at the config file " + Quoted(file) + ": " + ec.message());
        return std::nullopt;
    }
    if (status.type() != fs::file_type::not_found) {
        if (status.type() != fs::file_type::regular) {
            SetError(error, "the config file " + Quoted(file) + " is not a regular file");
            return std::nullopt;
        }
        return Load(file, error);
    }

    zp::json::Json json = zp::json::Json::object();
    for (const DefaultValue& entry : kDefaults) json[entry.key] = entry.value;
    for (const SecretShape& secret : kSecrets) json.erase(secret.key);
    std::vector<std::string> added;
    if (!AddMissingSecrets(json, added)) {
        SetError(error, "no secure random source to create the keys of " + Quoted(file));
        return std::nullopt;
    }
    // Back in the listed order, secrets in their places.
    zp::json::Json ordered = zp::json::Json::object();
    for (const DefaultValue& entry : kDefaults) ordered[entry.key] = json[entry.key];

    if (const fs::path folder = file.parent_path(); !folder.empty() && !zp::CreateDirectories(folder)) {
        SetError(error, "cannot create the folder of the config file " + Quoted(file));
        return std::nullopt;
    }
    switch (CreateExclusive(file, FileText(ordered), error)) {
    case CreateOutcome::Failed:
        return std::nullopt;
    case CreateOutcome::AlreadyThere:
        // Another program created it meanwhile; its secrets win.
        return Load(file, error);
    case CreateOutcome::Created:
        break;
    }
    zp::Log::Info("BuildConfig: created " + Quoted(file) + " with the default settings and fresh keys");
    BuildConfig config;
    for (const auto& [key, value] : ordered.items()) config.Set(key, value.get<std::string>());
    return config;
}

std::string BuildConfig::Text(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

void BuildConfig::Set(std::string_view key, std::string value) {
    auto it = m_values.find(key);
    if (it == m_values.end()) m_values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}
