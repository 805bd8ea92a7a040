// The frame loop calls FixedUpdate, Update and LateUpdate only on the classes that have them,
// in the order the components were enabled; and component lookups by type stay exact when
// they remember what each class is.
#include "Recorder.h"
#include "platform/core/Template.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace zp::test;

namespace {

struct Plain : Component {};
struct Updates : Component {
    std::shared_ptr<Journal> journal;
    std::string label;
    void Update() override {
        if (journal) journal->push_back(label + ".Update");
    }
};
struct InheritsUpdate : Updates {};
// Code outside the class cannot name a private override, yet the hook mask has to include it, or
// the frame loop would pass this class by.
class HiddenLate : public Component {
public:
    int lates = 0;

private:
    void LateUpdate() override { ++lates; }
};
struct AllThree : Recorder {};

// These checks run at compile time. The loop calls just the hooks in a class's mask, so a missing
// bit would silently drop its updates; here it stops the build instead.
static_assert(Component::FrameHooksOf<Plain>() == 0);
static_assert(Component::FrameHooksOf<Updates>() == kUpdateHook);
static_assert(Component::FrameHooksOf<InheritsUpdate>() == kUpdateHook, "a hook of a base class counts");
static_assert(Component::FrameHooksOf<HiddenLate>() == kLateUpdateHook, "a private override counts");
static_assert(Component::FrameHooksOf<AllThree>() == kAllFrameHooks);
// One overridden contact hook sets the whole kContactHooks group, so the mask does not tell which
// of them a class has.
struct Touches : Component {
    void OnTriggerExit2D(Collider2D&) override {}
};
static_assert(Component::FrameHooksOf<Touches>() == kContactHooks, "any contact hook counts");

RuntimeOptions Fixed() {
    RuntimeOptions o;
    o.fixedStep = true;
    // Each call makes a new clock, so no time carries over from one test's runtime to the next.
    o.clock = std::make_shared<ManualClock>();
    return o;
}

TEST(FrameHooksTest, HooksRunInEnableOrderWhateverHooksTheOthersHave) {
    Runtime rt(Fixed());
    auto journal = std::make_shared<Journal>();
    Node* n = rt.CreateNode("N");
    auto add = [&](Component* c, const char* label) {
        // The cast also matches classes derived from Updates, so InheritsUpdate gets its journal
        // and label the same way.
        if (auto* u = dynamic_cast<Updates*>(c)) {
            u->journal = journal;
            u->label = label;
        }
    };
    add(n->AddComponent<Updates>(), "a");
    n->AddComponent<Plain>();
    add(n->AddComponent<InheritsUpdate>(), "b");
    // Plain and HiddenLate stand between the updating components, to show that classes without
    // Update leave no trace in the order a, b, c.
    auto* late = n->AddComponent<HiddenLate>();
    Updates* c = n->AddComponent<Updates>();
    add(c, "c");
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"a.Update", "b.Update", "c.Update"}));
    EXPECT_EQ(late->lates, 1) << "a private LateUpdate is still called";

    // Disabled and enabled again: last in the order now.
    journal->clear();
    // Three components here are an Updates; GetComponent gives the first one added, which is a. It
    // is found while disabled too, and the SetEnabled(true) below relies on that.
    n->GetComponent<Updates>()->SetEnabled(false);
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"b.Update", "c.Update"}));
    journal->clear();
    n->GetComponent<Updates>()->SetEnabled(true);
    rt.RunFrame();
    EXPECT_EQ(*journal, (Journal{"b.Update", "c.Update", "a.Update"}));
    // The five are a, the Plain, b, late and c.
    EXPECT_EQ(rt.EnabledComponentCount(), 5) << "components without hooks are enabled all the same";
}

TEST(FrameHooksTest, TemplateComponentsKnowTheirHooks) {
    Runtime rt(Fixed());
    // The names must match the type strings in the template text below, since the template finds
    // its classes through this registry.
    ComponentRegistry::Global().Register<Updates>("FrameHooksTest.Updates");
    ComponentRegistry::Global().Register<Plain>("FrameHooksTest.Plain");
    const auto tmpl = Templates::Parse(
        R"({"name": "T", "components": [{"type": "FrameHooksTest.Plain"}, {"type": "FrameHooksTest.Updates"}]})", "test");
    ASSERT_TRUE(tmpl);
    Node* n = Templates::Instantiate(*tmpl, nullptr, true);
    ASSERT_TRUE(n);
    auto journal = std::make_shared<Journal>();
    n->GetComponent<Updates>()->journal = journal;
    n->GetComponent<Updates>()->label = "t";
    rt.RunFrames(2);
    EXPECT_EQ(*journal, (Journal{"t.Update", "t.Update"}));
    // These components were built by name through the registry and not by AddComponent with a
    // known type, so this checks that their masks are filled in on that path too.
    EXPECT_EQ(n->GetComponent<Plain>()->FrameHooks(), 0);
    EXPECT_EQ(n->GetComponent<Updates>()->FrameHooks(), kUpdateHook);
}

