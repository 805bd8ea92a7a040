// The small panels on the real game: the notification prompt, the shopping dialog and its
// late close, the sign-in placeholder queued behind the settings, the reward placeholder's
// native ad, the developer resets, and the native layer's notification and shopping
// callbacks reaching NoticeHttp the way the desktop bridge delivers them.
#include "tests/game/GameFixture.h"

#include "economy/redpacket/RedPacketRules.h"

#include "ads_analytics/AdManager.h"
#include "ads_analytics/AdUnitId.h"
#include "app/NativeMessages.h"
#include "screens/NoticeHttp.h"
#include "screens/Panel_SkyCart.h"
#include "shell/base/AudioMgr.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"

#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace gametest {
namespace {

class MinorPanelsTest : public GameTest {
protected:
    void SetUp() override { StartAfterTheBackend(); }

    // Asks for the panel by name and lets it open.
    PanelBase* Open(PanelName name) {
        PanelMgr::GetInstance()->ShowPanel(name, {});
        // Gives the opening time to finish before a test taps anything. The result is null if the
        // panel did not come up, for instance because it is queued, so callers assert it before
        // use.
        RunSeconds(0.7f);
        return Shown(name);
    }
    // A native layer's call as the desktop bridge hands it over (any thread), then the
    // frames that deliver it.
    void NativeCalls(const std::string& method) {
        game->Messages().Receiver()("NoticeHttp", method, "");
        Run(2);
    }
    bool Gone(PanelName name) {
        // Closing takes some frames, so this polls instead of looking once. It returns false if
        // the panel is still shown when the time is up.
        return RunUntil([name] { return Shown(name) == nullptr; }, 2);
    }
    // The counts run on for the whole game and are not reset between steps. Tests note the value
    // beforehand and compare the difference.
    int Events(const char* name) { return game->Analytics().EventsNamed(name); }
    int NativeCallsTo(const char* method) { return static_cast<int>(game->Native().CallsTo(method).size()); }
    static bool Visible(PanelBase* panel, std::string_view name) {
        zp::Node* node = Part(panel, name);
        // A part also counts as hidden when one of its parents is inactive. A part that does not
        // exist gives false as well.
        return node && node->ActiveInHierarchy();
    }
    // A missing label gives a text that matches no expected value, so the comparison fails
    // readably instead of reading through null.
    static std::string TextOf(zp::Text* text) { return text ? text->text : "<no text>"; }
};

TEST_F(MinorPanelsTest, TheNotificationPromptOpensTheSettingsOrIsDeclined) {
    struct Case {
        const char* button;
        const char* event;
        int settingsCalls;  // "setNotice" calls to the native layer
    };
    // The prompt is opened afresh for each button, so the counts are noted again in each round.
    // Allowing must reach the native layer once and declining not at all.
    for (const Case c : {Case{"Btn_Go", "notification_allow_click", 1}, Case{"Btn_Close", "notification_close_click", 0}}) {
        SCOPED_TRACE(c.button);
        const int shows = Events("notification_show");
        const int clicks = Events(c.event);
        const int calls = NativeCallsTo("setNotice");
        PanelBase* notice = Open(PanelName::Panel_Notice);
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(Events("notification_show"), shows + 1);
        Tap(Part(notice, c.button));
        EXPECT_EQ(Events(c.event), clicks + 1);
        EXPECT_EQ(NativeCallsTo("setNotice"), calls + c.settingsCalls);
        // This also clears the way for the next round, which has to open a new prompt and not find
        // the old one.
        EXPECT_TRUE(Gone(PanelName::Panel_Notice)) << "either button closes the prompt";
    }
}

TEST_F(MinorPanelsTest, TheNotificationPromptsMaskIsOpaqueAndATapOnItDoesNothing) {
    PanelBase* notice = Open(PanelName::Panel_Notice);
    ASSERT_NE(notice, nullptr);
    // The panel manager hangs its mask first under the panel, below the skin.
    zp::Node* mask = notice->GetNode()->Child(0);
    ASSERT_NE(mask, nullptr);
    // Makes sure the first child really is a separate mask, since the skin may carry an image of
    // its own.
    ASSERT_NE(mask, notice->skin());
    ASSERT_NE(mask->GetComponent<zp::Image>(), nullptr);
    EXPECT_FLOAT_EQ(mask->GetComponent<zp::Image>()->color.a, 1.0f) << "the board cannot be seen behind it";

    // Below the card, on the mask alone: as far under "Btn_Go" as the button is under the
    // card's centre, twice over.
    const float go = Part(notice, "Btn_Go")->WorldPosition().y;
    // If the card's centre were at 0 and the button at -100, this would give -100 - 2 * 100 =
    // -300, well clear of the card.
    const float below = go - 2 * (Part(notice, "Card")->WorldPosition().y - go);
    const zp::Vec2 outside = ScreenOf(zp::Vec3{0, below, 0});
    // A tap that missed the screen would change nothing either and so prove nothing.
    ASSERT_GT(outside.y, 0) << "on the screen";
    const int declines = Events("notification_close_click");
    // The events are queued by hand because the target is a bare point and not a part of the
    // panel. Press and release go into separate frames so that they arrive as a full tap.
    feed.queued.push_back({zp::PointerEvent::Type::Down, outside});
    Run(1);
    feed.queued.push_back({zp::PointerEvent::Type::Up, outside});
    RunSeconds(1);
    // Comparing the pointer shows that it is the same prompt, not one that closed and came up
    // again.
    EXPECT_EQ(Shown(PanelName::Panel_Notice), notice) << "the prompt stays";
    EXPECT_EQ(Events("notification_close_click"), declines) << "and nothing was declined";
}

TEST_F(MinorPanelsTest, TheShoppingDialogCanBeClosedOnlyAfterThreeSeconds) {
    const int shows = Events("taobao__dialog_show");
    Board()->OnClick(FindNode("Btn_FlyCart"));
    // A single frame is run, not the 0.7 s that Open waits, so that almost none of the close delay
    // has passed when the timing below begins.
    Run(1);
    PanelBase* cart = Shown(PanelName::Panel_SkyCart);
    ASSERT_NE(cart, nullptr) << "the board's shopping icon opens it";
    EXPECT_EQ(Events("taobao__dialog_show"), shows + 1);
    EXPECT_FALSE(Visible(cart, "Btn_Close"));
    RunSeconds(Panel_SkyCart::kCloseDelay - 0.2f);
    EXPECT_FALSE(Visible(cart, "Btn_Close")) << "still hidden just before three seconds";
    // The two looks fall 0.2 s before and 0.2 s after the delay, at about 2.8 s and 3.2 s, so the
    // button must appear between them.
    RunSeconds(0.4f);
    EXPECT_TRUE(Visible(cart, "Btn_Close")) << "shown after three seconds";
    const int opened = NativeCallsTo("OpenAli");
    Tap(Part(cart, "Btn_Close"));
    EXPECT_TRUE(Gone(PanelName::Panel_SkyCart));
    EXPECT_EQ(NativeCallsTo("OpenAli"), opened) << "closing opens nothing";
}

TEST_F(MinorPanelsTest, OpeningTheShoppingAppClosesTheDialogAtOnce) {
    PanelBase* cart = Open(PanelName::Panel_SkyCart);
    ASSERT_NE(cart, nullptr);
    const int clicks = Events("taobao__dialog_click");
    const int opened = NativeCallsTo("OpenAli");
    // The dialog has been up for only 0.7 s, so opening the shop must work while the close button
    // is still hidden.
    Tap(Part(cart, "Btn_Open"));
    EXPECT_EQ(Events("taobao__dialog_click"), clicks + 1);
    EXPECT_EQ(NativeCallsTo("OpenAli"), opened + 1) << "the shopping app is asked for";
    EXPECT_TRUE(Gone(PanelName::Panel_SkyCart));
    // Its pending close belonged to the dialog that went: nothing is left to fire.
    RunSeconds(Panel_SkyCart::kCloseDelay);
    EXPECT_EQ(Shown(PanelName::Panel_SkyCart), nullptr);
}

TEST_F(MinorPanelsTest, SignInAskedForWhileTheSettingsAreOpenWaitsForThemAndOnlyItsCloseReacts) {
    Tap(FindNode("Btn_Setting"));
    RunSeconds(0.8f);
    PanelBase* settings = Shown(PanelName::Panel_GameSite);
    ASSERT_NE(settings, nullptr);
    // The handler is called directly, so the request reaches the board although the settings panel
    // is open.
    Board()->OnClick(FindNode("Btn_Sign"));
    RunSeconds(1);
    EXPECT_EQ(Shown(PanelName::Panel_SignIn), nullptr) << "queued behind the settings";
    Tap(Part(settings, "Btn_Close"));
    ASSERT_TRUE(RunUntil([] { return Shown(PanelName::Panel_SignIn) != nullptr; }, 3)) << "shown once they are gone";
    EXPECT_EQ(Shown(PanelName::Panel_GameSite), nullptr);
    // The panel has only just appeared, so it gets the same opening time as in Open before its
    // parts are tapped.
    RunSeconds(0.7f);
    PanelBase* signIn = Shown(PanelName::Panel_SignIn);

    // The settings skin's switches and buttons are only pictures here.
    const int events = game->Analytics().Events();
    for (const char* part : {"GameAudio", "Shock", "Btn_Update"}) {
        SCOPED_TRACE(part);
        Tap(Part(signIn, part));
    }
    // The stored keys must be absent altogether, since a tap that switched something would leave a
    // value behind whichever way it went.
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(AudioMgr::kIsMuteKey)) << "no sound setting stored";
    EXPECT_FALSE(zp::PlayerPrefs::HasKey("Shock")) << "no vibration setting stored";
    EXPECT_TRUE(Hub()->isVIbrate);
    EXPECT_EQ(LastTip(), "<no tip>") << "no update check";
    EXPECT_EQ(game->Analytics().Events(), events);
    EXPECT_EQ(Shown(PanelName::Panel_SignIn), signIn) << "still open";
    Tap(Part(signIn, "Btn_Close"));
    EXPECT_TRUE(Gone(PanelName::Panel_SignIn));
}

