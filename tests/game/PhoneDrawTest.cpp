// The phone-fragment draw on the real game: its rules as tables (the rolls, the table a
// balance and a stock of fragments choose, what the task buttons and the play area show), a
// property over many seeded draws, the panel opened from the board with a draw that lights the
// wheel lap by lap and ends on its prize, every button, the tips that wait for a free screen,
// the district picker over the packaged list, and the shipping address kept across a restart.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "backend/HttpWithdrawal.h"
#include "economy/LogisticsAddress.h"
#include "economy/phone/AddressView.h"
#include "economy/phone/Panel_Phone.h"
#include "economy/phone/PhoneRules.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LayerMgr.h"
#include "state/DataManager.h"

#include "platform/core/Random.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <cmath>
#include <map>
#include <set>

namespace gametest {
namespace {

// --- the rules ---

TEST(PhoneRules, EveryTableSumsToAHundredAndRollsLandWhereTheWeightsSay) {
    // The roll handed to PickSlot runs to 100, so a table that summed to less would send its
    // highest rolls to the fallback slot, and one that summed to more would cut weight from its
    // last slots.
    for (int t = 0; t < 5; ++t) {
        int sum = 0;
        for (int w : phone::Table(t)) sum += w;
        EXPECT_EQ(sum, 100) << "table " << t;
    }
    // PickSlot takes the first slot whose running sum is at least the roll. The boundary values
    // matter: 20 must still be slot 0 and 21 must pass slot 1, whose sum is also 20. A strict
    // comparison would shift every prize by one point.
    EXPECT_EQ(phone::PickSlot(phone::GetRange0, 100), 7) << "the last point of the first table";
    EXPECT_EQ(phone::PickSlot(phone::GetRange0, 20), 0) << "the first slot's running sum reaches 20";
    EXPECT_EQ(phone::PickSlot(phone::GetRange0, 21), 2) << "slot 1 weighs nothing, so 21 goes on to slot 2";
    EXPECT_EQ(phone::PickSlot(phone::GetRange0, 1), 0);
    // Roll 1 is the lowest point of a table, so landing on slot 5 means slots 0 to 4 weigh nothing
    // here.
    EXPECT_EQ(phone::PickSlot(phone::GetRange4, 1), 5) << "the last table only thanks the player";
    EXPECT_EQ(phone::PickSlot(phone::GetRange0, 101), phone::kFallbackSlot) << "past every sum: the fallback slot";
}

TEST(PhoneRules, TheBalanceAtTwoDecimalsAndTheFragmentsChooseTheTable) {
    struct Case {
        float balance, fragments;
        int table;
    };
    // Below a balance of 99.8 the stock picks table 0 (under 3 fragments), 1 (3 to 7.5) or 2
    // (above 7.5). From 99.8 on it picks 3 (up to 7.5) or 4 (above). Both stock edges belong to
    // different sides: 3 already counts as table 1, while 7.5 is still table 1 or 3. The balance
    // is rounded before it is compared, so 99.799 becomes 99.80 and moves from table 1 to 3.
    const Case cases[] = {
        {0, 0, 0},       {50, 2.9f, 0},   {50, 3, 1},       {99.79f, 7.5f, 1}, {99.8f, 7.5f, 3},
        {99.79f, 7.6f, 2}, {99.8f, 7.6f, 4}, {150, 0, 3},    {99.799f, 7.5f, 3} /* 99.80 at two decimals */,
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.balance << " yuan, " << c.fragments << " fragments");
        EXPECT_EQ(phone::TableFor(c.balance, c.fragments), c.table);
    }
}

TEST(PhoneRules, TheTaskButtonsAndThePlayAreaFollowTheCounters) {
    struct Case {
        int chances, videos, merged, credits;
        const char* videoLabel;
        const char* videoSprite;
        const char* redLabel;
        const char* redSprite;
        const char* redCaption;
        phone::PlayArea area;
    };
    using phone::PlayArea;
    // The rows pin down the precedence. A chance makes the area Play whatever the other counters
    // say. Without one, fewer than 3 videos means Locked; at 3 videos it is Play below 30 red
    // packets and Tomorrow from 30 on. For the red-packet button a credit wins over the finished
    // state: 31 packets with 1 credit can still be claimed, 31 with none is done. The caption
    // counts whole tens and stops at 3, so 29 reads 2 and 31 reads 3.
    const Case cases[] = {
        {1, 0, 1, 0, "可领取", "ic_zp_lq", "未完成", "ic_zp_wwc", "打开10个红包(0/3)", PlayArea::Play},
        {0, 0, 1, 0, "可领取", "ic_zp_lq", "未完成", "ic_zp_wwc", "打开10个红包(0/3)", PlayArea::Locked},
        {0, 2, 10, 1, "可领取", "ic_zp_lq", "可领取", "ic_zp_lq", "打开10个红包(1/3)", PlayArea::Locked},
        {0, 3, 29, 0, "已完成", "ic_zp_wwc", "未完成", "ic_zp_wwc", "打开10个红包(2/3)", PlayArea::Play},
        {0, 3, 30, 0, "已完成", "ic_zp_wwc", "已完成", "ic_zp_wwc", "打开10个红包(3/3)", PlayArea::Tomorrow},
        {0, 3, 31, 1, "已完成", "ic_zp_wwc", "可领取", "ic_zp_lq", "打开10个红包(3/3)", PlayArea::Tomorrow},
        {2, 3, 31, 0, "已完成", "ic_zp_wwc", "已完成", "ic_zp_wwc", "打开10个红包(3/3)", PlayArea::Play},
        {0, 1, 30, 0, "可领取", "ic_zp_lq", "已完成", "ic_zp_wwc", "打开10个红包(3/3)", PlayArea::Locked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.chances << " v=" << c.videos << " m=" << c.merged << " r=" << c.credits);
        const phone::TaskButton video = phone::VideoTask(c.videos);
        EXPECT_EQ(video.label, c.videoLabel);
        EXPECT_EQ(video.sprite, c.videoSprite);
        EXPECT_EQ(video.caption, "观看视频(" + std::to_string(c.videos) + "/3)");
        const phone::TaskButton red = phone::RedPacketTask(c.merged, c.credits);
        EXPECT_EQ(red.label, c.redLabel);
        EXPECT_EQ(red.sprite, c.redSprite);
        EXPECT_EQ(red.caption, c.redCaption);
        // Credits are not passed in, so an unclaimed credit does not keep the area from Tomorrow;
        // the row with 31 packets and 1 credit shows this.
        EXPECT_EQ(phone::PlayAreaFor(c.chances, c.videos, c.merged), c.area);
    }
}

TEST(PhoneRules, ThePopUpsWriteTheirNumbersPlainly) {
    EXPECT_EQ(phone::FragmentsWonText(0.5f), "获得华为P40手机碎片0.5");
    EXPECT_EQ(phone::FragmentsWonText(2), "获得华为P40手机碎片2");
    // The subtraction 10 - 0.7f is inexact in binary, so the text has to be rounded to read 9.3.
    // Fragments drop needless decimals (2, not 2.0), while the cash left keeps two.
    EXPECT_EQ(phone::FragmentsLeftText(0.7f), "还差9.3个碎片即可兑换手机") << "no float noise in the text";
    EXPECT_EQ(phone::CashWonText(), "获得0.01元");
    // The cash goal is 100 yuan: 100 - 12.5 gives 87.50, and a balance of 130 is held at 0.00.
    EXPECT_EQ(phone::CashLeftText(12.5f), "还差87.50元即可提现");
    EXPECT_EQ(phone::CashLeftText(130), "还差0.00元即可提现") << "never a negative amount left";
    EXPECT_EQ(phone::ExchangeText(8.5f), "华为P40 手机碎片8.5/10");
}

// Every reachable stock of fragments, at balances on both sides of 99.8, drawn from over and
// over with the panel's own choice and award: the stock never passes 8.5, so the tenth
// fragment (the phone) is never reached.
TEST(PhoneRules, AHundredThousandSeededDrawsNeverPassEightAndAHalfFragments) {
    zp::test::ScopedGameServices services;
    // The fixed seed makes each run draw the same sequence, so a failure can be repeated.
    zp::Random random(20240817);
    // 99.79 and 99.8 sit on either side of the balance edge, so each stock is tried against the
    // tables of both sides.
    const float balances[] = {0, 12.5f, 99.79f, 99.8f, 250};
    // Reachable stocks: sums of the fragment prizes (0.2, 0.5, 1, 2) from 0, found by walking.
    std::set<int> reachable{0};
    // A worklist walk over stocks counted in whole tenths. Integers let the set recognise equal
    // stocks reached by different paths, such as 0.2 + 0.5 and 0.5 + 0.2, both 7; float sums could
    // differ in their last bits and be stored twice.
    std::vector<int> open{0};
    while (!open.empty()) {
        const int tenths = open.back();
        open.pop_back();
        for (float balance : balances) {
            const phone::Weights& weights = phone::Table(phone::TableFor(balance, static_cast<float>(tenths) / 10));
            for (int slot = 0; slot < phone::kSlots; ++slot) {
                const phone::Prize prize = phone::PrizeOf(slot);
                // Slots of weight 0 can't be drawn, and following them would add stocks no player
                // can hold. Prizes of other kinds leave the stock as it is.
                if (weights[static_cast<std::size_t>(slot)] == 0 || prize.kind != phone::PrizeKind::Fragments) continue;
                // Rounding is needed because a product a hair under a whole number would be cut to
                // the tenth below by a plain cast.
                const int next = tenths + static_cast<int>(std::lround(prize.fragments * 10));
                // A stock is queued only when the set did not hold it yet, so each is expanded
                // once. The walk ends because tables stop paying fragments at high stocks.
                if (reachable.insert(next).second) open.push_back(next);
            }
        }
    }
    // At 8.5 the choice is table 2 or 4, depending on the balance. Since nothing larger was found,
    // neither can pay a fragment prize; giving a fragment slot there any weight would raise this
    // maximum and could bring the phone within reach.
    EXPECT_EQ(*reachable.rbegin(), 85) << "the largest stock there can be";

    int draws = 0;
    float most = 0;
    // The count is checked only between full passes, so every pair of stock and balance gets the
    // same number of draws and the total may end above 100000.
    while (draws < 100000) {
        for (int start : reachable) {
            for (float balance : balances) {
                DataManager::setCurrentMoney(balance);
                DataManager::setCurrentDebris(static_cast<float>(start) / 10);
                // A player keeps drawing from here until the draws stop paying fragments.
                for (int i = 0; i < 12; ++i, ++draws) {
                    // Balance and stock are read back for each draw, so whatever the last award
                    // changed decides the next table. A run from 7.4 can thus cross 7.5 and switch
                    // tables on the way.
                    const phone::Draw draw = phone::ChooseDraw(DataManager::getCurrentMoney(), DataManager::getCurrentDebris(), random);
                    ASSERT_GE(draw.laps, 2);
                    ASSERT_LE(draw.laps, 3);
                    // Called on the class, with no panel open: the payment depends only on the
                    // slot and the stored values.
                    Panel_Phone::Award(draw.slot);
                    const float held = DataManager::getCurrentDebris();
                    most = std::max(most, held);
                    // The small allowance covers float error from adding prizes such as 0.2
                    // repeatedly. The next check has none, as the stock must stay strictly below
                    // the phone's price.
                    ASSERT_LE(held, 8.5f + 1e-4f) << "from " << start / 10.0 << " at " << balance << " yuan";
                    ASSERT_LT(held, phone::kFragmentsForPhone);
                }
            }
        }
    }
    EXPECT_GE(draws, 100000);
    EXPECT_FLOAT_EQ(most, 8.5f) << "the limit is reached, so the walk covered the edge";
}

// --- the panel in the game ---

class PhoneDrawTest : public GameTest {
protected:
    void SetUp() override {
        StartGame();
        // A failed assertion here keeps the test body from running, so the tests may rely on the
        // game having started fully.
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10));
        RunSeconds(0.5f);  // every ad placement has loaded
    }
    zp::sdk::LocalAdMediation& Ads() { return game->Ads(); }
    // Looked up anew on every call. Null means the panel is not registered, which is how the tests
    // tell that it has closed. A pointer kept from an earlier call must not be used after that.
    Panel_Phone* Phone() {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_Phone);
        return it == panels.end() ? nullptr : static_cast<Panel_Phone*>(it->second.Get());
    }
    Panel_Phone* Open() {
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Phone>();
        // The opening needs some game time before the panel can be found and tapped. The result
        // may still be null, so callers assert on it.
        RunSeconds(0.6f);
        return Phone();
    }
    // Null stands both for a closed panel and for a name the skin does not hold. Visible turns
    // either into false, so when a part is renamed its name has to be changed in the tests as
    // well.
    zp::Node* Part(std::string_view name) {
        Panel_Phone* panel = Phone();
        return panel && panel->skin() ? panel->skin()->Find(name) : nullptr;
    }
    bool Visible(std::string_view name) {
        zp::Node* node = Part(name);
        return node && node->ActiveInHierarchy();
    }
    std::string TextOf(std::string_view name) {
        zp::Node* node = Part(name);
        auto* text = node ? node->GetComponent<zp::Text>() : nullptr;
        // The placeholder lets a comparison fail with the name of the part in its message instead
        // of crashing on a null.
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    std::string SpriteOf(std::string_view name) {
        zp::Node* node = Part(name);
        auto* image = node ? node->GetComponent<zp::Image>() : nullptr;
        return image ? image->Sprite() : "<no image>";
    }
    // Void because gtest's fatal assertions need it; a failure leaves only this helper and the
    // test goes on. The part must be on screen, since the tap goes through the pointer. Hidden
    // buttons are reached through the panel's OnClick instead.
    void TapPart(std::string_view name) {
        zp::Node* node = Part(name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    // The lit slot (the toggle that is on), -1 when none or more than one.
    int LitSlot() {
        Panel_Phone* panel = Phone();
        if (!panel) return -1;
        int lit = -1;
        for (std::size_t i = 0; i < panel->m_AllToggle.size(); ++i) {
            if (!panel->m_AllToggle[i]->IsOn()) continue;
            // A second lit slot gives -1 too, so any result from 0 up proves that exactly one is
            // on.
            if (lit >= 0) return -1;
            lit = static_cast<int>(i);
        }
        return lit;
    }
    // The texts of the tips on screen.
    std::vector<std::string> Tips() {
        std::vector<std::string> out;
        zp::Node* layer = LayerMgr::GetInstance()->Layer(LayerType::Tips);
        if (!layer) return out;
        for (zp::Text* text : layer->GetComponentsInChildren<zp::Text>(false)) {
            if (!text->text.empty()) out.push_back(text->text);
        }
        return out;
    }
    // Tips that wait for a free screen are dropped while another shows, so a test that expects one
    // of them has to call this first. It also makes sure a tip found later is a new one.
    void ClearTips() {
        RunSeconds(4.0f);
        ASSERT_TRUE(Tips().empty()) << "the earlier tips are gone";
    }
    bool TipShown(const std::string& text) {
        const std::vector<std::string> tips = Tips();
        return std::find(tips.begin(), tips.end(), text) != tips.end();
    }
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }
    // Writes the stored counters only. Call it before opening the panel, or follow it with Refresh
    // when the panel is already open and its display matters.
    void SetCounters(int chances, int videos, int merged, int credits) {
        DataManager::setCurrentLottery(chances);
        DataManager::setShowVideoNum(videos);
        DataManager::setMergaRedNum(merged);
        DataManager::setRedMergaLotteryNum(credits);
    }
    // Runs the draw to its end, recording each change of the lit slot.
    std::vector<std::pair<int, float>> RunTheDraw() {
        std::vector<std::pair<int, float>> lit;
        // The limit is 480 frames, 8 s at 60 frames a second. The longest draw from slot 0, 3 laps
        // and slot 7, takes 31 steps of 0.15 s, about 4.7 s, so reaching the limit means the draw
        // did not end. The panel must stay open throughout, as it is read each frame.
        for (int i = 0; i < 60 * 8 && !Phone()->Play_Open; ++i) {
            Run(1);
            const int now = LitSlot();
            // Only changes are stored, so a slot lit for nine frames is one entry. The time is
            // that of the first frame on which the change was seen, hence exact to about a frame.
            if (lit.empty() || lit.back().first != now) lit.emplace_back(now, Now());
        }
        RunSeconds(0.4f);  // the pop-up has popped in
        return lit;
    }
};

TEST_F(PhoneDrawTest, AFreeDrawFromTheBoardLightsTheWheelLapByLapAndEndsOnItsPrize) {
    ASSERT_EQ(DataManager::getCurrentLottery(), 1) << "a new player has one free draw";
    zp::Node* entry = FindNode("Btn_Phone");
    ASSERT_NE(entry, nullptr);
    entry->SetActive(true);  // the remote configuration decides whether the board offers it
    RunSeconds(0.1f);
    Tap(entry);
    RunSeconds(0.6f);
    Panel_Phone* panel = Phone();
    ASSERT_NE(panel, nullptr) << "the board's button opens the draw";
    EXPECT_EQ(panel->_maskStyle, PanelMgr::PanelMaskSytle::Translucence);
    ASSERT_EQ(panel->m_AllToggle.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        auto* caption = ComponentEx::SeachTrs<zp::Text>(panel->m_AllToggle[i]->GetNode(), "Text_Prize");
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->text, phone::kCaptions[i]);
    }
    EXPECT_EQ(TextOf("Play_Nub"), "1次");
    EXPECT_TRUE(Visible("Play_Text"));
    EXPECT_FALSE(Visible("Prize_Image"));
    EXPECT_EQ(TextOf("Exchange_Text"), "华为P40 手机碎片0/10");
    // The light starts on slot 0, which the step count further down relies on.
    EXPECT_EQ(LitSlot(), 0);

    TapPart("Btn_Play");
    EXPECT_EQ(DataManager::getCurrentLottery(), 0) << "the free chance is spent";
    EXPECT_EQ(Events("phone_click_inside"), 1);
    ASSERT_FALSE(panel->Play_Open) << "a draw runs";
    // The result is already fixed when the light starts to move, so it can be copied here and
    // compared with where the light stops.
    const phone::Draw draw = panel->CurrentDraw();
    const int videos = Ads().VideosShown();
    TapPart("Btn_Play");
    // The video count is the telling sign: the tap found no chance left and videos still to watch,
    // a state in which Play would otherwise show a video.
    EXPECT_EQ(Ads().VideosShown(), videos) << "no second draw, and no video, while one runs";

    const std::vector<std::pair<int, float>> lit = RunTheDraw();
    ASSERT_TRUE(panel->Play_Open) << "the draw ended";
    // Keeps the loop below from passing on an empty or broken record. The shortest draw, 2 laps to
    // slot 0, already gives 16 steps and 17 entries.
    ASSERT_GE(lit.size(), 10u);
    // One slot lit at a time, each the next round the wheel, 0.15 s apart.
    for (std::size_t i = 1; i < lit.size(); ++i) {
        ASSERT_GE(lit[i].first, 0) << "exactly one slot is lit";
        EXPECT_EQ(lit[i].first, (lit[i - 1].first + 1) % 8) << "step " << i;
        // The first interval is left out because slot 0 was lit before the draw and the first step
        // lights it again, so its entry does not mark the start of a step. Later ones may be off
        // by a frame and a half, 0.025 s, as changes are seen only once a frame.
        if (i >= 2) {
            EXPECT_NEAR(lit[i].second - lit[i - 1].second, 0.15f, 1.5f / 60) << "step " << i;
        }
    }
    EXPECT_EQ(lit.back().first, draw.slot) << "it stops on the drawn slot";
    const std::size_t steps = lit.size() - 1;  // slots passed after the start
    // With 2 laps and slot 3 this is 8 * 2 + 3 = 19 steps, and 19 % 8 is slot 3 again. The formula
    // holds only for a draw that starts at slot 0.
    EXPECT_EQ(steps, static_cast<std::size_t>(8 * draw.laps + draw.slot)) << "from slot 0, " << draw.laps << " laps";
    EXPECT_EQ(panel->m_Num, draw.slot);

    // The draw is not forced to a given slot, so the checks follow the prize that came up. A prize
    // that is neither fragments nor cash opens no pop-up.
    const phone::Prize prize = phone::PrizeOf(draw.slot);
    if (prize.kind == phone::PrizeKind::Fragments) {
        // The stock was 0 before this draw, so the prize alone is the whole stock, and the texts
        // and the slider can be checked against it.
        EXPECT_FLOAT_EQ(DataManager::getCurrentDebris(), prize.fragments);
        EXPECT_TRUE(Visible("Prize_Image"));
        EXPECT_EQ(SpriteOf("Prize_Bg_Image"), "pop_p30");
        EXPECT_EQ(TextOf("Congratulations_Text"), phone::FragmentsWonText(prize.fragments));
        EXPECT_EQ(TextOf("Stillbad_Text"), phone::FragmentsLeftText(prize.fragments));
        EXPECT_EQ(TextOf("Exchange_Text"), phone::ExchangeText(prize.fragments));
        // The slider counts ten for each fragment: 0.5 fragments read 5, and the full ten would
        // read 100.
        EXPECT_FLOAT_EQ(panel->ExchangeSlider->Value(), prize.fragments * 10);
    } else if (prize.kind == phone::PrizeKind::Cash) {
        EXPECT_TRUE(Visible("Prize_Image"));
        EXPECT_EQ(SpriteOf("Prize_Bg_Image"), "pop_honbao");
    } else {
        EXPECT_FALSE(Visible("Prize_Image"));
    }
    if (Visible("Prize_Image")) {
        TapPart("Btn_Prize_Continue");
        EXPECT_FALSE(Visible("Prize_Image"));
    }
    EXPECT_TRUE(Visible("Lockmtmp")) << "no chance left and videos to watch: the video lock shows";
    TapPart("Btn_Close");
    RunSeconds(0.7f);
    EXPECT_EQ(Phone(), nullptr);
}

