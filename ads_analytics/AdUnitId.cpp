/*
 * Reads the ad ids and the app id and key from the current build settings, and checks the form of
 * a placement id.
 */
#include "ads_analytics/AdUnitId.h"

#include "backend/BuildConfig.h"

#include <cctype>

namespace {

std::string Setting(const char* key) { return BuildConfig::Current().Text(key); }

} // namespace

std::string AdUnitId::APP_ID() { return Setting(BuildConfig::Key::AdAppId); }
std::string AdUnitId::APP_KEY() { return Setting(BuildConfig::Key::AdAppKey); }
std::string AdUnitId::AD_ID_INTERSTITIAL() { return Setting(BuildConfig::Key::AdIdInterstitial); }
std::string AdUnitId::AD_ID_INTERSTITIAL_IMAGE() { return Setting(BuildConfig::Key::AdIdInterstitialImage); }
std::string AdUnitId::AD_ID_REWARD() { return Setting(BuildConfig::Key::AdIdReward); }
std::string AdUnitId::AD_ID_BANNER() { return Setting(BuildConfig::Key::AdIdBanner); }
std::string AdUnitId::AD_ID_NATIVE() { return Setting(BuildConfig::Key::AdIdNative); }

bool AdUnitId::HasIdShape(std::string_view id) {
    // Tested first, so that id[0] exists below even when an empty id is passed.
    if (id.size() != 14) return false;
    // The cast matters because std::isalpha and std::isxdigit are undefined for a negative char,
    // which a non-ASCII byte can be.
    if (!std::isalpha(static_cast<unsigned char>(id[0]))) return false;
    for (std::size_t i = 1; i < id.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(id[i]))) return false;
    }
    return true;
}
