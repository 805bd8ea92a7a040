/*
 * Forwards the SDK set-up values and the final start call to static methods of the native set-up
 * class. Each setter goes through CallSetup, which wraps its one value as a string argument;
 * initAllSdk goes straight to CallSetupWith with no arguments. Failures end in the log there, so a
 * caller gets no result and carries on.
 */
#include "device/SdkAllAndroid.h"

#include "platform/core/Log.h"
#include "platform/sdk/NativeBridge.h"

#include <exception>
#include <string>
#include <vector>

namespace {

using zp::sdk::NativeArg;
using zp::sdk::NativeBridge;

void CallSetupWith(const char* method, const std::vector<NativeArg>& args) {
    std::string error;
    try {
        // Failure comes in two forms, a result that is not ok or an exception; both leave their
        // text in error and meet at the one log call below.
        const auto result = NativeBridge::Current()->CallStatic(NativeBridge::kSetupClass, method, args);
        if (result.ok) return;
        error = result.error;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown error";
    }
    // The values are keys and ids: the log names only the call.
    zp::Log::Error(std::string("SdkAllAndroid: ") + method + " failed: " + error);
}

void CallSetup(const char* method, std::string_view value) { CallSetupWith(method, {std::string(value)}); }

} // namespace

void SdkAllAndroid::setWxAppId(std::string_view id) { CallSetup("setWxAppId", id); }

void SdkAllAndroid::setUmengId(std::string_view key) { CallSetup("setUmengId", key); }

void SdkAllAndroid::setChannel(std::string_view channel) { CallSetup("setChannel", channel); }

void SdkAllAndroid::setIsChannel(std::string_view isChannel) { CallSetup("setIsChannel", isChannel); }

void SdkAllAndroid::setApplicationId(std::string_view packageName) { CallSetup("setApplicationId", packageName); }

void SdkAllAndroid::setVersionCode(std::string_view code) { CallSetup("setVersionCode", code); }

void SdkAllAndroid::setVersionName(std::string_view name) { CallSetup("setVersionName", name); }

void SdkAllAndroid::initAllSdk() { CallSetupWith("initAllSdk", {}); }