TEST_F(PhoneDrawTest, TheNextDrawStartsWhereTheLastStoppedAndACutShortDrawStillPays) {
    // Two chances, so the second draw needs no video.
    SetCounters(2, 0, 1, 0);
    Panel_Phone* panel = Open();
    ASSERT_NE(panel, nullptr);
    TapPart("Btn_Play");
    RunTheDraw();
    const int stopped = panel->m_Num;
    TapPart("Btn_Prize_Close");
    if (Visible("Prize_Image")) TapPart("Btn_Prize_Close");

    TapPart("Btn_Play");
    ASSERT_FALSE(panel->Play_Open);
    const phone::Draw second = panel->CurrentDraw();
    // Read after the tap but before the draw ends. For a fragment prize, the sum checked at the
    // end therefore also shows that the tap itself had not paid yet.
    const float before = DataManager::getCurrentDebris();
    // Steps come every 0.15 s. At 0.2 s the first has happened and the second, due at 0.30 s, has
    // not; another 0.15 s leads to 0.35 s, between the second and the third at 0.45 s. Changing
    // the step time means changing both waits.
    RunSeconds(0.2f);
    EXPECT_EQ(LitSlot(), stopped) << "the first step lights the slot it stopped on";
    RunSeconds(0.15f);
    EXPECT_EQ(LitSlot(), (stopped + 1) % 8) << "and the light goes on from there";
    // Closed mid-draw: what it had drawn is still the player's.
    TapPart("Btn_Close");
    RunSeconds(0.7f);
    EXPECT_EQ(Phone(), nullptr);
    // The drawn result was copied, since the panel is gone by now. For a prize of another kind the
    // expected gain is its fragments value, so that must be 0.
    EXPECT_FLOAT_EQ(DataManager::getCurrentDebris(), before + phone::PrizeOf(second.slot).fragments);
}

