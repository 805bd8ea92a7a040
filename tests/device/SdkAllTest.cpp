/*
 * Follows SdkAll from its activation to the calls that arrive at the native layer, which a
 * DesktopNativeBridge records. The component reads the current BuildConfig when it is added, and
 * once the consent is there it hands the values over one by one and ends with initAllSdk. A test
 * therefore has to put its settings in place before it creates the component. The fixture stores
 * the consent in advance, so the set-up normally runs within AddComponent.
 */
#include "device/Consent.h"
#include "device/DeviceComponents.h"
#include "device/SdkAll.h"

#include "backend/BuildConfig.h"
#include "tests/support/ScopedGameServices.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using zp::sdk::DesktopNativeBridge;
using zp::sdk::NativeBridge;

namespace {

zp::RuntimeOptions HeadlessRuntime() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    // A manual clock keeps the runs independent of the machine's time.
    o.clock = std::make_shared<zp::ManualClock>();
    return o;
}

struct SdkAllTest : ::testing::Test {
    zp::LogCapture logs;
    // The build settings are shared by the whole process; this copy is what the destructor puts
    // back.
    BuildConfig previous = BuildConfig::Current();
    // A preference store in memory and the stand-ins.
    zp::test::ScopedGameServices services;
    // A reference into services, which therefore has to be declared before it.
    std::shared_ptr<DesktopNativeBridge>& bridge = services.bridge;
    std::unique_ptr<zp::Runtime> rt;

    SdkAllTest() {
        // The player agreed on an earlier launch unless a test says otherwise.
        zp::PlayerPrefs::SetString(Consent::KEY_YES, "yes");
        // Created in the body and not as a member initialiser, so that the answer is already
        // stored when the run begins.
        rt = std::make_unique<zp::Runtime>(HeadlessRuntime());
    }
    ~SdkAllTest() override {
        // Ends the run while the test's own settings are still current; only then do the earlier
        // ones return.
        rt.reset();
        BuildConfig::SetCurrent(previous);
    }

    // Starts from the defaults and not from the current settings, so a key that a test doesn't
    // name has its default value whatever an earlier test had set.
    static void UseSettings(std::vector<std::pair<const char*, std::string>> values) {
        BuildConfig settings = BuildConfig::Defaults();
        for (auto& [key, value] : values) settings.Set(key, value);
        BuildConfig::SetCurrent(settings);
    }

    // Reduces the recorded calls to method and arguments, so a test can compare the whole sequence
    // at once. The target class is checked here for every call, since the result no longer carries
    // it.
    std::vector<std::pair<std::string, std::vector<std::string>>> SetupCalls() const {
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const auto& call : bridge->Calls()) {
            EXPECT_EQ(call.target, NativeBridge::kSetupClass);
            out.emplace_back(call.method, call.arguments);
        }
        return out;
    }
};

TEST_F(SdkAllTest, FirstActivationHandsTheSetUpValuesOverInOrder) {
    UseSettings({{BuildConfig::Key::WxAppId, "wx0123456789abcdef"},
                 {BuildConfig::Key::UmengAppKey, "0123456789abcdef01234567"},
                 {BuildConfig::Key::Channel, "vivo"},
                 {BuildConfig::Key::IsChannel, "1"},
                 {BuildConfig::Key::VersionCode, "23"},
                 {BuildConfig::Key::VersionName, "1.0.23"}});
    SdkAll* sdk = rt->CreateNode("SdkAll")->AddComponent<SdkAll>();
    ASSERT_EQ(SdkAll::Instance(), sdk);
    EXPECT_TRUE(sdk->IsSetUp());
    using Call = std::pair<std::string, std::vector<std::string>>;
    // The comparison covers order as well as values: initAllSdk has to come last, when everything
    // it may need has been handed over. The application id isn't among the settings above and
    // still goes out.
    EXPECT_EQ(SetupCalls(), (std::vector<Call>{{"setWxAppId", {"wx0123456789abcdef"}},
                                               {"setUmengId", {"0123456789abcdef01234567"}},
                                               {"setChannel", {"vivo"}},
                                               {"setIsChannel", {"1"}},
                                               {"setApplicationId", {"com.quillon.zephyra"}},
                                               {"setVersionCode", {"23"}},
                                               {"setVersionName", {"1.0.23"}},
                                               {"initAllSdk", {}}}));
    EXPECT_TRUE(bridge->SdkInitialised());
    EXPECT_EQ(sdk->VERSION_CODE, "23");
    // The keys stay out of the log.
    EXPECT_FALSE(logs.Contains("wx0123456789abcdef"));
    EXPECT_FALSE(logs.Contains("0123456789abcdef01234567"));
}

