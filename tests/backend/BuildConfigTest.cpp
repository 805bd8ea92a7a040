/*
 * Exercises the life of a settings file: creation with defaults and generated secrets, reading
 * back, completing a partial file, refusing a damaged one and moving it aside. Most tests put a
 * file in their own temporary folder, load it through MustLoad or LoadOrCreate, then compare the
 * returned config with the raw bytes, permission bits and folder listing on disk. The key list and
 * secret patterns at the top are the shared expectations. SetCurrent alters state shared by the
 * whole process, which the constants mirror, so the fixture puts the defaults back after each
 * test.
 */
#include "backend/BuildConfig.h"
#include "backend/Constant.h"
#include "backend/HttpConstant.h"

#include "platform/core/Log.h"
#include "platform/json/JsonText.h"
#include "platform/store/FileIO.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <barrier>
#include <regex>
#include <set>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Key = BuildConfig::Key;
using zp::test::ReadRaw;
using zp::test::WriteRaw;

// Ties a secret's key to the pattern its generated value must match in full; regex_match accepts
// no partial match, so the pattern fixes the length as well as the alphabet.
struct SecretRule {
    const char* key;
    const char* pattern;
};

// Shapes of the secrets that a new or completed file receives. The same table drives the checks on
// uniqueness and on log output, so a newly generated secret needs a row here to be covered by
// them.
const SecretRule kSecretRules[] = {
    {Key::AesKey, "[0-9a-f]{16}"},
    {Key::AesIv, "[0-9]{16}"},
    {Key::FallbackKey, "[A-Za-z0-9]{16}"},
    {Key::WxAppSecret, "[0-9a-f]{32}"},
    {Key::AnalyticsAppId, "[0-9a-f]{32}"},
    {Key::UmengAppKey, "[0-9a-f]{24}"},
};

// Order matters: the creation test compares this list with the keys of the written file one by
// one. The length matters too, since it is compared with the number of default values, so a new
// key has to be added here at the position where it is written.
const char* const kAllKeys[] = {
    Key::ProductName,     Key::VersionName,     Key::VersionCode,      Key::Channel,          Key::IsChannel,
    Key::Imei,            Key::SupportMail,     Key::AnalyticsAppId,   Key::UmengAppKey,      Key::WxAppId,
    Key::WxAppSecret,     Key::ServerType,      Key::BackendReleaseUrl, Key::BackendTestUrl,  Key::BackendAppId,
    Key::BackendTestAppId, Key::AesKey,         Key::AesIv,            Key::FallbackKey,      Key::ToolsReleaseUrl,
    Key::ToolsDebugUrl,   Key::OppoUrl,         Key::IpEchoUrl,        Key::WxApiUrl,         Key::ConfigKey,         Key::CaBundle,
    Key::HttpConnectTimeoutMs, Key::HttpTotalTimeoutMs, Key::OppoKey, Key::OppoSalt,    Key::TencentAdsUrl,
    Key::TencentAccountId, Key::TencentActionSetId, Key::TencentAccessToken, Key::YsxyUrl, Key::YhxyUrl,
    Key::KehuUrl,         Key::KehuUrlVivo,     Key::ShoppingAppInstalled, Key::ShoppingUrl, Key::AdAppId,          Key::AdAppKey,         Key::AdIdInterstitial,
    Key::AdIdInterstitialImage, Key::AdIdReward, Key::AdIdBanner,      Key::AdIdNative,
};

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits, so
// comparing with 0600 is exact. If stat fails, the test is marked failed and the zeroed struct
// yields 0.
unsigned Mode(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_mode & 07777;
}

// Lists names only and does not descend into subfolders. The iteration order is unspecified, so
// the result is compared directly only where no more than one entry is expected.
std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// Uses EXPECT because ASSERT can only return from a void function. After a failed load the test is
// already marked failed, and the default-constructed config lets the caller continue without
// touching an empty optional.
BuildConfig MustLoad(const fs::path& file) {
    std::string error;
    std::optional<BuildConfig> config = BuildConfig::LoadOrCreate(file, &error);
    EXPECT_TRUE(config.has_value()) << error;
    return config.value_or(BuildConfig{});
}

