// The egg game on the real game with its embedded backend: opened from the board's button,
// the eggs wobbling over the three pools, a smash revealing the next red packet and then the
// decoys, collecting with a video (none ready, never granted), skipping with an
// interstitial (or without one), playing again with and without a video, and the message
// the game posts; and its sums and draws as tables.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "backend/HttpWithdrawal.h"
#include "economy/RewardManager.h"
#include "economy/egg/EggRules.h"
#include "economy/egg/EggYoyo.h"
#include "economy/egg/Panel_Egg.h"
#include "shell/logic/MsgDispatcher.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/core/Random.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <any>
#include <cmath>
#include <set>

namespace gametest {
namespace {

// --- the sums and draws, as tables ---

TEST(EggRules, APoolKeepsItsRowsDecimals) {
    // The three texts one reward must give on the pools that pay it once, twice and four times.
    struct Case {
        // Written as digits and a number of decimals: Decimal(25, 2) is 0.25 and Decimal(10, 3) is
        // 0.010. The decimals are part of the input, since the pool's text must keep them.
        Decimal reward;
        const char* x1;
        const char* x2;
        const char* x4;
    };
    // The rows differ in their decimals on purpose. 0.25 times 4 must read 1.00元 and not 1元, 0.3
    // times 4 keeps its single decimal as 1.2元, and a whole 2 gets no point at all. A zero reward
    // still shows its two decimals.
    const Case cases[] = {
        {Decimal(25, 2), "0.25元", "0.50元", "1.00元"},
        {Decimal(10, 3), "0.010元", "0.020元", "0.040元"},  // the entry past the table
        {Decimal(3, 1), "0.3元", "0.6元", "1.2元"},
        {Decimal(88, 2), "0.88元", "1.76元", "3.52元"},
        {Decimal(2, 0), "2元", "4元", "8元"},
        {Decimal(0, 2), "0.00元", "0.00元", "0.00元"},
    };
    // The same reward is multiplied by 1, 2 and 4; the factor may change the digits but not how
    // many stand after the point.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reward.ToString());
        EXPECT_EQ(egg::PoolText(c.reward, 1), c.x1);
        EXPECT_EQ(egg::PoolText(c.reward, 2), c.x2);
        EXPECT_EQ(egg::PoolText(c.reward, 4), c.x4);
    }
    // A prize takes a plain double, which carries no decimals of its own, so the form is fixed:
    // 0.3 becomes 0.30元 here, where the pool of the same reward says 0.3元.
    EXPECT_EQ(egg::PrizeText(0.01), "0.01元") << "a prize shows two decimals whatever its row";
    EXPECT_EQ(egg::PrizeText(0.3), "0.30元");
}

// OtherEggs is checked for each of the three eggs and gives the remaining two in ascending order.
// DrawDecoys is random, so its bounds are checked on every draw and its spread over the whole run.
TEST(EggRules, TheDecoysAreTheTwoOtherEggsInBothLooksFromOneRowPastTheFirstTwo) {
    EXPECT_EQ(egg::OtherEggs(0), (std::array<int, 2>{1, 2}));
    EXPECT_EQ(egg::OtherEggs(1), (std::array<int, 2>{0, 2}));
    EXPECT_EQ(egg::OtherEggs(2), (std::array<int, 2>{0, 1}));

    // A fixed seed makes the 20000 draws the same on each run, so the check of the spread below
    // cannot fail by chance now and then.
    zp::Random random(17);
    // With six rows and the first two excluded, the rows 2 to 5 remain to be drawn.
    constexpr int kRows = 6;
    std::set<int> rows;
    int swapped = 0;
    constexpr int kDraws = 20000;
    for (int i = 0; i < kDraws; ++i) {
        const egg::Decoys d = egg::DrawDecoys(random, kRows);
        // The variants index the looks of a prize: 0 is kept for the chosen egg, so the two decoys
        // must be 1 and 2 in either order.
        ASSERT_NE(d.variants[0], d.variants[1]) << "the two decoys never look alike";
        ASSERT_TRUE(d.variants[0] == 1 || d.variants[0] == 2) << "the chosen egg's look is its own";
        ASSERT_GE(d.row, egg::kFirstDecoyRow);
        ASSERT_LT(d.row, kRows);
        rows.insert(d.row);
        // The comparison adds 1 when look 2 comes first and 0 otherwise, which counts the draws in
        // swapped order.
        swapped += d.variants[0] == 2;
    }
    // Comparing the whole set shows both that no row is left out and that no other row is drawn.
    EXPECT_EQ(rows, (std::set<int>{2, 3, 4, 5})) << "every row from the third to the last";
    // Half of 20000 is 10000, and the margin is 1000 either way, so anything from 9000 to 11000
    // swapped draws passes.
    EXPECT_NEAR(swapped, kDraws / 2, kDraws / 20) << "either look first, as often";

    // A table too short for decoys past its first two rows takes them from what it has, and
    // an empty one has none (the game then shows the prize's amount).
    EXPECT_LT(egg::DrawDecoys(random, 2).row, 2);
    // Two rows leave nothing from row 2 on, so the draw must fall back to row 0 or 1 and stay a
    // valid index.
    EXPECT_GE(egg::DrawDecoys(random, 2).row, 0);
    // The row -1 stands for no row; a caller must test for it before it indexes the table.
    EXPECT_EQ(egg::DrawDecoys(random, 0).row, -1);
}

// --- the game ---

// Counts "Range_Event" and keeps its arguments.
struct RangeEvents : IMsgReceiver {
    // One entry for each post, holding that post's arguments in order. The tests clear it when
    // only later posts should count.
    std::vector<std::vector<std::any>> posted;
};

// Starts the real game for each test, shortens the ads and listens to the two signals of the egg
// game: the posted message and the refresh of the money. The helpers look the panel and its parts
// up by name at each call, so they stay usable after the panel has closed or opened again.
class EggGameTest : public GameTest {
protected:
    void SetUp() override {
        StartGame();
        // Waiting here keeps a late answer of the backend from changing the balance that a test
        // sets or compares.
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "the backend's start-up answers are in";
        // Short ads, so that a game takes seconds.
        zp::sdk::AdBehaviour quick;
        // One second for a video and half a second for an interstitial; the waits of 3 to 5 s in
        // the tests rest on these.
        quick.videoSeconds = 1.0;
        quick.interstitialSeconds = 0.5;
        Ads().ConfigureAll(quick);
        RunSeconds(0.5f);  // every ad placement has loaded
        // The address of range is the key of this registration, so TearDown must pass the same
        // address to cancel it.
        MsgDispatcher::RegisterMsg(&range, Panel_Egg::kRangeEvent,
                                   VoidDelegate::WithParams([this](const std::vector<std::any>& p) { range.posted.push_back(p); }));
        // Add returns the id that TearDown needs to remove this listener, which captures the
        // fixture and must not outlive it.
        refreshId = Hub()->RefreshMoney.Add([this](double amount) { refreshed.push_back(amount); });
    }
    // The listeners go before the base class tears the game down. A test may have stopped the game
    // already, so the hub is checked for null first.
    void TearDown() override {
        MsgDispatcher::CancelLogicMsg(&range, Panel_Egg::kRangeEvent, false);
        if (Hub()) Hub()->RefreshMoney.Remove(refreshId);
        GameTest::TearDown();
    }

