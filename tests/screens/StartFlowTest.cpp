// The start-up flow on the real start scene, headless: the consent on the first launch, the
// loading screen waiting for the backend's start-up answers, the first launch's events, the
// no-network hint, and the saves when the app goes to the background or quits. Goldens of
// the consent dialog and of the loading screen.
#include "tests/render/GoldenCheck.h"
#include "tests/store/TempFolder.h"
#include "tests/support/ScopedGameServices.h"
#include "tests/ui/UiFixture.h"

#include "app/Game.h"
#include "game/GameComponents.h"
#include "backend/Constant.h"
#include "backend/HttpWithdrawal.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "game/GameState.h"
#include "screens/Main.h"
#include "screens/PrivacyAgreement.h"
#include "screens/Scene_Load.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LayerMgr.h"
#include "shell/views/SceneMgr.h"
#include "state/DataManager.h"
#include "state/IOperate.h"

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Clock.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "platform/render/RenderSystem.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/AttributionService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/sdk/NetworkMonitor.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/DataFolder.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kPrivacyUrl = "https://zephyra.test/privacy";
constexpr const char* kTermsUrl = "https://zephyra.test/terms";
// One step of the bar is 0.04 s, three frames of 1/60 s; a full bar takes 100 steps.
constexpr int kFramesPerStep = 3;
constexpr int kFullLoadFrames = 100 * kFramesPerStep;

// Calls a function at the end of every frame's updates, while the frame's destroyed nodes
// are still readable: it sees the loading screen in the frame it hands over to the board.
class Probe : public zp::Component {
public:
    std::function<void()> late;
    void LateUpdate() override {
        if (late) late();
    }
};

class StartFlowTest : public ::testing::Test {
protected:
    // The folder and a preference store in memory that outlive the launches of a test; each
    // launch installs outside services of its own.
    zp::test::ScopedGameServices services{NoServices()};
    zp::test::TempFolder& folder = services.folder;
    std::string previousPrivacyUrl, previousTermsUrl;
    std::shared_ptr<zp::sdk::LocalAnalyticsService> analytics;
    std::shared_ptr<zp::sdk::LocalAttributionService> attribution;
    std::shared_ptr<zp::sdk::DesktopNativeBridge> bridge;
    std::unique_ptr<zp::Runtime> rt;
    zp::RenderSystem* render = nullptr;
    zp::test::FeedInput feed;

    static zp::test::ScopedGameServices::Options NoServices() {
        zp::test::ScopedGameServices::Options o;
        o.services = false;
        return o;
    }

    void SetUp() override {
        previousPrivacyUrl = Constant::YsxyUrl;
        previousTermsUrl = Constant::YhxyUrl;
        Constant::YsxyUrl = kPrivacyUrl;
        Constant::YhxyUrl = kTermsUrl;
        zp::sdk::NetworkMonitor::Force(true);
        zp::OperatingSystem::ClearCalls();

        RegisterGameComponents();
    }

    void TearDown() override {
        Shutdown();
        Constant::YsxyUrl = previousPrivacyUrl;
        Constant::YhxyUrl = previousTermsUrl;
        zp::sdk::NetworkMonitor::Force(std::nullopt);
        zp::OperatingSystem::ClearCalls();
    }

    // Opens the app: fresh outside services and runtime, the start scene, no frame run yet.
    void Launch() {
        Shutdown();
        // A new process: no backend answer is in yet (tests raise the count after this).
        ResetGameState();
        analytics = std::make_shared<zp::sdk::LocalAnalyticsService>();
        zp::sdk::AnalyticsService::SetCurrent(analytics);
        attribution = std::make_shared<zp::sdk::LocalAttributionService>();
        zp::sdk::AttributionService::SetCurrent(attribution);
        bridge = std::make_shared<zp::sdk::DesktopNativeBridge>();
        zp::sdk::NativeBridge::SetCurrent(bridge);

        zp::RuntimeOptions o;
        o.fixedStep = true;
        o.seed = 5;
        o.clock = std::make_shared<zp::ManualClock>();
        rt = std::make_unique<zp::Runtime>(o);
        zp::UiSystem::Of(*rt);
        zp::AudioSystem::Install(*rt, {zp::AudioSystem::Device::Silent});
        zp::PhysicsWorld::Of(*rt);
        render = &zp::RenderSystem::Install(*rt, {});
        zp::UiSystem::Of(*rt).AddInputSource(&feed);
        ASSERT_NE(zp::Templates::Instantiate("StartScene", nullptr), nullptr);
    }

