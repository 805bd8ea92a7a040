// The developer's console in the real game: F12 shows it over the board and hides it, and
// its command bar calls up the floating red envelope that no flow of the game shows.
#include "tests/game/GameFixture.h"

#include "device/debugBats.h"

#include "platform/core/Log.h"

namespace gametest {
namespace {

using DebugConsoleTest = GameTest;

TEST_F(DebugConsoleTest, F12ShowsTheLogOverTheBoardAndItsButtonCallsUpTheFloatingEnvelope) {
    StartAfterTheBackend();
    debugBats* console = debugBats::Instance();
    ASSERT_NE(console, nullptr) << "the start scene has the console";
    EXPECT_FALSE(console->isShow) << "hidden until asked for";
    zp::Log::Error("a line for the console");
    feed.keys.push_back(zp::Key::F12);
    Run(2);
    ASSERT_TRUE(console->isShow);
    EXPECT_NE(console->MyStrBulder.find("a line for the console"), std::string::npos);

    int asked = 0;
    const int id = Hub()->CreatRed.Add([&] { ++asked; });
    zp::Node* button = FindNode("Btn_悬浮红包");
    ASSERT_NE(button, nullptr);
    Tap(button);
    EXPECT_EQ(asked, 1) << "the board hears the floating envelope's event";
    Hub()->CreatRed.Remove(id);

    feed.keys.push_back(zp::Key::F12);
    Run(2);
    EXPECT_FALSE(console->isShow);
}

} // namespace
} // namespace gametest