TEST_F(PhoneDrawTest, TheCountersDecideWhatThePanelShows) {
    struct Case {
        int chances, videos, merged, credits;
        const char* shown;  // the part of the play area on screen
        const char* lockLabel;
        const char* redCaption;
    };
    // One row for each state of the play area, plus a second way to Play: in the third row no
    // chance is left, but the videos are used up and 12 red packets are still below 30.
    const Case cases[] = {
        {1, 0, 1, 0, "Play_Text", "可领取", "打开10个红包(0/3)"},
        {0, 1, 1, 0, "Lockmtmp", "可领取", "打开10个红包(0/3)"},
        {0, 3, 12, 0, "Play_Text", "已完成", "打开10个红包(1/3)"},
        {0, 3, 30, 0, "Tomorrow_Text", "已完成", "打开10个红包(3/3)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "a=" << c.chances << " v=" << c.videos << " m=" << c.merged);
        // Set while the panel is closed, so the display comes from what the panel reads as it
        // opens. The close at the end of the loop gives the next row the same start.
        SetCounters(c.chances, c.videos, c.merged, c.credits);
        ASSERT_NE(Open(), nullptr);
        for (const char* part : {"Play_Text", "Lockmtmp", "Tomorrow_Text"}) {
            EXPECT_EQ(Visible(part), std::string(part) == c.shown) << part;
        }
        EXPECT_EQ(Visible("Null_Image"), std::string(c.shown) == "Play_Text");
        EXPECT_EQ(TextOf("Text_Lock"), c.lockLabel);
        EXPECT_EQ(TextOf("Lock_Text"), "观看视频(" + std::to_string(c.videos) + "/3)");
        EXPECT_EQ(TextOf("Synthesis_Text"), c.redCaption);
        TapPart("Btn_Close");
        RunSeconds(0.7f);
    }
}

// From the default count of 1, the ninth red packet opened with a video makes it 10: one
// credit, and the red-packet task reads 1 of 3 and can be claimed.
TEST_F(PhoneDrawTest, TheNinthRedPacketOpenedWithAVideoGivesOneCredit) {
    ASSERT_EQ(DataManager::getMergaRedNum(), 1);
    DataManager::setCurrentMoney(0.5f);  // above zero: red packets open with a video
    auto redBag = [] {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(PanelName::Panel_red_bag);
        // Null while the red packet is not open; the loop uses this to wait both for its opening
        // and for its end.
        return it == panels.end() ? nullptr : it->second.Get();
    };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i + 1);
        PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_red_bag>();
        ASSERT_TRUE(RunUntil([&] { return redBag() != nullptr; }, 2));
        RunSeconds(6.0f);  // the interstitial its opening may bring has closed
        // The next video needs time to load after the last one, and without this wait the click
        // could find none ready.
        ASSERT_TRUE(RunUntil([] { return AdManager::Instance()->hasRewardAd(); }, 10)) << "a video is ready";
        redBag()->OnClick(redBag()->skin()->Find("Btn_Lock"));
        // The count starts at 1, so the first round (i = 0) waits for 2 and the ninth for 10. The
        // reward arrives only after the video, so it has to be waited for.
        ASSERT_TRUE(RunUntil([&] { return DataManager::getMergaRedNum() == i + 2; }, 10)) << "the video paid";
        RunSeconds(0.3f);
        redBag()->OnClick(redBag()->skin()->Find("Btn_open_close"));
        ASSERT_TRUE(RunUntil([&] { return redBag() == nullptr; }, 10));
        RunSeconds(6.0f);  // and the one its closing may bring
    }
    EXPECT_EQ(DataManager::getMergaRedNum(), 10);
    // The earlier eight packets gave no credit: the total is 1 after all nine, so it came with the
    // tenth count.
    EXPECT_EQ(DataManager::getRedMergaLotteryNum(), 1);
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(TextOf("Synthesis_Text"), "打开10个红包(1/3)");
    EXPECT_EQ(TextOf("Text_Synthesis"), "可领取");
    EXPECT_EQ(SpriteOf("Btn_Synthesis"), "ic_zp_lq");
}

