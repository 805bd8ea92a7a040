// The settings panel on the real game: its switches and what they change, the update check,
// and the removal of all data (the backend account first, then this device's data).
#include "tests/game/GameFixture.h"

#include "backend/HttpDataManager.h"
#include "backend/SdkData.h"
#include "devserver/BackendServer.h"
#include "economy/WithdrawalData.h"
#include "screens/Panel_GameSite.h"
#include "screens/RemoveData.h"
#include "shell/base/AudioMgr.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"

#include "platform/audio/AudioSource.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace gametest {
namespace {

// Tests start the game themselves, since the URL test needs none. The helpers return null when a
// node or panel is missing, so callers assert on the pointer before using it.
class SettingsTest : public GameTest {
protected:
    // Opens the settings from the board's gear, as a player does, once it has slid in.
    Panel_GameSite* OpenSettings() {
        Tap(FindNode("Btn_Setting"));
        // Lets the panel finish sliding in, so that later taps land on its buttons where they come
        // to rest.
        RunSeconds(0.8f);
        return dynamic_cast<Panel_GameSite*>(Shown(PanelName::Panel_GameSite));
    }
    zp::AudioSource* Music() {
        zp::Node* camera = FindNode("Main Camera");
        return camera ? camera->GetComponent<zp::AudioSource>() : nullptr;
    }
    // The placeholder keeps a missing image from crashing the test and makes it readable in the
    // failure message.
    static std::string IconOf(zp::Image* image) { return image ? image->Sprite() : "<none>"; }
};

// Covers the defaults, then each switch turned off, then the panel opened a second time, which
// must read its state back from the preferences.
TEST_F(SettingsTest, AFreshInstallHasEverySwitchOnAndEachSwitchKeepsItsSetting) {
    StartAfterTheBackend();
    Panel_GameSite* settings = OpenSettings();
    ASSERT_NE(settings, nullptr) << "the gear opens the settings";
    EXPECT_TRUE(settings->Gametoggle->IsOn());
    EXPECT_TRUE(settings->BGtoggle->IsOn());
    EXPECT_TRUE(settings->Shocktoggle->IsOn());
    // A missing key counts as on, so opening the panel must only read the setting and not write a
    // default.
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(AudioMgr::kIsMuteKey)) << "an unchanged switch stores nothing";

    // The stored values have opposite senses: the two audio keys hold a mute flag, so off is 1,
    // while the vibration key holds an enabled flag, so off is 0.
    struct Case {
        const char* toggle;
        std::string_view key;
        int offValue;
    };
    for (const Case c : {Case{"GameAudio", AudioMgr::kIsMuteKey, 1}, Case{"BGAudio", AudioMgr::kBGMuteKey, 1},
                         Case{"Shock", Panel_GameSite::kShockKey, 0}}) {
        SCOPED_TRACE(c.toggle);
        zp::Node* toggle = Part(settings, c.toggle);
        Tap(toggle);
        EXPECT_FALSE(toggle->GetComponent<zp::Toggle>()->IsOn());
        // The default of -1 equals neither stored value, so a key that was never written fails
        // here too.
        EXPECT_EQ(zp::PlayerPrefs::GetInt(c.key, -1), c.offValue);
        EXPECT_EQ(IconOf(toggle->Children().front()->GetComponent<zp::Image>()), Panel_GameSite::kIconOff)
            << "its icon shows the switch off";
    }
    EXPECT_FALSE(Hub()->isVIbrate) << "vibration goes off at once";

    // Opened again, the switches show what was stored.
    Tap(Part(settings, "Btn_Close"));
    // Gives the panel time to slide out before the gear is tapped again.
    RunSeconds(0.8f);
    settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->Gametoggle->IsOn());
    EXPECT_FALSE(settings->BGtoggle->IsOn());
    EXPECT_FALSE(settings->Shocktoggle->IsOn());
    EXPECT_EQ(IconOf(settings->ShockImage.Get()), Panel_GameSite::kIconOff);
    // Turning one switch back on checks the other direction: the hub's flag and the stored value
    // both return to on.
    Tap(Part(settings, "Shock"));
    EXPECT_TRUE(Hub()->isVIbrate);
    EXPECT_EQ(zp::PlayerPrefs::GetInt(Panel_GameSite::kShockKey, -1), 1);
}

