// Addresses and names of the outside services: the conversion report, the tools service,
// the package name and the backend's configuration keys. The addresses are build settings,
// refreshed from the build configuration whenever it is set.
#pragma once

#include <string>
#include <string_view>

class BuildConfig;

class HttpConstant {
public:
    // The OPPO conversion-report address.
    static std::string OPPO_URL;
    // Release and test addresses of the tools service (account data removal).
    static std::string RELEASE_URL;
    static std::string DEBUG_URL;

    static constexpr std::string_view APPLICATION_ID = "com.quillon.zephyra";
    // Keys of the backend's "en/user/config" records.
    static constexpr std::string_view KEY_CONFIG = "config";
    static constexpr std::string_view KEY_UPDATE = "update";

    // Takes the addresses from `settings`.
    static void FromSettings(const BuildConfig& settings);
};