    zp::sdk::LocalAdMediation& Ads() { return game->Ads(); }
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }

    // Gives null once the panel is no longer in the manager's map, which is how the tests see that
    // the game has closed. The cast also gives null for a panel of another type.
    Panel_Egg* Egg() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Egg);
        return it == panels.end() ? nullptr : dynamic_cast<Panel_Egg*>(it->second.Get());
    }
    // Runs 0.6 s so that the opening is over before a test taps. The result may be null, and the
    // tests assert on it before they go on.
    Panel_Egg* Open() {
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Egg>();
        RunSeconds(0.6f);  // opened
        return Egg();
    }
    // Searches in the panel's skin only, so a node of the same name on the board is not found. It
    // gives null when the panel is closed or has no skin yet.
    zp::Node* Part(std::string_view name) {
        Panel_Egg* egg = Egg();
        return egg && egg->skin() ? egg->skin()->Find(name) : nullptr;
    }
    // A part counts as visible only if its parents are active too; a missing part or a closed
    // panel gives false. An expectation of false therefore also holds when the name is not found.
    bool Visible(std::string_view name) {
        zp::Node* node = Part(name);
        return node && node->ActiveInHierarchy();
    }
    // A missing label yields a text that names it, so a failed comparison says which part was
    // absent instead of crashing on a null pointer.
    std::string TextOf(std::string_view name) {
        zp::Node* node = Part(name);
        zp::Text* text = node ? node->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    // Requires the part to be on the screen, so a test cannot press a button that a player could
    // not reach. A failed assertion leaves only this helper; the test that called it runs on.
    void TapPart(std::string_view name) {
        zp::Node* node = Part(name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    void Smash(int n) { TapPart("Btn_Egg_" + std::to_string(n)); }
    // Smashes egg n and waits for the result (5.4 s).
    void SmashAndWait(int n) {
        // The tap comes first and the wait after it: 5.6 s is the 5.4 s of the reveal with 0.2 s
        // to spare.
        Smash(n);
        RunSeconds(5.6f);
    }
    // The prize look egg n shows (-1: none; -2: more than one).
    int ShownVariant(int n) {
        // The first three children of an egg are its prize looks, 0 to 2, and the index of the
        // active one is the answer. If looks 1 and 2 were both active, shown would go from -1 to 1
        // and then to -2, where a third one would leave it.
        zp::Node* eggNode = Part("Egg" + std::to_string(n));
        int shown = -1;
        for (int v = 0; eggNode && v < 3; ++v) {
            if (eggNode->Child(v)->ActiveSelf()) shown = shown == -1 ? v : -2;
        }
        return shown;
    }
    // Reads the amount from the first child of the look that is showing. With no look, or with
    // several, it gives a marker text, which equals no real amount.
    std::string PrizeOf(int n) {
        const int v = ShownVariant(n);
        if (v < 0) return "<no prize>";
        zp::Node* prize = Part("Egg" + std::to_string(n))->Child(v);
        zp::Text* label = prize->ChildCount() > 0 ? prize->Child(0)->GetComponent<zp::Text>() : nullptr;
        return label ? label->text : "<no amount on the prize>";
    }
    // The first pool's amount as a number ("0.25元" -> 0.25).
    static Decimal PoolAmount(const std::string& text) {
        // Cuts the text before the currency sign. Without the sign, find gives npos and the whole
        // text is parsed; a text that is no number becomes -1, which no pool shows.
        const std::string digits = text.substr(0, text.find("元"));
        return Decimal::Parse(digits).value_or(Decimal(-1, 0));
    }
    // Makes the placement unable to show: the loaded ad is used up and none fills again.
    void UseUp(const std::string& placement, bool video) {
        // The order matters: a running load ends first, then the fill rate drops to 0, and only
        // then is the loaded ad shown. Were the rate changed after the show, a new ad could
        // already have been loaded. The last wait lets the shown ad end.
        RunSeconds(0.5f);  // a load under way has finished
        zp::sdk::AdBehaviour none;
        none.fillRate = 0;
        Ads().Configure(placement, none);
        if (video) {
            AdManager::Instance()->showRewardAd([](const std::string&) {}, "其他");
        } else {
            AdManager::Instance()->showInterstitialAd([](const std::string&) {}, "其他");
        }
        RunSeconds(1.6f);
    }
    // Counts the mediation's requests of one kind since the game started, so a test takes the
    // count before and after and compares the two.
    int Shows(const char* call) {
        int n = 0;
        for (const auto& r : Ads().Requests()) n += r.call == call;
        return n;
    }

    RangeEvents range;
    // The amounts announced through RefreshMoney, in order; one credit must leave one entry.
    std::vector<double> refreshed;
    int refreshId = 0;
};

// Follows one game along its clock. Counted from the smash, the checks fall at about 0.4 s
// (light), 0.6 s (broken shell), 1.6 s (prize growing), 2.5 s (full size) and 5.5 s (result).
// Changing one wait shifts all the later checks.
TEST_F(EggGameTest, FromTheBoardsButtonToTheCreditedBalance) {
    DataManager::setCurrentMoney(0.5f);
    // Taken for the same balance of 0.5 before the game opens, so the pools can be compared with
    // the reward table's own answer.
    const RewardInfo next = RewardManager::Instance()->getNextReward(0.5f);
    zp::Node* button = FindNode("Btn_Egg");
    ASSERT_NE(button, nullptr);
    Board()->OnClick(button);
    RunSeconds(0.6f);
    Panel_Egg* egg = Egg();
    ASSERT_NE(egg, nullptr) << "the board's egg button opens the game";
    EXPECT_TRUE(egg->btnCtrl);
    EXPECT_EQ(TextOf("PoolReward1"), egg::PoolText(next.reward, 1)) << "the first pool is the next red packet";
    EXPECT_EQ(TextOf("PoolReward2"), egg::PoolText(next.reward, 2));
    EXPECT_EQ(TextOf("PoolReward3"), egg::PoolText(next.reward, 4));
    EXPECT_TRUE(Visible("Tips"));
    EXPECT_FALSE(Visible("Settlement"));
    EXPECT_FALSE(Visible("Btn_again"));

    // The eggs wobble, within their 5 degrees.
    std::set<int> angles;
    // Thirty samples, two frames apart. Angles are kept in tenths of a degree, so tiny changes do
    // not count as movement, and more than five different values show that the egg really swings.
    for (int i = 0; i < 30; ++i) {
        Run(2);
        const float z = Part("Btn_Egg_1")->LocalEulerAngles().z;
        ASSERT_GE(z, -0.01f);
        ASSERT_LE(z, EggYoyo::kAngle + 0.01f);
        angles.insert(static_cast<int>(std::lround(z * 10)));
    }
    EXPECT_GT(angles.size(), 5u) << "the holder keeps moving";

    Smash(1);
    // btnCtrl is false from the smash on; a new game sets it to true again.
    EXPECT_FALSE(egg->btnCtrl);
    ASSERT_EQ(range.posted.size(), 1u) << "the smash posts its message";
    RunSeconds(0.4f);
    EXPECT_TRUE(Visible("Halo1")) << "the chosen egg lights up";
    EXPECT_NEAR(Part("Btn_Egg_1")->LocalEulerAngles().z, 0, 0.01f) << "and stands still, upright";
    RunSeconds(0.2f);
    EXPECT_TRUE(Visible("SuiOther1")) << "its shell has broken";
    EXPECT_FALSE(Part("Egg1")->GetComponent<zp::Image>()->Enabled());
    EXPECT_FALSE(Visible("dan_glow1"));
    EXPECT_GT(Part("Sparks1")->GetComponent<zp::ParticleSystem>()->ParticleCount(), 0) << "sparks fly";
    EXPECT_FALSE(Visible("SuiOther0")) << "the others wait for it";
    RunSeconds(1.0f);
    EXPECT_EQ(ShownVariant(1), 0) << "the red packet grows in";
    // At about 1.6 s the prize must be visible but still below 0.9 of its size, which tells
    // growing from simply appearing.
    EXPECT_LT(Part("Egg1")->Child(0)->LocalScale().x, 0.9f);
    RunSeconds(0.9f);
    EXPECT_FLOAT_EQ(Part("Egg1")->Child(0)->LocalScale().x, 1.0f) << "to its full size";
    EXPECT_EQ(PrizeOf(1), egg::PrizeText(next.reward.ToDouble())) << "with its amount back on it";
    RunSeconds(3.0f);
    ASSERT_TRUE(Visible("Settlement")) << "the result after 5.4 s";
    EXPECT_FALSE(Visible("Bg"));
    EXPECT_EQ(TextOf("normal_reward"), egg::PrizeText(next.reward.ToDouble()));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.5f) << "nothing is paid before the video";

    // Counted before the tap, since the check below is on the increase by one.
    const int videos = Ads().VideosShown();
    TapPart("Btn_rv_open");
    EXPECT_EQ(Events("egg_game_get_click"), 1);
    EXPECT_EQ(Ads().VideosShown(), videos + 1);
    EXPECT_TRUE(Visible("Bg"));
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 5)) << "the video pays and the game finishes";
    EXPECT_EQ(Events("egg_game_rv_show"), 1);
    // The balance is a float, hence the small tolerance; the announced amount is the unchanged
    // double and is compared exactly.
    EXPECT_NEAR(DataManager::getCurrentMoney(), 0.5 + next.reward.ToDouble(), 1e-4);
    EXPECT_EQ(refreshed, (std::vector<double>{next.reward.ToDouble()})) << "the board flies the amount to the balance";
    EXPECT_FALSE(Visible("Settlement"));
    EXPECT_FALSE(Visible("Tips"));

    TapPart("Btn_Close");
    RunSeconds(0.6f);
    EXPECT_EQ(Egg(), nullptr) << "closed";
}

