/*
 * Loads the program's settings from a JSON file of texts, or creates that file with defaults and
 * freshly drawn secrets when it is missing. LoadOrCreate chooses between Load and the pair
 * FreshJson and CreateExclusive, and turns back to Load when another program creates the file
 * first. SetAside and Fresh are separate steps for a caller whose load failed. A loaded result
 * becomes the shared settings only through SetCurrent, which also refreshes Constant and
 * HttpConstant. Failures travel back through the `error` and `problem` pointers, either of which
 * may be null.
 */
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
    // Numbers and flags are texts too ("5000", "0"), because Load refuses a value that is not a
    // JSON string.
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
    {Key::ShoppingAppInstalled, "0"},
    {Key::ShoppingUrl, "https://zephyra.example/shop.html"},
    // Placeholders of the SDK's shape; the desktop stand-in serves any id.
    {Key::AdAppId, "a5f3c2e1d0b9a8"},
    {Key::AdAppKey, "k5f3c2e1d0b9a8"},
    {Key::AdIdInterstitial, "b5f3c2e1d0b9a1"},
    {Key::AdIdInterstitialImage, "b5f3c2e1d0b9a2"},
    {Key::AdIdReward, "b5f3c2e1d0b9a3"},
    {Key::AdIdBanner, "b5f3c2e1d0b9a4"},
    {Key::AdIdNative, "b5f3c2e1d0b9a5"},
};

// A secret also needs a row in kDefaults: FreshJson copies back only the keys listed there, so one
// named just here would be drawn and then dropped from a new file.
struct SecretShape {
    const char* key;
    // Counts the characters drawn, before any Base64 step: 16 drawn characters are stored as 24.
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

// Built on first use, so Current() has the defaults to return even before SetCurrent has run.
BuildConfig& Storage() {
    static BuildConfig current = BuildConfig::Defaults();
    return current;
}

// Human-editable text: one key per line.
std::string FileText(const zp::json::Json& object) {
    // Indents by two spaces, leaves non-ASCII text unescaped and replaces invalid UTF-8 instead of
    // throwing.
    return object.dump(2, ' ', false, zp::json::Json::error_handler_t::replace) + "\n";
}

bool SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// AlreadyThere is kept apart from Failed because it sets no error text and leads to loading the
// file that won.
enum class CreateOutcome { Created, AlreadyThere, Failed };

// Publishes a complete, private file under `file` only if no file is there yet, so that two
// programs starting on the same folder never replace each other's secrets: the loser finds
// the winner's file and loads it.
CreateOutcome CreateExclusive(const fs::path& file, const std::string& content, std::string* error) {
    fs::path folder = file.parent_path();
    // A bare file name has an empty parent path, which could not be opened as a folder further
    // down.
    if (folder.empty()) folder = ".";
    // The temporary file sits beside its target because a rename cannot cross file systems. For
    // "conf/a.json" the pattern is "conf/.a.json.new-XXXXXX", and mkostemp writes the final name
    // back into `temp`.
    std::string temp = (folder / ("." + file.filename().string() + ".new-XXXXXX")).string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot create a file in " + Quoted(folder) + ": " + ErrnoText(errno));
        return CreateOutcome::Failed;
    }
    // Takes the error code as an argument, so the unlink cannot change the code that is reported.
    auto fail = [&](const std::string& what, int code) {
        ::unlink(temp.c_str());
        SetError(error, what + " " + Quoted(file) + " failed: " + ErrnoText(code));
        return CreateOutcome::Failed;
    };
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    // A nonzero code from WriteFault goes through errno, so it is reported the same way as a
    // failed write.
    if (const int fault = zp::WriteFault::For(file); ok && fault != 0) {
        errno = fault;
        ok = false;
    }
    std::string_view rest = content;
    // One write may take only part of the text: if 1000 of 1500 bytes are taken, the next round
    // sends the remaining 500.
    while (ok && !rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        // A signal arriving before any byte was written is no failure; the same bytes are tried
        // again.
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            ok = false;
            break;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // The content must reach the disk before the rename, or a crash could leave the final name on
    // an incomplete file.
    if (ok) ok = ::fsync(fd) == 0;
    // Saved here because close may overwrite errno.
    const int writeErrno = errno;
    // The descriptor is closed in either case, but a close error is reported only when nothing
    // failed earlier; otherwise the first error is the one told.
    if (::close(fd) != 0 && ok) return fail("writing", errno);
    if (!ok) return fail("writing", writeErrno);

    // Fails with EEXIST instead of replacing, so the check for an existing file and the publishing
    // are a single step.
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
    // Syncing the folder makes the new name itself durable. If the folder cannot be opened the
    // result is still Created, as the file is already complete.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return CreateOutcome::Created;
}

// Fresh values for every secret `json` lacks; false when the system has no secure source.
bool AddMissingSecrets(zp::json::Json& json, std::vector<std::string>& added) {
    // A failure midway can leave some secrets already in `json`; both callers then give up and
    // discard it.
    for (const SecretShape& secret : kSecrets) {
        // A key that is present with an empty text counts as present and is not replaced.
        if (json.contains(secret.key)) continue;
        std::optional<std::string> value = zp::SecureRandom::Text(secret.length, secret.alphabet);
        if (!value) return false;
        if (secret.base64) *value = zp::net::Crypto::Base64Encode(*value);
        json[secret.key] = std::move(*value);
        added.emplace_back(secret.key);
    }
    return true;
}

// The cipher texts are used as the bytes of an AES-128 key or IV: any other length fails every
// request the game makes.
constexpr const char* kSixteenByteKeys[] = {Key::AesKey, Key::AesIv, Key::FallbackKey};
// Compared with std::string::size(), which counts bytes: sixteen two-byte UTF-8 letters make 32
// and are refused.
constexpr std::size_t kCipherBytes = 16;

// Only warns; the settings are used all the same. Mode 0644 leaves 0044 after the mask and warns,
// 0600 leaves 0 and stays quiet.
void WarnIfShared(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        zp::Log::Warning("BuildConfig: " + Quoted(file) +
                         " holds keys and secrets but other users may read it; restrict it to its owner (chmod 600)");
    }
}

