/*
 * Checks the on-screen log console, which listens to zp::Log and shows the newest lines in a
 * label. A logged line, from whatever thread, first waits; the next frame numbers it, colours it
 * by level, trims the old lines and rewrites the label. Hence the tests log, run a frame and only
 * then look. The rest covers showing and hiding, the command buttons, which are shared through
 * static calls, and what happens when a console is destroyed.
 */
#include "device/DeviceComponents.h"
#include "device/debugBats.h"

#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiSystem.h"
#include "tests/ui/UiFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

zp::RuntimeOptions Headless() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    o.clock = std::make_shared<zp::ManualClock>();
    return o;
}

// True if each lead byte is followed by as many continuation bytes as it announces. A lead byte of
// 0xE8, for instance, gives n = 3 and asks for two more; a continuation byte in the lead position
// gives 0 and fails.
bool ValidUtf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // Checked before the loop below, which would otherwise read past the end when the last
        // character is cut short.
        if (n == 0 || i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += n;
    }
    return true;
}

struct DebugBatsTest : ::testing::Test {
    zp::LogCapture quiet;  // keeps the console output of the test's own lines away
    std::unique_ptr<zp::Runtime> rt = std::make_unique<zp::Runtime>(Headless());
    zp::Node* node = rt->CreateNode("DebugLog");
    // Each member needs the one before it: the runtime creates the node and the node holds the
    // console. It exists before a test's body starts, so it hears every line logged there.
    debugBats* console = node->AddComponent<debugBats>();

    float ContentHeight() const { return console->content->RectSize().y; }
    std::string LastLine() const { return console->Lines().empty() ? "" : console->Lines().back(); }
};

TEST_F(DebugBatsTest, TenMessagesGiveCountTenAndHeight235) {
    for (int i = 0; i < 10; ++i) zp::Log::Info("m" + std::to_string(i));
    rt->RunFrame();
    EXPECT_EQ(console->count, 10);
    // Ten lines at 23.5 each.
    EXPECT_FLOAT_EQ(ContentHeight(), 235);
    EXPECT_FLOAT_EQ(console->content->RectSize().x, 200);
    std::string expected;
    for (int i = 0; i < 10; ++i) expected += std::to_string(i) + ":<color=#000000>m" + std::to_string(i) + "</color>\n";
    EXPECT_EQ(console->MyStrBulder, expected);
    // The label shows exactly the joined text of the kept lines.
    EXPECT_EQ(console->logText->text, expected);
}

TEST_F(DebugBatsTest, LinesAreColouredByLevel) {
    zp::Log::Error("boom");
    zp::Log::Warning("careful");
    zp::Log::Info("fine");
    rt->RunFrame();
    EXPECT_EQ(console->MyStrBulder,
              "0:<color=#FF0000>boom</color>\n"
              "1:<color=#EEEE00>careful</color>\n"
              "2:<color=#000000>fine</color>\n");
}

TEST_F(DebugBatsTest, KeepsTheNewestLinesWithinItsBound) {
    for (int i = 0; i < 10000; ++i) zp::Log::Info("line " + std::to_string(i));
    rt->RunFrame();
    // count goes on through everything ever received, while Lines() holds only the newest. Line
    // numbers come from count, so the oldest one kept is 9800, not 0.
    EXPECT_EQ(console->count, 10000);
    EXPECT_EQ(console->Lines().size(), debugBats::kMaxLines);
    EXPECT_EQ(LastLine(), "9999:<color=#000000>line 9999</color>\n");
    EXPECT_EQ(console->Lines().front(), "9800:<color=#000000>line 9800</color>\n");
    EXPECT_FLOAT_EQ(ContentHeight(), debugBats::kMaxLines * debugBats::kLineHeight);

    // A steady trickle over many frames is held to the same bound.
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < 7; ++i) zp::Log::Warning("w");
        rt->RunFrame();
        ASSERT_LE(console->Lines().size(), debugBats::kMaxLines);
    }
    // The 10000 from before and 100 frames of 7 lines; numbering starts at 0, so the last is
    // 10699.
    EXPECT_EQ(console->count, 10700);
    EXPECT_EQ(LastLine(), "10699:<color=#EEEE00>w</color>\n");
}

