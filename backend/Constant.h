// Text settings of the game: the channel names and the page addresses. The addresses are
// build settings, refreshed from the build configuration whenever it is set.
#pragma once

#include <string>
#include <string_view>

class BuildConfig;

class Constant {
public:
    // The key under which the native layer reports the distribution channel.
    static constexpr std::string_view ChannelTag = "channel";
    // The channel whose customer-service page differs.
    static constexpr std::string_view SpecialChannelName = "vivo";

    // The privacy-policy page. It is the very setting the shell's link labels open
    // (HyperlinkText::PrivacyPageUrl()), so that a label follows the build settings.
    static std::string& YsxyUrl;
    // The user-agreement page.
    static std::string YhxyUrl;
    // The customer-service page of the special channel.
    static std::string KehuUrlVivo;
    // The customer-service page of every other channel.
    static std::string KehuUrl;

    // Takes the page addresses from `settings`.
    static void FromSettings(const BuildConfig& settings);
};
