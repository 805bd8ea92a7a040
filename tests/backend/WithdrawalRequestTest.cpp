// The withdrawal rules over the backend client on a scripted loopback backend: a tier
// withdrawal that the backend accepts or refuses, a progress-task withdrawal, and today's
// active day reported through the client.
#include "tests/backend/FakeBackend.h"
#include "tests/backend/PipelineFixture.h"
#include "tests/state/StateFixture.h"

#include "backend/BuildConfig.h"
#include "backend/HttpWithdrawal.h"
#include "economy/WithdrawalData.h"
#include "economy/withdraw/WithdrawalBase.h"
#include "state/DataManager.h"

#include "platform/core/Node.h"
#include "platform/json/JsonText.h"
#include "platform/net/HttpSystem.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using backend_test::FakeBackend;
using namespace pipeline_test;

// Parses without exceptions: a malformed body gives a discarded value, so the checks on its fields
// fail instead of the parser throwing.
nlohmann::json Parse(const std::string& text) { return nlohmann::json::parse(text, nullptr, false); }

// What a withdrawal's callback reported. The count is kept beside the last values so that a
// callback that never came, or came twice, can be told from a correct one.
struct Heard {
    int count = 0;
    bool ok = false;
    std::string text;
};

// Sets up a player who meets the conditions of the 100 tier, with the real client and rules
// talking to the fake backend. Each test then scripts the backend's answers, starts a withdrawal
// and lets Settle carry it through.
class WithdrawalRequestTest : public state_test::StateFixture {
protected:
    WithdrawalRequestTest() : backend(kPayloadKey, kIv) {
        BuildConfig config = BuildConfig::Defaults();
        config.Set(BuildConfig::Key::AesKey, kPayloadKey);
        config.Set(BuildConfig::Key::AesIv, kIv);
        config.Set(BuildConfig::Key::FallbackKey, kFallbackKey);
        config.Set(BuildConfig::Key::BackendReleaseUrl, backend.BaseUrl());
        config.Set(BuildConfig::Key::BackendTestUrl, backend.BaseUrl());
        config.Set(BuildConfig::Key::ServerType, "release");
        // Both limits lie well below the ten seconds of Settle, so a request that hangs ends as a
        // failed one before the test gives up waiting.
        config.Set(BuildConfig::Key::HttpConnectTimeoutMs, "2000");
        config.Set(BuildConfig::Key::HttpTotalTimeoutMs, "3000");
        BuildConfig::SetCurrent(config);
        zp::net::HttpSystem::Install(runtime);

        zp::Node* node = runtime.CreateNode("HttpWithdrawal");
        // Inactive while the component is added, so that startUpOnAwake is off before activation
        // and the backend sees just the requests a test makes.
        node->SetActive(false);
        node->AddComponent<HttpWithdrawal>()->startUpOnAwake = false;
        node->SetActive(true);
        rules = runtime.CreateNode("WithdrawalBase")->AddComponent<WithdrawalBase>();

        // A player who may take the 100 yuan tier.
        Withdrawal tier;
        // Two active days and a quota of five red packets. The player's ActivityDayNumber of 2
        // below meets the first exactly, and the quota is what the red packet test reaches with
        // SetContinuityRed(5).
        tier.activity_day = 2;
        tier.activity_rv = 5;
        WithdrawalData::myConfigTask["100.0"] = tier;
        // A second tier is needed so that there is something to move on to once 100 has been
        // withdrawn.
        WithdrawalData::myConfigTask["150.0"] = tier;
        WithdrawalData::ActivityDayNumber = 2;
        DataManager::setCurrentMoney(120.0f);
    }
    // Puts the process-wide settings back to the defaults for the next test.
    ~WithdrawalRequestTest() override { BuildConfig::SetCurrent(BuildConfig::Defaults()); }