TEST_F(PhoneDrawTest, EveryButtonDoesWhatItSays) {
    // Starting at zero chances and zero videos lets both counters be compared with the loop
    // number.
    SetCounters(0, 0, 1, 0);
    ASSERT_NE(Open(), nullptr);
    Panel_Phone* panel = Phone();

    // The video task: a chance and a watched video per video, three at most.
    for (int i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(RunUntil([] { return AdManager::Instance()->hasRewardAd(); }, 10)) << "a video is ready";
        const int shown = Ads().VideosShown();
        TapPart("Btn_Lock");
        // The video starts within the tap, but its reward comes later, which is why the counter is
        // waited for and this count is not.
        EXPECT_EQ(Ads().VideosShown(), shown + 1);
        ASSERT_TRUE(RunUntil([&] { return DataManager::getShowVideoNum() == i; }, 10));
        RunSeconds(0.1f);
        // A video from the task button adds a chance and starts no draw, unlike one started from
        // Play, which is tested further down.
        EXPECT_EQ(DataManager::getCurrentLottery(), i);
        EXPECT_TRUE(TipShown("已增加一次抽奖机会"));
        EXPECT_EQ(TextOf("Lock_Text"), "观看视频(" + std::to_string(i) + "/3)");
    }
    EXPECT_EQ(Events("phone_game_rv_show"), 3);
    EXPECT_EQ(TextOf("Text_Lock"), "已完成");
    EXPECT_EQ(SpriteOf("Btn_Lock"), "ic_zp_wwc");
    const int shown = Ads().VideosShown();
    TapPart("Btn_Lock");
    EXPECT_EQ(Ads().VideosShown(), shown) << "no fourth video";

    // The red-packet task: nothing to claim, then one credit claimed.
    ClearTips();
    TapPart("Btn_Synthesis");
    EXPECT_TRUE(TipShown("合成红包抽取手机碎片"));
    // Still the three chances from the videos: a claim without a credit adds none.
    EXPECT_EQ(DataManager::getCurrentLottery(), 3);
    // The panel is not refreshed after this, so the claim works only if the handler reads the
    // stored credit at the time of the tap.
    DataManager::setRedMergaLotteryNum(1);
    TapPart("Btn_Synthesis");
    EXPECT_EQ(DataManager::getRedMergaLotteryNum(), 0);
    EXPECT_EQ(DataManager::getCurrentLottery(), 4);
    EXPECT_TRUE(TipShown("已增加一次抽奖机会")) << "shown even with another tip on screen";
    EXPECT_EQ(TextOf("Play_Nub"), "4次");
    DataManager::setMergaRedNum(40);
    DataManager::setRedMergaLotteryNum(1);
    TapPart("Btn_Synthesis");
    EXPECT_EQ(DataManager::getRedMergaLotteryNum(), 1) << "from 40 red packets on, credits are not taken";
    // Back to 1 so that the developer button, which adds 30, gives 31.
    DataManager::setMergaRedNum(1);

    // The developer buttons (hidden in a player's build; their handlers are the same).
    panel->OnClick(Part("Btn_30"));
    EXPECT_EQ(DataManager::getMergaRedNum(), 31);
    EXPECT_EQ(TextOf("Synthesis_Text"), "打开10个红包(3/3)");
    // A stock above zero, so that clearing it can be seen.
    DataManager::setCurrentDebris(4.5f);
    panel->OnClick(Part("Btn_QK"));
    EXPECT_EQ(DataManager::getCurrentLottery(), 0);
    EXPECT_EQ(DataManager::getCurrentDebris(), 0.0f);
    EXPECT_EQ(DataManager::getMergaRedNum(), 0);
    EXPECT_EQ(DataManager::getShowVideoNum(), 0);
    // With everything at zero there are videos left to watch, and that is the locked state.
    EXPECT_TRUE(Visible("Lockmtmp")) << "the panel shows the cleared counters";

    // The address button: its tip, and the address sheet.
    ClearTips();
    TapPart("Btn_Shippingaddress");
    EXPECT_TRUE(TipShown("集齐10片碎片即可赢取P40手机"));
    EXPECT_TRUE(Visible("AddressSheet"));
    TapPart("Btn_AddressClose");
    EXPECT_FALSE(Visible("AddressSheet"));

    // Play with no chance but a video to watch: the video's draw spends no chance.
    SetCounters(0, 2, 1, 0);
    // The panel is open and still shows the cleared counters, so it has to be told of the new
    // ones.
    panel->Refresh();
    ASSERT_TRUE(RunUntil([] { return AdManager::Instance()->hasRewardAd(); }, 10)) << "a video is ready";
    TapPart("Btn_Play");
    ASSERT_TRUE(RunUntil([&] { return !panel->Play_Open; }, 10)) << "the video's draw runs";
    // The third and last video was counted, although its draw neither added a chance nor took one.
    EXPECT_EQ(DataManager::getShowVideoNum(), 3);
    EXPECT_EQ(DataManager::getCurrentLottery(), 0);
    EXPECT_EQ(Events("phone_click_inside"), 0) << "only a draw from a chance counts as a tap inside";
    RunTheDraw();
    if (Visible("Prize_Image")) TapPart("Btn_Prize_Close");
    EXPECT_FALSE(Visible("Prize_Image"));

    // No chance, no videos left, too few red packets: the tip says how to go on.
    ClearTips();
    const int videos = Ads().VideosShown();
    TapPart("Btn_Play");
    EXPECT_TRUE(TipShown("合成红包抽取手机碎片"));
    // The play area shows Play in this state, with the videos used up and fewer than 30 red
    // packets, yet a tap only brings a tip. Two checks in the handler each ask for one; the exact
    // count shows that the second was dropped.
    EXPECT_EQ(Tips().size(), 1u) << "the second check finds the screen taken";
    EXPECT_EQ(Ads().VideosShown(), videos);

    TapPart("Btn_Close");
    RunSeconds(0.7f);
    EXPECT_EQ(Phone(), nullptr);
}

