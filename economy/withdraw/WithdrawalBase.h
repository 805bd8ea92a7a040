// The withdrawal rules: the player's next tier on the ladder 0.3 -> 100 -> 150 -> 200 -> 300
// -> 500, each tier's condition (watched videos for 0.3 yuan, active days for the large
// tiers), and the withdrawal requests over the backend client (requestCash).
//
// A component of the start scene that registers itself as the instance when it first becomes
// active. Frame loop only. A request's callback runs once, on the frame loop, when the backend
// answered; a request whose backend client goes before the answer calls nothing back. A tier
// request once the ladder is done is refused with kLadderDone.
#pragma once

#include "shell/base/Singleton.h"

#include "platform/core/Node.h"

#include <functional>
#include <string>

class WithdrawalBase : public SingletonGetMono<WithdrawalBase> {
public:
    // (success, the text to show the player)
    using Result = std::function<void(bool, const std::string&)>;

    // Withdrawal types of requestCash.
    static constexpr int kTierWithdrawal = 1;
    static constexpr int kProgressWithdrawal = 5;

    // The texts of the outcomes.
    static constexpr const char* kNotEnoughMoney = "余额不足";
    static constexpr const char* kConditionNotMet = "提现条件不满足";
    static constexpr const char* kOutOfOrder = "请按顺序提现";
    static constexpr const char* kSucceeded = "提现成功，等待审核";
    static constexpr const char* kFailed = "提现失败，已提现过!";
    static constexpr const char* kLadderDone = "已完成全部提现";

    // The tier after the largest of `start` and every succeeded or pending tier withdrawal;
    // -1 when every tier is done. The player's own start is 0 while the 0.3 yuan tier is
    // offered, else 0.3.
    float GetWithdrawal(float start) const;
    // Whether the condition of `amount`'s tier holds: 0.3 needs the watched videos of its
    // quota, 100 ... 500 the active days of their tier table entry (a missing entry does not
    // hold); any other amount does not hold.
    bool ContinuityBigRedTask(float amount) const;
    // Active days, respectively red packets per day, the player's next tier needs; -1 when the
    // tier table has no entry for it.
    int GetWithdrawalTaskDay() const;
    int GetWithdrawalTaskRed() const;

    // A tier withdrawal of `amount`: checked against the balance, the tier's condition and the
    // ladder's order, then sent. On success "uesr_money" keeps the balance less the amount and
    // the toggle of `toggleNode` (when given) stops taking taps; the caller lowers the balance.
    void StratWithdrawal(float amount, Result callBack, zp::Node* toggleNode = nullptr);
    // A progress-task withdrawal of `amount`: sent without local checks; the balance stays.
    void StratWithdrawalProgress(float amount, Result callBack, zp::Node* node = nullptr);

private:
    void Send(float amount, int type, Result callBack, std::function<void()> onSuccess);
};

// "WithdrawalBase" in templates (no fields).
void RegisterWithdrawComponents();