// Five balances with three eggs each give fifteen games. The chosen egg must have no influence on
// the amount, and the balance decides only which row is next.
TEST_F(EggGameTest, TheCollectedAmountIsTheFirstPoolWhicheverEggAtEveryBalance) {
    // The result is not used; the call is made for mCurrentList, which the next lines read.
    RewardManager::Instance()->getNextReward(0);
    ASSERT_GE(RewardManager::mCurrentList.size(), 3u);
    const float pastTheTable = RewardManager::mCurrentList.back().money.ToFloat();
    for (const float balance : {0.0f, 0.5f, 3.2f, 40.0f, pastTheTable}) {
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE("balance " + std::to_string(balance) + ", egg " + std::to_string(n));
            DataManager::setCurrentMoney(balance);
            // Read back after it was set, so the credit is measured against the balance as it is
            // stored.
            const float before = DataManager::getCurrentMoney();
            ASSERT_NE(Open(), nullptr);
            // Read before the smash, because the pool on show at that moment is what the player is
            // promised.
            const Decimal pool = PoolAmount(TextOf("PoolReward1"));
            SmashAndWait(n);
            TapPart("Btn_rv_open");
            ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 5));
            EXPECT_NEAR(DataManager::getCurrentMoney() - before, pool.ToDouble(), 1e-4);
            // Compared as numbers and not as texts, since the two forms differ in decimals: a pool
            // of 0.010元 belongs to a prize of 0.01元.
            EXPECT_EQ(PoolAmount(TextOf("normal_reward")), pool) << "the result said so too";
            TapPart("Btn_Close");
            RunSeconds(0.6f);
        }
    }
}

