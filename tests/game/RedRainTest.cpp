// The reward dialog on the real game: the red-packet rain from the board's button to the
// credited balance (countdown, ten seconds of bags, the result drawn at the larger of the
// balance and 66, collected after a video), the rain's batches, reuse and taps, the ways out
// that pay nothing, and the locked packets of the other reward locations.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "ads_analytics/RewardLocation.h"
#include "backend/HttpWithdrawal.h"
#include "economy/RewardManager.h"
#include "economy/redrain/Panel_Red.h"
#include "economy/redrain/RainBag.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <set>

namespace gametest {
namespace {

// --- the opening table ---

TEST(RewardDialogOpening, EachLocationOpensItsOwnPage) {
    struct Case {
        int location;
        Panel_Red::Opening opening;
        const char* title;  // of a locked packet
        float coinRate;
    };
    const Case cases[] = {
        {0, Panel_Red::Opening::Locked, "新人红包", 20},  {1, Panel_Red::Opening::Locked, "通关红包", 5},
        {2, Panel_Red::Opening::Locked, "大额红包", 10},  {3, Panel_Red::Opening::Locked, "超级红包", 20},
        {4, Panel_Red::Opening::Rain, "", 0},            {5, Panel_Red::Opening::Nothing, "", 0},
        {6, Panel_Red::Opening::Nothing, "", 0},         {8, Panel_Red::Opening::Opened, "", 0},
        {13, Panel_Red::Opening::Locked, "任务完成", 10}, {16, Panel_Red::Opening::Locked, "飞行宝箱", 10},
        {17, Panel_Red::Opening::Nothing, "", 0},        {-1, Panel_Red::Opening::Nothing, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        const auto location = static_cast<RewardLocation>(c.location);
        EXPECT_EQ(Panel_Red::OpeningOf(location), c.opening);
        const auto look = Panel_Red::LockedLookOf(location);
        ASSERT_EQ(look.has_value(), c.opening == Panel_Red::Opening::Locked);
        if (!look) continue;
        EXPECT_EQ(look->title, c.title);
        EXPECT_FLOAT_EQ(look->coinRate, c.coinRate);
    }
}

// --- the dialog in the game ---

class RedRainTest : public GameTest {
protected:
    void SetUp() override {
        StartGame();
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "the backend's start-up answers are in";
        RunSeconds(0.5f);  // every ad placement has loaded
    }
    static Panel_Red* Dialog() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Red);
        return it == panels.end() ? nullptr : dynamic_cast<Panel_Red*>(it->second.Get());
    }
    // Asks for the dialog at `location`; the dialog, as soon as it is there.
    Panel_Red* Open(int location) {
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Red>({.location = location});
        Run(1);
        return Dialog();
    }
    static zp::Node* Part(Panel_Red* dialog, std::string_view name) {
        return dialog && dialog->skin() ? dialog->skin()->Find(name) : nullptr;
    }
    static bool Visible(Panel_Red* dialog, std::string_view name) {
        zp::Node* node = Part(dialog, name);
        return node && node->ActiveInHierarchy();
    }
    static std::string TextOf(Panel_Red* dialog, std::string_view name) {
        zp::Node* node = Part(dialog, name);
        zp::Text* text = node ? node->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    // The index of the one page on the screen; -1 for none, -2 for more than one.
    static int PageShown(Panel_Red* dialog) {
        int shown = -1;
        for (int i = 0; i < Panel_Red::kPages; ++i) {
            zp::Node* page = dialog ? dialog->Page(i) : nullptr;
            if (page && page->ActiveInHierarchy()) shown = shown == -1 ? i : -2;
        }
        return shown;
    }
    static RainBag* Rain(Panel_Red* dialog) {
        zp::Node* page = dialog ? dialog->Page(Panel_Red::PAGE_RAIN) : nullptr;
        return page ? page->GetComponent<RainBag>() : nullptr;
    }
    // The bags on the rain page that can be seen.
    static std::vector<zp::Node*> FallingBags(Panel_Red* dialog) {
        std::vector<zp::Node*> out;
        zp::Node* page = dialog ? dialog->Page(Panel_Red::PAGE_RAIN) : nullptr;
        if (!page) return out;
        for (zp::Node* child : page->Children()) {
            if (child->Name() == "rain_Item(Clone)" && child->ActiveInHierarchy()) out.push_back(child);
        }
        return out;
    }
    void TapPart(Panel_Red* dialog, std::string_view name) {
        zp::Node* node = Part(dialog, name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    // From the open rain's start to its result page with the way out shown.
    void RainToTheEnd(Panel_Red* dialog) {
        ASSERT_TRUE(RunUntil([&] { return Visible(dialog, "Btn_rain_close"); }, 17)) << "the rain ends on its result";
    }
    static std::string Yuan(const RewardInfo& row) { return zp::FormatFixed(row.reward.ToDouble(), 2); }
    static RewardInfo RowAt(float balance) { return RewardManager::Instance()->getNextReward(balance); }
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }
    std::string LastTip() {
        LogicTips* tips = LogicMgr::GetInstance()->GetLogic<LogicTips>();
        zp::Node* toast = tips ? tips->LastTips.Get() : nullptr;
        zp::Node* label = toast ? toast->FindChild("TipsSprite/Label") : nullptr;
        return label ? label->GetComponent<zp::Text>()->text : "";
    }
};

// The rain as a player plays it: "Btn_Rain" on the board, the countdown, the rain, the
// result; the video pays the amount shown, the dialog closes and the board flies it to the
// balance.
TEST_F(RedRainTest, TheRainFromTheBoardButtonToTheCreditedBalance) {
    DataManager::setCurrentMoney(0.5f);
    const RewardInfo row = RowAt(66);
    Tap(FindNode("Btn_Rain"));
    Panel_Red* dialog = Dialog();
    ASSERT_NE(dialog, nullptr) << "the board's button opens the rain";
    EXPECT_EQ(dialog->location, RewardLocation::rv_redpack_rain);
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_COUNTDOWN);
    EXPECT_EQ(TextOf(dialog, "TimeDrop"), "3");

    ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_RAIN; }, 3.5f));
    RunSeconds(1.0f);
    EXPECT_FALSE(FallingBags(dialog).empty()) << "bags are falling";
    RainToTheEnd(dialog);
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_RESULT);
    EXPECT_EQ(TextOf(dialog, "rain_reward"), Yuan(row));

    const int videos = Ads().VideosShown();
    TapPart(dialog, "Btn_ran_open");
    EXPECT_EQ(Ads().VideosShown(), videos + 1);
    EXPECT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.5f) << "nothing before the video has paid";
    ASSERT_TRUE(RunUntil([] { return Dialog() == nullptr; }, 20)) << "the paid video closes the dialog";
    EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), zp::FormatFixed(0.5 + row.reward.ToDouble(), 2));
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat(DataManager::KEY_MONEY, 0), DataManager::getCurrentMoney()) << "stored";
    EXPECT_EQ(Events("rain_game_rv_show"), 1);
    EXPECT_TRUE(RunUntil([&] { return Board()->m_FlyEND->text == zp::FormatFixed(DataManager::getCurrentMoney(), 2); }, 5))
        << "the board counted the credit up";
}

