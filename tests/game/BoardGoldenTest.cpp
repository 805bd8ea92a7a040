// The board's main screens against their golden pictures: a game in progress, and the lose
// view over the board.
#include "tests/game/GameFixture.h"

#include "backend/HttpWithdrawal.h"
#include "platform/render/RenderSystem.h"
#include "screens/Panel_PassCheckpoint.h"
#include "shell/panels/PanelMgr.h"
#include "state/DataManager.h"
#include "tests/render/GoldenCheck.h"

namespace gametest {
namespace {

class BoardGoldenTest : public GameTest {
protected:
    void SetUp() override {
        // As a player gets there: the board opens once the backend's start-up answers (the
        // remote configuration among them) are in.
        StartGame(false);
        game->AcceptConsent();
        ASSERT_TRUE(RunUntil([] { return HttpWithdrawal::HttpOK >= 6; }, 10)) << "HttpOK " << HttpWithdrawal::HttpOK;
        game->OpenBoard();
        Run(2);
        ASSERT_NE(Board(), nullptr);
        // The pictures are a player's board, in a developer build too.
        for (const char* name : {"Btn_Gm", "InputField_", "Btn_Gm2"}) {
            if (zp::Node* node = FindNode(name)) node->SetActive(false);
        }
        const float values[] = {2, 4, 8, 16, 32, 64, 128, 256};
        float x = -HalfWidth() + 45;
        for (float v : values) {
            const float r = ClassSphere::whs[ClassSphere::TableIndex(v)] * 0.5f;
            PlaceOnFloor(v, x + r);
            x += 2 * r + 4;
            if (x > HalfWidth() - 100) x = -HalfWidth() + 200;
        }
        DataManager::addScore(1234);
        Board()->SetInfo();
        RunSeconds(3);
    }
};

TEST_F(BoardGoldenTest, AGameInProgress) {
    EXPECT_TRUE(zp::test::MatchesGolden(game->Renderer().CaptureFrame(), "board_main", {24, 0.004}));
}

TEST_F(BoardGoldenTest, TheLoseViewOverTheBoard) {
    PanelMgr::GetInstance()->ShowPanel<PanelName::Panel_PassCheckpoint>({.isWin = false});
    RunSeconds(1);
    EXPECT_TRUE(zp::test::MatchesGolden(game->Renderer().CaptureFrame(), "board_lose_view", {24, 0.004}));
}

} // namespace
} // namespace gametest