// Plays twelve rounds in one open panel, each skipped at the end so that the balance and the
// reward table's row stay the same.
TEST_F(EggGameTest, TheDecoysShowOneAmountInTwoDifferentLooks) {
    ASSERT_NE(Open(), nullptr);
    const std::vector<RewardInfo>& table = RewardManager::mCurrentList;
    std::set<std::string> allowed;
    // The amounts are stored in the two-decimal form of a prize, because that is the text read
    // from the eggs later.
    for (std::size_t row = egg::kFirstDecoyRow; row < table.size(); ++row) allowed.insert(egg::PrizeText(table[row].reward.ToDouble()));
    std::set<std::string> amounts;
    std::set<int> firstLooks;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Seeds 1000 to 1011, set before each smash, make the run repeatable while each round
        // still draws from a different sequence.
        Rt().GetRandom().Seed(1000 + static_cast<std::uint64_t>(round));
        // The chosen egg goes round 0, 1, 2, so each egg is chosen in four of the twelve rounds.
        const int chosen = round % 3;
        SmashAndWait(chosen);
        const std::array<int, 2> others = egg::OtherEggs(chosen);
        EXPECT_EQ(ShownVariant(chosen), 0) << "the chosen egg shows the red packet";
        // a is the look of the lower-numbered decoy and b that of the other. Both orders are
        // right, but two equal looks, look 0 or no look at all are not.
        const int a = ShownVariant(others[0]), b = ShownVariant(others[1]);
        EXPECT_TRUE((a == 1 && b == 2) || (a == 2 && b == 1)) << a << " and " << b;
        EXPECT_EQ(PrizeOf(others[0]), PrizeOf(others[1])) << "one amount on both";
        EXPECT_TRUE(allowed.contains(PrizeOf(others[0]))) << PrizeOf(others[0]) << " is a row from the third on";
        EXPECT_FALSE(Visible("Halo" + std::to_string(others[0])));
        EXPECT_FALSE(Visible("Halo" + std::to_string(others[1])));
        EXPECT_FLOAT_EQ(Part("Egg" + std::to_string(others[0]))->Child(a)->LocalScale().x, Panel_Egg::kDecoyScale);
        amounts.insert(PrizeOf(others[0]));
        // Over the rounds this set must come to hold both 1 and 2, or the order of the looks would
        // be fixed.
        firstLooks.insert(a);
        // Skip, and play again.
        TapPart("Btn_rv_close");
        // The result leaves only when the interstitial has closed, so the button for a new game
        // has to be waited for.
        ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3));
        TapPart("Btn_again");
    }
    EXPECT_EQ(firstLooks.size(), 2u) << "either look comes first";
    EXPECT_GE(amounts.size(), 2u) << "the decoys' row is drawn afresh";
}