    // Runs frames until no request is open, then one more for work left to the next frame. It
    // returns false on the ten second deadline, and also when that last frame started a new
    // request. With nothing open it still runs one frame.
    bool Settle() {
        zp::net::HttpClient& client = zp::net::HttpSystem::Find(runtime)->Client();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.PendingCount() > 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            runtime.RunFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        runtime.RunFrame();
        return client.PendingCount() == 0;
    }
    // Makes a callback that records into the given object. It holds a reference, so the object
    // must outlive the request; the tests declare it before the call and settle before it goes out
    // of scope.
    WithdrawalBase::Result Into(Heard& heard) {
        return [&heard](bool ok, const std::string& text) {
            ++heard.count;
            heard.ok = ok;
            heard.text = text;
        };
    }
    // The event's own "money" (the super properties come with every event).
    static std::optional<zp::sdk::PropertyValue> Money(const zp::sdk::AnalyticsCall& call) {
        for (const auto& [key, value] : call.properties) {
            if (key == "money") return value;
        }
        return std::nullopt;
    }
    // Copies the recorded events of one name in the order they were sent, so the size shows
    // whether an event was sent once, twice or not at all.
    std::vector<zp::sdk::AnalyticsCall> Tracked(const std::string& name) const {
        std::vector<zp::sdk::AnalyticsCall> found;
        for (const auto& call : analytics->Events()) {
            if (call.name == name) found.push_back(call);
        }
        return found;
    }

    FakeBackend backend;
    WithdrawalBase* rules = nullptr;
};

TEST_F(WithdrawalRequestTest, AnAcceptedTierWithdrawalMovesTheLadderOnAndKeepsTheBalanceLeft) {
    backend.AnswerData("en/set/userwithdraw", "{}");
    // The history answer lists the 100 as a withdrawal with status 1. The rules read it back later
    // in this test, when they name 150 as the next tier.
    backend.AnswerData("en/get/userwithdraw", R"({"GetUserWithdrawResp":[{"id":7,"wd_type":1,"withdraw_value":100,"status":1}]})");
    auto* toggle = runtime.CreateNode("Toggle_100")->AddComponent<zp::Toggle>();

    Heard heard;
    rules->StratWithdrawal(100.0f, Into(heard), toggle->GetNode());
    ASSERT_TRUE(Settle());

    ASSERT_EQ(heard.count, 1);
    EXPECT_TRUE(heard.ok);
    EXPECT_EQ(heard.text, "提现成功，等待审核");
    ASSERT_EQ(backend.Count("en/set/userwithdraw"), 1u);
    const nlohmann::json sent = Parse(backend.Requests("en/set/userwithdraw")[0].plainBody);
    EXPECT_EQ(sent["wd_type"], 1) << "a tier withdrawal";
    EXPECT_EQ(sent["withdraw_value"], 100.0);
    EXPECT_EQ(backend.Count("en/get/userwithdraw"), 1u) << "the history is refreshed before the answer";
    // 120 - 100 = 20 is stored as the balance left, while the running balance below still shows
    // 120.
    EXPECT_EQ(zp::PlayerPrefs::GetFloat(WithdrawalData::UESR_MONEY), 20.0f);
    EXPECT_EQ(DataManager::getCurrentMoney(), 120.0f) << "the caller lowers the balance";
    // The accepted tier's toggle is locked; the refusal test below expects it to stay usable.
    EXPECT_FALSE(toggle->interactable);
    const auto events = Tracked("withdraw_success");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Money(events[0]), zp::sdk::PropertyValue(100.0f));
    // The pending 100 makes 150 the next tier, so the same request is now out of order.
    EXPECT_EQ(rules->GetWithdrawal(0.3f), 150.0f);
    rules->StratWithdrawal(100.0f, Into(heard));
    // Read without another Settle: the order check answers during the call itself, before a
    // request is made, so the backend's count stays at 1.
    EXPECT_EQ(heard.text, "请按顺序提现");
    EXPECT_EQ(backend.Count("en/set/userwithdraw"), 1u);
}

