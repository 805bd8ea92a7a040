#include "device/AndroidSend.h"

#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/NativeBridge.h"

#include <exception>
#include <vector>

namespace {

using zp::sdk::NativeArg;
using zp::sdk::NativeBridge;
using zp::sdk::NativeResult;

// Calls `method` of the current activity. A failing bridge (a failed result or anything it
// throws) is written to the console and reads as a failed result.
NativeResult Call(const char* method, std::vector<NativeArg> args = {}) {
    NativeResult result;
    try {
        result = NativeBridge::Current()->CallActivity(method, args);
    } catch (const std::exception& e) {
        result = NativeResult::Failed(e.what());
    } catch (...) {
        result = NativeResult::Failed("unknown error");
    }
    if (!result.ok) zp::Log::Error(std::string("AndroidSend: ") + method + " failed: " + result.error);
    return result;
}

// The text answer of `method`, or "" when the call failed or the answer is not a text.
std::string TextOf(const NativeResult& result, const char* method) {
    if (!result.ok) return {};
    if (const auto* text = std::get_if<std::string>(&result.value)) return *text;
    if (!std::holds_alternative<std::monostate>(result.value)) {
        zp::Log::Error(std::string("AndroidSend: ") + method + " answered with something that is not a text");
    }
    return {};
}

bool BoolOf(const NativeResult& result, const char* method) {
    if (!result.ok) return false;
    if (const auto* value = std::get_if<bool>(&result.value)) return *value;
    zp::Log::Error(std::string("AndroidSend: ") + method + " answered with something that is not a bool");
    return false;
}

} // namespace

std::string AndroidSend::getNative(std::string_view key) {
    return TextOf(Call("getNativeValue", {std::string(key)}), "getNativeValue");
}

bool AndroidSend::isTaoBao() { return BoolOf(Call("isTaoBao"), "isTaoBao"); }

bool AndroidSend::IsAliRead() {
    // The native layer answers the first question before it is ready; the second counts.
    const NativeResult first = Call("isAliRead");
    if (!first.ok) return false;
    return BoolOf(Call("isAliRead"), "isAliRead");
}

void AndroidSend::OpenAli() { Call("OpenAli"); }

void AndroidSend::send(std::string_view msg) { Call("sendMsg", {std::string(msg)}); }

void AndroidSend::sendWithUserId(std::string_view msg) {
    const auto analytics = zp::sdk::AnalyticsService::Current();
    std::string id = analytics->DistinctId();
    if (id.empty()) id = analytics->DeviceId();
    Call("sendMsgWithUserId", {std::move(id), std::string(msg)});
}

void AndroidSend::sendToutiao(std::string_view name, int n) {
    Call("Day2Open", {std::string(name), static_cast<std::int32_t>(n)});
}

void AndroidSend::WxLogin(std::function<void(const std::string&)> back) {
    if (!Call("loginWx").ok && back) back("没有安装微信！");
}

void AndroidSend::sendQX() { Call("requestPermission"); }

void AndroidSend::Getauthority() { Call("Getauthority"); }

void AndroidSend::setNotice() { Call("setNotice"); }

void AndroidSend::GetInteractiveTask() { Call("getInteractiveTask"); }

void AndroidSend::startSplash() { Call("startSplash"); }

void AndroidSend::InstallApk(std::string_view path) { Call("InstallApk", {std::string(path)}); }
