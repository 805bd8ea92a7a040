/*
 * Runs DesktopWeChat against a loopback issuer and checks when an authorisation yields a code and
 * when it yields nothing. Authorize() takes its decision from a presenter if one is set, otherwise
 * from the unattended setting, and asks the issuer over HTTP only after an approval. The issuer
 * keeps the requests it got and the codes it gave, so the tests can compare both ends. Other tests
 * cover the stored user key, Shutdown() from a second thread, and the way a code travels through
 * DesktopNativeBridge to its receiver.
 */
#include "platform/core/Log.h"
#include "platform/sdk/DesktopWeChat.h"
#include "platform/sdk/NativeBridge.h"
#include "tests/sdk/WxIssuerServer.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using namespace zp::sdk;
using zp::test::WxIssuerServer;

namespace {

constexpr const char* kAppId = "wx0123456789abcdef";
constexpr const char* kUser = "00112233445566778899aabbccddeeff";

// Answers every question from a thread of its own, as the window's frame loop would.
class FakePresenter final : public WxAuthPresenter {
public:
    // An empty optional leaves the question open; true or false is the answer every question gets.
    explicit FakePresenter(std::optional<bool> answer) : m_answer(answer) {}
    ~FakePresenter() override {
        // Destroying a std::thread that is still joinable ends the program, so each answering
        // thread is waited for here.
        for (std::thread& t : m_threads) t.join();
    }
    void PresentWxAuthorization(const WxAuthRequest& request, std::function<void(bool)> answer) override {
        asked.push_back(request);
        if (!m_answer) {
            held = std::move(answer);  // nobody answers
            return;
        }
        // The callback and the answer are captured by value, because this function has returned by
        // the time the thread uses them.
        m_threads.emplace_back([answer = std::move(answer), approved = *m_answer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            answer(approved);
            answer(!approved);  // only the first answer counts
        });
    }
    std::vector<WxAuthRequest> asked;
    // Filled on the thread that is inside Authorize() and read by the test after that thread's
    // future has completed, so it needs no lock. It stays empty when the presenter has an answer
    // to give.
    std::function<void(bool)> held;

private:
    std::optional<bool> m_answer;
    std::vector<std::thread> m_threads;
};

// Members are destroyed in reverse order, so the issuer goes first and the log capture is still in
// place while it stops.
struct DesktopWeChatTest : ::testing::Test {
    zp::LogCapture logs;
    WxIssuerServer issuer{kAppId};

    // Builds options that lead to a code: the issuer's own address and app id, a fixed user key so
    // no user file is involved, and approval without a player. Tests change single fields from
    // there, so a failure can be put down to that one change.
    DesktopWeChat::Options Options(DesktopWeChat::Decision unattended = DesktopWeChat::Decision::Approve) const {
        DesktopWeChat::Options o;
        o.apiUrl = issuer.ApiUrl();
        o.appId = kAppId;
        o.userKey = kUser;
        o.request = {"合成数字球", "Zephyra"};
        o.unattended = unattended;
        // Longer than the 1200 ms allowed in the shutdown test, so that test cannot pass just
        // because the request timed out.
        o.timeout = std::chrono::milliseconds(3000);
        return o;
    }
    bool LogHas(std::string_view text) const { return logs.Contains(text); }
};

TEST_F(DesktopWeChatTest, AnApprovalBringsTheIssuersCodeForThisAppAndUserWithoutASecret) {
    DesktopWeChat wechat(Options());
    const std::optional<std::string> code = wechat.Authorize();
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(issuer.Issued().size(), 1u);
    EXPECT_EQ(*code, issuer.Issued()[0]);

    const auto requests = issuer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].appid, kAppId);
    EXPECT_EQ(requests[0].user, kUser);
    EXPECT_FALSE(requests[0].hasSecret) << requests[0].target;
    // The log names the code by its first four characters only.
    EXPECT_TRUE(LogHas(code->substr(0, 4)));
    // The issuer's codes begin with "c0de0", so "c0de" may appear in a message, but one that shows
    // a fifth character fails here.
    for (const zp::LogEntry& e : logs.Entries()) EXPECT_EQ(e.message.find(code->substr(0, 5)), std::string::npos) << e.message;
}

