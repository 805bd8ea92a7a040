/*
 * Checks that LogicMgr hands out one component per logic class, all on a single hidden node, and
 * that it makes no manager while the app quits. The `isDestroying` flag is static and outlives a
 * Runtime, so tests that raise it lower it again.
 */
#include "shell/logic/LogicMgr.h"

#include "platform/core/Runtime.h"

#include <gtest/gtest.h>

namespace {

struct CounterLogic : LogicBase {
    int value = 0;
};
struct OtherLogic : LogicBase {};

zp::RuntimeOptions Fixed() {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    return o;
}

TEST(LogicMgrTest, OneComponentPerLogicClassOnTheHiddenNode) {
    zp::Runtime rt(Fixed());
    LogicMgr* mgr = LogicMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    EXPECT_EQ(mgr->GetNode()->Name(), "_LogicMgr");
    EXPECT_EQ(LogicMgr::GetInstance(), mgr);
    CounterLogic* counter = mgr->GetLogic<CounterLogic>();
    counter->value = 3;
    EXPECT_EQ(mgr->GetLogic<CounterLogic>(), counter);
    // The two pointers have unrelated types, so both are cast to their common base to be compared.
    EXPECT_NE(static_cast<LogicBase*>(mgr->GetLogic<OtherLogic>()), static_cast<LogicBase*>(counter));
    // The manager itself and the two logic components; repeated requests added nothing.
    EXPECT_EQ(mgr->GetNode()->ComponentCount(), 3);

    // Destroying the manager forgets it; the next request builds a fresh one.
    rt.Destroy(mgr->GetNode());
    // Destruction completes during the frame, after which the static instance is cleared.
    rt.RunFrame();
    EXPECT_FALSE(LogicMgr::hasInstance());
    LogicMgr* fresh = LogicMgr::GetInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetLogic<CounterLogic>()->value, 0);
}

TEST(LogicMgrTest, NothingWhileTheAppIsQuitting) {
    zp::Runtime rt(Fixed());
    LogicMgr::isDestroying = true;
    EXPECT_EQ(LogicMgr::GetInstance(), nullptr);
    LogicMgr::isDestroying = false;
    EXPECT_NE(LogicMgr::GetInstance(), nullptr);
}

TEST(LogicMgrTest, AQuittingAppMakesNoNewManager) {
    zp::Runtime rt(Fixed());
    rt.RequestQuit();
    EXPECT_EQ(LogicMgr::GetInstance(), nullptr) << "nothing is made once the app quits";
    EXPECT_TRUE(LogicMgr::isDestroying) << "the quit is remembered as the flag";
    EXPECT_EQ(rt.Find("_LogicMgr"), nullptr);
    LogicMgr::isDestroying = false;
}

} // namespace
