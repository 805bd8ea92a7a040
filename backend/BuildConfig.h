// The build settings of the game: backend and service addresses, app ids, keys and secrets,
// SDK keys, page addresses, the support mail and the values the native layer reports. They
// live in a JSON config file (an object of texts), never in the source and never in logs.
// A missing file is created with the defaults and fresh random secrets.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class BuildConfig {
public:
    // Whether this is a developer build (the CMake option ZEPHYRA_DEVELOPER_BUILD): the board
    // then shows its developer buttons. A fact of the build, not of the config file.
    static constexpr bool DeveloperBuild() {
#if defined(ZEPHYRA_DEVELOPER_BUILD) && ZEPHYRA_DEVELOPER_BUILD
        return true;
#else
        return false;
#endif
    }

    // Key names of the config file.
    struct Key {
        static constexpr const char* ProductName = "product_name";
        static constexpr const char* VersionName = "version_name";
        static constexpr const char* VersionCode = "version_code";  // the native "Code"
        static constexpr const char* Channel = "channel";           // the native "channel"
        static constexpr const char* IsChannel = "is_channel";      // the native "is_channel"
        static constexpr const char* Imei = "imei";                 // the native "imei"
        static constexpr const char* SupportMail = "support_mail";
        static constexpr const char* AnalyticsAppId = "analytics_app_id";
        static constexpr const char* UmengAppKey = "umeng_app_key";
        static constexpr const char* WxAppId = "wx_app_id";
        static constexpr const char* WxAppSecret = "wx_app_secret";
        static constexpr const char* ServerType = "server_type";  // "release" or "test"
        static constexpr const char* BackendReleaseUrl = "backend_release_url";
        static constexpr const char* BackendTestUrl = "backend_test_url";
        static constexpr const char* BackendAppId = "backend_app_id";
        static constexpr const char* BackendTestAppId = "backend_test_app_id";
        static constexpr const char* AesKey = "aes_key";
        static constexpr const char* AesIv = "aes_iv";
        static constexpr const char* FallbackKey = "fallback_key";
        static constexpr const char* ToolsReleaseUrl = "tools_release_url";
        static constexpr const char* ToolsDebugUrl = "tools_debug_url";
        static constexpr const char* OppoUrl = "oppo_url";
        static constexpr const char* IpEchoUrl = "ip_echo_url";
        // The WeChat API host the OAuth exchange goes to ("https://.../", ending in "/").
        static constexpr const char* WxApiUrl = "wx_api_url";
        // The key the backend serves the withdrawal tier table under.
        static constexpr const char* ConfigKey = "config_key";
        // Certificates (a PEM file) the game trusts for https instead of the system's; empty:
        // the system's. Verification itself is always on.
        static constexpr const char* CaBundle = "ca_bundle";
        // Time limits of every backend request, in milliseconds.
        static constexpr const char* HttpConnectTimeoutMs = "http_connect_timeout_ms";
        static constexpr const char* HttpTotalTimeoutMs = "http_total_timeout_ms";
        // Conversion reports: the OPPO IMEI key (Base64 of 16 bytes) and signing salt, the
        // Tencent ads host, account, user action set and access token.
        static constexpr const char* OppoKey = "oppo_key";
        static constexpr const char* OppoSalt = "oppo_salt";
        static constexpr const char* TencentAdsUrl = "tencent_ads_url";
        static constexpr const char* TencentAccountId = "tencent_account_id";
        static constexpr const char* TencentActionSetId = "tencent_action_set_id";
        static constexpr const char* TencentAccessToken = "tencent_access_token";
        static constexpr const char* YsxyUrl = "ysxy_url";
        static constexpr const char* YhxyUrl = "yhxy_url";
        static constexpr const char* KehuUrl = "kehu_url";
        static constexpr const char* KehuUrlVivo = "kehu_url_vivo";
        // The desktop's stand-in for the shopping app: "1" when it counts as installed, and
        // the https page it opens.
        static constexpr const char* ShoppingAppInstalled = "shopping_app_installed";
        static constexpr const char* ShoppingUrl = "shopping_url";
        // The ad-mediation SDK: its app id and key, and one placement id per ad placement
        // (each a letter followed by 13 hexadecimal digits).
        static constexpr const char* AdAppId = "ad_app_id";
        static constexpr const char* AdAppKey = "ad_app_key";
        static constexpr const char* AdIdInterstitial = "ad_id_interstitial";
        static constexpr const char* AdIdInterstitialImage = "ad_id_interstitial_image";
        static constexpr const char* AdIdReward = "ad_id_reward";
        static constexpr const char* AdIdBanner = "ad_id_banner";
        static constexpr const char* AdIdNative = "ad_id_native";
    };

    // The settings in use; the defaults (with empty secrets) until the program sets others.
    static const BuildConfig& Current();
    static void SetCurrent(BuildConfig config);

    // Every key with its default value; secrets empty.
    static BuildConfig Defaults();

    // Why LoadOrCreate gave nothing.
    enum class Problem {
        None,
        // The file is there but holds no usable settings: not a readable regular file, not
        // JSON, not an object of texts, or a cipher key or IV that is not 16 characters long.
        Damaged,
        // It was missing and could not be written (a read-only or full disk).
        NotCreated,
        // No secure random source for the keys.
        NoRandom,
    };

    // Reads `file`. A missing file is written with the defaults and fresh random secrets
    // (atomically) and those are used. A damaged file is an error: nothing is returned,
    // `error` says why (never with a value of the file) and `problem` what kind of failure
    // it is; the file is left as it is.
    // In a file that is read, keys it lacks take their defaults, keys unknown here are kept,
    // and a secret it lacks altogether is generated and added to the file. The file is
    // created private to its owner; a file others may read is logged as a warning.
    static std::optional<BuildConfig> LoadOrCreate(const std::filesystem::path& file, std::string* error,
                                                   Problem* problem = nullptr);

    // Moves a damaged settings file (or a folder in its place) aside to
    // "<name>.damaged-<n>", n the first free number, so that fresh settings can be written
    // while the old ones stay for the player to look at. Its new path, or nothing with
    // `error` saying why.
    static std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file, std::string* error);

    // The defaults with fresh random secrets, in memory only: the settings of one run that
    // cannot write its file. Nothing without a secure random source.
    static std::optional<BuildConfig> Fresh();

    // Whether `key` holds a secret (keys, IV, app secret, SDK keys): never log or show it.
    static bool IsSecret(std::string_view key);

    // The value of `key`, or empty when it is not set.
    std::string Text(std::string_view key) const;
    void Set(std::string_view key, std::string value);

    const std::map<std::string, std::string, std::less<>>& Values() const { return m_values; }

private:
    std::map<std::string, std::string, std::less<>> m_values;
};
