// The red packet dialogs on the real game with its embedded backend: a merge that pays end to
// end, the first red packet at balance zero in both dialogs, the pages and their taps, the
// give-up rule and the interstitial pacing, and the two small dialogs of the 0.3 yuan
// withdrawal.
#include "tests/game/GameFixture.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "backend/SdkData.h"
#include "devserver/BackendServer.h"
#include "economy/WithdrawalData.h"
#include "economy/redpacket/Panel_red_bag.h"
#include "economy/redpacket/Panel_red_bag_new.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/json/NumberFormat.h"
#include "platform/ui/UiSystem.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Text.h"

#include <cmath>
#include <map>
#include <thread>

namespace gametest {
namespace {

// --- the rules, as tables ---

TEST(RedPacketRules, AnInterstitialFollowsEveryKthGivenUpRedPacket) {
    // `setting` is the raw config text, empty optional when the key is absent. `shownAt` lists
    // every give-up number from 1 to 6 at which the rule must answer true, so 3 gives {3, 6}.
    struct Case {
        std::optional<std::string> setting;
        std::vector<int> shownAt;  // of the give-ups 1..6
    };
    const Case cases[] = {
        {std::nullopt, {2, 4, 6}},  // unset: every second
        {"", {2, 4, 6}},
        {"3", {3, 6}},
        {"2.9", {2, 4, 6}},  // truncated
        {"-1", {1, 2, 3, 4, 5, 6}},  // every time
        {"0", {}},  // never
        {"1", {1, 2, 3, 4, 5, 6}},
        {"many", {}},  // no number: never, and the caller says why
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, since all rows run through the same assertion.
        SCOPED_TRACE(c.setting.value_or("(unset)"));
        std::vector<int> shown;
        // The hits are gathered and compared as one list, so a show too many fails just as a
        // missing one does.
        for (int n = 1; n <= 6; ++n) {
            if (redpacket::ShowsAfterGiveUp(c.setting, n)) shown.push_back(n);
        }
        EXPECT_EQ(shown, c.shownAt);
    }
    // The table expects the same empty list for "0" and for text; the empty optional is what marks
    // the text as holding no number.
    EXPECT_FALSE(redpacket::GiveUpEvery("many").has_value());
    // 1e30 is far beyond int, and C++ leaves such a conversion undefined, so the interval is
    // expected to stop at the largest int.
    EXPECT_EQ(redpacket::GiveUpEvery("1e30"), std::numeric_limits<int>::max()) << "a huge interval stays inside int";
}

// The progress is 80 plus 20 times the watched share of the quota, the share held at 1: 2 of 3
// gives 80 + 13.33 = 93.33.
TEST(RedPacketRules, TheOpenPageProgressIsEightyPercentAndTheVideosShare) {
    EXPECT_NEAR(redpacket::WithdrawProgress(2, 3), 93.3333333, 1e-6);
    EXPECT_DOUBLE_EQ(redpacket::WithdrawProgress(0, 10), 80.0);
    EXPECT_DOUBLE_EQ(redpacket::WithdrawProgress(10, 10), 100.0);
    EXPECT_DOUBLE_EQ(redpacket::WithdrawProgress(12, 10), 100.0) << "more videos than the quota count as the quota";
    EXPECT_DOUBLE_EQ(redpacket::WithdrawProgress(0, 0), 100.0) << "no quota: met, and no division by zero";
    // The result is the target minus the balance, 100 - 30.5 = 69.5, and never drops below zero,
    // as a balance of 120 against 100 shows.
    EXPECT_FLOAT_EQ(redpacket::LeftToEarn(30.5f, 100.0f), 69.5f);
    EXPECT_FLOAT_EQ(redpacket::LeftToEarn(120.0f, 100.0f), 0.0f);
    EXPECT_FLOAT_EQ(redpacket::LeftToEarn(5.0f, -1.0f), 0.0f) << "the ladder is done";
}

TEST(RedPacketRules, TheOpenedCounterTakesTheRowIdOrCountsOnPastTheTable) {
    zp::test::ScopedGameServices services;
    // Starting at 40 shows that a row's id replaces the counter even when it is lower: 40 becomes
    // 12, and the fallback entry then counts on from 12 to 13, not to 41.
    DataManager::setRedint(40);
    RewardInfo row;
    row.id = 12;
    EXPECT_EQ(redpacket::CountOpened(row), 12);
    EXPECT_EQ(DataManager::getRedint(), 12);
    EXPECT_EQ(redpacket::CountOpened(RewardInfo::Fallback()), 13) << "the entry past the table counts on";
    // Reads the stored key directly, so the count is known to be in the preferences and not just
    // in what the getter returns.
    EXPECT_EQ(zp::PlayerPrefs::GetInt(DataManager::KEY_RED_INT, 0), 13);
}

// --- the dialogs in the game ---

class RedPacketTest : public GameTest {
protected:
    void SetUp() override {
        StartGame();
        // A fatal failure in SetUp makes googletest skip the test body, so no test taps at a game
        // that has not finished starting.
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "the backend's start-up answers are in";
        RunSeconds(0.5f);  // every ad placement has loaded
    }
    // The panel is a template argument because PanelArgsOf picks the argument type at compile
    // time. The result is null if the dialog is not up after 0.6 s, so callers assert on it before
    // using its parts.
    template <PanelName Name>
    PanelBase* Open(PanelArgsOf<Name> args = {}) {
        PanelMgr::GetInstance()->ShowPanel<Name>(args);
        RunSeconds(0.6f);  // opened
        return Shown(Name);
    }
    // A part counts as visible only if it and all its parents are active. A part that is not found
    // counts as hidden, so a false result does not by itself say that the part exists.
    static bool Visible(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        return node && node->ActiveInHierarchy();
    }
    // Looks for the text inside the named page, so a part of the same name on another page is not
    // read by mistake. A missing text comes back as a marker with its name, which makes a
    // comparison fail readably.
    static std::string TextIn(PanelBase* panel, std::string_view page, std::string_view name) {
        zp::Node* root = Part(panel, page);
        zp::Node* node = root ? root->Find(name) : nullptr;
        zp::Text* text = node ? node->GetComponent<zp::Text>() : nullptr;
        return text ? text->text : "<no text " + std::string(name) + ">";
    }
    // A tap through the pointer on a part that can be seen.
    void TapPart(PanelBase* panel, std::string_view name) {
        // The assertions leave only this helper, not the test that called it: after a failed tap
        // the test is marked as failed but runs on to its next line.
        zp::Node* node = Part(panel, name);
        ASSERT_NE(node, nullptr) << name;
        ASSERT_TRUE(node->ActiveInHierarchy()) << name << " is not on the screen";
        Tap(node);
    }
    // Counts over the whole request log, so the number only grows during a test; a new
    // interstitial shows as a rise between two calls.
    int InterstitialShows(const std::string& placement) {
        int n = 0;
        for (const auto& r : Ads().Requests()) n += r.call == "ShowInterstitial" && r.placementId == placement;
        return n;
    }
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }
    // The balance the backend stores for this player, in cents.
    std::optional<std::int64_t> BackendCents() {
        return game->Backend()->UserMoneyCents(WithdrawalData::GetUserId(), SdkData::Current().appID());
    }
    // Merges pairs of 8s until a red packet dialog asks to be shown.
    bool MergeUntilRedPacket(PanelName name, int pairs) {
        // `pairs` is an upper limit: the dialog is looked for before each pair, and once more
        // after the loop for the last pair's merge.
        for (int i = 0; i < pairs && !Shown(name); ++i) {
            // The pairs cycle through five columns, x = -300, -150, 0, 150 and 300, and the sixth
            // pair returns to -300. The second 8 lands 82 to the right of the first.
            const float x = -300.0f + 150.0f * static_cast<float>(i % 5);
            PlaceOnFloor(8, x);
            PlaceOnFloor(8, x + 82.0f);
            RunSeconds(1.0f);
        }
        return Shown(name) != nullptr;
    }
};

TEST_F(RedPacketTest, TheFirstRedPacketAtZeroOpensWithoutAVideoAndPays) {
    ASSERT_EQ(DataManager::getCurrentMoney(), 0.0f);
    ASSERT_TRUE(MergeUntilRedPacket(PanelName::Panel_red_bag_new, 2)) << "the first merge at zero offers the new player's red packet";
    PanelBase* dialog = Shown(PanelName::Panel_red_bag_new);
    EXPECT_TRUE(Hub()->isOpenLottery) << "the board holds its level-up back";
    EXPECT_EQ(Events("red_cash_dialog_show"), 1);
    EXPECT_GT(Plays("06"), 0);
    // The dialog came up during the last second run by MergeUntilRedPacket, so part of the three
    // seconds may have passed already, but not all of them.
    EXPECT_FALSE(Visible(dialog, "Btn_close")) << "the way out waits three seconds";
    RunSeconds(3.0f);
    EXPECT_TRUE(Visible(dialog, "Btn_close"));

    // The count is taken before the tap and compared after it, so only a video started by this tap
    // would change it.
    const int videos = Ads().VideosShown();
    TapPart(dialog, "Btn_Lock");
    EXPECT_EQ(Ads().VideosShown(), videos) << "no video for the very first red packet";
    EXPECT_EQ(Events("redpack_first_dialog_get"), 1);
    EXPECT_GT(DataManager::getCurrentMoney(), 0.0f) << "the open page credited it";
    EXPECT_GT(DataManager::getRedint(), 0);
    EXPECT_EQ(Events("red_cash_dialog_click_get"), 1);
    // Kept for an exact comparison after the close: the stored value must not be touched again, so
    // no tolerance is needed.
    const float credited = DataManager::getCurrentMoney();

    RunSeconds(0.2f);
    TapPart(dialog, "Btn_open_close");
    RunSeconds(0.6f);
    EXPECT_EQ(Shown(PanelName::Panel_red_bag_new), nullptr);
    EXPECT_FALSE(Hub()->isOpenLottery);
    EXPECT_EQ(DataManager::getCurrentMoney(), credited) << "closing pays nothing more";
    // With the 0.6 s above, 3.1 s have passed since the close, enough for the fly-number's flight
    // of about 2 s and the counting that follows.
    RunSeconds(2.5f);
    EXPECT_EQ(Board()->m_FlyEND->text, zp::FormatFixed(credited, 2)) << "the balance counted up";
}

// A merge that pays, end to end: two 8s make a 16; the fifth merge above zero asks for the
// red packet through the panel queue; the video's
// reward comes on the ad service's thread and reaches the frame loop; the credit is rounded,
// stored, told to the listeners and analytics and uploaded to the backend; the board's
// fly-number reaches the balance about two seconds later and counts it up; closing lets the
// next dialog in the queue show.
TEST_F(RedPacketTest, AMergeThatPays) {
    // Any balance above zero leaves the new player's path: the offer then comes at the fifth
    // merge, not the first, and in Panel_red_bag, which needs a video.
    DataManager::setCurrentMoney(0.5f);
    // The watch has to start before the first pair is dropped, or the merge into 16 would be
    // missing from the counts below.
    Merges& merges = WatchMerges();
    PlaceOnFloor(8, -300);
    PlaceOnFloor(8, -218);
    RunSeconds(1.0f);
    ASSERT_FALSE(merges.fronts.empty());
    EXPECT_EQ(merges.fronts.front().first, 16) << "two 8s make a 16";
    EXPECT_EQ(Values(), (std::vector<float>{16}));

    // The 8s were merge one, so four pairs of 2s bring the count to five. The pairs stand 130
    // apart, at x = -100, 30, 160 and 290, and the count holds only if the 4s they leave do not
    // merge with each other.
    for (int i = 0; i < 4 && !Shown(PanelName::Panel_red_bag); ++i) {
        const float x = -100.0f + 130.0f * static_cast<float>(i);
        PlaceOnFloor(2, x);
        PlaceOnFloor(2, x + 40.0f);
        RunSeconds(1.0f);
    }
    EXPECT_EQ(merges.dones.size(), 5u) << "the red packet comes with the fifth merge";
    RunSeconds(0.6f);
    PanelBase* dialog = Shown(PanelName::Panel_red_bag);
    ASSERT_NE(dialog, nullptr) << "the fifth merge above zero offers a red packet";
    EXPECT_TRUE(Visible(dialog, "Btn_Lock")) << "on its locked page";
    EXPECT_FALSE(Visible(dialog, "open"));

    HttpWithdrawal::Instance()->UpdateUserInfo(-1);
    // 0.5 yuan is 50 cents. While the backend has no balance, the empty optional compares unequal
    // and the wait goes on. Seeing 50 first means that the later match on the new balance comes
    // from the credit.
    ASSERT_TRUE(RunUntil([&] { return BackendCents() == 50; }, 3)) << "the backend has the balance before the credit";
    int heard = 0;
    std::thread::id heardOn;
    // The listener writes to locals of this test through references, so it is removed once the
    // video is over, before those locals go out of scope.
    const int listener = DataManager::events().moneyAdded.Add([&](float, float) {
        ++heard;
        heardOn = std::this_thread::get_id();
    });
    TapPart(dialog, "Btn_Lock");
    EXPECT_TRUE(Ads().IsShowing(AdUnitId::AD_ID_REWARD()));
    EXPECT_FALSE(Visible(dialog, "open")) << "the red packet opens when the video has paid";
    RunSeconds(3.6f);
    DataManager::events().moneyAdded.Remove(listener);

    bool rewardFromTheService = false;
    for (const auto& c : Ads().Callbacks()) {
        // The reward must come on the ad service's worker thread and not on this one, while
        // `heardOn` must be this thread. Together they show that the reward changes threads before
        // the money is credited.
        if (c.callback == "OnReward") rewardFromTheService = c.thread == Ads().WorkerThreadId() && c.thread != std::this_thread::get_id();
    }
    EXPECT_TRUE(rewardFromTheService) << "the reward came on the ad service's own thread";
    EXPECT_EQ(heard, 1) << "one credit, told once";
    EXPECT_EQ(heardOn, std::this_thread::get_id()) << "and on the frame loop";
    ASSERT_TRUE(Visible(dialog, "open"));
    const std::string amount = TextIn(dialog, "open", "open_reward");
    // std::stod throws on the marker that TextIn returns for a missing text, so an absent amount
    // fails the test here and is not taken as zero.
    const double expected = 0.5 + std::stod(amount);
    // Both sides are compared as text with two decimals, because the balance is a float and the
    // expected sum a double, which may differ in the last digits.
    EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), zp::FormatFixed(expected, 2));
    EXPECT_FLOAT_EQ(zp::PlayerPrefs::GetFloat(DataManager::KEY_MONEY, 0), DataManager::getCurrentMoney()) << "stored";
    EXPECT_EQ(TextIn(dialog, "open", "over_money"), zp::FormatFixed(expected, 2));
    EXPECT_EQ(Events("red_cash_dialog_click_get"), 1);
    EXPECT_EQ(WithdrawalData::GetAllRed(), 1);
    // Rounds rather than truncates, because a decimal amount is rarely exact in binary: 0.29 * 100
    // is slightly below 29 and would be cut to 28.
    ASSERT_TRUE(RunUntil([&] { return BackendCents() == std::llround(expected * 100); }, 3)) << "uploaded to the backend";

    // A second dialog waits for this one.
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Restart>();
    RunSeconds(0.3f);
    EXPECT_EQ(Shown(PanelName::Panel_Restart), nullptr);
    // The credit is already stored, but the board still shows the old balance, and this text is
    // what must stay until the fly-number lands.
    const std::string shownBefore = Board()->m_FlyEND->text;
    TapPart(dialog, "Btn_open_close");
    ASSERT_NE(FindNode("FlyNumber"), nullptr) << "the credit flies to the balance";
    // The three waits add up from the close: at 1.5 s the number is still flying, at 2.2 s it is
    // gone, and at 3.3 s the new balance has been counted up.
    RunSeconds(1.5f);
    EXPECT_EQ(Board()->m_FlyEND->text, shownBefore) << "the balance waits for the fly-number";
    RunSeconds(0.7f);
    EXPECT_EQ(FindNode("FlyNumber"), nullptr) << "it reached the balance about 2 s after the close";
    RunSeconds(1.1f);
    EXPECT_EQ(Board()->m_FlyEND->text, zp::FormatFixed(expected, 2)) << "and counted it up";
    EXPECT_NE(Shown(PanelName::Panel_Restart), nullptr) << "closing let the next dialog show";
    EXPECT_FALSE(Hub()->isOpenLottery);
}