TEST_F(EggGameTest, PastTheLastRowThePoolsShowThreeDecimals) {
    RewardManager::Instance()->getNextReward(0);
    // One above the last row's amount, so no row is left. It is set before the panel opens,
    // because opening lays out the pools.
    DataManager::setCurrentMoney(RewardManager::mCurrentList.back().money.ToFloat() + 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(TextOf("PoolReward1"), "0.010元");
    EXPECT_EQ(TextOf("PoolReward2"), "0.020元");
    EXPECT_EQ(TextOf("PoolReward3"), "0.040元");
    SmashAndWait(2);
    // The same 0.010 that the pool shows with three decimals is cut to the prize's two.
    EXPECT_EQ(PrizeOf(2), "0.01元");
    EXPECT_EQ(TextOf("normal_reward"), "0.01元");
}

// The extra taps come at about 0.2 s and 1.2 s of the first reveal, once before the shell breaks
// and once after. They include the chosen egg itself, which must not start over.
TEST_F(EggGameTest, ASecondTapDuringARevealDoesNothing) {
    ASSERT_NE(Open(), nullptr);
    Smash(0);
    RunSeconds(0.2f);
    Smash(1);
    Smash(0);
    RunSeconds(1.0f);
    Smash(2);
    EXPECT_EQ(range.posted.size(), 1u) << "one smash";
    EXPECT_FALSE(Visible("Halo1"));
    EXPECT_FALSE(Visible("Halo2"));
    EXPECT_FALSE(Visible("SuiOther1")) << "the other eggs wait for the chosen one";
    RunSeconds(4.5f);
    EXPECT_EQ(ShownVariant(0), 0);
    // The decoys may show either of their looks, so only the red packet's look 0 is ruled out
    // here.
    EXPECT_NE(ShownVariant(1), 0);
    EXPECT_NE(ShownVariant(2), 0);
    EXPECT_TRUE(Visible("Settlement"));
    // The egg's button is still active under the result, so the tap does reach it and the game
    // itself has to ignore it.
    TapPart("Btn_Egg_1");
    RunSeconds(1.0f);
    EXPECT_EQ(range.posted.size(), 1u) << "nor on the result";
}

TEST_F(EggGameTest, AnEggSmashedAsTheGameOpensStaysStill) {
    // Open is not used here, since its 0.6 s would let the holders start before the smash.
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Egg>();
    ASSERT_NE(Egg(), nullptr);
    // Before the holders have run their first frame.
    Egg()->OnClick(Part("Btn_Egg_0"));
    RunSeconds(0.35f);
    EXPECT_FALSE(Egg()->Holder(0)->Wobbling()) << "the holder's start does not set the smashed egg going again";
    EXPECT_NEAR(Part("Btn_Egg_0")->LocalEulerAngles().z, 0, 0.01f);
    // The egg beside it shows that the holders did start, so the stillness of egg 0 comes from the
    // smash.
    EXPECT_TRUE(Egg()->Holder(1)->Wobbling());
}

TEST_F(EggGameTest, NoVideoOnCollectShowsTheTipAndKeepsTheResult) {
    ASSERT_NE(Open(), nullptr);
    UseUp(AdUnitId::AD_ID_REWARD(), true);
    ASSERT_FALSE(AdManager::Instance()->hasRewardAd());
    SmashAndWait(0);
    const float before = DataManager::getCurrentMoney();
    // Taken after UseUp, which shows a video of its own to empty the placement.
    const int videos = Ads().VideosShown();
    TapPart("Btn_rv_open");
    EXPECT_EQ(Events("egg_game_get_click"), 1);
    ASSERT_TRUE(Visible("money_tip"));
    EXPECT_EQ(Part("money_tip")->Child(0)->GetComponent<zp::Text>()->text, Panel_Egg::kNoVideoTip);
    EXPECT_FALSE(Visible("Bg")) << "no video starts";
    // The second tap comes 1 s after the first and the check at about 2.1 s. Had the second tip
    // restarted the 2 s, it would still be on the screen then.
    RunSeconds(1.0f);
    TapPart("Btn_rv_open");
    EXPECT_EQ(Events("egg_game_get_click"), 2) << "a retry counts";
    RunSeconds(1.1f);
    EXPECT_FALSE(Visible("money_tip")) << "hidden 2 s after it showed, the second tip dropped";
    EXPECT_EQ(Ads().VideosShown(), videos);
    EXPECT_TRUE(Visible("Settlement")) << "the player may retry, skip or close";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), before);
    TapPart("Btn_rv_close");
    EXPECT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3)) << "skipping still works";
}