// "TimeDrop" reads 2, 1 and 0 at 1, 2 and 3 s; the rain runs from 3 s to 13 s.
TEST_F(RedRainTest, TheCountdownAndTheRainKeepTheirTimes) {
    Panel_Red* dialog = Open(4);
    ASSERT_NE(dialog, nullptr);
    const float opened = Now();
    std::vector<std::pair<std::string, float>> shown{{TextOf(dialog, "TimeDrop"), 0}};
    float rainFrom = -1, resultFrom = -1;
    for (int frame = 0; frame < 14 * 60; ++frame) {
        Run(1);
        const std::string now = TextOf(dialog, "TimeDrop");
        if (now != shown.back().first) shown.emplace_back(now, Now() - opened);
        if (rainFrom < 0 && PageShown(dialog) == Panel_Red::PAGE_RAIN) rainFrom = Now() - opened;
        if (resultFrom < 0 && PageShown(dialog) == Panel_Red::PAGE_RESULT) resultFrom = Now() - opened;
    }
    ASSERT_EQ(shown.size(), 4u);
    const char* expected[] = {"3", "2", "1", "0"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(shown[i].first, expected[i]);
        EXPECT_NEAR(shown[i].second, static_cast<float>(i), 0.02f) << expected[i];
    }
    EXPECT_NEAR(rainFrom, 3.0f, 0.02f) << "the rain starts as the countdown reaches 0";
    EXPECT_NEAR(resultFrom, 13.0f, 0.02f) << "and lasts ten seconds";
    EXPECT_FALSE(Visible(dialog, "Btn_rain_close")) << "the way out waits three seconds";
    RunSeconds(3.0f);
    EXPECT_TRUE(Visible(dialog, "Btn_rain_close"));
}

