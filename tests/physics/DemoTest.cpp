// The headless demo that `zephyra` runs: its command line and the scene it reports on.
#include "app/CommandLine.h"
#include "app/DropDemo.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using zephyra::CommandLine;
using zephyra::ParseCommandLine;

// Checks the demo's command-line parser and then the demo scene itself. The parser tests run
// tables of argument lists through ParseCommandLine, which reports trouble as text in its error
// field and leaves that empty on success. The scene tests fill in a CommandLine by hand, pass it
// to RunDropDemo and examine the returned report or its printed form. Runs are repeatable for a
// given seed, so two reports can be compared exactly.
TEST(CommandLineTest, GoodCommandLines) {
    struct Case {
        std::vector<std::string_view> args;
        int frames;
        std::uint64_t seed;
        int balls;
        bool help;
    };
    // The first row gives no arguments and so states the defaults: 600 frames, seed 1, 12 balls.
    // Later rows keep them for whatever they don't set. The long seed is 2^64 - 1, the largest
    // that fits in 64 bits. Zero is a valid number of balls and a valid seed.
    const Case cases[] = {
        {{}, 600, 1, 12, false},
        {{"--frames", "120"}, 120, 1, 12, false},
        {{"--frames=90", "--seed", "18446744073709551615", "--balls=0"}, 90, 18446744073709551615ull, 0, false},
        {{"--balls", "500", "--seed=0"}, 600, 0, 500, false},
        {{"-h"}, 600, 1, 12, true},
        {{"--seed", "5", "--help"}, 600, 5, 12, true},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.error, "");
        EXPECT_EQ(parsed.options.frames, c.frames);
        EXPECT_EQ(parsed.options.seed, c.seed);
        EXPECT_EQ(parsed.options.balls, c.balls);
        EXPECT_EQ(parsed.options.help, c.help);
    }
}

// Frame times are off unless asked for, and then go to the file named, in either spelling.
TEST(CommandLineTest, FrameTimesFileIsOptional) {
    EXPECT_EQ(ParseCommandLine(std::vector<std::string_view>{"--headless"}).options.frameTimes, "") << "off by default";
    const auto spaced = ParseCommandLine({"--frame-times", "t.txt", "--frames", "5"});
    EXPECT_EQ(spaced.error, "");
    EXPECT_EQ(spaced.options.frameTimes, "t.txt");
    EXPECT_EQ(spaced.options.frames, 5) << "the option takes its value and no more";
    // The value after the equals sign is taken whole, including the space.
    EXPECT_EQ(ParseCommandLine({"--frame-times=/tmp/a b.txt"}).options.frameTimes, "/tmp/a b.txt");
    EXPECT_NE(zephyra::CommandLineUsage().find("--frame-times FILE"), std::string::npos);
}

TEST(CommandLineTest, BadCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string_view> args;
        const char* complaint;
    };
    // Complaints are fragments to be found in the message, not whole messages. Several rows sit
    // just past a limit: 501 balls against a maximum of 500, and a seed of 2^64, one more than
    // fits. Text after the number or a plus sign is refused, not skipped. An argument is split at
    // its first equals sign, so the value in --frames=10=2 is "10=2". An empty value is a bad
    // number for --balls but a missing value for --frame-times.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"frames"}, "unknown option 'frames'"},
        {{"--frames"}, "'--frames' needs a value"},
        {{"--frames", "0"}, "from 1 to"},
        {{"--frames", "-5"}, "not '-5'"},
        {{"--frames", "12x"}, "not '12x'"},
        {{"--frames", "99999999999"}, "not '99999999999'"},
        {{"--balls", "501"}, "from 0 to 500"},
        {{"--balls="}, "not ''"},
        {{"--seed", "+3"}, "'--seed' needs a whole number"},
        {{"--seed", "18446744073709551616"}, "'--seed' needs a whole number"},
        {{"--frames=10=2"}, "not '10=2'"},
        {{"--frame-times"}, "'--frame-times' needs a value"},
        {{"--frame-times="}, "'--frame-times' needs a value"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseCommandLine(c.args);
        EXPECT_NE(parsed.error.find(c.complaint), std::string::npos) << "got: " << parsed.error;
    }
    EXPECT_NE(zephyra::CommandLineUsage().find("--frames N"), std::string::npos);
}

TEST(PhysicsDemoScene, BallsSettleInsideTheBoxAndRunsRepeat) {
    CommandLine o;
    o.frames = 600;
    o.balls = 12;
    o.seed = 3;
    const zephyra::DemoReport first = zephyra::RunDropDemo(o);
    // Must hold before the loops below, which index into this list.
    ASSERT_EQ(first.balls.size(), 12u);
    EXPECT_EQ(first.escaped, 0);
    EXPECT_EQ(first.atRest, 12);
    for (const auto& b : first.balls) {
        // Half the diameter less 1 is taken as the radius, and each limit gets 2 units of slack. A
        // diameter of 78 gives r = 37 + 1 = 38, so the centre may be no lower than kFloorY + 36.
        const float r = b.diameter / 2 - 1;
        EXPECT_GE(b.position.y, zephyra::kFloorY + r - 2);
        EXPECT_LE(std::abs(b.position.x), zephyra::kHalfWidth - r + 2);
    }

    const zephyra::DemoReport again = zephyra::RunDropDemo(o);
    ASSERT_EQ(again.balls.size(), first.balls.size());
    for (std::size_t i = 0; i < first.balls.size(); ++i) {
        EXPECT_EQ(again.balls[i].value, first.balls[i].value);
        // Exact equality, without a tolerance: a repeat with the same options must give identical
        // floats.
        EXPECT_EQ(again.balls[i].position, first.balls[i].position) << "the same seed gives the same run";
    }
    o.seed = 4;
    const zephyra::DemoReport other = zephyra::RunDropDemo(o);
    bool differs = false;
    // One ball in a different place is enough. Indexing the first report is in range because both
    // runs ask for 12 balls.
    for (std::size_t i = 0; i < other.balls.size(); ++i) differs |= !(other.balls[i].position == first.balls[i].position);
    EXPECT_TRUE(differs);
}

TEST(PhysicsDemoScene, CrowdedBoxKeepsEveryBallIn) {
    CommandLine o;
    o.frames = 1500;
    o.balls = 60;
    o.seed = 11;
    const zephyra::DemoReport report = zephyra::RunDropDemo(o);
    EXPECT_EQ(report.balls.size(), 60u);
    // With this many balls only containment is checked, not whether they have come to rest.
    EXPECT_EQ(report.escaped, 0);
}

TEST(PhysicsDemoScene, ReportListsEveryBall) {
    CommandLine o;
    o.frames = 240;
    o.balls = 3;
    std::ostringstream out;
    zephyra::PrintDemoReport(zephyra::RunDropDemo(o), out);
    const std::string text = out.str();
    // The seed is left unset above, so the 1 in this line is the default.
    EXPECT_NE(text.find("3 balls dropped, seed 1, 240 frames"), std::string::npos) << text;
    EXPECT_NE(text.find("at rest: "), std::string::npos);
    EXPECT_NE(text.find("escaped the walls: none"), std::string::npos);

    // A run without balls must still finish and return an empty list.
    o.balls = 0;
    const zephyra::DemoReport empty = zephyra::RunDropDemo(o);
    EXPECT_TRUE(empty.balls.empty());
}

} // namespace
