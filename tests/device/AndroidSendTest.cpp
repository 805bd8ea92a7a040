/*
 * Checks what the AndroidSend functions pass to the native layer and what they return when it
 * answers, fails or throws. The fixture installs game services with a desktop bridge that records
 * calls; tests call the static functions, then read the recorded calls, the results and the
 * captured log. Bridge, analytics and network monitor are each reached through a current instance,
 * so a test that needs another one sets it before making the call. SDK start-up and the network
 * check are covered in the same way.
 */
#include "device/AndroidSend.h"
#include "device/NetworkHelper.h"
#include "device/SdkAllAndroid.h"

#include "tests/support/ScopedGameServices.h"

#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/sdk/NetworkMonitor.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using zp::sdk::DesktopNativeBridge;
using zp::sdk::NativeBridge;
using zp::sdk::NativeCall;

namespace {

struct AndroidSendTest : ::testing::Test {
    // Static, because it supplies the options while the fixture's own members are still being
    // initialised.
    static zp::test::ScopedGameServices::Options Phone() {
        zp::test::ScopedGameServices::Options o;
        o.native.values = {{"channel", "oppo"}, {"is_channel", "1"}, {"Code", "23"}};
        o.native.shoppingAppInstalled = true;
        return o;
    }

    // Members are built in the order they are declared: the log capture comes first, so it also
    // covers the start of the services, and the references below need services to exist already.
    zp::LogCapture logs;
    zp::test::ScopedGameServices services{Phone()};
    // A reference to the services' own pointer. It keeps naming the desktop bridge even after a
    // test makes another bridge current.
    std::shared_ptr<DesktopNativeBridge>& bridge = services.bridge;
    std::shared_ptr<zp::sdk::LocalAnalyticsService>& analytics = services.analytics;