TEST_F(DebugBatsTest, LongLinesAreCutAndTheTextStaysWithinItsSize) {
    // Grown to at least three times the limit for one line, so each message below has to be cut.
    std::string chinese;
    while (chinese.size() < 3 * debugBats::kMaxLineBytes) chinese += "请求失败";  // 3 bytes a character
    for (int i = 0; i < 100; ++i) zp::Log::Error(chinese);
    rt->RunFrame();
    EXPECT_EQ(console->count, 100);
    EXPECT_LE(console->MyStrBulder.size(), debugBats::kMaxBytes);
    // The bound on total bytes takes effect here before the one on lines: some of the hundred are
    // dropped although their number alone would be allowed.
    EXPECT_LT(console->Lines().size(), 100u);
    for (const std::string& line : console->Lines()) {
        // The limit applies to the message itself; the 64 leave room for the number, the colour
        // tags and the ellipsis, about 30 bytes here.
        EXPECT_LE(line.size(), debugBats::kMaxLineBytes + 64);
        EXPECT_NE(line.find("…</color>\n"), std::string::npos);
    }
    // With three bytes to a character, a cut at a fixed byte position could split one; it has to
    // fall between characters.
    EXPECT_TRUE(ValidUtf8(console->MyStrBulder));
    EXPECT_EQ(LastLine().rfind("99:", 0), 0u);
}

TEST_F(DebugBatsTest, TheLabelIsLeftAloneWhenNoLineArrived) {
    zp::Log::Info("first");
    rt->RunFrame();
    // A marker written from outside: it survives only if frames without new lines don't touch the
    // label. The next line then replaces it with the full text of all kept lines.
    console->logText->text = "untouched";
    rt->RunFrames(5);
    EXPECT_EQ(console->logText->text, "untouched");
    zp::Log::Info("second");
    rt->RunFrame();
    EXPECT_EQ(console->logText->text,
              "0:<color=#000000>first</color>\n1:<color=#000000>second</color>\n");
}

TEST_F(DebugBatsTest, LinesFromOtherThreadsReachTheConsoleOnTheFrameLoop) {
    constexpr int kThreads = 4;
    constexpr int kEach = 300;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) zp::Log::Info("sdk" + std::to_string(t) + " " + std::to_string(i));
        });
    }
    // Frames keep running while the lines come in.
    for (int f = 0; f < 20; ++f) rt->RunFrame();
    // Lines logged after the last of the 20 frames may still be waiting at this point, so count
    // can be anything up to 1200.
    for (auto& w : writers) w.join();
    const int before = console->count;
    zp::Log::Info("from another thread, after");  // not shown before the next tick
    // Joined at once, so this line is certain to come after the one above and to get the last
    // number.
    std::thread([] { zp::Log::Warning("late"); }).join();
    EXPECT_EQ(console->count, before);
    rt->RunFrame();
    // All 1200 lines of the writers and the two single ones: none is lost between frames.
    EXPECT_EQ(console->count, kThreads * kEach + 2);
    EXPECT_EQ(LastLine(), std::to_string(kThreads * kEach + 1) + ":<color=#EEEE00>late</color>\n");
    // Each writer's lines keep their order among the kept ones.
    std::vector<int> lastSeen(kThreads, -1);
    for (const std::string& line : console->Lines()) {
        // A kept line looks like "57:<color=#000000>sdk2 17</color>": the digit after "sdk" is the
        // writer, and the number starts two places further on, where stoi stops at the tag. The
        // single digit is enough while there are fewer than ten writers.
        const auto at = line.find(">sdk");
        if (at == std::string::npos) continue;
        const int t = line[at + 4] - '0';
        const int i = std::stoi(line.substr(at + 6));
        // Only greater, not one more: lines of different writers mix, and those before the kept
        // range are gone.
        EXPECT_GT(i, lastSeen[static_cast<std::size_t>(t)]);
        lastSeen[static_cast<std::size_t>(t)] = i;
    }
}

