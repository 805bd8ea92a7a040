/*
 * Holds page addresses, first from the defaults and then from the settings given to FromSettings;
 * YsxyUrl refers to the text behind HyperlinkText::PrivacyPageUrl(), so assigning it changes that
 * text too.
 */
#include "backend/Constant.h"

#include "backend/BuildConfig.h"
#include "shell/controls/HyperlinkText.h"

// Until the program sets its configuration the addresses are those of the defaults.
std::string& Constant::YsxyUrl = HyperlinkText::PrivacyPageUrl();
std::string Constant::YhxyUrl = BuildConfig::Defaults().Text(BuildConfig::Key::YhxyUrl);
std::string Constant::KehuUrlVivo = BuildConfig::Defaults().Text(BuildConfig::Key::KehuUrlVivo);
std::string Constant::KehuUrl = BuildConfig::Defaults().Text(BuildConfig::Key::KehuUrl);

namespace {
// Must stay below YsxyUrl: globals of one file are initialised in order, and this assigns through
// that reference.
const bool kDefaultPrivacyPage = [] {
    Constant::YsxyUrl = BuildConfig::Defaults().Text(BuildConfig::Key::YsxyUrl);
    return true;
}();
} // namespace

void Constant::FromSettings(const BuildConfig& settings) {
    YsxyUrl = settings.Text(BuildConfig::Key::YsxyUrl);
    YhxyUrl = settings.Text(BuildConfig::Key::YhxyUrl);
    KehuUrlVivo = settings.Text(BuildConfig::Key::KehuUrlVivo);
    KehuUrl = settings.Text(BuildConfig::Key::KehuUrl);
}