TEST_F(MinorPanelsTest, TheRewardPlaceholderShowsANativeAdThatOutlivesIt) {
    for (const char* button : {"Btn_GetTree", "Btn_Close"}) {
        SCOPED_TRACE(button);
        AdManager* ads = AdManager::Instance();
        // Closing the panel leaves the ad up, so the second round would otherwise start with the
        // first round's ad and pass without showing one.
        ads->removeNativeAd();
        ASSERT_FALSE(game->Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE()));
        // The ad object can be null at first, so it is tested before being asked whether it is
        // ready. The panel is opened only after that, so that there is an ad for it to show.
        ASSERT_TRUE(RunUntil([ads] { return ads->mNativeAd && ads->mNativeAd->isAdReady(); }, 5)) << "a native ad to show";
        PanelBase* tree = Open(PanelName::Panel_FirstTree);
        ASSERT_NE(tree, nullptr);
        ASSERT_TRUE(RunUntil([&] { return game->Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE()); }, 3))
            << "the native ad shows where adBcImage is";
        Tap(Part(tree, button));
        EXPECT_TRUE(Gone(PanelName::Panel_FirstTree));
        EXPECT_TRUE(game->Ads().IsNativeShown(AdUnitId::AD_ID_NATIVE())) << "closing does not remove the ad";
    }
}

