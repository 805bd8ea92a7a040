// The desktop's native side of the WeChat binding in the running game: "loginWx" asks the
// desktop WeChat app, whose code comes back on the frame loop as the message "getToken" to
// the node named "OtherHttpClient"; calls for nobody, and calls after the game quit, are
// logged and dropped.
//
// The issuing path is served here by a loopback stand-in that answers its contract (the game
// is pointed at it), so that these tests do not depend on the embedded backend's own.
#include "app/CommandLine.h"
#include "app/NativeMessages.h"
#include "device/AndroidSend.h"
#include "platform/core/Log.h"
#include "platform/sdk/DesktopWeChat.h"
#include "tests/game/GameFixture.h"
#include "tests/sdk/WxIssuerServer.h"

#include "backend/BuildConfig.h"

#include <filesystem>
#include <thread>

namespace gametest {
namespace {

// Takes "getToken" as the game's OtherHttpClient does, and notes what came and when.
class TokenTaker : public zp::Component {
public:
    struct Heard {
        std::string code;
        std::thread::id thread;
        std::int64_t frame;
    };
    std::vector<Heard> heard;
    void Awake() override {
        RegisterMessage("getToken", [this](const std::string& code) {
            heard.push_back({code, std::this_thread::get_id(), GetRuntime().Time().frameCount});
        });
    }
};

class WeChatBindingTest : public GameTest {
protected:
    zp::LogCapture logs;
    std::unique_ptr<zp::test::WxIssuerServer> issuer;

