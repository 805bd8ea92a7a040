// The board's promotions on the real game: the marquee of made-up winners (never the
// player's own id, its 20 s / 5 s cycle, off without the network), the ornament's wiggle,
// the floating red envelope the debug console summons, the shopping icon's countdown and
// return, the shopping dialog at the counted merges, and the desktop's shopping settings.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "app/RunStats.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "board/SkyCartTime.h"
#include "device/AndroidSend.h"
#include "economy/RewardManager.h"
#include "economy/WithdrawalData.h"
#include "economy/redpacket/Panel_red_bag.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace gametest {
namespace {

// Plays the real game through the board's promotions and checks scene nodes, panel requests and
// analytics counts. Start() notes the set-up time, subscribes to the panel manager's requests and
// waits for the backend, after which a test may change the remote configuration;
// RunUntilAfterSetUp() then steps the clock to moments counted from that set-up time. The
// subscription fills `requests`, which Asked() and RedBagPage() read back. FloatingEnvelopeTest
// starts the game in its SetUp, while the other tests start it themselves, since some need a
// settings file first. Tests that loop over cases stop the game and clear `requests` before each
// new start.
constexpr const char* kPrefix = "恭喜ID";
constexpr const char* kSuffix = "成功提现100元";

class PromotionsTest : public GameTest {
protected:
    // The subscription's lambda holds `this`, so it is removed here while the fixture still
    // exists. The manager may already be gone when a test has stopped its game, hence the null
    // check.
    void TearDown() override {
        if (PanelMgr* mgr = PanelMgr::GetInstance()) {
            mgr->Requested.Remove(m_requestId);
            // Requests left waiting would open in the next test's game.
            mgr->cachePanel.clear();
        }
        // The recorded system calls are reached through static functions and so outlive one test's
        // game; clearing them keeps one test's opened addresses out of the next.
        zp::OperatingSystem::ClearCalls();
        GameTest::TearDown();
    }

    // The build settings file the game reads at start, with these shopping keys.
    void WriteSettings(const std::map<std::string, std::string>& values) {
        const std::filesystem::path file = folder.Path() / "config.json";
        {
            // The inner block closes the stream, so the whole text is on disk before the
            // permissions change and before the game reads it.
            std::ofstream out(file);
            out << nlohmann::json(values).dump();
        }
        // `replace` sets exactly owner read and write, dropping any group or other bits the file
        // was created with.
        std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace);
    }
    // Starts on the board, remembers when it was set up and waits for the backend's start-up
    // answers (the remote configuration and the player's id among them), so that what a test
    // sets afterwards stays.
    void Start(bool shoppingApp = false) {
        // This has to come before StartGame(), because the settings are read as the game starts; a
        // file written later would not count for this run.
        if (shoppingApp) WriteSettings({{"shopping_app_installed", "1"}});
        StartGame();
        if (HasFatalFailure()) return;
        // Taken before the wait for the backend below, so the seconds spent waiting count towards
        // the 20 s and 30 s marks the tests aim at.
        m_setUp = Now();
        m_requestId = PanelMgr::GetInstance()->Requested.Add(
            [this](PanelName name, const std::vector<std::any>& args) { requests.push_back({name, args}); });
        // An assertion that fails here leaves Start() but not its caller, which is why the callers
        // check HasFatalFailure() straight after.
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "HttpOK " << HttpWithdrawal::HttpOK;
    }
    // The remote configuration's shopping switches, as the backend would send them.
    void Switches(bool icon, bool dialog, int appearTime = 90) {
        // The current configuration is read, changed and saved back, so the fields not named here
        // keep the values the backend sent.
        ConfigInfo info = HttpDataManager::GetConfigInfo();
        info.taobao__icon_home = icon;
        info.taobao__dialog = dialog;
        info.taobao_appear_time = appearTime;
        HttpDataManager::saveConfig(info);
    }
    // Runs until `seconds` after the board's set-up.
    void RunUntilAfterSetUp(float seconds) {
        // A moment that has already passed runs no frames at all, so successive calls in a test
        // must name rising times.
        const float left = seconds - (Now() - m_setUp);
        if (left > 0) RunSeconds(left);
    }
    // Counts over everything recorded since `requests` was last cleared, so a test that wants the
    // effect of one step compares the count before and after it.
    int Asked(PanelName name) const {
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [name](const auto& r) { return r.first == name; }));
    }
    int Events(const std::string& name) { return game->Analytics().EventsNamed(name); }
    zp::Node* Broadcast() { return Board()->broadcast.Get(); }
    zp::Node* Icon() { return Board()->m_FlyCart.Get(); }
    zp::Node* Ornament() { return Board()->m_AllRed.Get(); }
    // A missing label gives a text no countdown can show, so the comparison fails with a readable
    // message instead of following a null pointer.
    std::string IconText() {
        zp::Node* label = Icon()->Find("Time_");
        return label ? label->GetComponent<zp::Text>()->text : "<no label>";
    }
    // The floating envelope under the ornament, or null.
    zp::Node* Envelope() {
        // A node marked for destruction can still be listed among the children, so it is passed
        // over and counts as gone.
        for (zp::Node* child : Ornament()->Children()) {
            if (!child->IsDestroying()) return child;
        }
        return nullptr;
    }

    // Game time at which StartGame() returned; the zero point for RunUntilAfterSetUp().
    float m_setUp = 0;
    // Handle of the subscription made by the latest Start(). Another Start() overwrites it, so the
    // looping tests remove the old subscription first.
    int m_requestId = 0;
    // Panel requests in the order they were made, with their untyped arguments kept so that
    // RedBagPage() can look inside them.
    std::vector<std::pair<PanelName, std::vector<std::any>>> requests;
};