class BuildConfigTest : public ::testing::Test {
protected:
    // The current config outlives a test. Without this reset, the check that the constants start
    // out equal to the defaults would depend on which test ran before it.
    void TearDown() override { BuildConfig::SetCurrent(BuildConfig::Defaults()); }
    zp::test::TempFolder m_folder;
};

TEST_F(BuildConfigTest, DefaultsCoverEveryKeyWithEmptySecrets) {
    const BuildConfig defaults = BuildConfig::Defaults();
    // Together with the contains check below, an equal count means that the defaults hold no key
    // beyond the list.
    EXPECT_EQ(defaults.Values().size(), std::size(kAllKeys));
    for (const char* key : kAllKeys) {
        ASSERT_TRUE(defaults.Values().contains(key)) << key;
        // Secrets have no usable default, so they must be empty here and be filled in on creation.
        // The IMEI and the CA bundle are named separately because empty is their expected default
        // as well.
        if (BuildConfig::IsSecret(key) || std::string_view(key) == Key::Imei || std::string_view(key) == Key::CaBundle) {
            EXPECT_EQ(defaults.Text(key), "") << key;
        } else {
            EXPECT_NE(defaults.Text(key), "") << key;
        }
    }
    EXPECT_EQ(defaults.Text(Key::ProductName), "Zephyra");
    EXPECT_EQ(defaults.Text(Key::VersionName), "1.0.19");
    EXPECT_EQ(defaults.Text(Key::VersionCode), "19");
    EXPECT_EQ(defaults.Text(Key::Channel), "czc");
    EXPECT_EQ(defaults.Text(Key::IsChannel), "0");
    EXPECT_TRUE(std::regex_match(defaults.Text(Key::WxAppId), std::regex("wx[0-9a-f]{16}")));
    for (const SecretRule& rule : kSecretRules) EXPECT_TRUE(BuildConfig::IsSecret(rule.key)) << rule.key;
    EXPECT_FALSE(BuildConfig::IsSecret(Key::WxAppId));
    // An unknown key reads as empty text, the same as a key whose value is empty. Only
    // Values().contains tells the two apart.
    EXPECT_EQ(defaults.Text("no_such_key"), "");
}

TEST_F(BuildConfigTest, MissingFileIsCreatedPrivateWithDefaultsAndFreshSecrets) {
    // Neither parent folder is made by the test, so the load has to create both levels itself.
    const fs::path file = m_folder / "conf" / "nested" / "zephyra.json";
    const BuildConfig config = MustLoad(file);

    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(Mode(file), 0600u);
    EXPECT_EQ(FolderEntries(file.parent_path()), std::vector<std::string>{"zephyra.json"}) << "temporary file left";

    const BuildConfig defaults = BuildConfig::Defaults();
    for (const char* key : kAllKeys) {
        if (!BuildConfig::IsSecret(key)) {
            EXPECT_EQ(config.Text(key), defaults.Text(key)) << key;
        }
    }
    // Secrets cannot be compared with the defaults, which leave them empty, so their shape is
    // checked instead.
    for (const SecretRule& rule : kSecretRules) {
        EXPECT_TRUE(std::regex_match(config.Text(rule.key), std::regex(rule.pattern)))
            << rule.key << " has the wrong shape";
    }

    // The file holds exactly what was returned, as an object of texts in the listed order.
    zp::json::Json json;
    ASSERT_TRUE(zp::json::ParseJsonText(ReadRaw(file), json));
    ASSERT_TRUE(json.is_object());
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) {
        keys.push_back(key);
        // Has to come before the get below, which throws on a value that is not a string.
        ASSERT_TRUE(value.is_string()) << key;
        EXPECT_EQ(value.get<std::string>(), config.Text(key)) << key;
    }
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(kAllKeys), std::end(kAllKeys)));

    // A second start reads the same file back unchanged.
    const std::string before = ReadRaw(file);
    // Comparing all values also covers the secrets: had the second load generated new ones, they
    // would differ here.
    EXPECT_EQ(MustLoad(file).Values(), config.Values());
    EXPECT_EQ(ReadRaw(file), before);
}

// Four files with six secrets each put 24 values into one set. A value repeated between two files
// fails, and so does one used for two keys of the same file.
TEST_F(BuildConfigTest, EveryNewFileGetsItsOwnSecrets) {
    std::set<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        const BuildConfig config = MustLoad(m_folder / ("c" + std::to_string(i) + ".json"));
        for (const SecretRule& rule : kSecretRules) {
            EXPECT_TRUE(seen.insert(config.Text(rule.key)).second) << rule.key << " repeated";
        }
    }
}