    std::vector<std::string> Methods() const {
        std::vector<std::string> out;
        for (const NativeCall& call : bridge->Calls()) out.push_back(call.method);
        return out;
    }
};

TEST_F(AndroidSendTest, EachOperationCallsItsNativeMethod) {
    // Pairs an operation with the full list of native methods it should call, in order. IsAliRead
    // is expected to ask twice.
    struct Case {
        std::function<void()> call;
        std::vector<std::string> methods;
        std::vector<std::string> arguments;  // of the last call
    };
    const std::vector<Case> cases = {
        {[] { AndroidSend::getNative("channel"); }, {"getNativeValue"}, {"channel"}},
        {[] { AndroidSend::isTaoBao(); }, {"isTaoBao"}, {}},
        {[] { AndroidSend::IsAliRead(); }, {"isAliRead", "isAliRead"}, {}},
        {[] { AndroidSend::OpenAli(); }, {"OpenAli"}, {}},
        {[] { AndroidSend::send("user_login"); }, {"sendMsg"}, {"user_login"}},
        {[] { AndroidSend::sendToutiao("Levelup", 7); }, {"Day2Open"}, {"Levelup", "7"}},
        {[] { AndroidSend::sendQX(); }, {"requestPermission"}, {}},
        {[] { AndroidSend::Getauthority(); }, {"Getauthority"}, {}},
        {[] { AndroidSend::setNotice(); }, {"setNotice"}, {}},
        {[] { AndroidSend::GetInteractiveTask(); }, {"getInteractiveTask"}, {}},
        {[] { AndroidSend::startSplash(); }, {"startSplash"}, {}},
        {[] { AndroidSend::InstallApk("/data/zephyra/update.apk"); }, {"InstallApk"}, {"/data/zephyra/update.apk"}},
        {[] { AndroidSend::WxLogin(nullptr); }, {"loginWx"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.methods.front());
        // Clearing first means that the list holds only the calls of this case.
        bridge->ClearCalls();
        c.call();
        EXPECT_EQ(Methods(), c.methods);
        // back() on an empty list is undefined, so the test ends here if nothing was called.
        ASSERT_FALSE(bridge->Calls().empty());
        EXPECT_EQ(bridge->Calls().back().target, "activity");
        // Arguments are compared as text, so the number 7 given to sendToutiao appears as "7".
        EXPECT_EQ(bridge->Calls().back().arguments, c.arguments);
    }
    // The login case cleared the call list after the install, yet the path is still here: install
    // requests are kept apart from calls.
    EXPECT_EQ(bridge->InstallRequests(), (std::vector<std::string>{"/data/zephyra/update.apk"}));
}

TEST_F(AndroidSendTest, AnswersOfAWorkingBridge) {
    EXPECT_EQ(AndroidSend::getNative("channel"), "oppo");
    EXPECT_EQ(AndroidSend::getNative("is_channel"), "1");
    EXPECT_EQ(AndroidSend::getNative("Code"), "23");
    // Phone() sets no value for "imei", so the answer is empty text.
    EXPECT_EQ(AndroidSend::getNative("imei"), "");
    EXPECT_TRUE(AndroidSend::isTaoBao());
    EXPECT_TRUE(AndroidSend::IsAliRead());
}

TEST_F(AndroidSendTest, MessagesWithTheUserIdCarryTheAnalyticsDistinctId) {
    AndroidSend::sendWithUserId("Start");
    const auto calls = bridge->CallsTo("sendMsgWithUserId");
    ASSERT_EQ(calls.size(), 1u);
    // The order matters: the id comes first and the message second.
    EXPECT_EQ(calls[0].arguments, (std::vector<std::string>{analytics->DistinctId(), "Start"}));
    // The id goes to the native layer but must not appear in the log.
    EXPECT_FALSE(logs.Contains(analytics->DistinctId()));
}

// An analytics service that has not made a distinct id (yet).
struct NoDistinctId : zp::sdk::AnalyticsService {
    void Track(std::string_view, const zp::sdk::Properties&) override {}
    void RegisterSuperProperties(const zp::sdk::Properties&) override {}
    void ClearSuperProperties() override {}
    zp::sdk::Properties SuperProperties() const override { return {}; }
    void UserSet(const zp::sdk::Properties&) override {}
    void UserSetOnce(const zp::sdk::Properties&) override {}
    void UserAdd(const zp::sdk::Properties&, std::string_view) override {}
    void Login(std::string_view) override {}
    std::string AccountId() const override { return {}; }
    std::string DistinctId() const override { return {}; }
    // The only id this service has, so finding it in a message shows that the device id took the
    // place of the empty distinct id.
    std::string DeviceId() const override { return "device-1"; }
    void EnableAutoTrack(int) override {}
};

TEST_F(AndroidSendTest, WithoutADistinctIdTheDeviceIdTagsTheMessage) {
    // Replaces the service that the fixture installed; it must happen before the send, which looks
    // up the current one.
    zp::sdk::AnalyticsService::SetCurrent(std::make_shared<NoDistinctId>());
    AndroidSend::sendWithUserId("open_app_first");
    EXPECT_EQ(bridge->CallsTo("sendMsgWithUserId").at(0).arguments,
              (std::vector<std::string>{"device-1", "open_app_first"}));
}

TEST_F(AndroidSendTest, AFailingBridgeGivesTheDefaultsAndIsLogged) {
    // From here on each native call reports failure, so text falls back to empty and yes/no
    // answers to false. The calls without a result are made to show that they do not throw either.
    bridge->SetFailAll(true);
    EXPECT_EQ(AndroidSend::getNative("channel"), "");
    EXPECT_FALSE(AndroidSend::isTaoBao());
    EXPECT_FALSE(AndroidSend::IsAliRead());
    AndroidSend::send("user_reg");
    AndroidSend::sendWithUserId("Start");
    AndroidSend::sendToutiao("Levelup", 2);
    AndroidSend::startSplash();
    AndroidSend::InstallApk("/tmp/x.apk");
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "AndroidSend: getNativeValue failed"));
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "AndroidSend: InstallApk failed"));
    // A failed hand-over must not be recorded as an install request.
    EXPECT_TRUE(bridge->InstallRequests().empty());
}

TEST_F(AndroidSendTest, WeChatLoginCallsBackOnlyWhenTheHandOverFails) {
    std::vector<std::string> said;
    auto back = [&](const std::string& text) { said.push_back(text); };
    AndroidSend::WxLogin(back);  // the desktop bridge has no WeChat by default
    // The text says that WeChat is not installed; it is given to the caller through the callback.
    EXPECT_EQ(said, (std::vector<std::string>{"没有安装微信！"}));

    DesktopNativeBridge::Options options;
    // Supplying an authorise function is what gives this bridge a WeChat, so the hand-over now
    // succeeds.
    options.wxAuthorize = [] { return std::optional<std::string>("code"); };
    auto withWeChat = std::make_shared<DesktopNativeBridge>(options);
    NativeBridge::SetCurrent(withWeChat);
    said.clear();
    AndroidSend::WxLogin(back);
    withWeChat->Flush();
    // The callback reports failure only. Even after the flush neither a message nor the code
    // "code" has come through it.
    EXPECT_TRUE(said.empty());
}