// --- the marquee ---

TEST_F(PromotionsTest, TheMadeUpWinnerIsNeverThePlayerAndHasThePlayersNumberOfDigits) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // One-digit ids are drawn as the player's own one time in ten: those must grow.
    const int ids[] = {0, 7, 42, 12345, 99999, 2147483647};
    for (int id : ids) {
        SCOPED_TRACE(id);
        WithdrawalData::SetUserID(id);
        const std::string own = std::to_string(id);
        bool grew = false;
        std::set<std::string> seen;
        for (int draw = 0; draw < 300; ++draw) {
            Board()->ID.clear();  // as each hiding of the marquee does
            const std::string text = Board()->GenerateText();
            const std::string shown = zp::StripRichText(text);
            // rfind with position 0 can match at the start alone, so this asks whether the text
            // begins with the prefix.
            ASSERT_EQ(shown.rfind(kPrefix, 0), 0u) << shown;
            // Guards the subtractions below: on a shorter text the unsigned lengths would wrap
            // round. All these lengths are in bytes, which is consistent although the prefix and
            // suffix are not ASCII.
            ASSERT_GE(shown.size(), std::string(kPrefix).size() + std::string(kSuffix).size());
            ASSERT_EQ(shown.substr(shown.size() - std::string(kSuffix).size()), kSuffix) << shown;
            const std::string winner = shown.substr(std::string(kPrefix).size(),
                                                    shown.size() - std::string(kPrefix).size() - std::string(kSuffix).size());
            EXPECT_EQ(winner, Board()->ID) << "the text names the id the scene holds";
            EXPECT_NE(winner, own) << "the marquee never names the player";
            ASSERT_EQ(winner.find_first_not_of("0123456789"), std::string::npos) << winner;
            // A winner has as many digits as the player's id, or a multiple of that after growing:
            // for 42, two digits such as 17, or four such as 4217. For a one-digit id this holds
            // for any length.
            ASSERT_EQ(winner.size() % own.size(), 0u) << winner;
            // A longer winner must start with the player's own id, as 73 does for 7. That shows
            // the growth came from drawing the own id and not from a wrong number of digits.
            if (winner.size() > own.size()) {
                grew = true;
                EXPECT_EQ(winner.substr(0, own.size()), own) << "only a draw of the player's own id grows";
            }
            seen.insert(winner);
        }
        // Growth is demanded of one-digit ids alone. At one draw in ten, 300 draws without it are
        // practically impossible, whereas a five-digit id would hardly ever be drawn.
        if (own.size() == 1) {
            EXPECT_TRUE(grew) << "a one-digit id is drawn as the player's now and then";
        }
        // The bound is low enough for one-digit ids, which have just nine single digits other than
        // their own to show.
        EXPECT_GT(seen.size(), 5u) << "the digits are random";
    }
    // The id stands out: no markup is left over for the label to show as text.
    EXPECT_EQ(zp::StripRichText(Board()->GenerateText()).find('<'), std::string::npos);
}

