/*
 * Calls DesktopNativeBridge the way the game does, by method name with a list of typed arguments,
 * and checks the result, the recorded calls and the log. CallActivity and CallStatic both return a
 * NativeResult holding ok, a value and an error text, and failures are recorded as well as
 * successes. What would reach the desktop shows up in OperatingSystem::Calls(), which is shared by
 * the whole process and so is cleared around each test. The WeChat login is the one call here that
 * answers later, through a receiver on another thread.
 */
#include "platform/core/Log.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/sdk/OperatingSystem.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

using namespace zp::sdk;

namespace {

struct NativeBridgeTest : ::testing::Test {
    zp::LogCapture logs;
    NativeBridgeTest() { zp::OperatingSystem::ClearCalls(); }
    ~NativeBridgeTest() override { zp::OperatingSystem::ClearCalls(); }

    // Sets nothing but the authorisation callback. A bridge without one fails "loginWx" at once.
    static DesktopNativeBridge::Options WithWeChat(std::function<std::optional<std::string>()> authorize) {
        DesktopNativeBridge::Options options;
        options.wxAuthorize = std::move(authorize);
        return options;
    }

    static std::string Text(const NativeResult& r) {
        EXPECT_TRUE(r.ok) << r.error;
        const auto* text = std::get_if<std::string>(&r.value);
        // A result of another type gives a text that no test expects, so the caller's comparison
        // fails instead of std::get throwing.
        return text ? *text : "<not a text>";
    }
};

TEST_F(NativeBridgeTest, NativeValuesComeFromTheProgramOverTheDefaults) {
    DesktopNativeBridge defaults;
    EXPECT_EQ(Text(defaults.CallActivity("getNativeValue", {std::string("channel")})), "czc");
    EXPECT_EQ(Text(defaults.CallActivity("getNativeValue", {std::string("is_channel")})), "0");
    EXPECT_EQ(Text(defaults.CallActivity("getNativeValue", {std::string("imei")})), "");
    EXPECT_EQ(Text(defaults.CallActivity("getNativeValue", {std::string("nothing")})), "");

    DesktopNativeBridge::Options options;
    // These entries are laid over the defaults key by key: "channel" changes from "czc" to "vivo",
    // "Code" is added, and "is_channel", not named here, still answers "0".
    options.values = {{"channel", "vivo"}, {"Code", "23"}};
    DesktopNativeBridge given(options);
    EXPECT_EQ(Text(given.CallActivity("getNativeValue", {std::string("channel")})), "vivo");
    EXPECT_EQ(Text(given.CallActivity("getNativeValue", {std::string("Code")})), "23");
    EXPECT_EQ(Text(given.CallActivity("getNativeValue", {std::string("is_channel")})), "0");
}

TEST_F(NativeBridgeTest, EveryCallIsRecordedAndMessagesAreLoggedWithoutSecrets) {
    DesktopNativeBridge bridge;
    EXPECT_TRUE(bridge.CallActivity("sendMsg", {std::string("user_login")}).ok);
    EXPECT_TRUE(bridge.CallActivity("sendMsgWithUserId", {std::string("user-7f3a"), std::string("Start")}).ok);
    EXPECT_TRUE(bridge.CallActivity("Day2Open", {std::string("Levelup"), std::int32_t{5}}).ok);
    EXPECT_TRUE(bridge.CallStatic(NativeBridge::kSetupClass, "setWxAppId", {std::string("wx-secret-id")}).ok);
    EXPECT_TRUE(bridge.CallStatic(NativeBridge::kSetupClass, "setUmengId", {std::string("umeng-secret-key")}).ok);
    EXPECT_TRUE(bridge.CallStatic(NativeBridge::kSetupClass, "setChannel", {std::string("czc")}).ok);

    const auto calls = bridge.Calls();
    // Activity and static calls share one list in the order they were made, so index 1 is the
    // second sendMsg variant and index 3 the first setup call.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[1].method, "sendMsgWithUserId");
    EXPECT_EQ(calls[1].arguments, (std::vector<std::string>{"user-7f3a", "Start"}));
    // The number 5 was passed as an int32, but arguments are recorded as text.
    EXPECT_EQ(calls[2].arguments, (std::vector<std::string>{"Levelup", "5"}));
    EXPECT_EQ(calls[3].target, NativeBridge::kSetupClass);
    EXPECT_EQ(bridge.SetupValues().at("setWxAppId"), "wx-secret-id");

    EXPECT_TRUE(logs.Contains("sendMsg(\"user_login\")"));
    EXPECT_TRUE(logs.Contains("Day2Open(\"Levelup\", \"5\")"));
    EXPECT_TRUE(logs.Contains("sdkall.Constant.setChannel(\"czc\")"));
    // The full values are kept in Calls() and SetupValues(), as checked above, but must not reach
    // the log. "czc" and "user_login" are logged in full, so the bridge has to tell the methods
    // apart.
    for (const char* secret : {"user-7f3a", "wx-secret-id", "umeng-secret-key"}) {
        EXPECT_FALSE(logs.Contains(secret)) << secret;
    }
}

TEST_F(NativeBridgeTest, UnknownMethodsWrongArgumentsAndInjectedFailuresFail) {
    DesktopNativeBridge bridge;
    struct Case {
        const char* target;
        const char* method;
        std::vector<NativeArg> args;
    };
    // In order: an unknown name, a missing argument, a number where text is due, text where a
    // number is due, a class other than the setup class, and an activity method called on the
    // setup class.
    const std::vector<Case> cases = {
        {"activity", "noSuchMethod", {}},
        {"activity", "sendMsg", {}},
        {"activity", "sendMsg", {std::int32_t{1}}},
        {"activity", "Day2Open", {std::string("Levelup"), std::string("5")}},
        {"other.Class", "setChannel", {std::string("czc")}},
        {NativeBridge::kSetupClass, "sendMsg", {std::string("x")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // "activity" is just this table's mark for CallActivity; any other target is passed on to
        // CallStatic as the class name.
        const NativeResult r = std::string(c.target) == "activity" ? bridge.CallActivity(c.method, c.args)
                                                                   : bridge.CallStatic(c.target, c.method, c.args);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
    }

    bridge.SetFailing("isTaoBao", true);
    EXPECT_FALSE(bridge.CallActivity("isTaoBao", {}).ok);
    // The injected failure belongs to one method name, so its neighbour still works until
    // SetFailAll covers everything.
    EXPECT_TRUE(bridge.CallActivity("isAliRead", {}).ok);
    bridge.SetFailing("isTaoBao", false);
    EXPECT_TRUE(bridge.CallActivity("isTaoBao", {}).ok);
    bridge.SetFailAll(true);
    EXPECT_FALSE(bridge.CallActivity("startSplash", {}).ok);
    // Failures are recorded too.
    EXPECT_FALSE(bridge.CallsTo("startSplash").at(0).ok);
}

TEST_F(NativeBridgeTest, InstallApkOnlyRecordsThePackageAndRunsNothing) {
    zp::test::TempFolder folder;
    // A "package" that would leave a mark if anything ran it.
    const auto package = folder / "update.apk";
    const auto mark = folder / "ran";
    // The file is a shell script that creates "ran" beside itself, and the permissions set below
    // make it executable, so running it would leave a trace.
    zp::test::WriteRaw(package, "#!/bin/sh\ntouch '" + mark.string() + "'\n");
    std::filesystem::permissions(package, std::filesystem::perms::owner_all);
    // Launching is off in the other tests. It has to be on here, or a missing mark would say
    // nothing about the bridge.
    zp::OperatingSystem::SetLaunchEnabled(true);

    DesktopNativeBridge bridge;
    EXPECT_TRUE(bridge.CallActivity("InstallApk", {package.string()}).ok);
    // A started process would run on its own, so it gets a moment to leave its mark before the
    // check.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    // The switch belongs to the process, not to the bridge, so it is put back for the tests that
    // follow.
    zp::OperatingSystem::SetLaunchEnabled(false);
    EXPECT_EQ(bridge.InstallRequests(), (std::vector<std::string>{package.string()}));
    EXPECT_FALSE(std::filesystem::exists(mark));
    EXPECT_TRUE(zp::OperatingSystem::Calls().empty());
    EXPECT_TRUE(std::filesystem::exists(package));
}

TEST_F(NativeBridgeTest, ShoppingAppAnswersAndOpening) {
    DesktopNativeBridge none;
    EXPECT_EQ(std::get<bool>(none.CallActivity("isTaoBao", {}).value), false);
    // With no shopping app set up the call still succeeds, but it opens nothing.
    EXPECT_TRUE(none.CallActivity("OpenAli", {}).ok);
    EXPECT_TRUE(zp::OperatingSystem::Calls().empty());

    DesktopNativeBridge::Options options;
    options.shoppingAppInstalled = true;
    options.shoppingUrl = "https://shop.example/item";
    DesktopNativeBridge installed(options);
    EXPECT_EQ(std::get<bool>(installed.CallActivity("isAliRead", {}).value), true);
    EXPECT_TRUE(installed.CallActivity("OpenAli", {}).ok);
    const auto opened = zp::OperatingSystem::Calls();
    // One entry for two calls: asking whether the app is installed does not touch the desktop,
    // opening it does.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].url, "https://shop.example/item");
    EXPECT_FALSE(opened[0].launched);  // launching is off in tests
}

TEST_F(NativeBridgeTest, TheShoppingPageOpensOnlyAsAnHttpsAddress) {
    for (const char* address : {"http://shop.example/item", "file:///etc/passwd", "mailto:shop@example.test",
                                "javascript:alert(1)", "https://"}) {
        SCOPED_TRACE(address);
        DesktopNativeBridge::Options options;
        options.shoppingAppInstalled = true;
        options.shoppingUrl = address;
        DesktopNativeBridge bridge(options);
        EXPECT_FALSE(bridge.CallActivity("OpenAli", {}).ok) << "a page it will not open is a failed call";
        // Calls are cleared per test and not per address, so an entry left by an earlier address
        // would show here too.
        EXPECT_TRUE(zp::OperatingSystem::Calls().empty()) << "nothing reaches the desktop";
    }
}

TEST_F(NativeBridgeTest, WeChatLoginFailsWithoutWeChatAndOtherwiseAnswersOnTheBridgeThread) {
    DesktopNativeBridge without;
    EXPECT_FALSE(without.CallActivity("loginWx", {}).ok);

    DesktopNativeBridge with(WithWeChat([] { return std::optional<std::string>("code-123"); }));
    std::promise<std::tuple<std::string, std::string, std::string, std::thread::id>> got;
    with.SetReceiver([&](const std::string& object, const std::string& method, const std::string& argument) {
        got.set_value({object, method, argument, std::this_thread::get_id()});
    });
    // A true result says that the login was started; the code itself comes through the receiver.
    EXPECT_TRUE(with.CallActivity("loginWx", {}).ok);
    with.Flush();
    auto future = got.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [object, method, argument, thread] = future.get();
    EXPECT_EQ(object, "OtherHttpClient");
    EXPECT_EQ(method, "getToken");
    EXPECT_EQ(argument, "code-123");
    // The receiver runs on a thread other than the caller's, so what it touches must be fit for
    // use from there.
    EXPECT_NE(thread, std::this_thread::get_id());

    // A cancelled authorisation calls nothing back.
    DesktopNativeBridge cancelled(WithWeChat([] { return std::optional<std::string>(); }));
    bool called = false;
    cancelled.SetReceiver([&](const std::string&, const std::string&, const std::string&) { called = true; });
    // Cancelling is not a failed call: the result is ok, and the receiver simply hears nothing.
    EXPECT_TRUE(cancelled.CallActivity("loginWx", {}).ok);
    // The check of "called" relies on this having waited for pending answers. Without it, the flag
    // could be read before a wrong delivery arrived.
    cancelled.Flush();
    EXPECT_FALSE(called);
}

TEST_F(NativeBridgeTest, CallsFromManyThreadsAreAllRecorded) {
    DesktopNativeBridge bridge;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&bridge] {
            for (int i = 0; i < 100; ++i) bridge.CallActivity("sendMsg", {std::string("rv_show")});
        });
    }
    for (auto& thread : threads) thread.join();
    // 6 threads with 100 calls each make 600; a record lost between threads would lower the count.
    EXPECT_EQ(bridge.CallsTo("sendMsg").size(), 600u);
}

} // namespace