TEST_F(MinorPanelsTest, TheDeveloperResetsActOnTheBoardAndTheDialogStays) {
    PlaceOnFloor(8, -200);
    PlaceOnFloor(64, 200);
    DataManager::setScore(120);
    DataManager::setMaxScoreField(900);
    DataManager::setLevel(5);
    // The setters change only the stored data. These events bring the board's labels up to date,
    // so the resets below start from labels that differ from what they must show.
    Hub()->SetInfo.Invoke();
    Hub()->LevelUp.Invoke();
    RunSeconds(0.5f);
    // The 8 and the 64 cannot merge, so both must still be there. Otherwise the empty board after
    // the first reset would mean less.
    ASSERT_EQ(Balls().size(), 2u);

    PanelBase* gold = Open(PanelName::Panel_Gold);
    ASSERT_NE(gold, nullptr);
    const int style = static_cast<int>(gold->PanelShowStyle());
    // The style is used as an index, so it must lie between 0 and one less than the count.
    EXPECT_TRUE(style >= 0 && style < PanelMgr::kShowStyleCount) << "one of the seven show styles";

    Tap(Part(gold, "Btn_ClearT"));
    Run(2);
    EXPECT_TRUE(Balls().empty()) << "every ball on the board is gone";

    Tap(Part(gold, "Btn_ClearM"));
    EXPECT_EQ(DataManager::getMaxScore(), 0);
    // The score was set to 120 and has to survive this reset; the next button is the one that
    // clears it.
    EXPECT_EQ(DataManager::getScore(), 120) << "the best score only";
    EXPECT_EQ(TextOf(Board()->m_MaxScore.Get()), "0") << "the board shows it at once";

    Tap(Part(gold, "Btn_ClearN"));
    EXPECT_EQ(DataManager::getScore(), 0);
    EXPECT_EQ(TextOf(Board()->m_Score.Get()), "0");

    Tap(Part(gold, "Btn_ClearG"));
    EXPECT_EQ(DataManager::getLevel(), 1);
    EXPECT_EQ(TextOf(Board()->m_LevelLeft.Get()), "1");
    // The left label shows the current level and the right one the next, so level 1 reads 1 and 2.
    EXPECT_EQ(TextOf(Board()->m_LevelRight.Get()), "2");

    RunSeconds(1);
    EXPECT_EQ(Shown(PanelName::Panel_Gold), gold) << "the dialog stays after each reset";
    Tap(Part(gold, "Btn_Close"));
    EXPECT_TRUE(Gone(PanelName::Panel_Gold));
}