// With the bottom native ad on red packets, the pages make room above it: each page is
// lifted (300 units, less what would take it past the top of the screen) and shown at 0.8;
// every button stays on the screen.
TEST_F(RedPacketTest, TheBottomNativeAdLiftsThePagesAboveIt) {
    DataManager::setCurrentMoney(0.5f);
    const char* pages[] = {"Btn_Lock", "open", "fly"};
    std::map<std::string, zp::Vec3> placed;
    PanelBase* dialog = Open<PanelName::Panel_red_bag>();
    ASSERT_NE(dialog, nullptr);
    // Records where the pages stand without the native ad, as the baseline for the second opening.
    // The open and fly pages are hidden at this point, yet their positions can be read.
    for (const char* page : pages) placed[page] = Part(dialog, page)->LocalPosition();
    TapPart(dialog, "Btn_Lock");
    RunSeconds(3.6f);
    TapPart(dialog, "Btn_open_close");
    RunSeconds(4.0f);

    // The whole config is read, changed in one field and saved back, so the other settings keep
    // their values. It is saved between two openings so that the second dialog is laid out with
    // it.
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    info.isOpenRedNativeBottom = true;
    HttpDataManager::saveConfig(info);
    dialog = Open<PanelName::Panel_red_bag>();
    ASSERT_NE(dialog, nullptr);
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        zp::Node* root = Part(dialog, page);
        ASSERT_NE(root, nullptr);
        EXPECT_FLOAT_EQ(root->LocalScale().x, 0.8f);
        // The lift is checked as a range, from 0 to 300, because a page near the top of the screen
        // is raised by less than the full 300.
        EXPECT_GE(root->LocalPosition().y, placed[page].y) << "never lowered";
        EXPECT_LE(root->LocalPosition().y, placed[page].y + 300.0f);
        EXPECT_FLOAT_EQ(root->LocalPosition().x, placed[page].x);
        // Canvas positions are measured from the middle, so the top edge is at half the height: a
        // canvas 1920 high would end at 960.
        const float canvasTop = zp::UiSystem::Of(Rt()).CanvasSize().y * 0.5f;
        std::vector<zp::Node*> buttons{root};
        // Walks the page and everything below it in one growing list. The loop goes by index
        // because push_back may move the list's storage and would invalidate an iterator.
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            for (zp::Node* child : buttons[i]->Children()) buttons.push_back(child);
        }
        for (zp::Node* node : buttons) {
            // rfind with position 0 matches only at the start of the name, so this keeps the nodes
            // whose name begins with "Btn". Hidden buttons are checked as well.
            if (node->Name().rfind("Btn", 0) != 0) continue;
            // The middle of the rectangle is taken to canvas space, and half the height times the
            // overall scale is added to get the button's top edge. The half unit of slack absorbs
            // rounding.
            const zp::Vec3 centre = node->TransformPoint(zp::Vec3(node->RectMin() + node->RectSize() * 0.5f, 0));
            EXPECT_LE(centre.y + node->RectSize().y * node->LossyScale().y * 0.5f, canvasTop + 0.5f)
                << node->Name() << " is off the top of the screen";
        }
    }
    EXPECT_TRUE(Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE()));
    EXPECT_FALSE(Ads().IsBannerVisible(AdUnitId::AD_ID_BANNER())) << "the banner is hidden meanwhile";
    // This is the second red packet of the test, and its opening can bring an interstitial; the
    // tap has to wait until nothing covers the dialog.
    ASSERT_TRUE(RunUntil([&] { return !Ads().AnyFullScreenShowing(); }, 5));
    TapPart(dialog, "Btn_Lock");
    RunSeconds(3.6f);
    TapPart(dialog, "Btn_open_close");
    RunSeconds(0.6f);
    EXPECT_FALSE(Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE()));
    EXPECT_TRUE(Ads().IsBannerVisible(AdUnitId::AD_ID_BANNER())) << "and shown again once the dialog closed";
}

