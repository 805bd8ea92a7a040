#include "backend/HttpConstant.h"

#include "backend/BuildConfig.h"

// Until the program sets its configuration the addresses are those of the defaults.
std::string HttpConstant::OPPO_URL = BuildConfig::Defaults().Text(BuildConfig::Key::OppoUrl);
std::string HttpConstant::RELEASE_URL = BuildConfig::Defaults().Text(BuildConfig::Key::ToolsReleaseUrl);
std::string HttpConstant::DEBUG_URL = BuildConfig::Defaults().Text(BuildConfig::Key::ToolsDebugUrl);

void HttpConstant::FromSettings(const BuildConfig& settings) {
    OPPO_URL = settings.Text(BuildConfig::Key::OppoUrl);
    RELEASE_URL = settings.Text(BuildConfig::Key::ToolsReleaseUrl);
    DEBUG_URL = settings.Text(BuildConfig::Key::ToolsDebugUrl);
}