// Over a whole rain: a batch every 0.64 s, two bags each, never two of a batch at one drop
// point; the points of consecutive batches may meet. Each bag starts at its point, turned a
// whole angle of -45..44 more, at 0.65; the batches stop with the page.
TEST_F(RedRainTest, BatchesOfTwoFromFiveDropPoints) {
    Panel_Red* dialog = Open(4);
    ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_RAIN; }, 3.5f));
    RainBag* rain = Rain(dialog);
    ASSERT_NE(rain, nullptr);
    std::vector<zp::Node*> points{rain->mTop1.Get(), rain->mTop2.Get(), rain->mTop3.Get(), rain->mTop4.Get(), rain->mTop5.Get()};
    for (zp::Node* p : points) ASSERT_NE(p, nullptr);

    std::size_t seen = 0;
    std::map<const zp::Node*, float> turns;
    while (PageShown(dialog) == Panel_Red::PAGE_RAIN) {
        const auto& batches = rain->BatchPoints();
        if (batches.size() > seen) {
            seen = batches.size();
            ASSERT_EQ(rain->mCreates.size(), 2u);
            for (std::size_t i = 0; i < 2; ++i) {
                zp::Node* bag = rain->mCreates[i].Get();
                ASSERT_NE(bag, nullptr);
                const zp::Node* top = points[batches.back()[i] - 1];
                // It has fallen for one frame at most since the batch was made.
                EXPECT_FLOAT_EQ(bag->LocalPosition().x, top->LocalPosition().x);
                EXPECT_NEAR(bag->LocalPosition().y, top->LocalPosition().y, 20.0f);
                EXPECT_FLOAT_EQ(bag->LocalScale().x, RainBag::kBagScale);
                const float before = turns.contains(bag) ? turns[bag] : 0.0f;
                const float turn = bag->LocalEulerAngles().z - before;
                EXPECT_EQ(turn, std::round(turn)) << "a whole angle";
                EXPECT_GE(turn, -45.0f);
                EXPECT_LE(turn, 44.0f);
                turns[bag] = bag->LocalEulerAngles().z;
            }
        }
        Run(1);
    }
    const std::vector<std::vector<int>> batches = rain->BatchPoints();
    EXPECT_EQ(batches.size(), 16u) << "at 0, 0.64, ... 9.6 s of the rain";
    int shared = 0;
    std::set<int> used;
    for (std::size_t b = 0; b < batches.size(); ++b) {
        ASSERT_EQ(batches[b].size(), 2u);
        EXPECT_NE(batches[b][0], batches[b][1]) << "batch " << b;
        for (int p : batches[b]) {
            EXPECT_GE(p, 1);
            EXPECT_LE(p, 5);
            used.insert(p);
        }
        if (b > 0) {
            for (int p : batches[b]) shared += p == batches[b - 1][0] || p == batches[b - 1][1];
        }
    }
    EXPECT_GT(shared, 0) << "consecutive batches are free to use the same point";
    EXPECT_EQ(used.size(), 5u) << "every point is used";
    RunSeconds(2.0f);
    EXPECT_EQ(rain->BatchPoints().size(), 16u) << "no batch once the page is hidden";
}

// The rain draws from the run's seeded random source: the same seed rains the same bags,
// another seed other ones.
TEST_F(RedRainTest, TheRunsSeedDecidesWhereTheBagsFall) {
    auto rainWithSeed = [&](std::uint64_t seed) {
        Panel_Red* dialog = Open(4);
        Rt().GetRandom().Seed(seed);
        RainToTheEnd(dialog);
        std::vector<std::vector<int>> points = Rain(dialog)->BatchPoints();
        TapPart(dialog, "Btn_rain_close");
        RunSeconds(0.6f);
        return points;
    };
    const auto first = rainWithSeed(11);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(rainWithSeed(11), first);
    EXPECT_NE(rainWithSeed(12), first);
}