TEST_F(RedPacketTest, LeavingEitherFirstRedPacketAtZeroStillPays) {
    for (PanelName name : {PanelName::Panel_red_bag_new, PanelName::Panel_red_bag}) {
        SCOPED_TRACE(PanelNameName(name));
        // Set again for each dialog, because leaving the first one pays and would put the second
        // one above zero, where giving up pays nothing.
        DataManager::setCurrentMoney(0);
        const int giveUps = DataManager::getGiveUpNum();
        // Open needs its panel name at compile time, so the loop variable can only choose between
        // two written-out calls.
        PanelBase* dialog = name == PanelName::Panel_red_bag ? Open<PanelName::Panel_red_bag>() : Open<PanelName::Panel_red_bag_new>();
        ASSERT_NE(dialog, nullptr);
        RunSeconds(3.0f);
        TapPart(dialog, "Btn_close");
        RunSeconds(0.6f);
        EXPECT_EQ(Shown(name), nullptr);
        EXPECT_GT(DataManager::getCurrentMoney(), 0.0f) << "given up at zero, the red packet pays all the same";
        EXPECT_EQ(DataManager::getGiveUpNum(), giveUps + 1);
    }
}

TEST_F(RedPacketTest, AGivenUpRedPacketAboveZeroPaysNothingAndEverySecondOneShowsAnInterstitial) {
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    // An empty setting means the default of every second give-up, which is what the expected
    // counts below rest on.
    info.hongbao_dialog_close_show_inter = "";
    HttpDataManager::saveConfig(info);
    // One cent is enough to count as above zero, so the rule that pays for a packet given up at
    // zero does not apply.
    DataManager::setCurrentMoney(0.01f);
    // The pacing goes by the running give-up number, so it starts from zero to put the
    // interstitials at the 2nd and 4th.
    DataManager::resetGiveUpNum();
    const std::string inter = AdUnitId::AD_ID_INTERSTITIAL();
    std::vector<int> shows;
    for (int i = 1; i <= 4; ++i) {
        PanelBase* dialog = Open<PanelName::Panel_red_bag>();
        ASSERT_NE(dialog, nullptr);
        RunSeconds(3.0f);
        TapPart(dialog, "Btn_close");
        RunSeconds(0.6f);
        EXPECT_EQ(Shown(PanelName::Panel_red_bag), nullptr);
        EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.01f) << "a red packet given up pays nothing";
        // These are running totals: {0, 1, 1, 2} rises at the second and fourth entry, which are
        // the give-ups that showed an interstitial.
        shows.push_back(InterstitialShows(inter));
        RunSeconds(4.0f);  // the interstitial has closed
    }
    EXPECT_EQ(DataManager::getGiveUpNum(), 4);
    EXPECT_EQ(shows, (std::vector<int>{0, 1, 1, 2})) << "after the 2nd and the 4th give-up";
    EXPECT_GT(Events("red_cash_dialog_click_giveup"), 3);
}

