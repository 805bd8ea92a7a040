// Scenario tests run the real game in-process and headless: a temporary data folder, fixed
// 1/60 s frames, seeded randomness, the pointer fed by the test, the recording stand-ins of
// the outside services. Helpers step frames, tap nodes by name, drop and place balls.
#pragma once

#include "ads_analytics/AdManager.h"
#include "app/Game.h"
#include "backend/HttpWithdrawal.h"
#include "backend/TaskRecords.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/ObjectPool.h"
#include "board/Scene_Main.h"
#include "shell/logic/LogicMgr.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelMgr.h"
#include "shell/views/LogicTips.h"
#include "platform/core/Node.h"
#include "platform/audio/AudioSystem.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/sdk/AdMediationLocal.h"
#include "platform/sdk/NetworkMonitor.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"
#include "tests/store/TempFolder.h"
#include "tests/support/ScopedGameServices.h"
#include "tests/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

// A progress record of three tasks: one finished, one ready (100 %), one short of its
// progress; 0.5, 1 and 1.5 yuan, unlocked at ball levels 4, 5 and 6.
inline ProgressTaskInfo ThreeProgressTasks() {
    ProgressTaskInfo record;
    record.date = "20261226";
    for (int i = 0; i < 3; ++i) {
        TaskInfo task;
        task.task = i + 1;
        task.money = 0.5 * (i + 1);
        task.Unlocking = 4 + i;
        task.progress = i == 2 ? 45.0f : 100.0f;
        task.isFinish = i == 0;
        record.tixiandang.push_back(task);
    }
    return record;
}

class GameTest : public ::testing::Test {
protected:
    // The game installs its own services; the fixture gives the folder and the reset of
    // what an earlier test left in the process.
    zp::test::ScopedGameServices services{zp::test::ScopedGameServices::FolderOnly()};
    zp::test::TempFolder& folder = services.folder;
    std::unique_ptr<zephyra::Game> game;
    zp::test::FeedInput feed;
    std::ostringstream err;

    // Starts the game on `folder`; with `openBoard` it goes straight to the board.
    void StartGame(bool openBoard = true, std::uint64_t seed = 7) {
        // The board's network check asks the machine; tests decide.
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::GameOptions options;
        options.dataDir = folder.Path();
        options.seed = seed;
        game = std::make_unique<zephyra::Game>(options, err);
        ASSERT_TRUE(game->Ok()) << err.str();
        game->Ui().AddInputSource(&feed);
        if (openBoard) {
            game->OpenBoard();
            Run(2);
            ASSERT_NE(Board(), nullptr);
        }
    }
    // Starts the game and opens the board as a player gets there: once the backend's
    // start-up answers (the remote configuration among them) are in. The board is a
    // player's, in a developer build too (its developer buttons hidden), so that pictures of
    // it are the same in every build.
    void StartAfterTheBackend() {
        StartGame(false);
        game->AcceptConsent();
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "HttpOK " << HttpWithdrawal::HttpOK;
        game->OpenBoard();
        Run(2);
        ASSERT_NE(Board(), nullptr);
        for (const char* name : {"Btn_Gm", "InputField_", "Btn_Gm2"}) {
            if (zp::Node* node = FindNode(name)) node->SetActive(false);
        }
    }
    // The board the dialogs' pictures are taken over: reached as a player gets there, with
    // three balls at rest on the floor.
    void StartBoardForPictures() {
        StartAfterTheBackend();
        if (::testing::Test::HasFatalFailure()) return;
        PlaceOnFloor(32, -200);
        PlaceOnFloor(64, 60);
        PlaceOnFloor(8, 300);
        RunSeconds(1);
    }
    // Quits like the app does and ends the run (the folder stays for a second start).
    void StopGame(bool save = true) {
        if (!game) return;
        // Whatever the SDK stand-ins did on their threads, the game's stored state was only
        // touched on the frame loop.
        EXPECT_EQ(game->Store().ForeignThreadAccesses(), 0u);
        if (save) game->Quit();
        game->Ui().RemoveInputSource(&feed);
        game.reset();
    }
    void TearDown() override {
        StopGame(false);
        zp::sdk::NetworkMonitor::Force(std::nullopt);
    }

    // Loses the game on purpose: a ball at the death line over a ball on the floor, then
    // waits until the lose view's restart button shows.
    void LoseTheGame() {
        PlaceOnFloor(8, 0);
        RunSeconds(0.3f);
        const zp::Vec3 line = Container()->InverseTransformPoint(Board()->BorderDeath->WorldPosition());
        PlaceBall(2, -300, line.y);
        ASSERT_TRUE(RunUntil([&] { return FindNode("Btn_Lose_Continue") != nullptr; }, 3));
    }

    // A seeded bot game of `frames` frames on a fresh temporary folder of its own, in this
    // process, quit as the app quits; its report.
    nlohmann::ordered_json PlayBot(std::uint64_t seed, int frames) {
        zp::sdk::NetworkMonitor::Force(true);
        zephyra::GameOptions options;
        options.temporaryDataFolder = true;
        options.seed = seed;
        options.autoplay = true;
        zephyra::Game bot(options, err);
        EXPECT_TRUE(bot.Ok()) << err.str();
        bot.OpenBoard();
        bot.RunFrames(frames);
        bot.Quit();
        return bot.Report();
    }

    // Plays of a clip ("02") since the run started.
    int Plays(std::string_view clip) { return zp::AudioSystem::Of(Rt()).CountPlays(clip); }

