/*
 * Exercises two ways of passing notifications: MsgDispatcher, a static table from message names to
 * receiver records, and ModelBase, whose listeners belong to one model. Receivers write what they
 * hear into a shared list, so a test can compare both content and order. The dispatcher calls the
 * latest registration first, while the model calls its listeners in the order they were added.
 * Since the dispatcher's table is static, its fixture empties it around each test.
 */
#include "shell/logic/ModelBase.h"
#include "shell/logic/MsgDispatcher.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

struct Receiver : IMsgReceiver {
    Receiver(std::vector<std::string>* calls_, std::string name_) : calls(calls_), name(std::move(name_)) {}
    std::vector<std::string>* calls = nullptr;
    std::string name;
    void OnMsg(const VoidDelegate::WithParams::Params& p) {
        // The cast needs a real std::string in the first parameter; a plain string literal would
        // be stored as a char pointer and make any_cast throw. A message without parameters is
        // noted as "-".
        calls->push_back(name + ":" + (p.empty() ? std::string("-") : std::any_cast<std::string>(p[0])));
    }
};

// A receiver that is a runtime component, so that the dispatcher notices its deletion.
struct ComponentReceiver : zp::Component, IMsgReceiver {
    int calls = 0;
    void OnMsg(const VoidDelegate::WithParams::Params&) { ++calls; }
};

struct MsgDispatcherTest : ::testing::Test {
    std::vector<std::string> calls;
    Receiver a{&calls, "a"}, b{&calls, "b"}, c{&calls, "c"};
    // Cleared before and after: records bind to receivers that live in the fixture and would
    // dangle once it is gone.
    void SetUp() override { MsgDispatcher::CancelLogicMsg(); }
    void TearDown() override { MsgDispatcher::CancelLogicMsg(); }
};

TEST_F(MsgDispatcherTest, LaterReceiversFirstAndDuplicatesIgnored) {
    for (Receiver* r : {&a, &b, &c}) {
        MsgDispatcher::RegisterMsg(r, "Range_Event", VoidDelegate::WithParams::Bind(r, &Receiver::OnMsg));
    }
    // The same receiver and method again: still one record.
    MsgDispatcher::RegisterMsg(&b, "Range_Event", VoidDelegate::WithParams::Bind(&b, &Receiver::OnMsg));
    // A copied lambda delegate is the same delegate too.
    VoidDelegate::WithParams lambda([this](const VoidDelegate::WithParams::Params&) { calls.push_back("lambda"); });
    MsgDispatcher::RegisterMsg(&a, "Other", lambda);
    MsgDispatcher::RegisterMsg(&a, "Other", lambda);
    EXPECT_EQ(MsgDispatcher::Handlers().at("Range_Event").size(), 3u);
    EXPECT_EQ(MsgDispatcher::Handlers().at("Other").size(), 1u);

    // Registered as a, b, c and called as c, b, a. The second registration of b neither adds a
    // call nor moves b to the front.
    MsgDispatcher::SendMsg(nullptr, "Range_Event", {std::string("x")});
    EXPECT_EQ(calls, (std::vector<std::string>{"c:x", "b:x", "a:x"}));
}

TEST_F(MsgDispatcherTest, IgnoredCallsAndCancelling) {
    MsgDispatcher::RegisterMsg(&a, "", VoidDelegate::WithParams::Bind(&a, &Receiver::OnMsg));
    MsgDispatcher::RegisterMsg(&a, "M", VoidDelegate::WithParams());
    MsgDispatcher::SendMsg(nullptr, "unknown", {});
    MsgDispatcher::CancelLogicMsg(&a, "unknown", false);
    // An empty name, an empty delegate, a send and a cancel for an unknown name must all leave no
    // entry in the table.
    EXPECT_TRUE(MsgDispatcher::Handlers().empty());

    MsgDispatcher::RegisterMsg(&a, "M", VoidDelegate::WithParams::Bind(&a, &Receiver::OnMsg));
    MsgDispatcher::RegisterMsg(&b, "M", VoidDelegate::WithParams::Bind(&b, &Receiver::OnMsg));
    MsgDispatcher::CancelLogicMsg(&a, "M", false);
    MsgDispatcher::SendMsg(nullptr, "M", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"b:-"}));
    MsgDispatcher::CancelLogicMsg(&b, "M", true);
    // With its last receiver gone, the name itself is removed, not kept with an empty list.
    EXPECT_EQ(MsgDispatcher::Handlers().count("M"), 0u);
}

TEST_F(MsgDispatcherTest, ADeletedReceiverIsDroppedOnTheNextSend) {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    zp::Runtime rt(o);
    auto* gone = zp::Node::Create("gone")->AddComponent<ComponentReceiver>();
    auto* kept = zp::Node::Create("kept")->AddComponent<ComponentReceiver>();
    MsgDispatcher::RegisterMsg(gone, "M", VoidDelegate::WithParams::Bind(gone, &ComponentReceiver::OnMsg));
    MsgDispatcher::RegisterMsg(kept, "M", VoidDelegate::WithParams::Bind(kept, &ComponentReceiver::OnMsg));
    rt.Destroy(gone->GetNode());
    // The component is really gone only after this frame; the record for it is still in the table
    // until the next send.
    rt.RunFrame();
    MsgDispatcher::SendMsg(nullptr, "M", {});
    EXPECT_EQ(kept->calls, 1);
    // The send skipped the dead record and dropped it, so just the record of `kept` remains.
    EXPECT_EQ(MsgDispatcher::Handlers().at("M").size(), 1u);
}

TEST_F(MsgDispatcherTest, ACallbackMayCancelEverythingWhileSending) {
    MsgDispatcher::RegisterMsg(&a, "M", VoidDelegate::WithParams::Bind(&a, &Receiver::OnMsg));
    // b registered last and so runs first. Its callback empties the table in the middle of the
    // send, which must neither break the loop nor go on to call a.
    MsgDispatcher::RegisterMsg(&b, "M", VoidDelegate::WithParams([&](const VoidDelegate::WithParams::Params&) {
                                   calls.push_back("cancel");
                                   MsgDispatcher::CancelLogicMsg();
                               }));
    MsgDispatcher::SendMsg(nullptr, "M", {});
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel"}));
}

TEST(ModelBaseTest, DispatchReachesEveryHandlerWithTheModel) {
    ModelBase model;
    std::vector<std::string> seen;
    // The returned id is the handle for removing this listener later.
    const int first = model.AddValueUpdateListener([&](ModelBase& sender, const ValueUpdateEventArgs& e) {
        EXPECT_EQ(&sender, &model);
        seen.push_back(e.key + "=" + std::to_string(std::any_cast<int>(e.newValue)));
    });
    model.AddValueUpdateListener([&](ModelBase&, const ValueUpdateEventArgs& e) { seen.push_back("2:" + e.key); });
    model.DispatchValueUpdateEvent("money", 5);
    model.RemoveValueUpdateListener(first);
    model.DispatchValueUpdateEvent(ValueUpdateEventArgs("level", 2));
    // Both listeners hear "money"; after the first is removed, only the second hears "level".
    EXPECT_EQ(seen, (std::vector<std::string>{"money=5", "2:money", "2:level"}));
    ModelBase quiet;
    quiet.DispatchValueUpdateEvent("x", 1);  // no handlers: nothing happens
}

} // namespace