TEST_F(RedPacketTest, NoVideoReadyShowsTheNoticeForTwoSecondsAndKeepsThePacketLocked) {
    DataManager::setCurrentMoney(0.5f);
    // The loaded video is watched elsewhere; no other fills.
    zp::sdk::AdBehaviour never;
    // Set before the loaded video is used up, so that no replacement fills after it and the dialog
    // finds nothing ready.
    never.fillRate = 0;
    Ads().ConfigureAll(never);
    AdManager::Instance()->showRewardAd([](const std::string&) {}, "其他");
    RunSeconds(3.6f);
    // Without this check the tap below could play a leftover video, and the test would no longer
    // be about the notice.
    ASSERT_FALSE(AdManager::Instance()->hasRewardAd());
    PanelBase* dialog = Open<PanelName::Panel_red_bag>();
    ASSERT_NE(dialog, nullptr);
    TapPart(dialog, "Btn_Lock");
    EXPECT_TRUE(Visible(dialog, "load_tip"));
    EXPECT_EQ(Events("ad_rv_show_failed"), 1);
    RunSeconds(2.1f);
    EXPECT_FALSE(Visible(dialog, "load_tip"));
    EXPECT_TRUE(Visible(dialog, "Btn_Lock")) << "still locked";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.5f);
}