TEST_F(PromotionsTest, TheMarqueeShowsFiveSecondsInEveryTwentyFiveFromHalfAMinuteOn) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    WithdrawalData::SetUserID(12345);
    RunUntilAfterSetUp(29.8f);
    EXPECT_FALSE(Broadcast()->ActiveSelf()) << "nothing in the first half minute";
    RunUntilAfterSetUp(30.2f);
    ASSERT_TRUE(Broadcast()->ActiveSelf());
    const std::string first = Board()->broadcast_Text->text;
    EXPECT_EQ(first, Board()->tips);
    EXPECT_EQ(Board()->ID.size(), 5u) << "as many digits as the player's id";
    EXPECT_NE(first.find(Board()->ID), std::string::npos);

    RunUntilAfterSetUp(34.8f);
    EXPECT_TRUE(Broadcast()->ActiveSelf()) << "shown for five seconds";
    RunUntilAfterSetUp(35.2f);
    EXPECT_FALSE(Broadcast()->ActiveSelf());
    EXPECT_TRUE(Board()->ID.empty()) << "the id goes with the text";

    RunUntilAfterSetUp(54.8f);
    EXPECT_FALSE(Broadcast()->ActiveSelf()) << "hidden for twenty seconds";
    RunUntilAfterSetUp(55.2f);
    ASSERT_TRUE(Broadcast()->ActiveSelf()) << "and round again";
    EXPECT_EQ(Board()->ID.size(), 5u) << "a fresh id, not the last one grown";
    RunUntilAfterSetUp(60.2f);
    EXPECT_FALSE(Broadcast()->ActiveSelf());
}

TEST_F(PromotionsTest, WithoutTheNetworkTheMarqueeStaysOffUntilTheBoardIsSetUpAgain) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    RunUntilAfterSetUp(31);
    ASSERT_TRUE(Broadcast()->ActiveSelf());
    // The marquee is still showing at 31 s, so the network goes away in the middle of a turn. The
    // check at 56 s falls one second into what would have been the next turn, at 55 s.
    zp::sdk::NetworkMonitor::Force(false);
    RunUntilAfterSetUp(56);
    EXPECT_FALSE(Broadcast()->ActiveSelf()) << "offline at its next turn: it does not show";
    zp::sdk::NetworkMonitor::Force(true);
    RunUntilAfterSetUp(110);
    EXPECT_FALSE(Broadcast()->ActiveSelf()) << "and nothing brings it back on this board";
    EXPECT_TRUE(Board()->ID.empty());
}

TEST_F(PromotionsTest, OfflineFromTheStartTheMarqueeNeverShows) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    zp::sdk::NetworkMonitor::Force(false);
    // Forty seconds carry the run past the first turn at 30 s, and a step of five seconds is no
    // longer than the time the marquee would stay up, so a showing cannot slip between two checks.
    for (int i = 0; i < 8; ++i) {
        RunSeconds(5);
        EXPECT_FALSE(Broadcast()->ActiveSelf()) << "at " << Now() - m_setUp << " s";
    }
}