// A bag that has fallen to the height of `bottom` goes back to the queue, and the next
// batches take the queued bags before building new ones.
TEST_F(RedRainTest, FallenBagsAreReused) {
    Panel_Red* dialog = Open(4);
    ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_RAIN; }, 3.5f));
    RainBag* rain = Rain(dialog);
    ASSERT_NE(rain, nullptr);
    const zp::Ref<zp::Node> first = rain->mCreates.front();
    const float x = first->LocalPosition().x;
    EXPECT_TRUE(rain->mObjects.empty());
    RunSeconds(RainBag::kFallSeconds + 0.05f);
    ASSERT_TRUE(first);
    EXPECT_FLOAT_EQ(first->LocalPosition().y, rain->bottom->LocalPosition().y) << "it fell to the bottom's height";
    EXPECT_FLOAT_EQ(first->LocalPosition().x, x) << "straight down";
    bool queued = false;
    for (const auto& bag : rain->mObjects) queued |= bag == first;
    EXPECT_TRUE(queued) << "and waits for the next batch";

    RainToTheEnd(dialog);
    // 32 bags fell; at most six batches are in the air at once.
    EXPECT_LE(rain->BagsBuilt(), 14);
    EXPECT_GE(rain->BagsBuilt(), 10);
    int copies = 0;
    for (zp::Node* child : dialog->Page(Panel_Red::PAGE_RAIN)->Children()) copies += child->Name() == "rain_Item(Clone)";
    EXPECT_EQ(copies, rain->BagsBuilt()) << "every bag built stays on the page for reuse";
}

// A tapped bag bursts into its particles and shrinks to 0.1 in 0.5 s, then hides; its fall
// still ends in the queue, and reused it comes back whole.
TEST_F(RedRainTest, ATappedBagBurstsAndShrinks) {
    Panel_Red* dialog = Open(4);
    ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_RAIN; }, 3.5f));
    RainBag* rain = Rain(dialog);
    RunSeconds(1.2f);  // well inside the screen
    const zp::Ref<zp::Node> bag = rain->mCreates.front();
    ASSERT_TRUE(bag);
    zp::Node* burst = bag->Child(0);
    ASSERT_FALSE(burst->ActiveSelf());
    Tap(bag.Get());
    ASSERT_TRUE(burst->ActiveInHierarchy()) << "the tap reached the bag";
    auto* particles = burst->GetComponent<zp::ParticleSystem>();
    ASSERT_NE(particles, nullptr);
    EXPECT_GT(particles->ParticleCount(), 0) << "it bursts";
    Run(2);
    EXPECT_LT(bag->LocalScale().x, RainBag::kBagScale) << "and shrinks";
    const float scaleWhileShrinking = bag->LocalScale().x;
    Tap(bag.Get());
    EXPECT_LE(bag->LocalScale().x, scaleWhileShrinking) << "a second tap does not start it again";
    RunSeconds(0.45f);
    EXPECT_NEAR(bag->LocalScale().x, RainBag::kBurstScale, 1e-4f);
    EXPECT_FALSE(bag->ActiveSelf()) << "then hides";

    ASSERT_TRUE(RunUntil([&] {
        for (const auto& queued : rain->mObjects) {
            if (queued == bag) return true;
        }
        return false;
    }, RainBag::kFallSeconds)) << "the hidden bag still goes back to the queue";
    ASSERT_TRUE(RunUntil([&] { return bag->ActiveSelf(); }, 2)) << "and is taken again";
    EXPECT_FLOAT_EQ(bag->LocalScale().x, RainBag::kBagScale);
    EXPECT_FALSE(burst->ActiveSelf()) << "without its old burst";
}

// A bag tapped just before it lands is queued while it still shrinks; taken again at once, it
// falls whole and stays on the screen.
TEST_F(RedRainTest, ABagTappedJustBeforeItLandsComesBackWhole) {
    Panel_Red* dialog = Open(4);
    ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_RAIN; }, 3.5f));
    RainBag* rain = Rain(dialog);
    const zp::Ref<zp::Node> bag = rain->mCreates.front();
    RunSeconds(RainBag::kFallSeconds - 0.1f);
    rain->doClickBag(bag.Get());
    ASSERT_TRUE(RunUntil([&] { return !rain->mObjects.empty() && rain->mObjects.front() == bag; }, 0.3f));
    rain->CreateBatch();
    ASSERT_EQ(rain->mCreates.front(), bag) << "the first bag queued is the first taken";
    RunSeconds(RainBag::kBurstSeconds + 0.1f);
    EXPECT_TRUE(bag->ActiveSelf()) << "its old shrinking does not hide it";
    EXPECT_FLOAT_EQ(bag->LocalScale().x, RainBag::kBagScale);
}