TEST_F(RedPacketTest, AVideoThatIsNotGrantedLeavesThePacketLocked) {
    DataManager::setCurrentMoney(0.5f);
    Grant(false);
    PanelBase* dialog = Open<PanelName::Panel_red_bag>();
    ASSERT_NE(dialog, nullptr);
    TapPart(dialog, "Btn_Lock");
    // Long enough for the video to run out, so the packet is locked because no reward was granted
    // and not because the video is still playing.
    RunSeconds(3.6f);
    EXPECT_TRUE(Visible(dialog, "Btn_Lock"));
    EXPECT_FALSE(Visible(dialog, "open"));
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 0.5f);
}

TEST_F(RedPacketTest, TheFlyPagePaysOnlyWhenSaved) {
    DataManager::setCurrentMoney(2.0f);
    PanelBase* dialog = Open<PanelName::Panel_red_bag>({.page = Panel_red_bag::INDEX_FLY});
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(Visible(dialog, "fly"));
    EXPECT_TRUE(Visible(dialog, "Btn_fly_close")) << "the fly page offers its close at once";
    const std::string amount = TextIn(dialog, "fly", "fly_reward");
    TapPart(dialog, "Btn_fly_close");
    RunSeconds(0.6f);
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 2.0f) << "closed: nothing credited";

    dialog = Open<PanelName::Panel_red_bag>({.page = Panel_red_bag::INDEX_FLY});
    ASSERT_NE(dialog, nullptr);
    // Closing left the balance at 2.0, and the draw depends on the balance, so the second opening
    // must show the amount of the first.
    const std::string saved = TextIn(dialog, "fly", "fly_reward");
    EXPECT_EQ(saved, amount) << "the same balance draws the same red packet";
    TapPart(dialog, "Btn_fly_save");
    RunSeconds(0.6f);
    EXPECT_EQ(zp::FormatFixed(DataManager::getCurrentMoney(), 2), zp::FormatFixed(2.0 + std::stod(saved), 2));
}