// Removes the answer that the fixture stored, which makes this a first launch. Adding the
// component then only reads the settings; the native calls wait until Give() runs them, without a
// further frame.
TEST_F(SdkAllTest, OnTheFirstLaunchTheSetUpWaitsForTheConsentThenGoesOverWhole) {
    zp::PlayerPrefs::DeleteKey(Consent::KEY_YES);
    UseSettings({{BuildConfig::Key::Channel, "vivo"}});
    SdkAll* sdk = rt->CreateNode("SdkAll")->AddComponent<SdkAll>();
    for (int i = 0; i < 10; ++i) rt->RunFrame();
    EXPECT_FALSE(sdk->IsSetUp());
    EXPECT_TRUE(bridge->Calls().empty()) << "nothing reaches the native layer before the answer";
    EXPECT_EQ(sdk->CHANNEL, "vivo") << "the settings are read at once: the hosts depend on them";

    Consent::Of(*rt).Give();
    EXPECT_TRUE(sdk->IsSetUp());
    EXPECT_TRUE(bridge->SdkInitialised());
    // Seven values and the closing initAllSdk: the set-up goes over complete, not just the part
    // after the answer.
    EXPECT_EQ(bridge->Calls().size(), 8u);
    EXPECT_EQ(bridge->SetupValues().at("setChannel"), "vivo");
    // A later answer (another tap) sets nothing up again.
    Consent::Of(*rt).Give();
    EXPECT_EQ(bridge->CallsTo("initAllSdk").size(), 1u);
}

// A key that is present but empty is treated like one that was never set: an empty VersionCode
// still goes over as "19". The Umeng app key isn't set here at all, and that leaves a warning in
// the log.
TEST_F(SdkAllTest, EmptySettingsFallBackToTheDefaults) {
    UseSettings({{BuildConfig::Key::Channel, ""}, {BuildConfig::Key::IsChannel, ""},
                 {BuildConfig::Key::VersionCode, ""}, {BuildConfig::Key::VersionName, ""}});
    rt->CreateNode("SdkAll")->AddComponent<SdkAll>();
    const auto values = bridge->SetupValues();
    EXPECT_EQ(values.at("setChannel"), "czc");
    EXPECT_EQ(values.at("setIsChannel"), "0");
    EXPECT_EQ(values.at("setApplicationId"), "com.quillon.zephyra");
    EXPECT_EQ(values.at("setVersionCode"), "19");
    EXPECT_EQ(values.at("setVersionName"), "1.0.19");
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "Umeng app key"));
}

TEST_F(SdkAllTest, SetUpHappensOnceAndASecondComponentStaysQuiet) {
    UseSettings({});
    zp::Node* node = rt->CreateNode("SdkAll");
    node->AddComponent<SdkAll>();
    // Switching the node off and on activates the component a second time, which must not repeat
    // the set-up.
    node->SetActive(false);
    node->SetActive(true);
    // A further component on another node stays without set-up, because the first is still there.
    // The totals below would be 16 calls if it ran its own.
    SdkAll* second = rt->CreateNode("Other")->AddComponent<SdkAll>();
    EXPECT_FALSE(second->IsSetUp());
    EXPECT_EQ(bridge->CallsTo("initAllSdk").size(), 1u);
    EXPECT_EQ(bridge->Calls().size(), 8u);
}

// The second of the eight calls fails. The bridge records it all the same, so the total stays at
// eight, and initAllSdk is still reached.
TEST_F(SdkAllTest, AFailingNativeLayerIsLoggedAndTheRestGoesOn) {
    UseSettings({});
    bridge->SetFailing("setUmengId", true);
    rt->CreateNode("SdkAll")->AddComponent<SdkAll>();
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "SdkAllAndroid: setUmengId failed"));
    EXPECT_TRUE(bridge->SdkInitialised());
    EXPECT_EQ(bridge->Calls().size(), 8u);
}

TEST_F(SdkAllTest, TheServerTypeComesFromTheSceneUnlessTheBuildSettingsSayOtherwise) {
    // Makes the component known under its type name, which the template below uses.
    RegisterDeviceComponents();
    const auto tmpl = zp::Templates::Parse(
        R"({"name": "Managers", "components": [{"type": "SdkAll", "ServerType": "RELEASE"}]})", "test");
    ASSERT_TRUE(tmpl);
    struct Case {
        const char* setting;
        ServerType expected;
        const char* baseUrl;
    };
    // The template says RELEASE, and only the empty setting leaves that standing. "test" turns it
    // into DEBUG, and so does "staging", a word with no meaning of its own: an unknown value ends
    // up on the test server, not on the scene's choice. The tools address follows the resulting
    // type.
    for (const Case& c : {Case{"", ServerType::RELEASE, "https://tools.example/"},
                          Case{"test", ServerType::DEBUG, "https://tools-test.example/"},
                          Case{"release", ServerType::RELEASE, "https://tools.example/"},
                          Case{"staging", ServerType::DEBUG, "https://tools-test.example/"}}) {
        SCOPED_TRACE(c.setting);
        UseSettings({{BuildConfig::Key::ServerType, c.setting},
                     {BuildConfig::Key::ToolsReleaseUrl, "https://tools.example/"},
                     {BuildConfig::Key::ToolsDebugUrl, "https://tools-test.example/"}});
        zp::Node* managers = zp::Templates::Instantiate(*tmpl, nullptr);
        ASSERT_TRUE(managers);
        SdkAll* sdk = managers->GetComponent<SdkAll>();
        ASSERT_TRUE(sdk);
        EXPECT_EQ(sdk->ServerType, c.expected);
        EXPECT_EQ(sdk->BaseUrl(), c.baseUrl);
        rt->Destroy(managers);
        // The frame completes the destruction, so the next case's SdkAll doesn't meet the one
        // before it.
        rt->RunFrame();
    }
}

} // namespace
