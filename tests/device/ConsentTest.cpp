// The first launch's consent as the game's services see it: what waits for the answer, what
// is held meanwhile (from any thread) and in which order it goes out, and what a run that
// ends without the answer leaves unsent.
#include "device/Consent.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

zp::RuntimeOptions Headless() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    o.clock = std::make_shared<zp::ManualClock>();
    return o;
}

struct ConsentTest : ::testing::Test {
    zp::LogCapture logs;
    zp::PreferenceStore store;  // in memory; outlives the launches of a test
    zp::ScopedPlayerPrefs prefs{store};
    std::unique_ptr<zp::Runtime> rt;

    // A new run of the game, with the stored answer as it is.
    void Launch() {
        rt.reset();
        rt = std::make_unique<zp::Runtime>(Headless());
    }
    ~ConsentTest() override { rt.reset(); }

    // Calls that reached "the service", in order; safe from any thread.
    struct Sent {
        std::mutex mutex;
        std::vector<std::string> calls;
        void Add(std::string call) {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        std::vector<std::string> All() {
            std::lock_guard lock(mutex);
            return calls;
        }
    };
    std::shared_ptr<Sent> sent = std::make_shared<Sent>();
    void Call(const std::string& name) {
        Consent::Deliver([s = sent, name] { s->Add(name); });
    }
};

TEST_F(ConsentTest, CallsAreHeldUntilTheAnswerAndThenGoOutInTheOrderTheyWereMade) {
    Launch();
    Consent& consent = Consent::Of(*rt);
    EXPECT_FALSE(consent.Given());
    Call("auto track");
    std::thread sdk([this] { Call("from the ad thread"); });
    sdk.join();
    Call("create time");
    rt->RunFrame();
    EXPECT_TRUE(sent->All().empty());
    EXPECT_EQ(Consent::HeldCalls(), 3u);

    consent.Give();
    EXPECT_EQ(sent->All(), (std::vector<std::string>{"auto track", "from the ad thread", "create time"}));
    EXPECT_EQ(zp::PlayerPrefs::GetString(Consent::KEY_YES), "yes");
    Call("later");
    EXPECT_EQ(sent->All().back(), "later") << "once agreed, at once";
    EXPECT_EQ(Consent::HeldCalls(), 0u);
}

TEST_F(ConsentTest, ARunThatEndsWithoutTheAnswerSendsNothingAndTheNextOneAsksAgain) {
    Launch();
    Consent::Of(*rt);
    Call("create time");
    int started = 0;
    Consent::Of(*rt).WhenGiven([&] { ++started; });
    for (int i = 0; i < 5; ++i) rt->RunFrame();
    Launch();  // the player quit from the dialog
    EXPECT_TRUE(sent->All().empty());
    EXPECT_EQ(started, 0);
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(Consent::KEY_YES));

    Consent& next = Consent::Of(*rt);
    Call("auto track");
    next.Give();
    EXPECT_EQ(sent->All(), std::vector<std::string>{"auto track"}) << "the first run's call is gone";

    // Agreed once: the launch after holds nothing and starts everything at once.
    Launch();
    Consent& later = Consent::Of(*rt);
    Call("start");
    EXPECT_EQ(sent->All().back(), "start");
    later.WhenGiven([&] { ++started; });
    EXPECT_EQ(started, 1);
}

TEST_F(ConsentTest, WaitingActionsRunInOrderOnTheAnswerAndLaterOnesAtOnce) {
    Launch();
    Consent& consent = Consent::Of(*rt);
    std::vector<std::string> order;
    consent.WhenGiven([&] {
        order.push_back("sdk set-up");
        // One that hands in another: it runs at once.
        consent.WhenGiven([&] { order.push_back("nested"); });
    });
    consent.WhenGiven([&] { order.push_back("ads"); });
    consent.WhenGiven([&] { order.push_back("backend"); });
    EXPECT_TRUE(order.empty());
    Call("held event");

    consent.GiveForThisRun();
    EXPECT_EQ(order, (std::vector<std::string>{"sdk set-up", "nested", "ads", "backend"}));
    EXPECT_EQ(sent->All(), std::vector<std::string>{"held event"}) << "what was held goes before the starts";
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(Consent::KEY_YES)) << "a program's pass is for this run only";
    consent.WhenGiven([&] { order.push_back("late"); });
    EXPECT_EQ(order.back(), "late");
    consent.Give();
    EXPECT_EQ(order.size(), 5u) << "a second answer starts nothing again";
}

// The program's --accept-consent stores the answer after the start scene woke and before the
// first frame: the first frame starts what waits, before any component runs in it.
TEST_F(ConsentTest, AnAnswerStoredElsewhereCountsFromTheNextFrame) {
    Launch();
    Consent& consent = Consent::Of(*rt);
    int started = 0;
    consent.WhenGiven([&] { ++started; });
    Call("event");
    zp::PlayerPrefs::SetString(Consent::KEY_YES, "yes");
    EXPECT_EQ(started, 0);
    rt->RunFrame();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(sent->All(), std::vector<std::string>{"event"});
}

TEST_F(ConsentTest, HeldCallsAreCappedAndWhatIsDroppedIsLogged) {
    Launch();
    Consent& consent = Consent::Of(*rt);
    const std::size_t total = Consent::kMaxHeldCalls + 10;
    for (std::size_t i = 0; i < total; ++i) Call(std::to_string(i));
    EXPECT_EQ(Consent::HeldCalls(), Consent::kMaxHeldCalls);
    consent.Give();
    const std::vector<std::string> out = sent->All();
    ASSERT_EQ(out.size(), Consent::kMaxHeldCalls);
    EXPECT_EQ(out.front(), "0");
    EXPECT_EQ(out.back(), std::to_string(Consent::kMaxHeldCalls - 1)) << "the oldest are kept";
    EXPECT_TRUE(logs.Contains("10 条统计超出上限"));
}

} // namespace
