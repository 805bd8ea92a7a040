// The ad placement ids and the ad SDK's app id and key. They are build settings (the JSON
// config file), read from the settings in use at each call.
#pragma once

#include <string>
#include <string_view>

class AdUnitId {
public:
    static constexpr bool AD_DEBUG = false;

    // The SDK's own app id and key; the native layer initialises the SDK with them, the game
    // passes them nowhere.
    static std::string APP_ID();
    static std::string APP_KEY();

    static std::string AD_ID_INTERSTITIAL();
    static std::string AD_ID_INTERSTITIAL_IMAGE();
    static std::string AD_ID_REWARD();
    static std::string AD_ID_BANNER();
    static std::string AD_ID_NATIVE();

    // The shape the SDK gives its ids: a letter followed by 13 hexadecimal digits.
    static bool HasIdShape(std::string_view id);
};