TEST_F(RedPacketTest, TheOpenPageSaysHowMuchIsLeftUntilTheVideoQuotaIsMet) {
    DataManager::setCurrentMoney(0.5f);
    // The quota is three videos with none watched, so the opened page must take its "still to
    // earn" text rather than the withdrawal offer.
    zp::PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, 3);
    zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 0);
    // A static flag outlives this test's game, which is why the last line of the test puts it back
    // to false.
    Scene_Main::lesstixian = true;
    PanelBase* dialog = Open<PanelName::Panel_red_bag>();
    ASSERT_NE(dialog, nullptr);
    TapPart(dialog, "Btn_Lock");
    RunSeconds(3.6f);
    ASSERT_TRUE(Visible(dialog, "open")) << "the granted video opened it";
    // No video counted yet when the page opened (the one just watched counts after it).
    EXPECT_EQ(TextIn(dialog, "open", "Total").rfind("再赚取", 0), 0u) << TextIn(dialog, "open", "Total");
    EXPECT_FALSE(Visible(dialog, "NewpeopHande"));

    // The quota met: the open page offers the 0.3 yuan withdrawal.
    TapPart(dialog, "Btn_open_close");
    RunSeconds(0.6f);
    // Writes the counter straight to the quota of three instead of playing the videos, replacing
    // whatever the first packet's video added.
    zp::PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, 3);
    dialog = Open<PanelName::Panel_red_bag>();
    // The second red packet brings the interstitial of its opening; the player waits it out.
    ASSERT_TRUE(RunUntil([&] { return !Ads().AnyFullScreenShowing(); }, 5));
    TapPart(dialog, "Btn_Lock");
    RunSeconds(3.6f);
    ASSERT_TRUE(Visible(dialog, "open"));
    EXPECT_EQ(TextIn(dialog, "open", "Total"), "您有0.3元可以提现");
    EXPECT_EQ(TextIn(dialog, "open", "ContinueText"), "立即提现");
    EXPECT_TRUE(Visible(dialog, "NewpeopHande"));
    TapPart(dialog, "Btn_continue");
    RunSeconds(0.6f);
    EXPECT_TRUE(Hub()->showHandle);
    // Checks the request by the panel's name, so the test does not depend on the withdraw screen
    // being up by now.
    EXPECT_EQ(game->Stats()->panelsRequested.count("Panel_Withdraw"), 1u) << "the withdraw screen was asked for";
    Scene_Main::lesstixian = false;
}

} // namespace
} // namespace gametest