TEST_F(DesktopWeChatTest, EachAuthorisationIsAFreshCode) {
    DesktopWeChat wechat(Options());
    // The declarators are evaluated left to right, so the first authorisation is over before the
    // second begins.
    const auto first = wechat.Authorize(), second = wechat.Authorize();
    ASSERT_TRUE(first && second);
    // The issuer adds the number of codes already given to a fixed start: the first code ends in
    // 5eed and the second in 5eee.
    EXPECT_NE(*first, *second);
    EXPECT_EQ(wechat.RequestsSent(), 2);
}

TEST_F(DesktopWeChatTest, RefusedByTheSettingNothingIsAskedOrSent) {
    DesktopWeChat wechat(Options(DesktopWeChat::Decision::Refuse));
    EXPECT_EQ(wechat.Authorize(), std::nullopt);
    EXPECT_TRUE(issuer.Requests().empty()) << "a refusal asks the issuer for nothing";
}

TEST_F(DesktopWeChatTest, ThePlayersAnswerDecidesOverTheSetting) {
    struct Case {
        bool playerAgrees;
        DesktopWeChat::Decision setting;
        bool codeExpected;
    };
    // Each case sets the player against the setting, so a result that followed the setting would
    // be wrong both times.
    for (const Case& c : {Case{true, DesktopWeChat::Decision::Refuse, true}, Case{false, DesktopWeChat::Decision::Approve, false}}) {
        // The issuer lives through both cases and keeps its list, so requests are counted as a
        // difference: one more for the approval, none for the refusal.
        const std::size_t before = issuer.Requests().size();
        auto presenter = std::make_shared<FakePresenter>(c.playerAgrees);
        DesktopWeChat wechat(Options(c.setting));
        wechat.SetPresenter(presenter);
        const std::optional<std::string> code = wechat.Authorize();
        EXPECT_EQ(code.has_value(), c.codeExpected) << "player agrees: " << c.playerAgrees;
        EXPECT_EQ(issuer.Requests().size() - before, c.codeExpected ? 1u : 0u) << "the code is asked for only after 同意";
        ASSERT_EQ(presenter->asked.size(), 1u);
        EXPECT_EQ(presenter->asked[0].appName, "合成数字球");
        EXPECT_EQ(presenter->asked[0].productName, "Zephyra");
    }
}

// Whatever goes wrong on the way to a code, there is none, and the log says why on one line.
TEST_F(DesktopWeChatTest, NoCodeWhenTheIssuerCannotGiveOne) {
    struct Case {
        const char* name;
        WxIssuerServer::Mode mode;
        std::string appId;
        const char* logged;
    };
    const Case cases[] = {
        {"errcode answer", WxIssuerServer::Mode::ErrCode, kAppId, "errcode 40029 (invalid code forged line)"},
        {"another app's id", WxIssuerServer::Mode::Issue, "wxffffffffffffffff", "errcode 40013"},
        {"server error", WxIssuerServer::Mode::ServerError, kAppId, "status 500"},
        {"not JSON", WxIssuerServer::Mode::NotJson, kAppId, "not a JSON object"},
    };
    for (const Case& c : cases) {
        // Without this, a warning from an earlier case could satisfy the check of a later one.
        logs.Clear();
        issuer.SetMode(c.mode);
        DesktopWeChat::Options o = Options();
        // Only the second case differs from the issuer's own id. The issuer is in its normal mode
        // there, and the mismatch alone makes it answer errcode 40013.
        o.appId = c.appId;
        DesktopWeChat wechat(o);
        EXPECT_EQ(wechat.Authorize(), std::nullopt) << c.name;
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, c.logged)) << c.name;
        // The errcode answer carries a line break inside its errmsg. It has to reach the log as a
        // space, as the expected text shows, or the server could write log lines of its own.
        for (const zp::LogEntry& e : logs.Entries()) EXPECT_EQ(e.message.find('\n'), std::string::npos) << c.name;
    }

    zp::test::RefusingPort closed;
    DesktopWeChat::Options o = Options();
    o.apiUrl = "http://127.0.0.1:" + std::to_string(closed.Port()) + "/";
    EXPECT_EQ(DesktopWeChat(o).Authorize(), std::nullopt) << "nobody listening";
    o.apiUrl.clear();
    EXPECT_EQ(DesktopWeChat(o).Authorize(), std::nullopt) << "no address";
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "no WeChat API address"));
}