TEST_F(BuildConfigTest, ProgramsStartingTogetherShareOneFile) {
    const fs::path file = m_folder / "shared.json";
    constexpr int kThreads = 8;
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own slot without a lock.
    std::vector<std::optional<BuildConfig>> results(kThreads);
    // Releases the threads together, so that their calls overlap while the file is still missing.
    // The count must equal the number of threads started, or those waiting would never be
    // released.
    std::barrier start(kThreads);
    {
        // The jthread destructors join at the end of this block, so every result is complete
        // before the checks below read it.
        std::vector<std::jthread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                results[i] = BuildConfig::LoadOrCreate(file, nullptr);
            });
        }
    }
    ASSERT_TRUE(results[0].has_value());
    for (const auto& result : results) {
        ASSERT_TRUE(result.has_value());
        // A thread that loses the race must return the secrets that ended up in the file, not the
        // ones it may have generated for itself.
        EXPECT_EQ(result->Text(Key::AesKey), results[0]->Text(Key::AesKey));
    }
    // The file must hold that same key as well; a late writer replacing it would leave the running
    // programs and the next start with different secrets.
    EXPECT_EQ(MustLoad(file).Text(Key::AesKey), results[0]->Text(Key::AesKey));
    EXPECT_EQ(FolderEntries(m_folder.Path()), std::vector<std::string>{"shared.json"});
}

TEST_F(BuildConfigTest, ExistingFileOverridesDefaultsAndKeepsUnknownKeys) {
    const fs::path file = m_folder / "zephyra.json";
    // Every secret with a pattern above is present at its proper length, while plain keys such as
    // version_code are left out. Missing plain keys take their defaults in memory only, so this
    // file counts as complete and is not written again.
    const std::string text = R"({
        "product_name": "Zephyra Local", "channel": "vivo", "imei": "867530900000000",
        "aes_key": "00112233445566ff", "aes_iv": "1234567890123456", "fallback_key": "Abcdefgh12345678",
        "wx_app_secret": "0123456789abcdef0123456789abcdef",
        "analytics_app_id": "ffffffffffffffffffffffffffffffff", "umeng_app_key": "aaaaaaaaaaaaaaaaaaaaaaaa",
        "oppo_key": "MDEyMzQ1Njc4OWFiY2RlZg==", "oppo_salt": "s4lt0123456789ab",
        "tencent_access_token": "0123456789abcdef0123456789abcdef",
        "ad_reward_placement": "rv-123", "future_setting": ""
    })";
    WriteRaw(file, text);
    ::chmod(file.c_str(), 0600);

    const BuildConfig config = MustLoad(file);
    EXPECT_EQ(config.Text(Key::ProductName), "Zephyra Local");
    EXPECT_EQ(config.Text(Key::Channel), "vivo");
    EXPECT_EQ(config.Text(Key::Imei), "867530900000000");
    EXPECT_EQ(config.Text(Key::AesKey), "00112233445566ff");
    EXPECT_EQ(config.Text(Key::VersionCode), "19") << "a missing key takes its default";
    EXPECT_EQ(config.Text(Key::YsxyUrl), BuildConfig::Defaults().Text(Key::YsxyUrl));
    EXPECT_EQ(config.Text("ad_reward_placement"), "rv-123");
    // The value is empty, so Text would return the same for a dropped key; looking for the key
    // itself proves that it was kept.
    ASSERT_TRUE(config.Values().contains("future_setting"));
    EXPECT_EQ(ReadRaw(file), text) << "a complete file is not rewritten";
}