using Problem = BuildConfig::Problem;

// Returns the empty result itself, so a caller can report and leave in one statement.
std::optional<BuildConfig> Fail(std::string* error, Problem* problem, Problem kind, std::string message) {
    SetError(error, std::move(message));
    if (problem) *problem = kind;
    return std::nullopt;
}

// Checks the whole file before anything is generated or written back, so a file refused as damaged
// stays untouched.
std::optional<BuildConfig> Load(const fs::path& file, std::string* error, Problem* problem) {
    std::optional<std::string> text = zp::ReadTextFile(file);
    if (!text) return Fail(error, problem, Problem::Damaged, "cannot read the config file " + Quoted(file));
    zp::json::Json json;
    if (zp::json::Result parsed = zp::json::ParseJsonText(*text, json); !parsed) {
        // The parser names the position only, never the text found there (it may be a secret).
        return Fail(error, problem, Problem::Damaged,
                    "the config file " + Quoted(file) + " is not valid JSON: " + parsed.error);
    }
    if (!json.is_object()) {
        return Fail(error, problem, Problem::Damaged,
                    "the config file " + Quoted(file) + " must hold a JSON object of texts, found " +
                        zp::json::detail::TypeName(json));
    }
    // The file's values are laid over the defaults, which is how a missing key gets its default
    // and an unknown key is kept.
    BuildConfig config = BuildConfig::Defaults();
    for (const auto& [key, value] : json.items()) {
        // An unquoted 5000 is refused here; it has to be written as "5000".
        if (!value.is_string()) {
            return Fail(error, problem, Problem::Damaged,
                        "the config file " + Quoted(file) + ": the value of \"" + key + "\" must be a text, found " +
                            zp::json::detail::TypeName(value));
        }
        config.Set(key, value.get<std::string>());
    }
    // Absent keys are skipped and generated below. contains() has to come first, since json[key]
    // would insert a null that AddMissingSecrets would then take for a present value.
    for (const char* key : kSixteenByteKeys) {
        // Only the length is told: the value is a secret.
        if (json.contains(key) && json[key].get_ref<const std::string&>().size() != kCipherBytes) {
            return Fail(error, problem, Problem::Damaged,
                        "the config file " + Quoted(file) + ": the value of \"" + key + "\" must be " +
                            std::to_string(kCipherBytes) + " characters long");
        }
    }

    // A hand-written file without a secret gets one, written back so that it stays the same
    // from run to run (an empty key would make every request fail).
    std::vector<std::string> added;
    if (!AddMissingSecrets(json, added)) {
        return Fail(error, problem, Problem::NoRandom, "no secure random source to create the missing keys of " + Quoted(file));
    }
    // The parsed `json` is written back, not `config`, so the file gains the secrets but not the
    // other defaults it lacks.
    if (!added.empty()) {
        std::string names;
        for (const std::string& name : added) {
            // `config` still holds the empty default for this key, so the fresh value must be
            // copied in.
            config.Set(name, json[name].get<std::string>());
            // Only key names are joined for the log, as in "aes_key, aes_iv", never the values.
            names += (names.empty() ? "" : ", ") + name;
        }
        // A failed write is no error for the caller: the settings are still returned, but the next
        // run will draw other secrets.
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

// Assigns into the one shared object, so references obtained from Current() see the new values.
// The assignment comes first because both FromSettings calls read from that object.
void BuildConfig::SetCurrent(BuildConfig config) {
    Storage() = std::move(config);
    Constant::FromSettings(Storage());
    HttpConstant::FromSettings(Storage());
}

// Reads only constant tables, so other files can call it while their own globals are being
// initialised.
BuildConfig BuildConfig::Defaults() {
    BuildConfig config;
    for (const DefaultValue& entry : kDefaults) config.m_values.emplace(entry.key, entry.value);
    return config;
}

// Uses the same table as generation, so a key added there is both drawn and reported as secret.
bool BuildConfig::IsSecret(std::string_view key) {
    for (const SecretShape& secret : kSecrets) {
        if (key == secret.key) return true;
    }
    return false;
}

namespace {

// Every default with fresh secrets, in the listed order.
std::optional<zp::json::Json> FreshJson() {
    zp::json::Json json = zp::json::Json::object();
    for (const DefaultValue& entry : kDefaults) json[entry.key] = entry.value;
    // The defaults list secrets as empty texts, which AddMissingSecrets would accept as present;
    // erasing them makes it draw values.
    for (const SecretShape& secret : kSecrets) json.erase(secret.key);
    std::vector<std::string> added;
    if (!AddMissingSecrets(json, added)) return std::nullopt;
    // Back in the listed order, secrets in their places.
    zp::json::Json ordered = zp::json::Json::object();
    for (const DefaultValue& entry : kDefaults) ordered[entry.key] = json[entry.key];
    return ordered;
}

// Expects an object holding only texts, as FreshJson builds; get would throw on another type.
BuildConfig FromJson(const zp::json::Json& json) {
    BuildConfig config;
    for (const auto& [key, value] : json.items()) config.Set(key, value.get<std::string>());
    return config;
}

} // namespace

std::optional<BuildConfig> BuildConfig::LoadOrCreate(const fs::path& file, std::string* error, Problem* problem) {
    if (problem) *problem = Problem::None;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    // A missing file may set `ec` as well, so the type is tested too; only other errors, such as a
    // denied folder, stop here.
    if (ec && status.type() != fs::file_type::not_found) {
        return Fail(error, problem, Problem::Damaged, "cannot look at the config file " + Quoted(file) + ": " + ec.message());
    }
    if (status.type() != fs::file_type::not_found) {
        if (status.type() != fs::file_type::regular) {
            return Fail(error, problem, Problem::Damaged, "the config file " + Quoted(file) + " is not a regular file");
        }
        return Load(file, error, problem);
    }

    // The secrets are drawn before the disk is touched, so without a random source no folder or
    // file is left behind.
    std::optional<zp::json::Json> fresh = FreshJson();
    if (!fresh) return Fail(error, problem, Problem::NoRandom, "no secure random source to create the keys of " + Quoted(file));
    if (const fs::path folder = file.parent_path(); !folder.empty() && !zp::CreateDirectories(folder)) {
        return Fail(error, problem, Problem::NotCreated, "cannot create the folder of the config file " + Quoted(file));
    }
    switch (CreateExclusive(file, FileText(*fresh), error)) {
    // CreateExclusive has already filled `error`; only the kind of failure is added.
    case CreateOutcome::Failed:
        if (problem) *problem = Problem::NotCreated;
        return std::nullopt;
    case CreateOutcome::AlreadyThere:
        // Another program created it meanwhile; its secrets win.
        return Load(file, error, problem);
    case CreateOutcome::Created:
        break;
    }
    zp::Log::Info("BuildConfig: created " + Quoted(file) + " with the default settings and fresh keys");
    // Built from the same object that was written, so this run and the next use the same secrets.
    return FromJson(*fresh);
}

std::optional<fs::path> BuildConfig::SetAside(const fs::path& file, std::string* error) {
    std::error_code ec;
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file;
        // += appends to the name itself: "a.json" becomes "a.json.damaged-1".
        target += ".damaged-" + std::to_string(n);
        // Looks at the link itself, so even a dangling symbolic link counts as a taken number.
        // With 1 and 2 taken, 3 is tried.
        if (fs::exists(fs::symlink_status(target, ec))) continue;
        // No replacing rename: a copy kept earlier (or one another program keeps now) stays.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
            zp::Log::Warning("BuildConfig: the damaged config file " + Quoted(file) + " was kept as " + Quoted(target));
            return target;
        }
        // Another program took the number after the check above, so the next one is tried.
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            fs::rename(file, target, ec);
            if (!ec) return target;
            SetError(error, "cannot move the config file " + Quoted(file) + " aside: " + ec.message());
            return std::nullopt;
        }
        SetError(error, "cannot move the config file " + Quoted(file) + " aside: " + ErrnoText(errno));
        return std::nullopt;
    }
    // Reached once numbers 1 to 9999 are all taken; the file stays where it was.
    SetError(error, "cannot move the config file " + Quoted(file) + " aside: too many damaged copies");
    return std::nullopt;
}

// Each call draws new secrets, so a caller must keep the result for the whole run.
std::optional<BuildConfig> BuildConfig::Fresh() {
    std::optional<zp::json::Json> fresh = FreshJson();
    if (!fresh) return std::nullopt;
    return FromJson(*fresh);
}

// A key that is not set and one set to an empty text give the same answer.
std::string BuildConfig::Text(std::string_view key) const {
    auto it = m_values.find(key);
    return it == m_values.end() ? std::string() : it->second;
}

// Adds or overwrites without checking the key or the value; the length rule for cipher keys is
// applied in Load only.
void BuildConfig::Set(std::string_view key, std::string value) {
    auto it = m_values.find(key);
    if (it == m_values.end()) m_values.emplace(std::string(key), std::move(value));
    else it->second = std::move(value);
}