    // The app's process ends (nothing is saved on the way: that is Main's quit's job).
    void Shutdown() {
        if (!rt) return;
        zp::UiSystem::Of(*rt).RemoveInputSource(&feed);
        rt.reset();
        render = nullptr;
        // The managers and statics go with the process, as the Game's teardown leaves them.
        ResetGameState();
        zp::sdk::NativeBridge::SetCurrent(nullptr);
        zp::sdk::AttributionService::SetCurrent(nullptr);
        zp::sdk::AnalyticsService::SetCurrent(nullptr);
    }

    void Run(int frames) {
        for (int i = 0; i < frames; ++i) rt->RunFrame();
    }
    // Runs until `done` holds, at most `frames` frames; whether it held.
    bool RunUntil(const std::function<bool()>& done, int frames) { return rt->RunUntil(done, frames); }

    static SceneType Current() {
        const SceneBase* scene = SceneMgr::GetInstance()->current.Get();
        return scene ? scene->type() : SceneType::None;
    }
    static Scene_Load* Load() { return dynamic_cast<Scene_Load*>(SceneMgr::GetInstance()->current.Get()); }
    zp::Node* Find(std::string_view name) const { return rt->Find(name); }
    zp::Node* Dialog() const { return Find("PrivacyAgreement"); }
    static std::string Tip() {
        Scene_Load* load = Load();
        zp::Text* tip = load ? load->m_LoadTip.Get() : nullptr;
        return tip ? tip->text : "<no load tip>";
    }

    // A tap on the node's centre through the pointer, as the player makes it.
    void Tap(zp::Node* node) {
        ASSERT_NE(node, nullptr);
        const zp::Vec3 s = zp::Camera::Main(*rt)->WorldToScreenPoint(node->WorldPosition());
        feed.queued.push_back({zp::PointerEvent::Type::Down, {s.x, s.y}});
        Run(1);
        feed.queued.push_back({zp::PointerEvent::Type::Up, {s.x, s.y}});
        Run(1);
    }
    zp::Node* TopAt(zp::Node* node) {
        const zp::Vec3 s = zp::Camera::Main(*rt)->WorldToScreenPoint(node->WorldPosition());
        return zp::UiSystem::Of(*rt).RaycastTop({s.x, s.y});
    }
    static bool Within(const zp::Node* node, const zp::Node* root) {
        for (const zp::Node* n = node; n; n = n->Parent()) {
            if (n == root) return true;
        }
        return false;
    }

    // Calls `seen` with every new text of the loading screen's tip, the one it shows in the
    // frame it hands over to the board included.
    void WatchTip(std::function<void(const std::string&)> seen) {
        auto tip = std::make_shared<zp::Ref<zp::Text>>();
        auto last = std::make_shared<std::string>();
        rt->CreateNode("TipProbe")->AddComponent<Probe>()->late = [tip, last, seen] {
            if (!tip->Get()) {
                if (Scene_Load* load = Load()) *tip = load->m_LoadTip;
            }
            zp::Text* text = tip->Get();
            if (!text || text->text == *last) return;
            *last = text->text;
            seen(text->text);
        };
    }
    // Whether the loading screen's slider was shown in the frame the board took over.
    std::shared_ptr<std::optional<bool>> WatchSliderAtTheSwitch() {
        auto shown = std::make_shared<std::optional<bool>>();
        auto slider = std::make_shared<zp::Ref<zp::Slider>>();
        rt->CreateNode("SliderProbe")->AddComponent<Probe>()->late = [shown, slider] {
            if (Scene_Load* load = Load()) {
                *slider = load->m_LoadSliderl;
            } else if (slider->Get() && !shown->has_value()) {
                *shown = slider->Get()->GetNode()->ActiveSelf();
            }
        };
        return shown;
    }
    static int Percent(const std::string& tip) {
        for (int v = 0; v <= 100; ++v) {
            if (tip == Scene_Load::LoadText(static_cast<float>(v))) return v;
        }
        return -1;
    }

    // A launch that goes straight to the loading screen, as every launch after the consent.
    void LaunchAgreed() {
        zp::PlayerPrefs::SetString(PrivacyAgreement::KEY_YES, "yes");
        Launch();
    }