TEST_F(BuildConfigTest, SecretsMissingFromAFileAreAddedAndStayTheSame) {
    const fs::path file = m_folder / "zephyra.json";
    // One secret is given and the others are missing, which forces a write. The unknown ad_banner
    // key shows whether that write carries over what the loader does not know.
    WriteRaw(file, R"({"product_name":"Mine","aes_key":"00112233445566ff","ad_banner":"b-1"})");
    ::chmod(file.c_str(), 0600);

    const BuildConfig first = MustLoad(file);
    EXPECT_EQ(first.Text(Key::AesKey), "00112233445566ff") << "a given secret is never replaced";
    EXPECT_TRUE(std::regex_match(first.Text(Key::AesIv), std::regex("[0-9]{16}")));
    EXPECT_TRUE(std::regex_match(first.Text(Key::WxAppSecret), std::regex("[0-9a-f]{32}")));

    // Written back with everything the file had, permissions kept.
    EXPECT_EQ(Mode(file), 0600u);
    zp::json::Json json;
    ASSERT_TRUE(zp::json::ParseJsonText(ReadRaw(file), json));
    EXPECT_EQ(json.at("product_name"), "Mine");
    EXPECT_EQ(json.at("ad_banner"), "b-1");
    // The generated IV must be the same in memory and on disk, or this run and the next would use
    // different ones.
    EXPECT_EQ(json.at(Key::AesIv), first.Text(Key::AesIv));

    const BuildConfig second = MustLoad(file);
    EXPECT_EQ(second.Values(), first.Values());
}

TEST_F(BuildConfigTest, DamagedFileIsAnErrorAndIsLeftAlone) {
    // The third member is a fragment looked for in the error text, so the rest of the wording may
    // change freely.
    struct Case {
        const char* name;
        const char* text;
        const char* says;
    };
    // S3cr3t marks content that must not surface in errors or logs. The usual value
    // S3cr3tS3cr3tS3cr has 6 + 6 + 4 = 16 characters, a valid key length, so those cases fail for
    // their own reason. The short key has 12 characters and the long IV 17, one on each side of
    // the limit.
    const Case cases[] = {
        {"empty", "", "not valid JSON"},
        {"broken", R"({"aes_key": "S3cr3tS3cr3tS3cr)", "not valid JSON"},
        {"trailing", R"({"aes_key": "S3cr3tS3cr3tS3cr"} x)", "not valid JSON"},
        {"array", R"(["S3cr3tS3cr3tS3cr"])", "JSON object of texts"},
        {"text", R"("S3cr3tS3cr3tS3cr")", "JSON object of texts"},
        {"number", R"({"aes_key": "S3cr3tS3cr3tS3cr", "version_code": 19})", "\"version_code\" must be a text"},
        {"null", R"({"aes_key": "S3cr3tS3cr3tS3cr", "imei": null})", "\"imei\" must be a text"},
        {"nested", R"({"aes_key": "S3cr3tS3cr3tS3cr", "urls": {"a": "b"}})", "\"urls\" must be a text"},
        // A cipher key or IV of another length fails every request the game makes.
        {"short key", R"({"aes_key": "S3cr3tS3cr3t"})", "\"aes_key\" must be 16 characters long"},
        {"long iv", R"({"aes_iv": "S3cr3tS3cr3tS3cr3"})", "\"aes_iv\" must be 16 characters long"},
        {"empty fallback", R"({"aes_key": "S3cr3tS3cr3tS3cr", "fallback_key": ""})",
         "\"fallback_key\" must be 16 characters long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = m_folder / (std::string(c.name) + ".json");
        WriteRaw(file, c.text);
        // Created before the load and anew for each case, so it holds the messages of this load
        // only.
        zp::LogCapture logs;
        std::string error;
        // Starts as None, so Damaged can only come from the call itself.
        BuildConfig::Problem problem = BuildConfig::Problem::None;
        EXPECT_FALSE(BuildConfig::LoadOrCreate(file, &error, &problem).has_value());
        EXPECT_EQ(problem, BuildConfig::Problem::Damaged);
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_EQ(error.find("S3cr3t"), std::string::npos) << "the file's content leaked: " << error;
        for (const auto& entry : logs.Entries()) EXPECT_EQ(entry.message.find("S3cr3t"), std::string::npos);
        EXPECT_EQ(ReadRaw(file), c.text) << "a damaged file is never overwritten";
    }
}

TEST_F(BuildConfigTest, PathThatIsNotAFileIsAnError) {
    fs::create_directory(m_folder / "folder.json");
    std::string error;
    BuildConfig::Problem problem = BuildConfig::Problem::None;
    EXPECT_FALSE(BuildConfig::LoadOrCreate(m_folder / "folder.json", &error, &problem).has_value());
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // Something stands at the path, so this is reported as Damaged and can be set aside, unlike a
    // missing file that could not be written.
    EXPECT_EQ(problem, BuildConfig::Problem::Damaged);
}

// A missing file on a disk that takes no writes is not damage: nothing is there to set aside.
TEST_F(BuildConfigTest, AFileThatCannotBeWrittenIsNotCreated) {
    zp::WriteFault::Set(m_folder.Path());
    std::string error;
    BuildConfig::Problem problem = BuildConfig::Problem::None;
    EXPECT_FALSE(BuildConfig::LoadOrCreate(m_folder / "config.json", &error, &problem).has_value());
    // Cleared right after the load, with no ASSERT in between that could return early and leave
    // the fault active for later tests.
    zp::WriteFault::Clear();
    EXPECT_EQ(problem, BuildConfig::Problem::NotCreated);
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_TRUE(FolderEntries(m_folder.Path()).empty()) << "no file, no temporary file";
}

// The damaged file goes aside under the next free number, whatever stands there (a folder
// too), so that fresh settings can take its place and every older copy stays.
TEST_F(BuildConfigTest, SetAsideKeepsEveryDamagedCopy) {
    const fs::path file = m_folder / "config.json";
    WriteRaw(file, "first damage");
    std::string error;
    std::optional<fs::path> kept = BuildConfig::SetAside(file, &error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->filename(), "config.json.damaged-1");
    // The damaged copy was moved rather than copied, so the path is free and the next load creates
    // fresh settings there.
    EXPECT_FALSE(fs::exists(file));
    (void)MustLoad(file);
    fs::remove(file);
    // A folder now takes the file's place. As damaged-1 is already used, it must move to damaged-2
    // and still be a folder afterwards.
    fs::create_directory(file);
    kept = BuildConfig::SetAside(file, &error);
    ASSERT_TRUE(kept) << error;
    EXPECT_EQ(kept->filename(), "config.json.damaged-2");
    EXPECT_TRUE(fs::is_directory(*kept));
    EXPECT_EQ(ReadRaw(m_folder / "config.json.damaged-1"), "first damage");
    // With nothing at the path there is nothing to move; the result is empty and the error names
    // the file.
    EXPECT_FALSE(BuildConfig::SetAside(m_folder / "missing.json", &error));
    EXPECT_NE(error.find("missing.json"), std::string::npos) << error;
}

TEST_F(BuildConfigTest, FreshSettingsHaveEveryDefaultAndSecretsOfTheirOwn) {
    // Fresh takes no path, so these settings come without a file, and two calls must not share any
    // of the patterned secrets.
    const std::optional<BuildConfig> first = BuildConfig::Fresh();
    const std::optional<BuildConfig> second = BuildConfig::Fresh();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->Values().size(), std::size(kAllKeys));
    EXPECT_EQ(first->Text(Key::ProductName), "Zephyra");
    for (const SecretRule& rule : kSecretRules) {
        EXPECT_TRUE(std::regex_match(first->Text(rule.key), std::regex(rule.pattern))) << rule.key;
        EXPECT_NE(first->Text(rule.key), second->Text(rule.key)) << rule.key;
    }
}