// --- the ornament ---

float SignedZ(zp::Node* node) {
    float z = std::fmod(node->LocalEulerAngles().z, 360.0f);
    if (z > 180) z -= 360;
    if (z < -180) z += 360;
    return z;
}

TEST_F(PromotionsTest, TheOrnamentWigglesTwentyDegreesEachWayAndRestsASecondAndAHalf) {
    Start();
    ASSERT_FALSE(HasFatalFailure());
    // Over eight seconds: the swings' extremes and the frames at which a swing starts.
    float lowest = 0, highest = 0;
    std::vector<float> starts;
    float previous = SignedZ(Ornament());
    for (int frame = 0; frame < 8 * 60; ++frame) {
        Run(1);
        const float z = SignedZ(Ornament());
        lowest = std::min(lowest, z);
        highest = std::max(highest, z);
        // A swing starts on the frame that leaves zero after a frame resting at zero. Passing
        // through zero in mid-swing normally goes from one side to the other between two frames,
        // so it is not taken for a start.
        if (std::fabs(previous) < 1e-3f && std::fabs(z) >= 1e-3f) starts.push_back(Now());
        previous = z;
    }
    EXPECT_NEAR(highest, 20, 0.5f);
    EXPECT_NEAR(lowest, -20, 0.5f);
    // Eight seconds hold about four periods of 1.9 s. Three starts are enough to compare two gaps,
    // and without them the loop below would check nothing.
    ASSERT_GE(starts.size(), 3u) << "it wiggles again and again";
    for (std::size_t i = 1; i < starts.size(); ++i) {
        // 0.4 s of swing and 1.5 s of rest.
        EXPECT_NEAR(starts[i] - starts[i - 1], 1.9f, 0.05f);
    }
    RunSeconds(60);
    highest = 0;
    // Two seconds are longer than one 1.9 s period, so wherever in the cycle the window opens, it
    // takes in the peak of a swing. The absolute value accepts a peak on either side.
    for (int frame = 0; frame < 2 * 60; ++frame) {
        Run(1);
        highest = std::max(highest, std::fabs(SignedZ(Ornament())));
    }
    EXPECT_GT(highest, 15) << "still wiggling a minute later";
}

// --- the floating red envelope ---

class FloatingEnvelopeTest : public PromotionsTest {
protected:
    void SetUp() override {
        Start();
        if (HasFatalFailure()) return;
        RunSeconds(0.5f);  // every ad placement has loaded
        DataManager::setCurrentMoney(1.0f);
    }
    // `grant` says whether a watched video pays, and `fill` how readily a new one loads. A lower
    // fill does not take away a video that has already loaded, which is why the test without a
    // ready video has to use that one up.
    void Grant(bool grant, double fill = 1.0) {
        zp::sdk::AdBehaviour b;
        b.grantReward = grant;
        b.fillRate = fill;
        game->Ads().ConfigureAll(b);
    }
    void CashOut(bool on) {
        ConfigInfo info = HttpDataManager::GetConfigInfo();
        info.cash_out = on;
        HttpDataManager::saveConfig(info);
    }
    // Taps the envelope and waits while its video plays.
    void TapEnvelope() {
        Tap(Envelope());
        RunSeconds(4);
    }
    // Looks at the first red packet request and no further. It returns 0 when there was none and
    // -1 when the request carried no page record, so a failed comparison tells the two apart from
    // a wrong page.
    int RedBagPage() {
        for (const auto& [name, args] : requests) {
            if (name != PanelName::Panel_red_bag) continue;
            const auto* record = FindPanelArgs<PanelName::Panel_red_bag>(args);
            return record ? record->page : -1;
        }
        return 0;
    }
};

