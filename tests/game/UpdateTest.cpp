// The app update: the board's offer by the update record, the dialog's buttons by the
// decision, and the download of the package into the data folder through to the installer.
#include "tests/game/GameFixture.h"

#include "backend/HttpDataManager.h"
#include "screens/Download.h"
#include "screens/Panel_Version.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LogicTips.h"

#include "platform/core/Log.h"
#include "platform/json/JsonText.h"
#include "platform/net/HttpSystem.h"
#include "platform/sdk/NativeBridge.h"
#include "platform/ui/Text.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace gametest {
namespace {

// Drives the update path of the running game from the stored update record to the installer's
// request list. One helper edits the backend's records file between two starts, and another saves
// a record straight into HttpDataManager and opens the dialog for it. The tests then tap the
// dialog's buttons or call Download directly, and read downType, the last tip, the data folder and
// the native install requests. Download works across frames, so a test has to keep running frames
// before it can check the outcome.
class UpdateTest : public GameTest {
protected:
    // The local backend's records file with the update record's latest version changed.
    void RaiseLatestVersion(const std::string& version) {
        const auto file = folder / "backend-records.json";
        std::ifstream in(file);
        ASSERT_TRUE(in) << "the first start wrote the records file";
        nlohmann::json records = nlohmann::json::parse(in);
        records["update"]["latest_version"] = version;
        // The temporary stream truncates the file, and is flushed and closed at the end of this
        // statement, so the change is on disk before the next start.
        std::ofstream(file) << records.dump(1);
    }
    // Frames until `done` holds, each with a moment of real time for the loopback transfer
    // (a frame of the fixture takes next to none); whether it held within `seconds`.
    template <class F>
    bool RunUntilReal(F done, float seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        // The condition is tested before the deadline, so one that already holds runs no frame,
        // and one met by a slow last frame still counts.
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Saves a record without setting a package path, asks for the decision, and opens the dialog
    // unless that is 2. Returns the dialog showing after 0.7 s, or null when there is none.
    Panel_Version* OfferWith(std::string latest, std::string force) {
        UpdateConfig update;
        update.latest_version = std::move(latest);
        update.force_version = std::move(force);
        update.title = "发现新版本";
        update.des = "更好玩了";
        HttpDataManager::saveUpdateConfig(update);
        const int decision = Hub()->isUpdate();
        // isForce reads the other way round here: decision 1, the optional update, passes true and
        // gets "Btn_Last"; decision 3 passes false and gets only "Btn_Now".
        if (decision != 2) PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Version>({.isForce = decision == 1});
        RunSeconds(0.7f);
        return dynamic_cast<Panel_Version*>(Shown(PanelName::Panel_Version));
    }
};

TEST_F(UpdateTest, TheDecisionSetsTheDialogsButtons) {
    // The build's own version code is 19.
    StartAfterTheBackend();
    struct Case {
        const char* latest;
        const char* force;
        int decision;
        bool later;        // "Btn_Last" offered
        bool staysOpen;    // after "Btn_Now"
    };
    // Against build 19, latest 20 with force 0 gives 1 (optional), force 19 reaches the build and
    // gives 3 (must update), and latest 19 gives 2 (nothing to offer).
    for (const Case c : {Case{"20", "0", 1, true, false}, Case{"20", "19", 3, false, true}, Case{"19", "0", 2, false, false}}) {
        SCOPED_TRACE(std::string("latest ") + c.latest + ", force " + c.force);
        Panel_Version* dialog = OfferWith(c.latest, c.force);
        EXPECT_EQ(Hub()->isUpdate(), c.decision);
        if (c.decision == 2) {
            EXPECT_EQ(dialog, nullptr) << "no update, no dialog";
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Part(dialog, "m_TextBG")->GetComponent<zp::Text>()->text, "发现新版本");
        EXPECT_EQ(Part(dialog, "m_Text")->GetComponent<zp::Text>()->text, "更好玩了");
        EXPECT_EQ(Part(dialog, "Btn_Last")->ActiveInHierarchy(), c.later);
        // The record names no package: nothing starts, and the player is told.
        Tap(Part(dialog, "Btn_Now"));
        RunSeconds(0.7f);
        EXPECT_EQ(LastTip(), "下载失败，请稍后再试");
        // Still DownStart rather than DownIng, so a later tap can try again.
        EXPECT_EQ(Download::Instance()->downType, Download::DownType::DownStart);
        EXPECT_EQ(Shown(PanelName::Panel_Version) != nullptr, c.staysOpen);
        // The optional dialog has closed itself by now. The forced one stays open and is destroyed
        // by hand, or the next case, which expects no dialog, would find it.
        if (c.later) continue;
        PanelMgr::GetInstance()->DestroyPanel(PanelName::Panel_Version);
        Run(2);
    }
    // "Btn_Last" closes an optional update's dialog.
    Panel_Version* dialog = OfferWith("20", "0");
    ASSERT_NE(dialog, nullptr);
    Tap(Part(dialog, "Btn_Last"));
    RunSeconds(0.7f);
    EXPECT_EQ(Shown(PanelName::Panel_Version), nullptr);
}

TEST_F(UpdateTest, OnlyHttpsOrThisMachinesHttpIsFetched) {
    // Plain http passes only when the whole host is a loopback one, with or without a port:
    // "127.0.0.1.example.com" merely begins like one. A user part before "@" is refused even with
    // https, the scheme's case does not matter, and an empty host fails.
    for (const auto& [url, ok] : std::vector<std::pair<std::string, bool>>{
             {"https://example.com/app.apk", true},
             {"HTTPS://example.com/app.apk", true},
             {"http://127.0.0.1:8600/packages/a.pkg", true},
             {"http://localhost/a.pkg", true},
             {"http://[::1]:80/a.pkg", true},
             {"http://example.com/app.apk", false},
             {"http://127.0.0.1.example.com/a.pkg", false},
             {"http://user@example.com@127.0.0.1/a", false},
             {"https://user@example.com/a", false},
             {"http://127.0.0.1@example.com/a", false},
             {"ftp://127.0.0.1/a", false},
             {"file:///etc/passwd", false},
             {"https://", false},
             {"", false},
         }) {
        EXPECT_EQ(Download::AcceptsAddress(url), ok) << url;
    }
}

TEST_F(UpdateTest, ARaisedLatestVersionOffersTheUpdateAndBtnNowDownloadsAndInstallsIt) {
    StartAfterTheBackend();
    RunSeconds(1);
    EXPECT_EQ(Shown(PanelName::Panel_Version), nullptr) << "the build is up to date";
    StopGame();

    RaiseLatestVersion("20");
    // An ASSERT inside the helper returns from the helper alone, so the test has to stop itself
    // here.
    if (HasFatalFailure()) return;
    StartAfterTheBackend();
    RunSeconds(1);
    PanelBase* dialog = Shown(PanelName::Panel_Version);
    ASSERT_NE(dialog, nullptr) << "the next start offers the update";
    EXPECT_TRUE(Part(dialog, "Btn_Last")->ActiveInHierarchy()) << "an optional update";

    // A real download over the loopback, frame by frame.
    zp::LogCapture logs;
    // Switched before the tap, because the checks after it need to catch the download still in
    // progress.
    zp::net::HttpSystem::Find(Rt())->SetSettleEachFrame(false);
    Tap(Part(dialog, "Btn_Now"));
    EXPECT_EQ(LastTip(), "开始下载最新版本");
    EXPECT_EQ(Download::Instance()->downType, Download::DownType::DownIng);
    // Waits for any state other than DownIng, so a failure ends the wait at once and the next
    // check tells it from success.
    ASSERT_TRUE(RunUntilReal([] { return Download::Instance()->downType != Download::DownType::DownIng; }, 20));
    EXPECT_EQ(Download::Instance()->downType, Download::DownType::DownDone);
    RunSeconds(0.7f);
    EXPECT_EQ(Shown(PanelName::Panel_Version), nullptr) << "an optional update's dialog closes";

    const auto package = folder / "Pomtrix";
    ASSERT_TRUE(std::filesystem::exists(package)) << "the package is in the data folder";
    EXPECT_GT(std::filesystem::file_size(package), 1024u * 1024u);
    EXPECT_FALSE(std::filesystem::exists(folder / "Pomtrix.part"));
    EXPECT_TRUE(logs.Contains("进度 100%")) << "the progress is logged";
    // Comparing the whole list also catches a second hand-over of the same package.
    EXPECT_EQ(game->Native().InstallRequests(), std::vector<std::string>{package.string()})
        << "the installer is handed that path (and only records it)";

    // Asked again once it is done: nothing more.
    dialog = nullptr;
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_Version>({.isForce = true});
    RunSeconds(0.7f);
    ASSERT_NE(Shown(PanelName::Panel_Version), nullptr);
    Tap(Part(Shown(PanelName::Panel_Version), "Btn_Now"));
    RunSeconds(0.5f);
    EXPECT_EQ(game->Native().InstallRequests().size(), 1u);
}

TEST_F(UpdateTest, AFailedDownloadCanBeStartedAgain) {
    StartAfterTheBackend();
    zp::net::HttpSystem::Find(Rt())->SetSettleEachFrame(false);
    UpdateConfig update = HttpDataManager::GetUpdateInfo();
    // rfind with position 0 is a starts-with test: the record must point at the loopback backend
    // before its address is cut up below.
    ASSERT_EQ(update.path.rfind("http://127.0.0.1:", 0), 0u) << update.path;
    const std::string good = update.path;
    update.path = good.substr(0, good.find("/packages/")) + "/packages/";  // no such package: 404
    HttpDataManager::saveUpdateConfig(update);

    Download* download = Download::Instance();
    ASSERT_TRUE(download->StayDow());
    // True here means a download is under way, not that this call began one.
    EXPECT_TRUE(download->StayDow()) << "asking again while it runs starts nothing new";
    ASSERT_TRUE(RunUntilReal([&] { return download->downType != Download::DownType::DownIng; }, 10));
    EXPECT_EQ(download->downType, Download::DownType::DownStart) << "a failure can be tried again";
    EXPECT_EQ(LastTip(), "下载失败，请稍后再试");
    EXPECT_FALSE(std::filesystem::exists(folder / "Pomtrix"));

    update.path = good;
    HttpDataManager::saveUpdateConfig(update);
    ASSERT_TRUE(download->StayDow());
    ASSERT_TRUE(RunUntilReal([&] { return download->downType != Download::DownType::DownIng; }, 20));
    EXPECT_EQ(download->downType, Download::DownType::DownDone);
    // One request over both attempts: the failed one handed nothing to the installer.
    EXPECT_EQ(game->Native().InstallRequests().size(), 1u);
}

} // namespace
} // namespace gametest