    // Events of the board's hub, with the time they came.
    struct Merges {
        std::vector<std::pair<int, float>> fronts;
        std::vector<float> dones;
    };
    Merges& WatchMerges() {
        zp::Runtime* rt = &Rt();
        Hub()->QQMergaFront.Add([this, rt](int fen) { m_merges.fronts.emplace_back(fen, rt->Time().time); });
        Hub()->QQMergaDone.Add([this, rt] { m_merges.dones.push_back(rt->Time().time); });
        return m_merges;
    }
    // Runs until `done` holds or `seconds` passed; whether it held.
    template <class F>
    bool RunUntil(F done, float seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Run(1);
        }
        return done();
    }
    std::vector<float> Values() {
        std::vector<float> out;
        for (ClassSphere* ball : Balls()) out.push_back(ball->SphereNum());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    Merges m_merges;
public:

    zp::Runtime& Rt() { return game->GetRuntime(); }
    Scene_Main* Board() { return Scene_Main::instacne.Get(); }
    Config* Hub() { return Config::Instance(); }
    ObjectPool* Pool() { return ObjectPool::Instance(); }
    zp::Node* Container() { return Board()->m_SphereParent.Get(); }

    void Run(int frames) { game->RunFrames(frames); }
    void RunSeconds(float seconds) { Run(static_cast<int>(std::lround(seconds * 60))); }
    float Now() { return Rt().Time().time; }

    // The balls in the container, oldest attachment first.
    std::vector<ClassSphere*> Balls() {
        std::vector<ClassSphere*> out;
        for (zp::Node* child : Container()->Children()) {
            auto* ball = child->GetComponent<ClassSphere>();
            if (ball && !child->IsDestroying()) out.push_back(ball);
        }
        return out;
    }

    // The container's floor and side walls, in its own anchored coordinates.
    float Floor() { return -Container()->RectSize().y * 0.5f; }
    float HalfWidth() { return Container()->RectSize().x * 0.5f; }

    // A numbered ball in play at an anchored spot of the container, falling freely.
    ClassSphere* PlaceBall(double value, float x, float y) {
        ClassSphere* ball = Hub()->CreateSphere(Container(), value, {x, y}, ClassSphere::Type::nomal);
        if (!ball) return nullptr;
        ball->GetNode()->GetComponent<zp::Rigidbody2D>()->SetConstraints(zp::RigidbodyConstraints2D::None);
        return ball;
    }
    // A ball resting on the floor at x.
    ClassSphere* PlaceOnFloor(double value, float x) {
        const float radius = ClassSphere::whs[ClassSphere::TableIndex(static_cast<float>(value))] * 0.5f;
        return PlaceBall(value, x, Floor() + radius + 1);
    }

    zp::Vec2 ScreenOf(zp::Vec3 world) {
        const zp::Vec3 s = zp::Camera::Main(Rt())->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    // Press, hold at the container's anchored x for a few frames, release: one drop.
    void DropAt(float containerX) {
        const zp::Vec3 world = Container()->TransformPoint({containerX, 0, 0});
        const zp::Vec3 bar = Board()->m_Btn_DragArea->WorldPosition();
        const zp::Vec2 screen = ScreenOf({world.x, bar.y, 0});
        feed.queued.push_back({zp::PointerEvent::Type::Down, screen});
        Run(1);
        feed.queued.push_back({zp::PointerEvent::Type::Move, screen});
        Run(2);
        feed.queued.push_back({zp::PointerEvent::Type::Up, screen});
        Run(1);
    }
    // A tap on the node's centre through the pointer.
    void Tap(zp::Node* node) {
        ASSERT_NE(node, nullptr);
        const zp::Vec2 screen = ScreenOf(node->WorldPosition());
        feed.queued.push_back({zp::PointerEvent::Type::Down, screen});
        Run(1);
        feed.queued.push_back({zp::PointerEvent::Type::Up, screen});
        Run(1);
    }
    // The ad stand-in: every placement's videos grant their reward, or never do.
    zp::sdk::LocalAdMediation& Ads() { return game->Ads(); }
    void Grant(bool grant) {
        zp::sdk::AdBehaviour b;
        b.grantReward = grant;
        Ads().ConfigureAll(b);
    }
    // No rewarded video is ready: the loaded one is watched elsewhere and no other fills.
    void NoVideoReady() {
        zp::sdk::AdBehaviour never;
        never.fillRate = 0;
        Ads().ConfigureAll(never);
        AdManager::Instance()->showRewardAd([](const std::string&) {}, "其他");
        RunSeconds(3.6f);
        ASSERT_FALSE(AdManager::Instance()->hasRewardAd());
    }
    // The panel of that name on the screen (opened and not yet gone), or null.
    static PanelBase* Shown(PanelName name) {
        auto& panels = PanelMgr::GetInstance()->panels;
        auto it = panels.find(name);
        return it == panels.end() ? nullptr : it->second.Get();
    }
    // A node of a panel's skin by name.
    static zp::Node* Part(PanelBase* panel, std::string_view name) {
        return panel && panel->skin() ? panel->skin()->Find(name) : nullptr;
    }
    // The text of the latest toast, "<no tip>" when none is on the screen.
    static std::string LastTip() {
        LogicMgr* logic = LogicMgr::GetInstance();
        LogicTips* tips = logic ? logic->GetLogic<LogicTips>() : nullptr;
        zp::Node* node = tips ? tips->LastTips.Get() : nullptr;
        zp::Text* text = node ? node->GetComponentInChildren<zp::Text>() : nullptr;
        return text ? text->text : "<no tip>";
    }
    zp::Node* FindNode(std::string_view name) {
        for (zp::Node* root : Rt().Roots()) {
            if (zp::Node* found = root->Find(name)) return found;
        }
        return nullptr;
    }
};

} // namespace gametest