// The mute setting is applied when music starts, not when the switch is tapped. Closing the
// settings starts the board's music again, and that start picks up the stored flag.
TEST_F(SettingsTest, MusicSwitchedOffIsMutedFromItsNextStart) {
    StartAfterTheBackend();
    zp::AudioSource* music = Music();
    ASSERT_NE(music, nullptr);
    Panel_GameSite* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    // Compared afterwards rather than assumed, because the check is that the tap changes nothing,
    // whether or not music plays while the settings are open.
    const bool playing = music->IsPlaying();
    Tap(Part(settings, "BGAudio"));
    EXPECT_EQ(zp::PlayerPrefs::GetInt(AudioMgr::kBGMuteKey, 0), 1);
    EXPECT_FALSE(music->mute) << "the music that plays is not touched";
    EXPECT_EQ(music->IsPlaying(), playing);
    Tap(Part(settings, "Btn_Close"));
    ASSERT_TRUE(RunUntil([] { return Shown(PanelName::Panel_GameSite) == nullptr; }, 2));
    Run(2);
    EXPECT_TRUE(music->IsPlaying()) << "the board's music starts again";
    EXPECT_TRUE(music->mute) << "and now it is muted";
}

// Runs both outcomes of the same button: first with the configuration the game started with, then
// with a newer version saved over it.
TEST_F(SettingsTest, TheUpdateCheckSaysUpToDateOrOffersTheUpdateOnceTheSettingsAreGone) {
    StartAfterTheBackend();
    Panel_GameSite* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    Tap(Part(settings, "Btn_Update"));
    EXPECT_EQ(LastTip(), "当前已经是最高版本");
    ASSERT_TRUE(RunUntil([] { return Shown(PanelName::Panel_GameSite) == nullptr; }, 2)) << "the panel closes";

    UpdateConfig update = HttpDataManager::GetUpdateInfo();
    update.latest_version = "20";
    HttpDataManager::saveUpdateConfig(update);
    settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    Tap(Part(settings, "Btn_Update"));
    // Two frames are too short for the slide, so the dialog must not be there yet; the wait below
    // then gives it up to three seconds.
    Run(2);
    EXPECT_EQ(Shown(PanelName::Panel_Version), nullptr) << "it waits for the settings to slide out";
    ASSERT_TRUE(RunUntil([] { return Shown(PanelName::Panel_Version) != nullptr; }, 3));
    EXPECT_EQ(Shown(PanelName::Panel_GameSite), nullptr);
    EXPECT_TRUE(Part(Shown(PanelName::Panel_Version), "Btn_Last")->ActiveInHierarchy());
}

// Exactly one slash must join the two parts, whether both, one or neither brings it. A path that
// is already a full address is kept and the base ignored.
TEST_F(SettingsTest, CheckUrlJoinsTheToolsAddressAndAPath) {
    struct Case {
        const char* url;
        const char* base;
        const char* full;
    };
    for (const Case c : {Case{"/lw/single-user/delete", "https://tools.example/", "https://tools.example/lw/single-user/delete"},
                         Case{"/lw/single-user/delete", "https://tools.example", "https://tools.example/lw/single-user/delete"},
                         Case{"lw/x", "https://tools.example", "https://tools.example/lw/x"},
                         Case{"https://other.example/a", "https://tools.example/", "https://other.example/a"}}) {
        EXPECT_EQ(RemoveData::checkUrl(c.url, c.base), c.full) << c.url << " on " << c.base;
    }
}