TEST_F(EggGameTest, AVideoNeverGrantedPaysNothingAndTheGameCanBeClosed) {
    // The video plays to its end but grants nothing, which is a different case from having no
    // video: here Bg appears and stays.
    zp::sdk::AdBehaviour skipped;
    skipped.grantReward = false;
    skipped.videoSeconds = 1.0;
    Ads().ConfigureAll(skipped);
    ASSERT_NE(Open(), nullptr);
    SmashAndWait(1);
    const float before = DataManager::getCurrentMoney();
    TapPart("Btn_rv_open");
    // Well past the video's one second, so a late payment would have shown by now.
    RunSeconds(4.0f);
    EXPECT_TRUE(Visible("Bg"));
    EXPECT_TRUE(Visible("Settlement")) << "the result stays";
    EXPECT_FALSE(Visible("Btn_again"));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), before);
    // This event marks a granted video, not a started one, so it stays at zero.
    EXPECT_EQ(Events("egg_game_rv_show"), 0);
    EXPECT_TRUE(refreshed.empty());
    TapPart("Btn_Close");
    RunSeconds(0.6f);
    EXPECT_EQ(Egg(), nullptr);
}

TEST_F(EggGameTest, SkippingFinishesOnceTheInterstitialClosesAndNotWithoutOne) {
    ASSERT_NE(Open(), nullptr);
    SmashAndWait(0);
    const float before = DataManager::getCurrentMoney();
    // Only the difference counts, as earlier requests are in the list too.
    const int interstitials = Shows("ShowInterstitial");
    TapPart("Btn_rv_close");
    EXPECT_EQ(Shows("ShowInterstitial"), interstitials + 1);
    EXPECT_TRUE(Visible("Settlement")) << "until the interstitial closes";
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3));
    EXPECT_FALSE(Visible("Settlement"));
    EXPECT_FALSE(Visible("Tips"));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), before) << "a skipped prize pays nothing";
    EXPECT_EQ(Events("egg_game_rv_show"), 0);

    TapPart("Btn_again");
    // Done after the first half of the test, which needs a working interstitial, and before the
    // second smash.
    UseUp(AdUnitId::AD_ID_INTERSTITIAL(), false);
    ASSERT_FALSE(AdManager::Instance()->mInterstitialAd->isAdReady()) << "no interstitial to show";
    SmashAndWait(2);
    TapPart("Btn_rv_close");
    // An interstitial would have closed within these 3 s, so the unchanged result means that the
    // skip had no effect.
    RunSeconds(3.0f);
    EXPECT_TRUE(Visible("Settlement")) << "no interstitial: nothing happens";
    EXPECT_FALSE(Visible("Btn_again"));
}

