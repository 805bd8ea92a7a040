/*
 * Decides whether a withdrawal may go out, sends it and reports the outcome. A tier request must
 * pass the balance, condition and ladder checks before it reaches Send, while a progress request
 * goes there directly. Send turns the backend's yes or no into a statistics event and a text for
 * the callback. What only a tier request does on success travels along as onSuccess.
 */
#include "economy/withdraw/WithdrawalBase.h"

#include "ads_analytics/StatisticUtil.h"
#include "backend/HttpWithdrawal.h"
#include "device/LogUtil.h"
#include "economy/WithdrawalData.h"
#include "economy/WithdrawalTiers.h"

#include "platform/core/Template.h"
#include "platform/ui/Toggle.h"

#include <utility>

float WithdrawalBase::GetWithdrawal(float start) const { return WithdrawalTiers::Next(start); }

bool WithdrawalBase::ContinuityBigRedTask(float amount) const {
    // Amounts are compared exactly, so callers must pass the tier's own value, such as 0.3f.
    if (amount == 0.3f) return WithdrawalData::GetLookRvNumber() >= WithdrawalData::Get03RvNum();
    if (amount != 100.0f && amount != 150.0f && amount != 200.0f && amount != 300.0f && amount != 500.0f) return false;
    auto tier = WithdrawalData::myConfigTask.find(WithdrawalTiers::Key(amount));
    if (tier == WithdrawalData::myConfigTask.end()) return false;
    // With activity_day 7, day 6 is refused and day 7 holds.
    return WithdrawalData::ActivityDayNumber >= tier->second.activity_day;
}

int WithdrawalBase::GetWithdrawalTaskDay() const { return WithdrawalTiers::DaysForPlayerNext(); }
int WithdrawalBase::GetWithdrawalTaskRed() const { return WithdrawalTiers::RedsForPlayerNext(); }

void WithdrawalBase::StratWithdrawal(float amount, Result callBack, zp::Node* toggleNode) {
    // Holds callBack by reference, so it may be used only before callBack is moved into Send
    // below.
    auto answer = [&callBack](bool ok, const char* text) {
        if (callBack) callBack(ok, text);
    };
    if (amount > WithdrawalData::GetUserMoney()) {
        LogUtil::D("提现", kNotEnoughMoney);
        answer(false, kNotEnoughMoney);
        return;
    }
    if (!ContinuityBigRedTask(amount)) {
        answer(false, kConditionNotMet);
        return;
    }
    const float next = WithdrawalTiers::PlayerNext();
    // Tested before the order check, which would otherwise answer a finished ladder with
    // kOutOfOrder.
    if (next == WithdrawalTiers::kDone) {
        // Said, as the other refusals are: a screen waiting for the answer would wait for ever.
        answer(false, kLadderDone);
        return;
    }
    // With 150 next, both 100 and 200 are refused here, even when their conditions hold.
    if (amount != next) {
        answer(false, kOutOfOrder);
        return;
    }
    // The toggle may go with its panel before the answer comes.
    zp::Ref<zp::Toggle> toggle(toggleNode ? toggleNode->GetComponent<zp::Toggle>() : nullptr);
    Send(amount, kTierWithdrawal, std::move(callBack), [amount, toggle] {
        // The balance is read when the answer arrives: 120 at sending and 125 by then leaves 25
        // after a withdrawal of 100.
        WithdrawalData::ModifyMoney(WithdrawalData::GetUserMoney() - amount);
        if (zp::Toggle* t = toggle.Get()) t->interactable = false;
    });
}

void WithdrawalBase::StratWithdrawalProgress(float amount, Result callBack, zp::Node*) {
    Send(amount, kProgressWithdrawal, std::move(callBack), nullptr);
}

void WithdrawalBase::Send(float amount, int type, Result callBack, std::function<void()> onSuccess) {
    HttpWithdrawal* http = HttpWithdrawal::Instance();
    if (!http) {
        // No backend client: the request fails as one that is not answered.
        LogUtil::Error("提现", "no backend client for the withdrawal request");
        // This answer comes before Send returns, so callers must set up their state before asking.
        if (callBack) callBack(false, kFailed);
        return;
    }
    http->requestCash(amount, type,
                      [amount, callBack = std::move(callBack), onSuccess = std::move(onSuccess)](bool ok) {
                          if (ok) {
                              // Runs before callBack, so the callback already finds the balance
                              // lowered.
                              if (onSuccess) onSuccess();
                              StatisticUtil::sendEvent("withdraw_success", {{"money", amount}});
                              if (callBack) callBack(true, kSucceeded);
                          } else {
                              StatisticUtil::sendEvent("withdraw_fail", {{"money", amount}});
                              if (callBack) callBack(false, kFailed);
                          }
                      });
}

void RegisterWithdrawComponents() { zp::ComponentRegistry::Global().Register<WithdrawalBase>("WithdrawalBase"); }