// A native layer that answers from a script, or throws.
struct ScriptedBridge : NativeBridge {
    // Used from the front, one answer per activity call. Once the queue is empty, calls succeed
    // without a value.
    std::deque<zp::sdk::NativeResult> answers;
    bool throws = false;
    zp::sdk::NativeResult CallActivity(std::string_view, const std::vector<zp::sdk::NativeArg>&) override {
        // Throwing comes before the script, so queued answers are ignored while throws is set. The
        // text differs from the one in CallStatic, so the log shows which kind of call failed.
        if (throws) throw std::runtime_error("JNI: no current activity");
        if (answers.empty()) return zp::sdk::NativeResult::Ok();
        auto next = answers.front();
        answers.pop_front();
        return next;
    }
    zp::sdk::NativeResult CallStatic(std::string_view, std::string_view,
                                     const std::vector<zp::sdk::NativeArg>&) override {
        if (throws) throw std::runtime_error("JNI: class not found");
        return zp::sdk::NativeResult::Ok();
    }
    void SetReceiver(Receiver) override {}
};

TEST_F(AndroidSendTest, TheSecondShoppingAnswerCounts) {
    using R = zp::sdk::NativeResult;
    auto scripted = std::make_shared<ScriptedBridge>();
    NativeBridge::SetCurrent(scripted);
    // Assigning replaces the whole queue, so an answer left over from an earlier step cannot shift
    // the next one. Here the first answer is true and the second false, and the result follows the
    // second.
    scripted->answers = {R::Ok(true), R::Ok(false)};
    EXPECT_FALSE(AndroidSend::IsAliRead());
    scripted->answers = {R::Ok(false), R::Ok(true)};
    EXPECT_TRUE(AndroidSend::IsAliRead());
    // A failure in second place counts as false; the earlier true is not used instead.
    scripted->answers = {R::Ok(true), R::Failed("gone")};
    EXPECT_FALSE(AndroidSend::IsAliRead());
    // An answer of the wrong kind is no answer.
    scripted->answers = {R::Ok(std::string("yes"))};
    EXPECT_FALSE(AndroidSend::isTaoBao());
    // The reverse mismatch: a true/false answer where text is expected gives the empty default.
    scripted->answers = {R::Ok(true)};
    EXPECT_EQ(AndroidSend::getNative("channel"), "");
}

TEST_F(AndroidSendTest, ABridgeThatThrowsIsCaught) {
    auto scripted = std::make_shared<ScriptedBridge>();
    scripted->throws = true;
    NativeBridge::SetCurrent(scripted);
    EXPECT_EQ(AndroidSend::getNative("Code"), "");
    EXPECT_FALSE(AndroidSend::IsAliRead());
    std::vector<std::string> said;
    AndroidSend::WxLogin([&](const std::string& text) { said.push_back(text); });
    // An exception during the hand-over reaches the caller as the same message as a missing
    // WeChat.
    EXPECT_EQ(said, (std::vector<std::string>{"没有安装微信！"}));
    SdkAllAndroid::initAllSdk();
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "JNI: no current activity"));
    // The logged text is the one thrown by CallStatic, so start-up goes through a static call and
    // not through the activity.
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "SdkAllAndroid: initAllSdk failed: JNI: class not found"));
}

// The forced state and the current monitor are both static and outlast a test, so the steps at the
// end undo them.
TEST(NetworkHelperTest, FollowsTheForcedStateAndOtherwiseTheMonitor) {
    struct Fixed : zp::sdk::NetworkMonitor {
        bool answer = false;
        bool IsReachable() override { return answer; }
    };
    auto monitor = std::make_shared<Fixed>();
    zp::sdk::NetworkMonitor::SetCurrent(monitor);
    EXPECT_FALSE(NetworkHelper::checkNetwork());
    monitor->answer = true;
    EXPECT_TRUE(NetworkHelper::checkNetwork());
    // The monitor still answers true here, so a false result can only come from the forced state.
    zp::sdk::NetworkMonitor::Force(false);
    EXPECT_FALSE(NetworkHelper::checkNetwork());
    // An empty optional lifts the forced state, and the monitor's own answer counts again.
    zp::sdk::NetworkMonitor::Force(std::nullopt);
    EXPECT_TRUE(NetworkHelper::checkNetwork());
    // Removes the local monitor so that later tests do not inherit it.
    zp::sdk::NetworkMonitor::SetCurrent(nullptr);
}

} // namespace