TEST_F(EggGameTest, PlayingAgainLaysOutANewGameAtOnceOrAfterAVideo) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(Egg()->showRV) << "the skin asks for no video";
    DataManager::setCurrentMoney(0.5f);
    SmashAndWait(0);
    TapPart("Btn_rv_open");
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 5));
    const std::string paid = TextOf("normal_reward");
    // Drops the message of the smash, so that the one entry expected below can only come from the
    // new game.
    range.posted.clear();
    // The collecting video is already in this count. The second half compares with it as well, and
    // the interstitial used there to skip does not raise it.
    const int videos = Ads().VideosShown();
    TapPart("Btn_again");
    EXPECT_EQ(Events("egg_game_again_click"), 1);
    EXPECT_EQ(Ads().VideosShown(), videos) << "no video";
    ASSERT_EQ(range.posted.size(), 1u);
    EXPECT_TRUE(Egg()->btnCtrl);
    EXPECT_TRUE(Visible("Tips"));
    EXPECT_FALSE(Visible("Btn_again"));
    // Everything the reveal changed on an egg must be undone: prize, shell, light, glow and
    // wobble. The loop covers all three, because the decoys were opened too.
    for (int n = 0; n < 3; ++n) {
        const std::string i = std::to_string(n);
        SCOPED_TRACE(i);
        EXPECT_EQ(ShownVariant(n), -1) << "the eggs are whole again";
        EXPECT_TRUE(Part("Egg" + i)->GetComponent<zp::Image>()->Enabled());
        EXPECT_FALSE(Visible("SuiOther" + i));
        EXPECT_FALSE(Visible("Halo" + i)) << "no egg singled out";
        EXPECT_TRUE(Visible("dan_glow" + i));
        EXPECT_TRUE(Egg()->Holder(n)->Wobbling());
    }
    // The balance has grown by the credited prize, so the expected pool is worked out anew from
    // it.
    const RewardInfo next = RewardManager::Instance()->getNextReward(DataManager::getCurrentMoney());
    EXPECT_EQ(TextOf("PoolReward1"), egg::PoolText(next.reward, 1)) << "the pools follow the new balance";

    // Now with a video first.
    Egg()->showRV = true;
    SmashAndWait(1);
    TapPart("Btn_rv_close");
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3));
    range.posted.clear();
    // The collecting video has already been counted, so the video before the new game must add one
    // to this number.
    const int rvShows = Events("egg_game_rv_show");
    TapPart("Btn_again");
    EXPECT_EQ(Events("egg_game_again_click"), 2);
    EXPECT_EQ(Ads().VideosShown(), videos + 1);
    EXPECT_TRUE(Visible("Btn_again")) << "the game waits for the video";
    EXPECT_TRUE(range.posted.empty());
    // The button disappears only when the granted video starts the new game, so this waits for the
    // grant and not just for the tap.
    ASSERT_TRUE(RunUntil([&] { return !Visible("Btn_again"); }, 5));
    EXPECT_EQ(Events("egg_game_rv_show"), rvShows + 1);
    EXPECT_EQ(range.posted.size(), 1u);
    EXPECT_TRUE(Egg()->btnCtrl);
}

