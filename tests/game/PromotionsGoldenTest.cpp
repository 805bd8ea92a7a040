// The board with its promotions out, against its golden picture: the marquee of a made-up
// winner and the shopping icon counting down, reached as a player gets there (half a minute
// on the board, the shopping app present and the icon switched on).
#include "tests/game/GameFixture.h"

#include "backend/HttpDataManager.h"
#include "platform/render/RenderSystem.h"
#include "tests/render/GoldenCheck.h"

#include <filesystem>
#include <fstream>

namespace gametest {
namespace {

class PromotionsGoldenTest : public GameTest {};

TEST_F(PromotionsGoldenTest, TheBoardWithTheMarqueeAndTheShoppingIcon) {
    const std::filesystem::path settings = folder.Path() / "config.json";
    std::ofstream(settings) << R"({"shopping_app_installed": "1"})";
    std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    StartAfterTheBackend();
    ASSERT_FALSE(HasFatalFailure());
    const float setUp = Now();
    ConfigInfo info = HttpDataManager::GetConfigInfo();
    info.taobao__icon_home = true;
    info.taobao_appear_time = 90;
    HttpDataManager::saveConfig(info);
    PlaceOnFloor(32, -200);
    PlaceOnFloor(64, 60);
    PlaceOnFloor(8, 300);
    RunSeconds(31 - (Now() - setUp));
    ASSERT_TRUE(Board()->broadcast->ActiveInHierarchy());
    ASSERT_TRUE(Board()->m_FlyCart->ActiveInHierarchy());
    EXPECT_TRUE(zp::test::MatchesGolden(game->Renderer().CaptureFrame(), "board_promotions", {24, 0.004}));
}

} // namespace
} // namespace gametest