    // --- what the stand-ins saw ---
    int Events(std::string_view name) const {
        const auto events = analytics->Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
    }
    int AttributionEvents(std::string_view name) const {
        const auto events = attribution->Events();
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
    }
    // Native calls of `method` whose last argument is `message` (any, when empty).
    int Native(std::string_view method, std::string_view message = {}) const {
        int n = 0;
        for (const auto& call : bridge->CallsTo(method)) {
            if (message.empty() || (!call.arguments.empty() && call.arguments.back() == message)) ++n;
        }
        return n;
    }
    static std::vector<std::string> OpenedUrls() {
        std::vector<std::string> urls;
        for (const auto& call : zp::OperatingSystem::Calls()) {
            if (call.operation == "OpenUrl") urls.push_back(call.url);
        }
        return urls;
    }
};

// --- the consent ---

TEST_F(StartFlowTest, FirstLaunchAsksForConsentAndHoldsTheFlowUntilTheAnswer) {
    Launch();
    Run(30);
    ASSERT_NE(Dialog(), nullptr);
    EXPECT_TRUE(Dialog()->ActiveInHierarchy());
    EXPECT_EQ(Current(), SceneType::None);
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(PrivacyAgreement::KEY_YES));
    EXPECT_EQ(Events("Start"), 0);
    EXPECT_EQ(Native("sendMsg", "user_login"), 0);
    // The dialog lies over the start scene's own content and takes the taps there.
    EXPECT_TRUE(Within(TopAt(Find("Background")), Dialog()));
    // Nothing that names the device has left: no SDK set-up or message to the native layer
    // (reading its values is all), no analytics or attribution call.
    for (const auto& call : bridge->Calls()) EXPECT_EQ(call.method, "getNativeValue");
    EXPECT_TRUE(analytics->Calls().empty());
    EXPECT_TRUE(attribution->Calls().empty());
    EXPECT_FALSE(HttpWithdrawal::Instance()->StartUpAttempts() > 0) << "the backend is not asked";

    Tap(Find("Yes"));
    EXPECT_TRUE(bridge->SdkInitialised());
    EXPECT_EQ(bridge->SetupValues().size(), 7u);
    EXPECT_EQ(HttpWithdrawal::Instance()->StartUpAttempts(), 1);
    EXPECT_EQ(analytics->AutoTrackFlags(), 3) << "the launch chores' call went out on the answer";
}

TEST_F(StartFlowTest, YesStoresTheConsentAndTheLoadingScreenCoversTheDialog) {
    Launch();
    Run(2);
    Tap(Find("Yes"));
    EXPECT_EQ(zp::PlayerPrefs::GetString(PrivacyAgreement::KEY_YES), "yes");
    ASSERT_EQ(Current(), SceneType::Scene_Load);
    zp::Node* scene = Load()->GetNode();
    EXPECT_EQ(scene->Parent(), LayerMgr::GetInstance()->Layer(LayerType::Scene));
    EXPECT_EQ(Native("sendMsg", "user_login"), 1);

    // The dialog stays, drawn under the loading screen, and no tap reaches it any more.
    EXPECT_TRUE(Dialog()->ActiveInHierarchy());
    for (const char* button : {"Quit", "Yes", "one"}) {
        zp::Node* top = TopAt(Find(button));
        EXPECT_TRUE(Within(top, scene)) << button << " is under the loading screen";
    }
    Tap(Find("Quit"));
    EXPECT_FALSE(rt->QuitRequested());
    EXPECT_EQ(Current(), SceneType::Scene_Load);
}

// A program that opens the board itself, before the first frame (a tool, a test): the board
// keeps it, and the dialog under it never takes a tap meant for the board.
TEST_F(StartFlowTest, ABoardOpenedDirectlyStaysAndTheDialogUnderItTakesNoTaps) {
    for (const bool agreed : {false, true}) {
        SCOPED_TRACE(agreed ? "agreed before" : "first launch");
        if (agreed) zp::PlayerPrefs::SetString(PrivacyAgreement::KEY_YES, "yes");
        Launch();
        SceneMgr::GetInstance()->SwitchingScene(SceneType::Scene_Main, {});
        Run(2);
        EXPECT_EQ(Current(), SceneType::Scene_Main);
        EXPECT_EQ(Dialog()->ActiveSelf(), !agreed);
        if (agreed) continue;
        EXPECT_FALSE(Within(TopAt(Find("Quit")), Dialog()));
        Tap(Find("Quit"));
        Tap(Find("Yes"));
        EXPECT_FALSE(rt->QuitRequested());
        EXPECT_EQ(Current(), SceneType::Scene_Main);
        EXPECT_FALSE(zp::PlayerPrefs::HasKey(PrivacyAgreement::KEY_YES));
    }
}