    void Start(zephyra::WeChatAnswer answer = zephyra::WeChatAnswer::Approve) {
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::GameOptions options;
        options.dataDir = folder.Path();
        options.seed = 7;
        options.wechat = answer;
        game = std::make_unique<zephyra::Game>(options, err);
        ASSERT_TRUE(game->Ok()) << err.str();
        game->Ui().AddInputSource(&feed);
        issuer = std::make_unique<zp::test::WxIssuerServer>(BuildConfig::Current().Text(BuildConfig::Key::WxAppId));
        game->WeChat().SetApiUrl(issuer->ApiUrl());
        Run(2);
    }
    TokenTaker* AddTaker(const std::string& name = "OtherHttpClient") {
        return Rt().CreateNode(name)->AddComponent<TokenTaker>();
    }
    bool LoggedAnywhere(const std::string& text) const {
        for (const zp::LogEntry& e : logs.Entries()) {
            if (e.message.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

TEST_F(WeChatBindingTest, LoginWxEndsInGetTokenOnTheFrameLoopOnTheNextFrame) {
    Start();
    TokenTaker* taker = AddTaker();
    std::vector<std::string> tips;
    const std::int64_t asked = Rt().Time().frameCount;
    AndroidSend::WxLogin([&](const std::string& tip) { tips.push_back(tip); });
    Run(1);
    ASSERT_EQ(taker->heard.size(), 1u) << "a headless run waits for the bridge, so the code comes on the next frame";
    ASSERT_EQ(issuer->Issued().size(), 1u);
    EXPECT_EQ(taker->heard[0].code, issuer->Issued()[0]);
    EXPECT_EQ(taker->heard[0].thread, std::this_thread::get_id());
    EXPECT_EQ(taker->heard[0].frame, asked + 1);
    EXPECT_TRUE(tips.empty()) << "a hand-over that worked gives no tip";

    // The desktop's WeChat user is kept in the data folder, never the device id.
    const auto requests = issuer->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string user = zp::sdk::DesktopWeChat::LoadOrCreateUserKey(folder / zp::sdk::DesktopWeChat::kUserFileName);
    EXPECT_EQ(requests[0].user, user);
    EXPECT_FALSE(requests[0].hasSecret);
    // Nothing logged the code whole.
    EXPECT_FALSE(LoggedAnywhere(taker->heard[0].code.substr(0, 5)));

    // A second login is a second code, to the same handler.
    AndroidSend::WxLogin(nullptr);
    Run(1);
    ASSERT_EQ(taker->heard.size(), 2u);
    EXPECT_NE(taker->heard[1].code, taker->heard[0].code);
}

TEST_F(WeChatBindingTest, ARefusingSettingHandsNothingOver) {
    Start(zephyra::WeChatAnswer::Refuse);
    TokenTaker* taker = AddTaker();
    std::vector<std::string> tips;
    AndroidSend::WxLogin([&](const std::string& tip) { tips.push_back(tip); });
    Run(10);
    EXPECT_TRUE(taker->heard.empty());
    EXPECT_TRUE(issuer->Requests().empty());
    EXPECT_TRUE(tips.empty()) << "WeChat is there; the player said no";
}

TEST_F(WeChatBindingTest, NoCodeFromTheIssuerHandsNothingOver) {
    Start();
    TokenTaker* taker = AddTaker();
    issuer->SetMode(zp::test::WxIssuerServer::Mode::ErrCode);
    AndroidSend::WxLogin(nullptr);
    Run(5);
    EXPECT_TRUE(taker->heard.empty());
    EXPECT_EQ(issuer->Requests().size(), 1u);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "errcode 40029"));
}

// The root of that name takes it first; a node of that name deeper in a tree is found too.
TEST_F(WeChatBindingTest, MessagesGoToTheNamedNodeAndThoseForNobodyAreDropped) {
    Start();
    zp::Node* holder = Rt().CreateNode("Holder");
    TokenTaker* deep = Rt().CreateNode("DeepTaker", holder)->AddComponent<TokenTaker>();
    TokenTaker* root = AddTaker("RootTaker");
    zephyra::NativeMessages& messages = game->Messages();

    messages.Post("DeepTaker", "getToken", "c0de-deep");
    messages.Post("RootTaker", "getToken", "c0de-root");
    EXPECT_TRUE(deep->heard.empty()) << "posted, never delivered inside the call";
    Run(3);
    ASSERT_EQ(deep->heard.size(), 1u);
    EXPECT_EQ(deep->heard[0].code, "c0de-deep");
    ASSERT_EQ(root->heard.size(), 1u);

    struct Case {
        const char* object;
        const char* method;
        const char* logged;
    };
    for (const Case& c : {Case{"NoSuchNode", "getToken", "there is no node"}, Case{"RootTaker", "sendOppo", "nothing on"}}) {
        logs.Clear();
        messages.Post(c.object, c.method, "secret-text-1234");
        Run(3);
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, c.logged)) << c.object << "." << c.method;
        EXPECT_FALSE(LoggedAnywhere("secret-text")) << "the text never reaches the log";
    }
    EXPECT_EQ(root->heard.size(), 1u);
}

TEST_F(WeChatBindingTest, CallsAfterTheGameQuitAreDropped) {
    Start();
    TokenTaker* taker = AddTaker();
    game->Messages().Post("OtherHttpClient", "getToken", "c0de-queued");  // queued, not yet run
    game->Quit();
    AndroidSend::WxLogin(nullptr);
    game->Native().Flush();
    Run(5);
    EXPECT_TRUE(taker->heard.empty());
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "after the game quit"));
    // And after the game is gone, the bridge's calls reach nothing that was freed.
    auto native = game->NativeShared();
    StopGame(false);
    EXPECT_TRUE(native->CallActivity("loginWx", {}).ok);
    native->Flush();
}

TEST(WeChatCommandLine, WechatTakesApproveOrRefuse) {
    struct Case {
        std::vector<std::string_view> args;
        bool ok;
        bool refuses;
    };
    const Case cases[] = {
        {{}, true, false},
        {{"--wechat", "approve"}, true, false},
        {{"--wechat=refuse"}, true, true},
        {{"--wechat", "maybe"}, false, false},
        {{"--wechat"}, false, false},
        {{"--wechat="}, false, false},
    };
    for (const Case& c : cases) {
        const zephyra::ParsedOptions parsed = zephyra::ParseCommandLine(c.args);
        EXPECT_EQ(parsed.error.empty(), c.ok) << parsed.error;
        if (c.ok) {
            EXPECT_EQ(parsed.options.wechatRefuses, c.refuses);
        }
    }
    EXPECT_NE(zephyra::CommandLineUsage().find("--wechat"), std::string::npos);
}

} // namespace
} // namespace gametest