TEST_F(DesktopWeChatTest, ValuesAreEscapedInTheQuery) {
    DesktopWeChat::Options o = Options();
    // Sent unescaped, the "&" would end the parameter, and the issuer would read the app id as
    // "wx" with "user=forged id" as a parameter of its own.
    o.appId = "wx&user=forged id";
    o.userKey = "a b/c?d";
    DesktopWeChat wechat(o);
    // The odd id still reaches the issuer, which refuses it as not its own, so there is no code
    // but there is a request to inspect.
    EXPECT_EQ(wechat.Authorize(), std::nullopt) << "not the issuer's app";
    const auto requests = issuer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].appid, "wx&user=forged id") << requests[0].target;
    EXPECT_EQ(requests[0].user, "a b/c?d") << requests[0].target;

    EXPECT_EQ(DesktopWeChat::EscapeQueryValue("Az09-._~"), "Az09-._~");
    EXPECT_EQ(DesktopWeChat::EscapeQueryValue("a&b=c d+%"), "a%26b%3Dc%20d%2B%25");
    // The character is three bytes in UTF-8, E5 BE AE, and each byte is escaped by itself with
    // upper-case hex digits.
    EXPECT_EQ(DesktopWeChat::EscapeQueryValue("微"), "%E5%BE%AE");
}

TEST_F(DesktopWeChatTest, TheUserIsMadeOnceAndKeptInItsFile) {
    zp::test::TempFolder folder;
    const std::filesystem::path file = folder / DesktopWeChat::kUserFileName;
    const std::string key = DesktopWeChat::LoadOrCreateUserKey(file);
    ASSERT_EQ(key.size(), 32u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;
    const auto perms = std::filesystem::status(file).permissions();
    // The mask keeps just the group and other bits, so any access beyond the owner's leaves a
    // non-zero result.
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all), std::filesystem::perms::none);
    EXPECT_EQ(DesktopWeChat::LoadOrCreateUserKey(file), key) << "the same user on every run";

    // Two runs of the stand-in on one folder name one user, made at the first authorisation.
    zp::test::TempFolder other;
    DesktopWeChat::Options o = Options();
    // With no key given, the key has to come from userFile, which is what the rest of this test
    // follows.
    o.userKey.clear();
    o.userFile = other / DesktopWeChat::kUserFileName;
    DesktopWeChat first(o);
    EXPECT_FALSE(std::filesystem::exists(o.userFile)) << "nothing is written before WeChat is used";
    ASSERT_TRUE(first.Authorize());
    // A second object with the same options stands for the next run: it shares nothing with the
    // first but the file.
    ASSERT_TRUE(DesktopWeChat(o).Authorize());
    const auto requests = issuer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].user, requests[1].user);
    // This would make a new key if the file were missing, so equality shows that the key sent is
    // the one that was stored.
    EXPECT_EQ(requests[0].user, DesktopWeChat::LoadOrCreateUserKey(o.userFile));
}