TEST_F(FloatingEnvelopeTest, TheEventSpawnsOneEnvelopeAtTheOrnament) {
    Hub()->CreatRed.Invoke();
    Run(1);
    zp::Node* envelope = Envelope();
    ASSERT_NE(envelope, nullptr);
    EXPECT_EQ(envelope->Name(), "RedEnvelope");
    EXPECT_TRUE(envelope->ActiveInHierarchy());
    EXPECT_EQ(envelope->LocalPosition().x, 0);
    EXPECT_EQ(envelope->LocalPosition().y, 0);
    EXPECT_EQ(envelope->LocalScale().x, 1);
    EXPECT_EQ(Events("Suspended_red_envelope_show"), 1);

    // The first envelope is still out, so this second call must neither add a child nor count
    // another showing.
    Hub()->CreatRed.Invoke();
    Run(1);
    EXPECT_EQ(Ornament()->ChildCount(), 1u) << "one envelope at a time";
    EXPECT_EQ(Events("Suspended_red_envelope_show"), 1);
}

TEST_F(FloatingEnvelopeTest, ATapWithAVideoPaysOnTheFloatingEnvelopePage) {
    Grant(true);
    Hub()->CreatRed.Invoke();
    Run(1);
    // The video counter runs on through the game, so the test compares the difference and not the
    // total.
    const int videos = game->Ads().VideosShown();
    TapEnvelope();
    EXPECT_EQ(Events("Suspended_red_envelope_click"), 1);
    EXPECT_EQ(game->Ads().VideosShown(), videos + 1);
    EXPECT_EQ(Envelope(), nullptr) << "the paid envelope goes";
    EXPECT_EQ(RedBagPage(), Panel_red_bag::INDEX_FLY);
}

TEST_F(FloatingEnvelopeTest, WithoutCashOutTheVideoOnlyTakesTheEnvelope) {
    CashOut(false);
    Grant(true);
    Hub()->CreatRed.Invoke();
    Run(1);
    TapEnvelope();
    EXPECT_EQ(Envelope(), nullptr);
    EXPECT_EQ(Asked(PanelName::Panel_red_bag), 0);
}

TEST_F(FloatingEnvelopeTest, ATapWithoutAReadyVideoLeavesTheEnvelope) {
    // The loaded video is watched elsewhere, and no other one fills after it.
    Grant(false, 0.0);
    // The empty callback ignores the result; the call is there to spend the loaded video.
    // CompleteLoads() then settles the reload, which fails at a fill of zero, and the assertion on
    // hasRewardAd() confirms the starting condition before the envelope is called.
    AdManager::Instance()->showRewardAd([](const std::string&) {}, "其他");
    RunSeconds(4);
    game->Ads().CompleteLoads();
    Run(2);
    ASSERT_FALSE(AdManager::Instance()->hasRewardAd());
    Hub()->CreatRed.Invoke();
    Run(1);
    const int videos = game->Ads().VideosShown();
    TapEnvelope();
    EXPECT_EQ(Events("Suspended_red_envelope_click"), 1) << "the tap is counted";
    EXPECT_EQ(game->Ads().VideosShown(), videos) << "but no video shows";
    EXPECT_NE(Envelope(), nullptr);
    EXPECT_EQ(Asked(PanelName::Panel_red_bag), 0);
}

TEST_F(FloatingEnvelopeTest, ASkippedVideoPaysNothing) {
    // The fill stays at its default of 1, so a video does play here; what is missing is the reward
    // at its end.
    Grant(false);
    Hub()->CreatRed.Invoke();
    Run(1);
    TapEnvelope();
    EXPECT_NE(Envelope(), nullptr) << "still there to try again";
    EXPECT_EQ(Asked(PanelName::Panel_red_bag), 0);
}