TEST_F(StartFlowTest, QuitLeavesWithoutConsentAndTheNextLaunchAsksAgain) {
    Launch();
    Run(2);
    Tap(Find("Quit"));
    EXPECT_TRUE(rt->QuitRequested());
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(PrivacyAgreement::KEY_YES));
    EXPECT_EQ(Current(), SceneType::None);

    Launch();
    Run(2);
    EXPECT_TRUE(Dialog()->ActiveInHierarchy());
    EXPECT_EQ(Current(), SceneType::None);
}

TEST_F(StartFlowTest, BothAgreementLinksOpenThePrivacyPageAndTheLoadingScreenLinksTheirOwn) {
    Launch();
    Run(2);
    Tap(Find("one"));
    Tap(Find("two"));
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{kPrivacyUrl, kPrivacyUrl}));
    EXPECT_EQ(Current(), SceneType::None) << "reading the pages is no answer";

    zp::OperatingSystem::ClearCalls();
    Tap(Find("Yes"));
    Tap(Find("Btn_Policy"));
    Tap(Find("Btn_Servic"));
    EXPECT_EQ(OpenedUrls(), (std::vector<std::string>{kPrivacyUrl, kTermsUrl}));
}

TEST_F(StartFlowTest, LaterLaunchesSkipTheDialogWithoutATapAndStartTheLoadingScreen) {
    LaunchAgreed();
    Run(1);
    EXPECT_FALSE(Dialog()->ActiveSelf());
    ASSERT_EQ(Current(), SceneType::Scene_Load);
    EXPECT_EQ(Tip(), "努力加载中1%") << "the routine's first step runs at once";
    EXPECT_EQ(Native("requestPermission"), 1);
    EXPECT_EQ(Events("Start"), 1);
    EXPECT_EQ(Native("sendMsg", "user_login"), 1);
    EXPECT_EQ(Native("sendMsgWithUserId", "Start"), 1);
    EXPECT_EQ(Native("Getauthority"), 1);
    ASSERT_NE(Load()->mTip.Get(), nullptr);
    EXPECT_FALSE(Load()->mTip->ActiveSelf());
    EXPECT_NE(Load()->m_Play.Get(), nullptr);
    EXPECT_NE(Load()->m_LoadShow.Get(), nullptr);
}

// --- the loading bar ---

TEST_F(StartFlowTest, BackendReadyEarlyTheBarRunsTo99ThenShows100AndOpensTheBoard) {
    LaunchAgreed();
    HttpWithdrawal::HttpOK = 6;
    std::vector<std::string> shown;
    SceneType whenLast = SceneType::None;
    WatchTip([&](const std::string& text) {
        shown.push_back(text);
        whenLast = Current();
    });
    ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFullLoadFrames + 30));

    std::vector<std::string> expected;
    for (int v = 1; v <= 99; ++v) expected.push_back(Scene_Load::LoadText(static_cast<float>(v)));
    expected.push_back("努力加载中100%");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(whenLast, SceneType::Scene_Main) << "100 shows in the step that opens the board";
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 1);
    EXPECT_EQ(Native("sendMsg", "open_time"), 1);
    EXPECT_FALSE(zp::PlayerPrefs::GetString(DataManager::KEY_LOGIN_TIME).empty());
    EXPECT_NE(Scene_Main::instacne.Get(), nullptr);
    rt->RunFrame();
    EXPECT_EQ(Find("Scene_Load"), nullptr) << "the loading screen is gone";
}

TEST_F(StartFlowTest, BackendSlowTheTextHoldsAt99UntilTheSixthAnswerThenTheNextStepOpensTheBoard) {
    LaunchAgreed();
    HttpWithdrawal::HttpOK = 3;
    int highest = 0;
    WatchTip([&](const std::string& text) { highest = std::max(highest, Percent(text)); });
    Run(kFullLoadFrames * 2);
    ASSERT_EQ(Current(), SceneType::Scene_Load);
    EXPECT_EQ(Tip(), "努力加载中99%");
    EXPECT_EQ(highest, 99);
    zp::Slider* slider = Load()->m_LoadSliderl.Get();
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->Value(), slider->maxValue) << "the bar is full";

    HttpWithdrawal::HttpOK = 5;
    Run(kFullLoadFrames);
    EXPECT_EQ(Current(), SceneType::Scene_Load) << "five answers are not enough";

    HttpWithdrawal::HttpOK = 6;
    const std::int64_t raised = rt->Time().frameCount;
    ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFramesPerStep * 2));
    EXPECT_LE(rt->Time().frameCount - raised, kFramesPerStep) << "the very next step opens the board";
    EXPECT_EQ(highest, 100);
}