// The rain pays the row of the larger of the balance and 66, however many bags were tapped.
TEST_F(RedRainTest, TheResultIsTheRowOfTheLargerOfTheBalanceAnd66) {
    ASSERT_NE(Yuan(RowAt(12.5f)), Yuan(RowAt(66))) << "the table tells the two balances apart";
    ASSERT_NE(Yuan(RowAt(80)), Yuan(RowAt(66)));
    struct Case {
        float balance;
        float drawnAt;
    };
    for (const Case c : {Case{12.5f, 66}, Case{80, 80}}) {
        SCOPED_TRACE(c.balance);
        DataManager::setCurrentMoney(c.balance);
        Panel_Red* dialog = Open(4);
        RainToTheEnd(dialog);
        EXPECT_EQ(TextOf(dialog, "rain_reward"), Yuan(RowAt(c.drawnAt)));
        TapPart(dialog, "Btn_rain_close");
        RunSeconds(0.6f);
        ASSERT_EQ(Dialog(), nullptr);
    }
}

// "Btn_rain_close" leaves without a video and without a credit.
TEST_F(RedRainTest, ClosingTheResultCreditsNothing) {
    DataManager::setCurrentMoney(3.0f);
    Panel_Red* dialog = Open(4);
    RainToTheEnd(dialog);
    const int videos = Ads().VideosShown();
    const int credits = game->Analytics().EventsNamed("rain_game_rv_show");
    TapPart(dialog, "Btn_rain_close");
    RunSeconds(0.6f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 3.0f);
    EXPECT_EQ(Ads().VideosShown(), videos);
    EXPECT_EQ(Events("rain_game_rv_show"), credits);
    EXPECT_EQ(FindNode("FlyNumber"), nullptr) << "nothing flies to the balance";
}

// No video ready: the tip, the result page stays; a video that is never granted pays
// nothing either, and the player can still close.
TEST_F(RedRainTest, WithoutAGrantedVideoTheResultStaysUnpaid) {
    DataManager::setCurrentMoney(3.0f);
    Grant(false);
    Panel_Red* dialog = Open(4);
    RainToTheEnd(dialog);
    const int videos = Ads().VideosShown();
    TapPart(dialog, "Btn_ran_open");
    EXPECT_EQ(Ads().VideosShown(), videos + 1);
    RunSeconds(20.0f);  // the video ran out unwatched
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_RESULT);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 3.0f);
    EXPECT_EQ(Events("rain_game_rv_show"), 0);

    NoVideoReady();
    TapPart(dialog, "Btn_ran_open");
    EXPECT_EQ(LastTip(), "没有广告");
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_RESULT) << "the page stays for another try";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 3.0f);
    TapPart(dialog, "Btn_rain_close");
    RunSeconds(0.6f);
    EXPECT_EQ(Dialog(), nullptr);
}

// A reward that arrives after the player left pays nothing.
TEST_F(RedRainTest, AVideoThatEndsAfterTheDialogClosedPaysNothing) {
    DataManager::setCurrentMoney(3.0f);
    Panel_Red* dialog = Open(4);
    RainToTheEnd(dialog);
    TapPart(dialog, "Btn_ran_open");
    ASSERT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    dialog->Close();
    ASSERT_TRUE(RunUntil([&] { return !Ads().IsShowing(AdUnitId::AD_ID_REWARD()); }, 20));
    RunSeconds(0.5f);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 3.0f);
}

TEST_F(RedRainTest, ALocationWithoutAPageOpensAnEmptyDialog) {
    Panel_Red* dialog = Open(static_cast<int>(RewardLocation::rv_turntable));
    ASSERT_NE(dialog, nullptr);
    RunSeconds(4.0f);
    EXPECT_EQ(PageShown(dialog), -1) << "no page shows";
    EXPECT_EQ(Ads().VideosShown(), 0);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.0f);
}

