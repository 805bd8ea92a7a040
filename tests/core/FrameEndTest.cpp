// The frame-end listeners: they come last in a frame, when the frame's destruction is done and
// every system has ended its frame, so what they read is the frame's final state.
#include "Recorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace zp;
using namespace zp::test;

namespace {

// A system that notes its end of frame in the journal.
class EndNoter final : public RuntimeSystem {
public:
    explicit EndNoter(std::shared_ptr<Journal> journal) : m_journal(std::move(journal)) {}
    void OnEndOfFrame(Runtime&) override { m_journal->push_back("system.OnEndOfFrame"); }

private:
    std::shared_ptr<Journal> m_journal;
};

TEST(FrameEndTest, ListenersRunLastAfterDestructionAndTheSystemsInTheOrderAdded) {
    Runtime rt(FixedOptions());
    auto journal = std::make_shared<Journal>();
    Node* doomed = Node::Create("doomed");
    auto* recorder = doomed->AddComponent<Recorder>();
    recorder->journal = journal;
    recorder->label = "doomed";
    Ref<Node> handle(doomed);

    rt.AddFrameEndListener([&] { journal->push_back(std::string("first: doomed ") + (handle ? "alive" : "gone")); });
    rt.AddFrameEndListener([&] { journal->push_back("second"); });
    // A system added after the listeners still ends its frame before them.
    rt.AddSystem(std::make_unique<EndNoter>(journal));

    rt.RunFrame();
    journal->clear();
    rt.Destroy(doomed);
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"doomed.OnDisable", "doomed.OnDestroy", "system.OnEndOfFrame", "first: doomed gone",
                                 "second"}));
}

TEST(FrameEndTest, ListenersCanBeRemovedAndAddedFromInsideOne) {
    Runtime rt(FixedOptions());
    std::vector<std::string> calls;
    int late = 0;
    const int once = rt.AddFrameEndListener([&] {
        calls.push_back("once");
        rt.RemoveFrameEndListener(once);
        // Added while the listeners run: called from the next frame on.
        late = rt.AddFrameEndListener([&] { calls.push_back("late"); });
    });
    const int every = rt.AddFrameEndListener([&] { calls.push_back("every"); });

    rt.RunFrame();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "every"}));
    calls.clear();
    rt.RunFrames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"every", "late", "every", "late"}));

    calls.clear();
    rt.RemoveFrameEndListener(every);
    rt.RemoveFrameEndListener(late);
    rt.RemoveFrameEndListener(12345);  // unknown ids are ignored
    rt.RunFrame();
    EXPECT_TRUE(calls.empty());
}

} // namespace