TEST_F(FloatingEnvelopeTest, TheEnvelopeGoesAfterTenSecondsAndAnotherMayCome) {
    Hub()->CreatRed.Invoke();
    // Read before the first frame runs, so the checks fall at about 9.8 s and 10.2 s after the
    // spawn, either side of the ten-second limit.
    const float spawned = Now();
    Run(1);
    RunSeconds(9.8f - (Now() - spawned));
    EXPECT_NE(Envelope(), nullptr);
    RunSeconds(0.4f);
    EXPECT_EQ(Envelope(), nullptr) << "gone ten seconds after it came";
    Hub()->CreatRed.Invoke();
    Run(1);
    EXPECT_NE(Envelope(), nullptr) << "the place is free again";
    EXPECT_EQ(Events("Suspended_red_envelope_show"), 2);
}

TEST_F(FloatingEnvelopeTest, NothingComesWhenTheNextRewardIsNothing) {
    // The list has to be loaded before its rewards are emptied. Left until the event, the loading
    // could put the real rewards back.
    RewardManager::Instance()->getNextReward(1.0f);  // the table is loaded
    for (RewardInfo& row : RewardManager::mCurrentList) row.reward = Decimal();
    Hub()->CreatRed.Invoke();
    Run(1);
    EXPECT_EQ(Envelope(), nullptr);
    EXPECT_EQ(Events("Suspended_red_envelope_show"), 0);
}

// --- the shopping icon ---

TEST_F(PromotionsTest, TheIconCountsDownFromNinetyWrapsHidesAndComesBackAfterTwoMinutes) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    // Set well before the 20 s mark, when the board decides on the icon.
    Switches(true, false, 90);
    RunUntilAfterSetUp(19.8f);
    EXPECT_FALSE(Icon()->ActiveSelf()) << "not in the first twenty seconds";
    const int shows = Events("taobao__icon_home_show");
    // Every text the label shows, in order, without repeats in a row.
    std::vector<std::string> texts;
    // Samples the label on each frame and returns on the first frame the icon is hidden, so the
    // time read straight after the call is the moment of hiding, to within a frame.
    auto watch = [&](float seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 60); ++frame) {
            Run(1);
            if (!Icon()->ActiveSelf()) return;
            const std::string t = IconText();
            if (texts.empty() || texts.back() != t) texts.push_back(t);
        }
    };
    RunUntil([&] { return Icon()->ActiveSelf(); }, 1);
    ASSERT_TRUE(Icon()->ActiveSelf());
    const float opened = Now();
    EXPECT_EQ(Events("taobao__icon_home_show"), shows + 1);
    // Longer than the 90 s count, so the watch ends with the icon's hiding and not by running out.
    watch(95);
    const float hidden = Now();
    EXPECT_FALSE(Icon()->ActiveSelf());
    EXPECT_NEAR(hidden - opened, 90.1f, 0.1f) << "counted the configured time";
    ASSERT_FALSE(texts.empty());
    // The label shows the seconds within the minute, so 90 begins as 90 - 60 = 30.0.
    EXPECT_EQ(texts.front(), "30.0") << "90 s show as their seconds within the minute";
    EXPECT_EQ(texts.back(), "0.0");
    // Gives the index of a text's first appearance, or the size of the list when it is absent. The
    // check that follows therefore has to pass before the result is used as an index.
    const auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    ASSERT_LT(at("59.9"), static_cast<long>(texts.size())) << "it wraps";
    EXPECT_EQ(texts[at("59.9") - 1], "0.0") << "straight from 0.0";
    // From 30.0 down to 0.0 there are 301 texts, and from 59.9 down to 0.0 another 600, which
    // makes 901.
    EXPECT_EQ(texts.size(), 901u) << "every tenth from 30.0 down, 59.9 down to 0.0, none skipped";
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "60.0"), 0);

    // Stops 0.3 s short of the two minutes; the 0.6 s allowed below then spans the moment of
    // return on both sides.
    RunSeconds(120 - (Now() - hidden) - 0.3f);
    EXPECT_FALSE(Icon()->ActiveSelf()) << "hidden for two minutes";
    ASSERT_TRUE(RunUntil([&] { return Icon()->ActiveSelf(); }, 0.6f)) << "and back";
    EXPECT_NEAR(Now() - hidden, 120, 0.05f);
    EXPECT_EQ(Events("taobao__icon_home_show"), shows + 2);
    Run(1);
    EXPECT_EQ(IconText(), "30.0") << "counting afresh";
}