TEST_F(BuildConfigTest, UnreadableFileIsAnError) {
    // Permission bits do not stop root from reading, so the load would succeed and the test would
    // fail for no reason.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path file = m_folder / "locked.json";
    WriteRaw(file, R"({"product_name":"x"})");
    ::chmod(file.c_str(), 0);
    std::string error;
    EXPECT_FALSE(BuildConfig::LoadOrCreate(file, &error).has_value());
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    ::chmod(file.c_str(), 0600);
    // Reading the text back needs the owner's permission, which is why the mode is restored just
    // above.
    EXPECT_EQ(ReadRaw(file), R"({"product_name":"x"})");
}

TEST_F(BuildConfigTest, FileOthersCanReadIsWarnedAbout) {
    const fs::path file = m_folder / "open.json";
    (void)MustLoad(file);
    {
        // The file was just created with mode 0600, so a second load must be silent. The block
        // ends this capture before the mode changes, which keeps the two loads apart.
        zp::LogCapture logs;
        (void)MustLoad(file);
        EXPECT_EQ(logs.Count(zp::LogLevel::Warning), 0);
    }
    ::chmod(file.c_str(), 0644);
    // Mode 0644 lets the group and others read the file. The load still succeeds, since MustLoad
    // demands a config, and the warning names the command that repairs the mode.
    zp::LogCapture logs;
    (void)MustLoad(file);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "chmod 600"));
}

