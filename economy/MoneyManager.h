// Tells the open screens that the balance changed (after a credit through addMoney).
#pragma once

#include <vector>

class OnMoneyChangeListener {
public:
    virtual ~OnMoneyChangeListener() = default;
    virtual void onMoneyChange(float money) = 0;
};

class MoneyManager {
public:
    // Registration order, no duplicates.
    static void addListener(OnMoneyChangeListener* listener);
    static void removeListener(OnMoneyChangeListener* listener);
    static void sendChange(float money);

    static std::vector<OnMoneyChangeListener*> mList;
};