TEST_F(PromotionsTest, TheIconDoesNotComeBackOnceThePlayerIsDoneWithIt) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    // A count of one second makes the icon hide soon after it opens at 20 s, so the test can go
    // straight on to the two-minute wait.
    Switches(true, false, 1);
    RunUntilAfterSetUp(20.5f);
    ASSERT_TRUE(Icon()->ActiveSelf());
    // Set while the icon is still up: the running count may finish, but the return after it must
    // not happen. The 125 s below outlast the usual 120 s pause.
    zp::PlayerPrefs::SetInt("FlyCart", 1);
    RunSeconds(2);
    EXPECT_FALSE(Icon()->ActiveSelf());
    RunSeconds(125);
    EXPECT_FALSE(Icon()->ActiveSelf());
}

TEST_F(PromotionsTest, TheIconNeedsTheSwitchAndTheApp) {
    struct Case {
        bool app;
        bool icon;
        bool shown;
    };
    for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, true}}) {
        SCOPED_TRACE(testing::Message() << "app " << c.app << " icon " << c.icon);
        // Each case needs a fresh start, because the settings file is read as the game starts.
        StopGame(false);
        requests.clear();
        // Start(false) writes no file, so one left from an earlier case would still report the app
        // as installed.
        std::filesystem::remove(folder.Path() / "config.json");
        Start(c.app);
        ASSERT_FALSE(HasFatalFailure());
        Switches(c.icon, false);
        RunUntilAfterSetUp(21);
        EXPECT_EQ(Icon()->ActiveSelf(), c.shown);
        EXPECT_EQ(Events("taobao__icon_home_show"), c.shown ? 1 : 0);
        // The next Start() overwrites the handle, so this is the last point at which this case's
        // subscription can be removed.
        PanelMgr::GetInstance()->Requested.Remove(m_requestId);
    }
}

TEST_F(PromotionsTest, TheIconsLabelFollowsItsCountOnAFullMinute) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    Switches(true, false, 60);
    RunUntilAfterSetUp(20.5f);
    ASSERT_TRUE(Icon()->ActiveSelf());
    auto* count = Icon()->GetComponent<SkyCartTime>();
    ASSERT_NE(count, nullptr);
    // The count is put exactly on the minute and its step timer at zero, so the next frame writes
    // the label from a known value: 60 leaves 0 within the minute, and a tenth later 59.9.
    count->m_time = 60.0f;
    count->timer = 0;
    Run(1);
    EXPECT_EQ(IconText(), "0.0") << "a full minute shows as 0.0";
    RunSeconds(0.1f);
    EXPECT_EQ(IconText(), "59.9");
}

// --- the shopping dialog ---

TEST_F(PromotionsTest, TheDialogComesAtTheTwelfthThirtySeventhAndFiftySeventhCountedMerge) {
    struct Case {
        bool app;
        bool dialog;
        std::vector<int> asked;  // of the counted merges 1..60
    };
    const Case cases[] = {
        {true, true, {12, 37, 57}},
        {true, false, {}},
        {false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "app " << c.app << " dialog " << c.dialog);
        StopGame(false);
        requests.clear();
        std::filesystem::remove(folder.Path() / "config.json");
        Start(c.app);
        ASSERT_FALSE(HasFatalFailure());
        Switches(false, c.dialog);
        std::vector<int> asked;
        for (int n = 1; n <= 60; ++n) {
            const int before = Asked(PanelName::Panel_SkyCart);
            // The event is raised directly with the count, without any real merge. No frame runs
            // before the comparison, so the request has to be made within the call itself.
            Hub()->QQMergaSkyCart.Invoke(n);
            if (Asked(PanelName::Panel_SkyCart) > before) asked.push_back(n);
        }
        EXPECT_EQ(asked, c.asked);
        PanelMgr::GetInstance()->Requested.Remove(m_requestId);
    }
}

