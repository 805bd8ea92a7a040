// The --autoplay bot plays whole games: it drops, merges, opens red packets, plays the reward
// games, loses and restarts, the same way for the same seed.
#include "tests/game/GameFixture.h"

#include "shell/panels/PanelMgr.h"

namespace gametest {
namespace {

using AutoplayTest = GameTest;

TEST_F(AutoplayTest, PlaysLosesAndRestartsTheSameWayForTheSameSeed) {
    // Long enough for a lost game between the red packets and the reward games it plays.
    const auto first = PlayBot(13, 40000);
    EXPECT_EQ(first["scene"], "Scene_Main");
    EXPECT_GT(first["merges"].get<int>(), 20);
    EXPECT_GE(first["gamesLost"].get<int>(), 1);
    EXPECT_GE(first["restarts"].get<int>(), 1);
    EXPECT_EQ(first["escaped"].get<int>(), 0);
    // Now and then it takes the special balls and the removal tool, paying with videos.
    EXPECT_GE(first["boardTaps"].get<int>(), 3);
    EXPECT_GE(first["videosShown"].get<int>(), 1);
    // Every video that ended was granted; one may still be playing when the run stops.
    EXPECT_LE(first["videosGranted"].get<int>(), first["videosShown"].get<int>());
    EXPECT_GE(first["videosGranted"].get<int>(), first["videosShown"].get<int>() - 1);
    // It opens the red packets it is offered and the money reaches the backend.
    EXPECT_GT(first["money"].get<double>(), 0);
    EXPECT_GE(first["redPackets"].get<int>(), 5);
    EXPECT_TRUE(first["panels"].contains("Panel_red_bag_new"));
    EXPECT_TRUE(first["panels"].contains("Panel_red_bag"));
    // Now and then it plays one of the reward games from the board.
    for (const char* game : {"Panel_Red", "Panel_Egg", "Panel_Phone"}) EXPECT_TRUE(first["panels"].contains(game)) << game;
    EXPECT_NEAR(first["backendMoney"].get<double>(), first["money"].get<double>(), 0.005) << "the backend keeps the balance";
    EXPECT_EQ(PlayBot(13, 40000), first);
}

} // namespace
} // namespace gametest