// The backend keeps the full bar waiting long: the hint and its "Btn_Play" show; the button
// asks the backend again at once instead of opening a board with no account, and the board
// opens as soon as the answers are in.
TEST_F(StartFlowTest, ALongWaitForTheBackendShowsTheHintWhosePlayButtonAsksAgain) {
    LaunchAgreed();
    HttpWithdrawal::HttpOK = 5;
    ASSERT_TRUE(RunUntil([] { return Load() && Load()->WaitingForBackend(); }, kFullLoadFrames + 30));
    const std::int64_t full = rt->Time().frameCount;
    ASSERT_TRUE(RunUntil([] { return Load()->mTip->ActiveSelf(); }, 15 * 60));
    const double waited = static_cast<double>(rt->Time().frameCount - full) / 60.0;
    EXPECT_GE(waited, Scene_Load::kLongWaitSeconds - 0.1);
    EXPECT_LE(waited, Scene_Load::kLongWaitSeconds + 0.2);
    EXPECT_TRUE(Find("Btn_Play")->ActiveInHierarchy());
    EXPECT_EQ(Tip(), "努力加载中99%");

    // Without a network the hint stays.
    zp::sdk::NetworkMonitor::Force(false);
    Tap(Find("Btn_Play"));
    EXPECT_TRUE(Load()->mTip->ActiveSelf());
    zp::sdk::NetworkMonitor::Force(true);
    Tap(Find("Btn_Play"));
    EXPECT_FALSE(Load()->mTip->ActiveSelf());
    EXPECT_EQ(Current(), SceneType::Scene_Load) << "no board without the start-up answers";
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 0) << "no launch to count yet";
    EXPECT_EQ(Native("sendMsg", "open_time"), 0);

    HttpWithdrawal::HttpOK = 6;
    ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFramesPerStep * 2));
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 1);
}

// --- first-launch events ---

TEST_F(StartFlowTest, FirstLaunchEventsComeOnceJustBeforeTheBoardAndNotOnTheSecondLaunch) {
    Launch();
    HttpWithdrawal::HttpOK = 6;
    Run(2);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("First", 0), 1);
    Tap(Find("Yes"));
    auto sliderShown = WatchSliderAtTheSwitch();
    rt->CreateNode("EventProbe")->AddComponent<Probe>()->late = [this] {
        if (Load() && AttributionEvents("first_open_app") > 0) {
            ADD_FAILURE() << "the first launch's events came before the board opened";
        }
    };
    ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFullLoadFrames + 30));
    EXPECT_EQ(AttributionEvents("first_open_app"), 1);
    EXPECT_EQ(Events("open_app_first"), 1);
    EXPECT_EQ(Native("sendMsg", "user_reg"), 1);
    EXPECT_EQ(Native("sendMsgWithUserId", "open_app_first"), 1);
    EXPECT_EQ(*sliderShown, std::optional<bool>(false)) << "the slider is hidden on the first launch";
    Run(120);
    EXPECT_EQ(Events("open_app_first"), 1) << "once";

    LaunchAgreed();
    HttpWithdrawal::HttpOK = 6;
    EXPECT_EQ(zp::PlayerPrefs::GetInt("First", 0), 1) << "raised when Main starts";
    sliderShown = WatchSliderAtTheSwitch();
    ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFullLoadFrames + 30));
    EXPECT_EQ(zp::PlayerPrefs::GetInt("First", 0), 2);
    EXPECT_EQ(AttributionEvents("first_open_app"), 0);
    EXPECT_EQ(Events("open_app_first"), 0);
    EXPECT_EQ(Native("sendMsg", "user_reg"), 0);
    EXPECT_EQ(Native("sendMsgWithUserId", "open_app_first"), 0);
    EXPECT_EQ(*sliderShown, std::optional<bool>(true));
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 2);
}