TEST_F(PromotionsTest, ARealTwelfthMergeAsksForTheDialogAndTheThirteenthDoesNot) {
    Start(true);
    ASSERT_FALSE(HasFatalFailure());
    Switches(false, true);
    DataManager::setCurrentMoney(1.0f);  // a merge with money counts
    // Starting the stored count at 10 makes the three real merges below the eleventh, twelfth and
    // thirteenth.
    zp::PlayerPrefs::SetInt("SkyCartRed", 10);
    // Drops two equal pieces 80 apart and gives them time to merge. Each call uses a different
    // place, away from the pieces the earlier merges left.
    auto mergeTwoEights = [&](float x) {
        PlaceOnFloor(8, x);
        PlaceOnFloor(8, x + 80);
        RunSeconds(1.5f);
    };
    mergeTwoEights(-300);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("SkyCartRed", 0), 11);
    EXPECT_EQ(Asked(PanelName::Panel_SkyCart), 0);
    mergeTwoEights(0);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("SkyCartRed", 0), 12);
    EXPECT_EQ(Asked(PanelName::Panel_SkyCart), 1) << "the twelfth";
    // Drops the waiting dialog so that it cannot open during the third merge. `requests` is
    // untouched, so the count of one still stands.
    PanelMgr::GetInstance()->cachePanel.clear();
    mergeTwoEights(250);
    EXPECT_EQ(zp::PlayerPrefs::GetInt("SkyCartRed", 0), 13);
    EXPECT_EQ(Asked(PanelName::Panel_SkyCart), 1) << "not the thirteenth";
}

// --- the desktop's shopping settings ---

TEST_F(PromotionsTest, TheShoppingAnswersAndAddressComeFromTheSettings) {
    struct Case {
        std::map<std::string, std::string> settings;
        bool installed;
        std::string opened;  // empty: nothing opened
    };
    // The cases separate a missing address, which falls back to the default page, from an empty
    // one, which opens nothing. Just "1" counts as installed, not "yes", and an upper-case scheme
    // is accepted and lowered. The address opens whether or not the app is installed.
    const Case cases[] = {
        {{}, false, "https://zephyra.example/shop.html"},
        {{{"shopping_app_installed", "1"}, {"shopping_url", "https://shop.test/item?id=9"}}, true, "https://shop.test/item?id=9"},
        {{{"shopping_app_installed", "yes"}}, false, "https://zephyra.example/shop.html"},
        {{{"shopping_app_installed", "1"}, {"shopping_url", "HTTPS://shop.test/x"}}, true, "https://shop.test/x"},
        {{{"shopping_url", "http://shop.test/item"}}, false, ""},  // plain http is not opened
        {{{"shopping_url", "file:///etc/passwd"}}, false, ""},
        {{{"shopping_url", "mailto:a@b.test"}}, false, ""},
        {{{"shopping_url", ""}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(nlohmann::json(c.settings).dump());
        StopGame(false);
        requests.clear();
        WriteSettings(c.settings);
        // Goes without the fixture's Start(), as these answers come from the settings file alone
        // and need neither the backend's replies nor the request log.
        StartGame(false);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(AndroidSend::isTaoBao(), c.installed);
        EXPECT_EQ(AndroidSend::IsAliRead(), c.installed);
        // Cleared just before the call under test, so that the single entry expected below can
        // come from OpenAli() alone.
        zp::OperatingSystem::ClearCalls();
        AndroidSend::OpenAli();
        const auto calls = zp::OperatingSystem::Calls();
        if (c.opened.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0].operation, "OpenUrl");
            EXPECT_EQ(calls[0].url, c.opened);
            EXPECT_TRUE(calls[0].accepted);
        }
    }
}

} // namespace
} // namespace gametest