TEST_F(WithdrawalRequestTest, ARefusedTierWithdrawalLeavesEverythingAsItWas) {
    // The last argument is the backend's result code. Here 1 makes it a refusal, although the HTTP
    // exchange itself succeeds.
    backend.AnswerData("en/set/userwithdraw", "{}", 1);
    auto* toggle = runtime.CreateNode("Toggle_100")->AddComponent<zp::Toggle>();

    Heard heard;
    rules->StratWithdrawal(100.0f, Into(heard), toggle->GetNode());
    ASSERT_TRUE(Settle());

    ASSERT_EQ(heard.count, 1);
    EXPECT_FALSE(heard.ok);
    EXPECT_EQ(heard.text, "提现失败，已提现过!");
    EXPECT_EQ(backend.Count("en/get/userwithdraw"), 0u) << "no history refresh after a refusal";
    // The key must be absent, not 0: a stored value would mean that the refused amount had been
    // taken off.
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(WithdrawalData::UESR_MONEY));
    EXPECT_TRUE(toggle->interactable);
    EXPECT_TRUE(Tracked("withdraw_success").empty());
    const auto events = Tracked("withdraw_fail");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(Money(events[0]), zp::sdk::PropertyValue(100.0f));
    // With no withdrawal recorded the next tier is still 100, where the accepted case moved on to
    // 150.
    EXPECT_EQ(rules->GetWithdrawal(0.3f), 100.0f);
}

TEST_F(WithdrawalRequestTest, AProgressWithdrawalHasNoLocalChecksAndKeepsTheBalance) {
    backend.AnswerData("en/set/userwithdraw", "{}");
    backend.AnswerData("en/get/userwithdraw", R"({"GetUserWithdrawResp":[]})");
    // With a balance of 0 a tier withdrawal could not be covered, so success here shows that the
    // progress path does not look at it.
    DataManager::setCurrentMoney(0.0f);

    Heard heard;
    rules->StratWithdrawalProgress(0.5f, Into(heard), nullptr);
    ASSERT_TRUE(Settle());

    ASSERT_EQ(heard.count, 1);
    EXPECT_TRUE(heard.ok) << "no balance, no condition, no order is checked";
    EXPECT_EQ(heard.text, "提现成功，等待审核");
    // Type 5 marks a progress withdrawal, against type 1 for a tier, so the backend can tell the
    // two apart on the same path.
    EXPECT_EQ(Parse(backend.Requests("en/set/userwithdraw")[0].plainBody)["wd_type"], 5);
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(WithdrawalData::UESR_MONEY));
    EXPECT_EQ(Tracked("withdraw_success").size(), 1u);
}

// Reading the red packet count is what sends the report once the quota is reached, so the getter
// has a side effect. ActivityReportInFlight keeps reads made before the answer from sending it
// again.
TEST_F(WithdrawalRequestTest, TodaysRedPacketsAtTheQuotaReportTheDayOnceAtATime) {
    backend.AnswerData("en/set/useractivity", R"({"days":3})");
    WithdrawalData::SetContinuityRed(5);

    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 5);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 5);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(backend.Count("en/set/useractivity"), 1u) << "the second read found the first report on its way";
    EXPECT_EQ(WithdrawalData::ActivityDayNumber, 3) << "the backend's count replaces ours";
    // The tier asks for 2 active days and the count is now 3.
    EXPECT_TRUE(rules->ContinuityBigRedTask(100.0f));

    WithdrawalData::GetContinuityRed();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(backend.Count("en/set/useractivity"), 2u) << "after the answer a read reports again";

    // A refused report without a "days" field: the count must not fall to 0 or be raised by one.
    backend.AnswerData("en/set/useractivity", "{}", 1);
    WithdrawalData::ActivityDayNumber = 3;
    WithdrawalData::GetContinuityRed();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(WithdrawalData::ActivityDayNumber, 3) << "a failed report changes nothing";
    // The flag has to be cleared after a failure too, or later reads would take the report as
    // still on its way and send none.
    EXPECT_FALSE(WithdrawalData::ActivityReportInFlight);
}

} // namespace