TEST_F(PhoneDrawTest, TipsThatWaitForAFreeScreenAreDroppedWhileAnotherShows) {
    SetCounters(0, 3, 1, 0);
    ASSERT_NE(Open(), nullptr);
    TapPart("Btn_Synthesis");
    // Comparing the whole list checks the text and also that no other tip is on screen.
    ASSERT_EQ(Tips(), std::vector<std::string>{"合成红包抽取手机碎片"});
    TapPart("Btn_Shippingaddress");
    EXPECT_EQ(Tips(), std::vector<std::string>{"合成红包抽取手机碎片"}) << "dropped: a tip is on screen";
    TapPart("Btn_AddressClose");
    // Its own check for an empty screen also proves that the refused tip was dropped and not kept
    // to show later.
    ClearTips();
    TapPart("Btn_Shippingaddress");
    EXPECT_EQ(Tips(), std::vector<std::string>{"集齐10片碎片即可赢取P40手机"}) << "shown once the screen is free";
}

TEST_F(PhoneDrawTest, AVideoSkippedOrNotReadyChangesNothing) {
    SetCounters(0, 0, 1, 0);
    ASSERT_NE(Open(), nullptr);
    // The loaded video is skipped, and no other loads after it.
    zp::sdk::AdBehaviour b;
    // Affects later loads only: the video loaded during set-up can still be shown once, and after
    // it nothing fills. With the reward switched off, that one video ends like a skipped one.
    b.fillRate = 0.0;
    b.grantReward = false;
    Ads().ConfigureAll(b);
    const int shown = Ads().VideosShown();
    TapPart("Btn_Lock");
    ASSERT_TRUE(RunUntil([&] { return Ads().VideosShown() == shown + 1; }, 2));
    // Long enough for the skipped video to end, so the next taps are refused for want of a video
    // and not because one is still running.
    RunSeconds(5.0f);
    TapPart("Btn_Play");
    TapPart("Btn_Lock");
    RunSeconds(5.0f);
    EXPECT_EQ(Ads().VideosShown(), shown + 1) << "nothing was ready for the second and third tap";
    EXPECT_EQ(DataManager::getCurrentLottery(), 0);
    EXPECT_EQ(DataManager::getShowVideoNum(), 0);
    // Play would start a draw after a rewarded video, so this shows that neither the skipped video
    // nor the empty tap led to one.
    EXPECT_TRUE(Phone()->Play_Open) << "no draw";
}

