#include "economy/MoneyManager.h"

#include <algorithm>

std::vector<OnMoneyChangeListener*> MoneyManager::mList;

void MoneyManager::addListener(OnMoneyChangeListener* listener) {
    if (!listener) return;
    if (std::find(mList.begin(), mList.end(), listener) != mList.end()) return;
    mList.push_back(listener);
}

void MoneyManager::removeListener(OnMoneyChangeListener* listener) {
    std::erase(mList, listener);
}

void MoneyManager::sendChange(float money) {
    // A screen may close (and unregister, or register another) from its handler, so the walk
    // goes over a copy and skips whoever left the list meanwhile; newcomers wait for the
    // next change.
    const std::vector<OnMoneyChangeListener*> listeners = mList;
    for (OnMoneyChangeListener* listener : listeners) {
        if (std::find(mList.begin(), mList.end(), listener) == mList.end()) continue;
        listener->onMoneyChange(money);
    }
}