TEST_F(EggGameTest, PlayingAgainWithAVideoThatIsNotReadyDoesNothing) {
    ASSERT_NE(Open(), nullptr);
    Egg()->showRV = true;
    SmashAndWait(0);
    TapPart("Btn_rv_close");
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3));
    // The video is used up only now, after the game has finished; clearing the messages next
    // removes the one from the smash.
    UseUp(AdUnitId::AD_ID_REWARD(), true);
    range.posted.clear();
    TapPart("Btn_again");
    RunSeconds(2.0f);
    EXPECT_TRUE(Visible("Btn_again"));
    // Still false from the smash, so no new game has been laid out behind the button.
    EXPECT_FALSE(Egg()->btnCtrl);
    EXPECT_TRUE(range.posted.empty());
}

TEST_F(EggGameTest, ClosingDuringARevealLeavesNothingBehind) {
    ASSERT_NE(Open(), nullptr);
    const float before = DataManager::getCurrentMoney();
    Smash(0);
    RunSeconds(1.6f);  // the prize is growing in
    TapPart("Btn_Close");
    // About 7.6 s after the smash in all, while the result was due at 5.4 s. A step of the reveal
    // still running would touch the closed panel within this time.
    RunSeconds(6.0f);  // well past the time the result would have come
    EXPECT_EQ(Egg(), nullptr);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), before);
    ASSERT_NE(Open(), nullptr) << "and the game opens again, fresh";
    EXPECT_TRUE(Egg()->btnCtrl);
    // No prize look is left from the reveal that was broken off.
    EXPECT_EQ(ShownVariant(0), -1);
}

TEST_F(EggGameTest, TheSmashAndANewGamePostRangeEventWithTrueAndTwo) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(range.posted.empty()) << "opening posts nothing";
    SmashAndWait(2);
    TapPart("Btn_rv_close");
    ASSERT_TRUE(RunUntil([&] { return Visible("Btn_again"); }, 3));
    TapPart("Btn_again");
    // One message from the smash and one from the new game; the result and the skip between them
    // add none.
    ASSERT_EQ(range.posted.size(), 2u);
    for (const std::vector<std::any>& args : range.posted) {
        // The size is asserted before the arguments are indexed. any_cast needs the exact type and
        // throws otherwise, so a 2 posted as another number type would fail here too.
        ASSERT_EQ(args.size(), 2u);
        EXPECT_TRUE(std::any_cast<bool>(args[0]));
        EXPECT_EQ(std::any_cast<int>(args[1]), 2);
    }
}

} // namespace
} // namespace gametest