TEST_F(DesktopWeChatTest, ADamagedOrUnwritableUserFileStillGivesAUser) {
    zp::test::TempFolder folder;
    const std::filesystem::path file = folder / DesktopWeChat::kUserFileName;
    {
        std::ofstream out(file);
        out << "not a user\n";
    }
    const std::string fresh = DesktopWeChat::LoadOrCreateUserKey(file);
    EXPECT_EQ(fresh.size(), 32u);
    // Reading again gives the same key, so the damaged content was replaced on disk and not merely
    // passed over.
    EXPECT_EQ(DesktopWeChat::LoadOrCreateUserKey(file), fresh) << "the replacement is kept";
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "holds no user"));

    // The parent folder does not exist, so the key cannot be stored. A key of full length is still
    // expected, with a warning that it will not outlast the run.
    const std::filesystem::path nowhere = folder / "missing-folder" / DesktopWeChat::kUserFileName;
    const std::string once = DesktopWeChat::LoadOrCreateUserKey(nowhere);
    EXPECT_EQ(once.size(), 32u);
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "this run only"));
}

TEST_F(DesktopWeChatTest, ShutdownAnswersAnOpenQuestionAndAbandonsARunningRequest) {
    auto silent = std::make_shared<FakePresenter>(std::nullopt);
    DesktopWeChat asking(Options());
    asking.SetPresenter(silent);
    // The future is declared after the object it uses, so on an early return its destructor waits
    // for the task before that object is destroyed.
    auto waiting = std::async(std::launch::async, [&] { return asking.Authorize(); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout) << "it waits for the player";
    asking.Shutdown();
    // The presenter never answers, so only Shutdown() can have ended the wait. The result is the
    // same as for a refusal, and the issuer has seen no request.
    ASSERT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_EQ(waiting.get(), std::nullopt);
    EXPECT_TRUE(issuer.Requests().empty());
    EXPECT_EQ(asking.Authorize(), std::nullopt) << "nothing after the shutdown";
    silent->held(true);  // a late answer changes nothing and reaches nothing freed

    // The issuer stays silent for 1500 ms, longer than the 1200 ms allowed below, so finishing in
    // time means the request was given up rather than answered.
    issuer.SetDelay(std::chrono::milliseconds(1500));
    DesktopWeChat fetching(Options());
    const auto started = std::chrono::steady_clock::now();
    auto running = std::async(std::launch::async, [&] { return fetching.Authorize(); });
    while (issuer.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The issuer notes a request before it starts its delay, so once the loop above ends the
    // request is under way and the shutdown falls in the middle of it.
    fetching.Shutdown();
    ASSERT_EQ(running.wait_for(std::chrono::milliseconds(1200)), std::future_status::ready);
    EXPECT_EQ(running.get(), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1200)) << "not waiting for the answer";
}

// The bridge's "loginWx" with the desktop WeChat behind it: the code comes back to the game
// as "getToken" of "OtherHttpClient", on the bridge's own thread.
TEST_F(DesktopWeChatTest, TheBridgeDeliversTheCodeAsGetToken) {
    auto wechat = std::make_shared<DesktopWeChat>(Options());
    DesktopNativeBridge::Options options;
    // The lambda holds its own shared pointer, so the WeChat object lives at least as long as the
    // bridge's copy of the callback.
    options.wxAuthorize = [wechat] { return wechat->Authorize(); };
    DesktopNativeBridge bridge(options);
    std::promise<std::tuple<std::string, std::string, std::string, std::thread::id>> delivered;
    bridge.SetReceiver([&](const std::string& object, const std::string& method, const std::string& text) {
        // A promise takes one value, and a second set_value would throw, so this receiver also
        // relies on the code being delivered once.
        delivered.set_value({object, method, text, std::this_thread::get_id()});
    });
    ASSERT_TRUE(bridge.CallActivity("loginWx", {}).ok);
    // The promise keeps its value, so it does not matter whether the delivery comes before or
    // after the future is taken.
    auto future = delivered.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    const auto [object, method, text, thread] = future.get();
    EXPECT_EQ(object, "OtherHttpClient");
    EXPECT_EQ(method, "getToken");
    ASSERT_EQ(issuer.Issued().size(), 1u);
    EXPECT_EQ(text, issuer.Issued()[0]);
    EXPECT_NE(thread, std::this_thread::get_id());
}

} // namespace