TEST_F(BuildConfigTest, SecretsNeverReachTheLog) {
    // Starts before the first load, so creation, completion and SetCurrent are all captured.
    zp::LogCapture logs;
    const fs::path file = m_folder / "zephyra.json";
    const BuildConfig created = MustLoad(file);
    // Holds no secret at all, so each one is generated during completion, a different path from
    // creating a new file.
    WriteRaw(m_folder / "partial.json", R"({"product_name":"Mine"})");
    ::chmod((m_folder / "partial.json").c_str(), 0644);  // also exercises the warning
    const BuildConfig completed = MustLoad(m_folder / "partial.json");
    BuildConfig::SetCurrent(completed);

    // Without any entry the loops below would pass without having checked anything.
    ASSERT_FALSE(logs.Entries().empty()) << "creation and completion are logged";
    for (const BuildConfig* config : {&created, &completed}) {
        for (const SecretRule& rule : kSecretRules) {
            const std::string secret = config->Text(rule.key);
            // Searching for an empty string succeeds at position 0 of every message, so an empty
            // secret would be reported as leaked.
            ASSERT_FALSE(secret.empty());
            for (const auto& entry : logs.Entries()) {
                EXPECT_EQ(entry.message.find(secret), std::string::npos) << rule.key << " logged: " << entry.message;
            }
        }
    }
}

TEST_F(BuildConfigTest, SetCurrentRefreshesTheConstants) {
    BuildConfig config = BuildConfig::Defaults();
    // Before anything is set the constants follow the defaults.
    EXPECT_EQ(Constant::YhxyUrl, config.Text(Key::YhxyUrl));
    EXPECT_EQ(HttpConstant::OPPO_URL, config.Text(Key::OppoUrl));

    // Each address is different, so a constant fed from the wrong key shows up below.
    config.Set(Key::YsxyUrl, "https://pages.test/privacy");
    config.Set(Key::YhxyUrl, "https://pages.test/agreement");
    config.Set(Key::KehuUrl, "https://pages.test/kehu");
    config.Set(Key::KehuUrlVivo, "https://pages.test/kehu-vivo");
    config.Set(Key::OppoUrl, "https://oppo.test/");
    config.Set(Key::ToolsReleaseUrl, "https://tools.test/");
    config.Set(Key::ToolsDebugUrl, "https://tools-debug.test/");
    config.Set(Key::AesKey, "00112233445566ff");
    BuildConfig::SetCurrent(config);

    EXPECT_EQ(BuildConfig::Current().Text(Key::AesKey), "00112233445566ff");
    EXPECT_EQ(Constant::YsxyUrl, "https://pages.test/privacy");
    EXPECT_EQ(Constant::YhxyUrl, "https://pages.test/agreement");
    EXPECT_EQ(Constant::KehuUrl, "https://pages.test/kehu");
    EXPECT_EQ(Constant::KehuUrlVivo, "https://pages.test/kehu-vivo");
    EXPECT_EQ(HttpConstant::OPPO_URL, "https://oppo.test/");
    EXPECT_EQ(HttpConstant::RELEASE_URL, "https://tools.test/");
    EXPECT_EQ(HttpConstant::DEBUG_URL, "https://tools-debug.test/");

    // Fixed names do not depend on the settings.
    EXPECT_EQ(Constant::ChannelTag, "channel");
    EXPECT_EQ(Constant::SpecialChannelName, "vivo");
    EXPECT_EQ(HttpConstant::APPLICATION_ID, "com.quillon.zephyra");
    EXPECT_EQ(HttpConstant::KEY_CONFIG, "config");
    EXPECT_EQ(HttpConstant::KEY_UPDATE, "update");

    // A second switch must reach the constants too, not only the first. The AES key becomes empty
    // again because the defaults carry no secrets.
    BuildConfig::SetCurrent(BuildConfig::Defaults());
    EXPECT_EQ(Constant::YsxyUrl, BuildConfig::Defaults().Text(Key::YsxyUrl));
    EXPECT_EQ(BuildConfig::Current().Text(Key::AesKey), "");
}

} // namespace