// Cancelling is tried first and must keep the balance; confirming then has to clear the backend
// and the device before the app quits. A second start proves that nothing of the old player is
// left.
TEST_F(SettingsTest, RemovingAllDataRemovesTheBackendAccountThenThisDevicesDataAndQuits) {
    StartAfterTheBackend();
    DataManager::addMoney(3.5f);
    // Kept now because the removal wipes the stored id, which is needed later to query the old
    // account and to compare with the new one.
    const std::int64_t oldUser = WithdrawalData::GetUserId();
    ASSERT_GT(oldUser, 0);
    const std::int32_t app = SdkData::Current().appID();
    // The balance reaches the backend some frames later, in cents: 3.5 becomes 350. Waiting for it
    // proves that the account exists, so its absence after the removal means something.
    ASSERT_TRUE(RunUntil([&] { return game->Backend()->UserMoneyCents(oldUser, app) == 350; }, 5));

    Panel_GameSite* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    zp::Node* dialog = Part(settings, "RemoveData");
    ASSERT_FALSE(dialog->ActiveInHierarchy());
    Tap(Part(settings, "Btn_RemoveAll"));
    ASSERT_TRUE(dialog->ActiveInHierarchy()) << "the confirmation shows";
    Tap(dialog->FindChild("Image/Btn_RemoveNo"));
    EXPECT_FALSE(dialog->ActiveInHierarchy()) << "cancel hides it, nothing removed";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 3.5f);

    Tap(Part(settings, "Btn_RemoveAll"));
    Tap(dialog->FindChild("Image/Btn_RemoveYes"));
    ASSERT_TRUE(RunUntil([&] { return Rt().QuitRequested(); }, 5)) << "the app quits";
    EXPECT_FALSE(game->Backend()->UserMoneyCents(oldUser, app).has_value()) << "the account is gone from the backend";
    EXPECT_FALSE(zp::PlayerPrefs::HasKey(DataManager::KEY_MONEY)) << "the stored balance is gone";
    StopGame();

    // The next start is a first launch: the consent, a new guest account.
    StartGame(false);
    RunSeconds(1);
    ASSERT_NE(FindNode("Yes"), nullptr) << "the consent dialog of a first launch";
    Tap(FindNode("Yes"));
    // The new account is created by requests that run after the consent, so the user id is read
    // only once enough of them have succeeded.
    ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10));
    EXPECT_GT(WithdrawalData::GetUserId(), 0);
    EXPECT_NE(WithdrawalData::GetUserId(), oldUser) << "a new guest account";
    EXPECT_EQ(DataManager::getCurrentMoney(), 0.0f);
    EXPECT_EQ(DataManager::getLevel(), 1);
    // Either event name will do, so only the sum is checked.
    EXPECT_GT(game->Analytics().EventsNamed("first_open") + game->Analytics().EventsNamed("Start"), 0);
}

// The backend goes first in the removal, so its failure must stop everything after it: no quit,
// the balance and user id kept, and the dialog left open.
TEST_F(SettingsTest, WithoutTheBackendNothingIsRemovedAndThePlayerIsTold) {
    StartAfterTheBackend();
    DataManager::addMoney(2.0f);
    Panel_GameSite* settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    // Stopped only after the start-up has finished, so that the player has an account and only the
    // removal request fails.
    game->Backend()->Stop();
    zp::Node* dialog = Part(settings, "RemoveData");
    Tap(Part(settings, "Btn_RemoveAll"));
    Tap(dialog->FindChild("Image/Btn_RemoveYes"));
    EXPECT_TRUE(RunUntil([] { return LastTip() == "删除失败，请检查网络后重试"; }, 3)) << LastTip();
    // Keeps running after the tip, so that a late quit or wipe would still be caught by the checks
    // below.
    RunSeconds(2);
    EXPECT_FALSE(Rt().QuitRequested()) << "the game goes on";
    EXPECT_FLOAT_EQ(DataManager::getCurrentMoney(), 2.0f) << "every piece of data is kept";
    EXPECT_GT(WithdrawalData::GetUserId(), 0);
    EXPECT_TRUE(dialog->ActiveInHierarchy()) << "so that the player can try again";
}

} // namespace
} // namespace gametest