// A component with two interfaces besides Component, so the interface parts sit at offsets.
struct Talks {
    virtual ~Talks() = default;
    virtual int Say() const { return 1; }
};
struct Listens {
    virtual ~Listens() = default;
    int heard = 0;
};
// Going from the Component part to the Talks part shifts the address. A lookup that remembers
// classes must therefore remember the shift as well, or Say would be called through the wrong
// part.
struct Both : Component, Listens, Talks {
    int Say() const override { return 2; }
};
// A class of its own to the lookup, even though it adds nothing to Both.
struct MoreOfBoth : Both {};
// The interface first: its part sits before the Component part.
struct TalksFirst : Talks, Component {
    int Say() const override { return 3; }
};

TEST(FrameHooksTest, LookupsByTypeGiveWhatACastGivesEveryTime) {
    Runtime rt(Fixed());
    Node* n = rt.CreateNode("N");
    // Matches none of the types found below and comes first, so each lookup has to step past it.
    n->AddComponent<Plain>();
    auto* more = n->AddComponent<MoreOfBoth>();
    auto* both = n->AddComponent<Both>();
    Node* m = rt.CreateNode("M");
    auto* first = m->AddComponent<TalksFirst>();
    for (int round = 0; round < 3; ++round) {  // the first looks each class up, the rest remember
        SCOPED_TRACE(round);
        // The casts made by the compiler are the yardstick: the address must agree with them, not
        // merely be non-null.
        EXPECT_EQ(n->GetComponent<Talks>(), dynamic_cast<Talks*>(more)) << "the first one that is a Talks";
        EXPECT_EQ(n->GetComponent<Talks>()->Say(), 2);
        EXPECT_EQ(n->GetComponent<Listens>(), static_cast<Listens*>(more));
        EXPECT_EQ(n->GetComponent<Both>(), more);
        EXPECT_EQ(n->GetComponents<Both>(), (std::vector<Both*>{more, both}));
        EXPECT_EQ(n->GetComponents<Talks>(), (std::vector<Talks*>{more, both}));
        // A miss has to stay a miss in the later rounds, when the answer is remembered.
        EXPECT_EQ(n->GetComponent<Updates>(), nullptr);
        EXPECT_EQ(n->GetComponent<MoreOfBoth>(), more);
        EXPECT_EQ(m->GetComponent<Talks>(), static_cast<Talks*>(first)) << "a part before the Component part";
        EXPECT_EQ(m->GetComponent<Talks>()->Say(), 3);
    }
}

} // namespace

namespace {

// Pauses itself when told to; counts its updates.
struct Sleeper : Component {
    int updates = 0;
    bool sleepNow = false;
    void Update() override {
        ++updates;
        // The pause comes after the count, so the update that asks for it is still counted.
        if (sleepNow) PauseFrameHooks(true);
    }
    void Wake() { PauseFrameHooks(false); }
};
// Wakes a sleeper from its own Update.
struct Waker : Component {
    // Not owned: the sleeper must live for as long as the waker may wake it.
    Sleeper* target = nullptr;
    bool wake = false;
    void Update() override {
        if (wake && target) target->Wake();
    }
};

TEST(FrameHooksTest, APausedComponentIsSkippedInItsPlaceAndWokenInTheSamePass) {
    Runtime rt(Fixed());
    Node* n = rt.CreateNode("N");
    // Added first, so its Update comes before the sleeper's in each pass. The same-pass wake below
    // depends on this order.
    auto* waker = n->AddComponent<Waker>();
    auto* sleeper = n->AddComponent<Sleeper>();  // after the waker in the order
    waker->target = sleeper;
    rt.RunFrame();
    EXPECT_EQ(sleeper->updates, 1);
    sleeper->sleepNow = true;
    // The first of the three frames updates the sleeper, 1 + 1 = 2, and pauses it; the other two
    // skip it.
    rt.RunFrames(3);
    EXPECT_EQ(sleeper->updates, 2) << "paused after its update of the first of these frames";
    EXPECT_TRUE(sleeper->FrameHooksPaused());

    // Cleared before the wake, or the sleeper would pause itself again in its next update.
    sleeper->sleepNow = false;
    waker->wake = true;
    rt.RunFrame();
    EXPECT_EQ(sleeper->updates, 3) << "woken earlier in the pass, it runs in its place in that pass";

    // Paused, disabled and enabled again: still paused, now at the end of the order.
    sleeper->sleepNow = true;
    // The waker has to stop, or it would undo the pause in every following frame.
    waker->wake = false;
    // The sleeper is awake for this frame: it makes its fourth update and pauses itself in it. The
    // two frames after the disable and enable must leave the count at 4.
    rt.RunFrame();
    sleeper->SetEnabled(false);
    sleeper->SetEnabled(true);
    rt.RunFrames(2);
    EXPECT_EQ(sleeper->updates, 4);
    // One wake gives one more update, the fifth; sleepNow is still set, so that update pauses it
    // again.
    sleeper->Wake();
    rt.RunFrame();
    EXPECT_EQ(sleeper->updates, 5);
}

} // namespace