// The locked packets: title, coins at their rate, the way out after 3 s (none for the new
// player's packet), opened by a video into the opened page, which draws the row at the
// balance, pays it and counts the opened packet; the board hears of it as the dialog closes.
TEST_F(RedRainTest, TheLockedPacketsOfTheOtherLocations) {
    struct Case {
        RewardLocation location;
        const char* title;
        float coinRate;
        bool wayOut;
    };
    const Case cases[] = {
        {RewardLocation::rv_new_user, "新人红包", 20, false}, {RewardLocation::rv_levelpass, "通关红包", 5, true},
        {RewardLocation::rv_big_redpack, "大额红包", 10, true}, {RewardLocation::rv_super_redpack, "超级红包", 20, true},
        {RewardLocation::rv_quest, "任务完成", 10, true},      {RewardLocation::rv_flychest, "飞行宝箱", 10, true},
    };
    float balance = 1.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        DataManager::setCurrentMoney(balance);
        const int opened = DataManager::getRedBagOpen();
        Panel_Red* dialog = Open(static_cast<int>(c.location));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_LOCK);
        EXPECT_EQ(TextOf(dialog, "lock_red_title"), c.title);
        ASSERT_TRUE(Visible(dialog, "Effect_jinbi")) << "coins fall";
        EXPECT_FLOAT_EQ(dialog->m_Effect_jinbi->emissionRate, c.coinRate);
        RunSeconds(1.0f);
        EXPECT_GT(dialog->m_Effect_jinbi->ParticleCount(), 0);
        EXPECT_FALSE(Visible(dialog, "Btn_lock_close"));
        RunSeconds(2.1f);
        EXPECT_EQ(Visible(dialog, "Btn_lock_close"), c.wayOut);

        const RewardInfo row = RowAt(balance);
        TapPart(dialog, "Btn_lock_open");
        EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_LOCK) << "until the video has paid";
        ASSERT_TRUE(RunUntil([&] { return PageShown(dialog) == Panel_Red::PAGE_OPEN; }, 20));
        EXPECT_EQ(TextOf(dialog, "open_reward_value"), Yuan(row));
        EXPECT_EQ(TextOf(dialog, "open_leave_money"), "下载并体验广告产品，可极速增加红包进度");
        EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), zp::FormatFixed(balance + row.reward.ToDouble(), 2));
        EXPECT_EQ(DataManager::getRedBagOpen(), opened + 1);
        RunSeconds(0.5f);
        TapPart(dialog, "Btn_open_close");
        ASSERT_NE(FindNode("FlyNumber"), nullptr) << "the credit flies to the balance";
        RunSeconds(3.0f);
        EXPECT_EQ(Dialog(), nullptr);
        balance = DataManager::getCurrentMoney();
    }
}

// The locked page's close leaves without a video and without a credit.
TEST_F(RedRainTest, TheLockedPagesCloseLeavesUnpaid) {
    DataManager::setCurrentMoney(1.0f);
    Panel_Red* dialog = Open(static_cast<int>(RewardLocation::rv_levelpass));
    RunSeconds(3.1f);
    TapPart(dialog, "Btn_lock_close");
    RunSeconds(0.6f);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.0f);
    EXPECT_EQ(Ads().VideosShown(), 0);
}

TEST_F(RedRainTest, WithoutAVideoTheLockedPacketStaysLocked) {
    DataManager::setCurrentMoney(1.0f);
    NoVideoReady();
    Panel_Red* dialog = Open(static_cast<int>(RewardLocation::rv_big_redpack));
    TapPart(dialog, "Btn_lock_open");
    EXPECT_EQ(LastTip(), "没有广告");
    RunSeconds(1.0f);
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_LOCK);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 1.0f);
    EXPECT_EQ(DataManager::getRedBagOpen(), 0);
}

// The opened-at-once location pays its row as it opens, without a video.
TEST_F(RedRainTest, ThePuzzleSplitOpensOnTheOpenedPage) {
    DataManager::setCurrentMoney(1.0f);
    const RewardInfo row = RowAt(1.0f);
    Panel_Red* dialog = Open(static_cast<int>(RewardLocation::rv_puzzle_split));
    EXPECT_EQ(PageShown(dialog), Panel_Red::PAGE_OPEN);
    EXPECT_EQ(TextOf(dialog, "open_reward_value"), Yuan(row));
    EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), zp::FormatFixed(1.0 + row.reward.ToDouble(), 2));
    EXPECT_EQ(DataManager::getRedBagOpen(), 1);
    EXPECT_EQ(Ads().VideosShown(), 0);
}

} // namespace
} // namespace gametest