// --- the shipping address and its picker ---

class PhoneAddressTest : public PhoneDrawTest {
protected:
    AddressView* Picker() {
        zp::Node* node = Part("AddressPicker");
        return node ? node->GetComponent<AddressView>() : nullptr;
    }
    zp::InputField* Field(std::string_view name) {
        zp::Node* node = Part(name);
        return node ? node->GetComponent<zp::InputField>() : nullptr;
    }
    // The rows on screen, by index, with their texts.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        AddressView* picker = Picker();
        if (!picker || !picker->addContent) return out;
        for (zp::Node* row : picker->addContent->Children()) {
            // Inactive rows are passed over. The name check then demands that the active ones are
            // numbered from 0 without gaps, which TapRow needs to work out a row's position.
            if (!row->ActiveSelf()) continue;
            EXPECT_EQ(row->Name(), std::to_string(out.size())) << "rows are named by their index";
            out.push_back(row->Find("Text")->GetComponent<zp::Text>()->text);
        }
        return out;
    }
    // The picker must exist, and the name must match its node exactly, "provice" included, as
    // neither is checked for null. A hidden tab gives a marker, so it can't be mistaken for one
    // with an empty text.
    std::string Tab(std::string_view name) {
        zp::Node* tab = Picker()->GetNode()->Find(name);
        return tab->ActiveSelf() ? tab->GetComponent<zp::Text>()->text : "<hidden>";
    }
    bool Underlined(std::string_view name) {
        zp::Node* tab = Picker()->GetNode()->Find(name);
        return tab->ActiveInHierarchy() && tab->FindChild("line")->ActiveInHierarchy();
    }
    // A tap on the row named `text`, through the pointer: scrolled into view first.
    void TapRow(const std::string& text) {
        AddressView* picker = Picker();
        zp::Node* content = picker->addContent.Get();
        RunSeconds(0.2f);  // the list is back at its top
        for (zp::Node* row : content->Children()) {
            if (!row->ActiveSelf() || row->Find("Text")->GetComponent<zp::Text>()->text != text) continue;
            const int index = std::stoi(row->Name());
            // Scrolls the row to the fourth place from the top: index 10 moves the list by 7 row
            // heights. Indexes 0 to 3 would give zero or less and stay at the top.
            content->SetAnchoredPosition({0, std::max(0.0f, picker->rowHeight * static_cast<float>(index - 3))});
            Run(1);
            ASSERT_EQ(row->GetComponent<zp::CanvasGroup>()->alpha, 1.0f) << text << " is in view";
            Tap(row);
            Run(1);
            // The tap may refill the list with the next level, so the loop must not go on over its
            // rows.
            return;
        }
        // Reports the missing name without stopping the test, so the checks that follow may fail
        // as well.
        ADD_FAILURE() << "no row " << text;
    }
    // Goes the player's way: panel, address sheet, then the city button. It leaves the picker on
    // the list of provinces.
    void OpenPicker() {
        ASSERT_NE(Open(), nullptr);
        TapPart("Btn_Shippingaddress");
        TapPart("Btn_City");
        Run(2);
        ASSERT_TRUE(Visible("AddressPicker"));
    }
};