TEST_F(MinorPanelsTest, TheNativeLayerShowsTheNotificationPromptNowOrLeavesItPending) {
    NativeCalls("getNoticeHttp");
    ASSERT_NE(Shown(PanelName::Panel_Notice), nullptr) << "getNoticeHttp shows the prompt";
    Tap(Part(Shown(PanelName::Panel_Notice), "Btn_Close"));
    // The prompt has to be gone, or the later check that setNoticeHttp shows nothing would find
    // this one.
    ASSERT_TRUE(Gone(PanelName::Panel_Notice));

    // A spy analytics service sees the user property.
    auto spy = std::make_shared<zp::sdk::LocalAnalyticsService>();
    const auto previous = zp::sdk::AnalyticsService::Current();
    // The current service is shared, so the spy replaces it just around this one call. The
    // previous service is put back before anything else is reported, and the spy is kept to read
    // the property from.
    zp::sdk::AnalyticsService::SetCurrent(spy);
    NativeCalls("setNoticeHttp");
    zp::sdk::AnalyticsService::SetCurrent(previous);
    EXPECT_EQ(spy->UserProperty("notification"), zp::sdk::PropertyValue(std::string("close")));
    RunSeconds(1);
    EXPECT_EQ(Shown(PanelName::Panel_Notice), nullptr) << "setNoticeHttp shows nothing by itself";

    NoticeHttp* notice = NoticeHttp::Instance();
    ASSERT_NE(notice, nullptr) << "the start scene's NoticeHttp node";
    // The call left a pending action behind instead of opening a panel. It is checked first, so
    // that the prompt appearing below can be put down to the red packet.
    ASSERT_TRUE(notice->ShowNotice) << "the prompt waits for the red packet dialog";
    // A red packet paid by its dialog runs it.
    redpacket::Credited().Invoke(0.35f);
    RunSeconds(0.7f);
    EXPECT_NE(Shown(PanelName::Panel_Notice), nullptr) << "a paid red packet shows the prompt";
    // Running the pending action uses it up, so a second attempt reports that there was nothing to
    // run.
    EXPECT_FALSE(notice->RunShowNotice()) << "once";
}

TEST_F(MinorPanelsTest, TheNativeLayersShoppingCallbacksReportHideTheIconAndAskForTheTask) {
    zp::Node* icon = FindNode("Btn_FlyCart");
    ASSERT_NE(icon, nullptr);
    // Shown by hand, so that the check below sees the callback hide it whatever state the board
    // left it in.
    icon->SetActive(true);
    const int done = Events("taobao__icon_home_complate");
    NativeCalls("BackCloseSkyCart");
    EXPECT_EQ(Events("taobao__icon_home_complate"), done + 1);
    EXPECT_FALSE(icon->ActiveSelf()) << "the shopping icon goes";

    const int tasks = NativeCallsTo("getInteractiveTask");
    NativeCalls("CloseSkyCart");
    // This callback asks the native layer for the task again, while the one before it only reports
    // and hides the icon.
    EXPECT_EQ(NativeCallsTo("getInteractiveTask"), tasks + 1);
    EXPECT_EQ(Shown(PanelName::Panel_SkyCart), nullptr) << "neither opens the dialog";
}

} // namespace
} // namespace gametest