TEST_F(StartFlowTest, TheVibrationFlagFollowsTheShockPreferenceAndIsOnWithoutOne) {
    struct Case {
        std::optional<int> shock;
        bool vibrate;
    };
    for (const Case c : {Case{std::nullopt, true}, Case{1, true}, Case{0, false}, Case{2, false}}) {
        SCOPED_TRACE(c.shock ? std::to_string(*c.shock) : "absent");
        zp::PlayerPrefs::DeleteKey("Shock");
        if (c.shock) zp::PlayerPrefs::SetInt("Shock", *c.shock);
        LaunchAgreed();
        ASSERT_NE(Config::Instance(), nullptr);
        Config::Instance()->isVIbrate = !c.vibrate;
        Run(1);
        ASSERT_EQ(Current(), SceneType::Scene_Load);
        EXPECT_EQ(Config::Instance()->isVIbrate, c.vibrate);
    }
}

// --- no network ---

TEST_F(StartFlowTest, WithoutNetworkTheHintShowsAndPlayOpensTheBoardOnceTheNetworkIsBack) {
    zp::sdk::NetworkMonitor::Force(false);
    LaunchAgreed();
    HttpWithdrawal::HttpOK = 6;
    ASSERT_TRUE(RunUntil([&] { return Load() && Load()->mTip && Load()->mTip->ActiveSelf(); }, kFullLoadFrames + 30));
    Run(kFullLoadFrames);
    EXPECT_EQ(Current(), SceneType::Scene_Load) << "the board does not open by itself";
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 1);
    EXPECT_EQ(Native("sendMsg", "open_time"), 1);

    Tap(Find("Btn_Play"));
    EXPECT_EQ(Current(), SceneType::Scene_Load) << "still no network";
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 2);

    zp::sdk::NetworkMonitor::Force(true);
    Tap(Find("Btn_Play"));
    EXPECT_EQ(Current(), SceneType::Scene_Main);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("open_", 0), 3);
    EXPECT_EQ(Native("sendMsg", "open_time"), 3);
}

// --- launch chores, background, foreground, quit ---

TEST_F(StartFlowTest, LaunchChoresCountTheLaunchAndWriteAFreshRecordOnlyWhenThereIsNone) {
    Launch();
    // Reading the record already makes a fresh one; the launch must leave one either way.
    std::filesystem::remove(folder / "Config.txt");
    Run(1);
    // The chores run at once; what they tell the analytics service waits for the answer.
    EXPECT_EQ(analytics->AutoTrackFlags(), 0);
    EXPECT_FALSE(analytics->UserProperty("create_time_new").has_value());
    EXPECT_EQ(rt->TargetFrameRate(), 60);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("First", 0), 1);
    EXPECT_FALSE(zp::PlayerPrefs::GetString(DataManager::KEY_CREATE_TIME).empty());
    ASSERT_TRUE(IOperate::Instance().isExistsFile("Config.txt"));
    const ClassPlayerInfo fresh = DataManager::getInfo();
    EXPECT_EQ(fresh.level, 1);
    EXPECT_EQ(fresh.score, 0);
    EXPECT_EQ(fresh.maxScore, 0);
    EXPECT_EQ(fresh.maxLevel, 0);
    EXPECT_TRUE(fresh.listSphereInfo.empty());
    const std::string created = zp::PlayerPrefs::GetString(DataManager::KEY_CREATE_TIME);
    Tap(Find("Yes"));
    EXPECT_EQ(analytics->AutoTrackFlags(), 3);
    EXPECT_TRUE(analytics->UserProperty("create_time_new").has_value());

    ClassPlayerInfo played = fresh;
    played.score = 480;
    played.level = 3;
    played.listSphereInfo.push_back({7, {10, -200}, 32});
    DataManager::saveInfo(played);
    Launch();
    Run(1);
    EXPECT_EQ(analytics->AutoTrackFlags(), 3) << "agreed before: at once";
    EXPECT_EQ(zp::PlayerPrefs::GetInt("First", 0), 2);
    EXPECT_EQ(zp::PlayerPrefs::GetString(DataManager::KEY_CREATE_TIME), created);
    const ClassPlayerInfo kept = DataManager::getInfo();
    EXPECT_EQ(kept.score, 480);
    EXPECT_EQ(kept.level, 3);
    ASSERT_EQ(kept.listSphereInfo.size(), 1u);
    EXPECT_EQ(kept.listSphereInfo[0].num, 32);
}