TEST_F(PhoneAddressTest, ThePickerListsEveryProvinceAndWritesTheChosenDistrict) {
    OpenPicker();
    const std::vector<CityInfo> list = LogisticsAddress::GetCity();
    ASSERT_EQ(list.size(), 31u);
    std::vector<std::string> provinces;
    for (const CityInfo& p : list) provinces.push_back(p.name);
    // The expected names come from the same list the picker uses, so this tests the display and
    // its order, not the names themselves.
    EXPECT_EQ(Rows(), provinces) << "every province, in the list's order";
    EXPECT_EQ(Tab("provice"), "请选择");
    EXPECT_TRUE(Underlined("provice"));
    EXPECT_EQ(Tab("city"), "<hidden>");
    EXPECT_EQ(Tab("area"), "<hidden>");

    TapRow("广东省");
    EXPECT_EQ(Tab("provice"), "广东省");
    EXPECT_EQ(Tab("city"), "请选择");
    EXPECT_TRUE(Underlined("city"));
    EXPECT_FALSE(Underlined("provice"));
    // Rows returns a copy of what is on screen, so it has to be read again after each choice.
    std::vector<std::string> rows = Rows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "广州市");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "深圳市"), rows.end());
    // The return to the top takes a moment, and TapRow may have scrolled the list to reach the
    // province.
    RunSeconds(0.2f);
    EXPECT_EQ(Picker()->addContent->AnchoredPosition().y, 0.0f) << "the list went back to its top";

    TapRow("深圳市");
    EXPECT_EQ(Tab("city"), "深圳市");
    EXPECT_EQ(Tab("area"), "请选择");
    EXPECT_TRUE(Underlined("area"));
    rows = Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "南山区"), rows.end());

    TapRow("南山区");
    Run(1);
    EXPECT_FALSE(Visible("AddressPicker")) << "a chosen district ends the choice";
    EXPECT_EQ(Field("InputCity")->Text(), "广东省 深圳市 南山区");
    // The label is read directly, as the picker is closed by now and its tabs are no longer on
    // screen.
    EXPECT_EQ(Picker()->area->text, "请选择") << "ready for the next time";
}

