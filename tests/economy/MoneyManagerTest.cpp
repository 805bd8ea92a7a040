// Balance-change listeners: registration order, no duplicates, and changes of the list from
// inside a notification.
#include "economy/MoneyManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Writes each notification to a list shared by the test's listeners, which makes the order across
// them visible.
struct Listener : OnMoneyChangeListener {
    std::string name;
    std::vector<std::string>* calls = nullptr;
    std::function<void()> onCall;
    Listener(std::string n, std::vector<std::string>* c) : name(std::move(n)), calls(c) {}
    void onMoneyChange(float money) override {
        // The cast cuts off decimals, so the tests use amounts that a float holds exactly, such as
        // 1.25 for "a:125". The entry is written before onCall runs, so a listener that
        // unregisters itself is still recorded.
        calls->push_back(name + ":" + std::to_string(static_cast<int>(money * 100)));
        if (onCall) onCall();
    }
};

class MoneyManagerTest : public ::testing::Test {
protected:
    // The list is static and holds plain pointers to listeners local to a test. Clearing it keeps
    // them from reaching the next test.
    ~MoneyManagerTest() override { MoneyManager::mList.clear(); }
    std::vector<std::string> calls;
};

TEST_F(MoneyManagerTest, ListenersHearEachChangeOnceInRegistrationOrder) {
    Listener a("a", &calls), b("b", &calls);
    MoneyManager::addListener(&a);
    MoneyManager::addListener(&b);
    // The repeated registration neither adds a second call nor moves "a" behind "b".
    MoneyManager::addListener(&a);
    MoneyManager::addListener(nullptr);
    MoneyManager::sendChange(1.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:125", "b:125"}));

    calls.clear();
    MoneyManager::removeListener(&a);
    MoneyManager::removeListener(&a);
    MoneyManager::sendChange(2.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"b:200"}));
}

TEST_F(MoneyManagerTest, AListenerMayLeaveOrBringAnotherWhileBeingNotified) {
    Listener a("a", &calls), b("b", &calls), c("c", &calls), late("late", &calls);
    // "a" closes its screen, which unregisters "a" and "b" and registers "late".
    a.onCall = [&] {
        MoneyManager::removeListener(&a);
        MoneyManager::removeListener(&b);
        MoneyManager::addListener(&late);
    };
    MoneyManager::addListener(&a);
    MoneyManager::addListener(&b);
    MoneyManager::addListener(&c);
    MoneyManager::sendChange(0.5f);
    // "b" was removed before its turn and is skipped, "c" still gets its call, and "late" waits
    // for the next change.
    EXPECT_EQ(calls, (std::vector<std::string>{"a:50", "c:50"}));

    calls.clear();
    MoneyManager::sendChange(0.75f);
    EXPECT_EQ(calls, (std::vector<std::string>{"c:75", "late:75"}));
}

} // namespace