class StartFlowBoardTest : public StartFlowTest {
protected:
    // The board reached through the flow, with one ball of `value` in the container.
    void OpenBoardWithABall(double value) {
        LaunchAgreed();
        HttpWithdrawal::HttpOK = 6;
        ASSERT_TRUE(RunUntil([] { return Current() == SceneType::Scene_Main; }, kFullLoadFrames + 30));
        Run(2);
        AddBall(value);
    }
    void AddBall(double value) {
        Config* config = Config::Instance();
        ASSERT_NE(config, nullptr);
        ASSERT_NE(config->CreateSphere(config->SphereParent.Get(), value, {0, -300}, ClassSphere::Type::nomal), nullptr);
        Run(1);
    }
    static std::vector<double> SavedValues() {
        std::vector<double> values;
        for (const SphereInfo& ball : DataManager::getSphereInfo()) values.push_back(ball.num);
        std::sort(values.begin(), values.end());
        return values;
    }
};

TEST_F(StartFlowBoardTest, BackgroundSavesTheBoardAndForegroundAsksForTheSplash) {
    OpenBoardWithABall(16);
    ASSERT_TRUE(SavedValues().empty());
    rt->NotifyApplicationPause(true);
    EXPECT_EQ(SavedValues(), (std::vector<double>{16}));
    EXPECT_EQ(Native("startSplash"), 0);
    rt->NotifyApplicationPause(false);
    EXPECT_EQ(Native("startSplash"), 1);
    EXPECT_EQ(SavedValues(), (std::vector<double>{16})) << "coming back saves nothing";
}

TEST_F(StartFlowBoardTest, QuittingSavesTheBoardUnlessTheAccountDataWasJustRemoved) {
    for (const bool removed : {false, true}) {
        SCOPED_TRACE(removed ? "data removed" : "normal quit");
        DataManager::setSphereInfo({});
        OpenBoardWithABall(64);
        Config::Instance()->isOpenSave = removed;
        // The window closes (or "Quit" is tapped): the frame that saw it ends with the save.
        rt->RequestQuit();
        rt->RunFrame();
        EXPECT_EQ(SavedValues(), removed ? std::vector<double>{} : std::vector<double>{64});
        // The program's own quit afterwards changes nothing.
        AddBall(128);
        Main::Instance()->OnApplicationQuit();
        EXPECT_EQ(SavedValues(), removed ? std::vector<double>{} : std::vector<double>{64});
    }
}

TEST_F(StartFlowBoardTest, TheProgramsQuitSavesWhenNoQuitWasRequested) {
    OpenBoardWithABall(8);
    ASSERT_NE(Main::Instance(), nullptr);
    Main::Instance()->OnApplicationQuit();
    EXPECT_EQ(SavedValues(), (std::vector<double>{8}));
}

// --- the look ---

TEST_F(StartFlowTest, EveryPictureOfTheDialogAndTheLoadingScreenExists) {
    LaunchAgreed();
    Run(1);
    ASSERT_NE(Load(), nullptr);
    zp::GraphicsServices* graphics = zp::UiSystem::Of(*rt).Graphics();
    ASSERT_NE(graphics, nullptr);
    int pictures = 0;
    for (zp::Node* root : {Dialog(), Load()->skin()}) {
        ASSERT_NE(root, nullptr);
        for (zp::Image* image : root->GetComponentsInChildren<zp::Image>(true)) {
            ++pictures;
            EXPECT_TRUE(graphics->Sprite(image->Sprite()).Valid())
                << image->GetNode()->Path() << ": " << image->Sprite();
        }
    }
    EXPECT_GT(pictures, 20);
}

// --- goldens ---

bool HaveFont() { return !zp::SdlGraphics::FindDefaultFont().empty(); }

TEST_F(StartFlowTest, ConsentDialogGolden) {
    if (!HaveFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    Launch();
    Run(3);
    EXPECT_TRUE(zp::test::MatchesGolden(render->CaptureFrame(), "start_consent", {24, 0.004}));
}

TEST_F(StartFlowTest, LoadingScreenGolden) {
    if (!HaveFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    LaunchAgreed();
    ASSERT_TRUE(RunUntil([] { return Tip() == "努力加载中57%"; }, kFullLoadFrames));
    EXPECT_TRUE(zp::test::MatchesGolden(render->CaptureFrame(), "start_loading", {24, 0.004}));
}

} // namespace