TEST_F(PhoneAddressTest, ANewProvinceClearsTheCityAndTheDistrict) {
    OpenPicker();
    TapRow("广东省");
    TapRow("深圳市");
    // Back to the provinces through the tab, and the same province again keeps the city.
    Picker()->showProvinceItem();
    Run(2);
    EXPECT_TRUE(Underlined("provice"));
    TapRow("广东省");
    EXPECT_EQ(Tab("city"), "深圳市") << "the same province keeps its city";
    // The stored choice is checked as well as the tab, since the tab alone could show an old text.
    EXPECT_EQ(Picker()->m_Address.cityName, "深圳市");

    Picker()->showProvinceItem();
    Run(2);
    TapRow("浙江省");
    // -1 marks a level with nothing chosen. The id and the name are cleared together, so no old
    // city can end up in the address text.
    EXPECT_EQ(Picker()->m_Address.cityId, -1);
    EXPECT_EQ(Picker()->m_Address.cityName, "");
    EXPECT_EQ(Picker()->m_Address.areaId, -1);
    EXPECT_EQ(Tab("city"), "请选择");
    EXPECT_EQ(Tab("area"), "<hidden>");
    EXPECT_EQ(Rows().front(), "杭州市");

    TapRow("杭州市");
    // Choosing a city moves on to the districts, so the city list has to be brought back before
    // another one can be picked.
    Picker()->showCityItem();
    Run(2);
    TapRow("宁波市");
    EXPECT_EQ(Tab("area"), "请选择") << "a new city clears the district";
    EXPECT_EQ(Picker()->m_Address.areaId, -1);
    TapRow("海曙区");
    Run(1);
    EXPECT_EQ(Field("InputCity")->Text(), "浙江省 宁波市 海曙区");
    EXPECT_EQ(AddressView::AddressText({0, "北京市", 0, "市辖区", 0, "东城区"}), "北京市 东城区")
        << "the municipalities' stand-in city is left out";
}

TEST_F(PhoneAddressTest, TheSavedAddressIsKeptAcrossARestartAndShownAgain) {
    OpenPicker();
    TapRow("广东省");
    TapRow("深圳市");
    TapRow("南山区");
    Run(1);
    // Incomplete entries are not saved.
    TapPart("Btn_SaveAddress");
    // Each save reports only the first entry that fails, in the order name, phone, detail. Filling
    // one field at a time therefore leads to the next message. The tips follow each other without
    // a wait, so they must show even while an earlier one is on screen.
    EXPECT_TRUE(TipShown("请填写收货人姓名"));
    Field("InputField")->SetText("张三");
    Field("InputField (1)")->SetText("1380013800");
    TapPart("Btn_SaveAddress");
    EXPECT_TRUE(TipShown("请填写正确的手机号码")) << "ten digits are no mobile number";
    Field("InputField (1)")->SetText("13800138000");
    TapPart("Btn_SaveAddress");
    EXPECT_TRUE(TipShown("请填写详细地址"));
    // By now the name and a full phone number have been entered, so this shows that a refused save
    // stores none of the fields.
    EXPECT_EQ(DataManager::getShippingAddress().name, "") << "nothing stored yet";
    Field("InputDetail")->SetText("科技园路1号");
    TapPart("Btn_SaveAddress");
    EXPECT_TRUE(TipShown("收货地址已保存"));
    EXPECT_FALSE(Visible("AddressSheet"));

    StopGame();
    StartGame();
    // The fixture's set-up does not run again for a second start, so its wait is repeated here.
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10));
    // Read before the panel opens, so the values come from storage and not from fields filled in
    // by the sheet.
    const DataManager::ShippingAddress kept = DataManager::getShippingAddress();
    EXPECT_EQ(kept.name, "张三");
    EXPECT_EQ(kept.phone, "13800138000");
    EXPECT_EQ(kept.city, "广东省 深圳市 南山区");
    EXPECT_EQ(kept.detail, "科技园路1号");
    ASSERT_NE(Open(), nullptr);
    // Opening the sheet has to fill its fields from the stored address; nothing is typed after the
    // restart.
    TapPart("Btn_Shippingaddress");
    EXPECT_EQ(Field("InputField")->Text(), "张三");
    EXPECT_EQ(Field("InputField (1)")->Text(), "13800138000");
    EXPECT_EQ(Field("InputCity")->Text(), "广东省 深圳市 南山区");
    EXPECT_EQ(Field("InputDetail")->Text(), "科技园路1号");
}

} // namespace
} // namespace gametest