TEST_F(DebugBatsTest, ShowHideMovesTheConsoleOnAndOffScreen) {
    zp::Node* panel = node->Child(0);
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(console->isShow);
    // Hiding does two things, moving the panel far to the left and making it inactive; showing has
    // to undo both.
    EXPECT_FLOAT_EQ(panel->LocalPosition().x, -9990);
    EXPECT_FALSE(panel->ActiveSelf()) << "hidden, it is neither laid out nor drawn";
    console->ShowHide();
    EXPECT_TRUE(console->isShow);
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_FLOAT_EQ(panel->LocalPosition().x, 0);
    EXPECT_FLOAT_EQ(panel->LocalPosition().y, 0);
    console->ShowHide();
    EXPECT_FALSE(console->isShow);
    EXPECT_FLOAT_EQ(panel->LocalPosition().x, -9990);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(DebugBatsTest, F12ShowsAndHidesTheConsole) {
    zp::test::FeedInput feed;
    zp::UiSystem::Of(*rt).AddInputSource(&feed);
    zp::Node* panel = node->Child(0);
    feed.keys.push_back(zp::Key::F12);
    rt->RunFrame();
    EXPECT_TRUE(console->isShow);
    EXPECT_FLOAT_EQ(panel->LocalPosition().x, 0);
    rt->RunFrame();
    EXPECT_TRUE(console->isShow) << "a key held down is one press, not one a frame";
    feed.keys.push_back(zp::Key::Escape);
    rt->RunFrame();
    EXPECT_TRUE(console->isShow) << "other keys do nothing";
    feed.keys.push_back(zp::Key::F12);
    rt->RunFrame();
    EXPECT_FALSE(console->isShow);
    EXPECT_FLOAT_EQ(panel->LocalPosition().x, -9990);
    // The runtime outlives this local object, so it has to be taken out before the test returns.
    zp::UiSystem::Of(*rt).RemoveInputSource(&feed);
}

TEST_F(DebugBatsTest, TheCommandBarRunsItsCommandsAndFollowsTheirChanges) {
    int first = 0, second = 0;
    zp::Node* bar = node->Child(0)->Find("Commands");
    ASSERT_NE(bar, nullptr);
    rt->RunFrame();
    // What the game added already (its own commands) stays.
    const std::size_t base = bar->ChildCount();
    debugBats::AddCommand("one", [&] { ++first; });
    rt->RunFrame();
    // The first frame rebuilds the bar and only marks the old buttons for destruction; the second
    // sees them gone. With one frame the count could include both sets.
    rt->RunFrame();
    ASSERT_EQ(bar->ChildCount(), base + 1);
    zp::Node* one = bar->Find("Btn_one");
    ASSERT_NE(one, nullptr);
    one->GetComponent<zp::Button>()->onClick.Invoke();
    EXPECT_EQ(first, 1);

    // Replaced under the same label: the button runs the new command; a second one joins.
    debugBats::AddCommand("one", [&] { ++second; });
    debugBats::AddCommand("two", [] {});
    rt->RunFrame();
    rt->RunFrame();  // the old buttons are gone after the frame that destroyed them
    EXPECT_EQ(bar->ChildCount(), base + 2);
    bar->Find("Btn_one")->GetComponent<zp::Button>()->onClick.Invoke();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // The commands would outlast this test, and "one" refers to a local variable here, so both are
    // removed before it ends.
    debugBats::RemoveCommand("one");
    debugBats::RemoveCommand("two");
    rt->RunFrame();
    rt->RunFrame();
    EXPECT_EQ(bar->ChildCount(), base);
}

TEST_F(DebugBatsTest, TheFirstConsoleIsTheInstanceUntilItGoes) {
    EXPECT_EQ(debugBats::Instance(), console);
    auto* second = rt->CreateNode("Other")->AddComponent<debugBats>();
    EXPECT_EQ(debugBats::Instance(), console);
    rt->Destroy(node);
    rt->RunFrame();
    // The remaining console doesn't move up: Instance() is empty although a second one is still
    // alive and, as shown below, still receives lines.
    EXPECT_EQ(debugBats::Instance(), nullptr);
    // The one left keeps working; the gone one no longer listens.
    zp::Log::Info("after");
    rt->RunFrame();
    EXPECT_EQ(second->count, 1);
}

// Lines keep arriving while the console is destroyed and then the whole runtime. The writer is
// stopped only after the reset, so that both removals happen under load; getting to the end
// without a crash is the main result.
TEST_F(DebugBatsTest, LoggingFromAnotherThreadWhileTheConsoleGoesAway) {
    // Atomic because the writer reads it while this thread sets it.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop) zp::Log::Info("busy");
    });
    rt->RunFrames(3);
    rt->Destroy(node);
    rt->RunFrames(3);
    rt.reset();
    stop = true;
    writer.join();
    EXPECT_EQ(debugBats::Instance(), nullptr);
}

// Doesn't use the fixture, whose console is added in code without a label. Here the template names
// existing nodes by paths from its root, and the console must write into those.
TEST(DebugBatsTemplateTest, UsesTheLabelItIsGiven) {
    zp::LogCapture quiet;
    zp::RegisterUiComponents();
    // Both registrations come before the template is used, since "Text" and "debugBats" are looked
    // up by type name.
    RegisterDeviceComponents();
    zp::Runtime rt(Headless());
    auto tmpl = zp::Templates::Parse(R"({"name": "Debug",
        "components": [{"type": "debugBats", "logText": "Panel/Content/Text", "content": "Panel/Content"}],
        "children": [{"name": "Panel", "children": [{"name": "Content",
            "children": [{"name": "Text", "components": [{"type": "Text"}]}]}]}]})",
                                     "test");
    ASSERT_TRUE(tmpl);
    zp::Node* root = zp::Templates::Instantiate(*tmpl, nullptr);
    ASSERT_NE(root, nullptr);
    auto* console = root->GetComponent<debugBats>();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(root->ChildCount(), 1);  // no view of its own
    zp::Log::Error("x");
    rt.RunFrame();
    EXPECT_EQ(root->Find("Text")->GetComponent<zp::Text>()->text, "0:<color=#FF0000>x</color>\n");
    // One line at 23.5: the content given by the template is resized like the console's own.
    EXPECT_FLOAT_EQ(root->Find("Content")->RectSize().y, 23.5f);
}

} // namespace
