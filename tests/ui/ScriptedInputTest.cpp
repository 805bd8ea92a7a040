// Scripted pointer input: timed steps from JSON, taps on named nodes, and broken scripts.
#include "UiFixture.h"

#include <filesystem>
#include <fstream>

using namespace zp;
using namespace zp::test;

namespace {

// Feeds scripted taps, drags, text and keys to the UI frame by frame and checks the pointer state,
// clicks and events that result. LoadText or LoadFile turns JSON into steps, timed by seconds, by
// frame number or by the delay after the step before. Steps run strictly in order, so one that
// waits for its node holds back those below it. Problem then names the step that is stuck.
struct ScriptTest : UiTest {
    ScriptedInput script;
    void SetUp() override {
        UiTest::SetUp();
        // The UI is given the address of a member of the fixture, so the base SetUp has to come
        // first and TearDown has to take the source out again.
        ui->AddInputSource(&script);
    }
    void TearDown() override {
        // Removed before the base tears down, while ui can still be used.
        ui->RemoveInputSource(&script);
        UiTest::TearDown();
    }
};

TEST_F(ScriptTest, TapsANodeByNameAtItsTime) {
    Image* img = MakeImage("Btn_Play", nullptr, {200, -300}, {100, 100});
    auto* button = img->GetNode()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    ASSERT_TRUE(script.LoadText(R"([{"t": 0.5, "tap": "Btn_Play"}])"));
    // The first frame is time 0, so the 30th is at 29/60 = 0.483 s and the 31st is the first to
    // reach 0.5 s.
    Frame(30);  // the script's clock starts with its first frame
    EXPECT_EQ(clicks, 0);
    Frame();  // 0.5 s: pressed
    EXPECT_TRUE(ui->Pointer().Held());
    EXPECT_EQ(clicks, 0);
    // A tap spans two frames, a press and then a release, and the click comes with the release.
    Frame();  // released in the next frame
    EXPECT_FALSE(ui->Pointer().Held());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(script.Finished());
    const Vec2 at = ui->ScreenToCanvas(ui->Pointer().Position());
    EXPECT_NEAR(at.x, 200, 1e-3);
    EXPECT_NEAR(at.y, -300, 1e-3);
}

TEST_F(ScriptTest, DragStepsInCanvasAndScreenUnits) {
    EventLog* log = MakeImage("Pad", nullptr, {0, 0}, {1000, 1000})->GetNode()->AddComponent<EventLog>();
    log->logDrags = false;
    // On this screen 2 canvas units make a pixel, so {370, 330} is canvas {200, -300}: the last
    // two steps stay where the second one went, only given in other units.
    ASSERT_TRUE(script.LoadText(R"([
        {"frame": 1, "down": [0, -300]},
        {"frame": 2, "move": [200, -300]},
        {"frame": 3, "move": [370, 330], "space": "screen"},
        {"frame": 4, "up": [370, 330], "space": "screen"}
    ])"));
    // Frames count from 0, so the step of frame 1 runs in the second frame.
    Frame(2);
    EXPECT_TRUE(ui->Pointer().Held());
    Frame();
    EXPECT_EQ(log->journal->back(), "Pad.BeginDrag");
    Frame();
    EXPECT_NEAR(ui->PointerData().position.x, 370, 1e-3);
    Frame();
    EXPECT_EQ(log->journal->back(), "Pad.EndDrag");
    EXPECT_FALSE(ui->Pointer().Held());
    // Screen pixel 370 is canvas x (370 - 270) * 2.
    EXPECT_NEAR(ui->PointerData().canvasPosition.x, 200, 1e-3);
}

TEST_F(ScriptTest, TypesTextAndKeys) {
    // Text and a key may share a step, while two pointer actions in one step are an error (see the
    // broken scripts below).
    ASSERT_TRUE(script.LoadText(R"([{"frame": 0, "text": "ab"}, {"frame": 1, "key": "Enter"},
                                    {"frame": 2, "text": "c", "key": "Backspace"}])"));
    Frame();
    EXPECT_EQ(ui->Pointer().Text(), "ab");
    Frame();
    EXPECT_EQ(ui->Pointer().Keys(), std::vector<Key>{Key::Enter});
    Frame();
    // Just "c", not "abc": the text holds the input of the current frame only.
    EXPECT_EQ(ui->Pointer().Text(), "c");
    EXPECT_EQ(ui->Pointer().Keys(), std::vector<Key>{Key::Backspace});
}

TEST_F(ScriptTest, BrokenScriptsGiveNoSteps) {
    const char* broken[] = {
        "not json",
        R"({"t": 1, "tap": "Btn"})",                      // not a list
        R"([{"tap": "Btn"}])",                            // no time
        R"([{"t": 1, "frame": 2, "tap": "Btn"}])",        // two times
        R"([{"t": -1, "tap": "Btn"}])",
        R"([{"t": 1}])",                                  // no action
        R"([{"t": 1, "tap": "Btn", "down": [0, 0]}])",    // two actions
        R"([{"t": 1, "down": [0]}])",
        R"([{"t": 1, "down": [0, "x"]}])",
        R"([{"t": 1, "tap": ""}])",
        R"([{"t": 1, "key": "F13"}])",
        R"([{"t": 1, "tap": [0, 0], "space": "world"}])",
        R"([{"t": 1, "tap": [0, 0], "button": 5}])",
        R"([{"t": 1, "tap": [0, 0]}, 7])",                // one bad step spoils the file
    };
    for (const char* text : broken) {
        LogCapture log;
        // A step put in beforehand shows that a failed load also drops what the script held
        // before.
        script.AddStep({});
        EXPECT_FALSE(script.LoadText(text, "bad.json")) << text;
        EXPECT_EQ(script.StepCount(), 0u) << text;
        // One error per script however it is broken, and it carries the name given to LoadText.
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << text;
        EXPECT_TRUE(log.Contains("bad.json")) << text;
    }
    LogCapture log;
    EXPECT_FALSE(script.LoadFile("/nonexistent/zephyra/script.json"));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    Frame(3);  // an empty script does nothing
    EXPECT_TRUE(script.Finished());
}

// A step on a node that is not there yet waits for it, and so do the steps below; a node
// that never comes leaves the script unfinished with the node's name.
TEST_F(ScriptTest, StepsWaitForTheirNodeAndANodeThatNeverComesIsTheProblem) {
    Image* hidden = MakeImage("Btn_Later", nullptr, {0, 0}, {100, 100});
    EventLog* events = hidden->GetNode()->AddComponent<EventLog>();
    // An inactive node counts as absent for a tap by name.
    hidden->GetNode()->SetActive(false);
    ASSERT_TRUE(script.LoadText(R"([{"frame": 0, "tap": "Btn_Later"}, {"after": 0.5, "tap": "Btn_Later"},
                                    {"after": 0, "tap": "Btn_Never"}, {"frame": 0, "tap": "Btn_Later"}])"));
    Frame(10);
    EXPECT_TRUE(events->clickCounts.empty()) << "nothing runs while the first node is away";
    EXPECT_NE(script.Problem().find("step 1 of 4 never ran: no active node named 'Btn_Later'"), std::string::npos)
        << script.Problem();
    hidden->GetNode()->SetActive(true);
    // Enough for the press and the release of the waiting tap.
    Frame(2);
    EXPECT_EQ(events->clickCounts.size(), 1u) << "the first tap, once the node is there";
    // The delay counts from when the first tap really ran, not from frame 0 when it was due;
    // otherwise the second click would have come within these frames.
    Frame(28);
    EXPECT_EQ(events->clickCounts.size(), 1u) << "the second waits half a second after the first";
    // Room for the second tap's press and release, with a frame to spare.
    Frame(3);
    EXPECT_EQ(events->clickCounts.size(), 2u);
    Frame(60);
    // The last step was due at frame 0, but order goes before time.
    EXPECT_EQ(events->clickCounts.size(), 2u) << "the last waits behind the step on a node that never comes";
    EXPECT_FALSE(script.Finished());
    EXPECT_NE(script.Problem().find("step 3 of 4 never ran: no active node named 'Btn_Never'"), std::string::npos)
        << script.Problem();

    // A step that is not due before the run ends is named too; a finished script has none.
    ASSERT_TRUE(script.LoadText(R"([{"frame": 0, "tap": [0, 0]}, {"t": 100, "tap": [0, 0]}])"));
    Frame(3);
    EXPECT_NE(script.Problem().find("step 2 of 2 never ran: the run ended before it was due"), std::string::npos);
    ASSERT_TRUE(script.LoadText(R"([{"frame": 0, "tap": [0, 0]}])"));
    Frame(3);
    EXPECT_EQ(script.Problem(), "");
}

TEST_F(ScriptTest, LoadsFromAFileAndTapsFromCode) {
    const auto file = std::filesystem::temp_directory_path() / "zp_ui_script_test.json";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // LoadFile reads it.
    std::ofstream(file) << R"([{"t": 0, "tap": [0, 0]}, {"t": 0.1, "tap": [0, 0]}])";
    ASSERT_TRUE(script.LoadFile(file));
    // The steps are in memory by now; the file is no longer needed.
    std::filesystem::remove(file);
    EXPECT_EQ(script.StepCount(), 2u);
    EventLog* log = MakeImage("A", nullptr, {0, 0}, {100, 100})->GetNode()->AddComponent<EventLog>();
    // The second tap is due at 0.1 s, 6 frames after the first, so ten frames cover both releases.
    Frame(10);
    EXPECT_EQ(log->clickCounts, (std::vector<int>{1, 2}));  // a double tap
    // A tap can be added from code after the loaded steps have run, and again takes two frames.
    script.TapNode("A");
    Frame(2);
    EXPECT_EQ(log->clickCounts.size(), 3u);
}

} // namespace
