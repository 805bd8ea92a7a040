// What the red packet dialogs share: drawing and crediting the next red packet, the counter
// of opened red packets, the 0.3 yuan progress of the open page, the interstitial pacing while
// a dialog opens and closes, and the rule for an interstitial after a given-up red packet.
#pragma once

#include "economy/RewardInfo.h"
#include "shell/base/GameEvent.h"
#include "shell/panels/PanelName.h"

#include <functional>
#include <optional>
#include <string>

class PanelBase;

namespace redpacket {

// The next red packet at the current balance (the fallback entry without a reward table).
RewardInfo DrawReward();

// Credits the red packet through the player's balance (rounded, stored, reported, uploaded),
// then raises Credited() with its amount.
void Credit(const RewardInfo& reward);
// Every red packet a dialog credited; frame-loop thread. Its listeners remove themselves.
GameEvent<float>& Credited();

// The opened red packet's counter "key_red_int": the row's id, or one more than before for
// the entry past the table; then "red_cash_dialog_click_get" with the counter, the location
// "合成红包" and the amount. Returns the new counter.
int CountOpened(const RewardInfo& reward);

// The open page's 0.3 yuan progress in percent: 80 and the watched videos' share of the last
// 20 (a quota of none counts as met).
double WithdrawProgress(int watched, int quota);

// What is left to earn towards the next large tier at `balance`: 0 once past it.
float LeftToEarn(float balance, float nextLargeTier);

// Every how many given-up red packets an interstitial follows: 2 when the setting is unset or
// empty, else its number truncated (-1 every time, 0 never); nothing when it is no number.
std::optional<int> GiveUpEvery(const std::optional<std::string>& setting);
// Whether the `giveUps`-th given-up red packet is followed by an interstitial.
bool ShowsAfterGiveUp(const std::optional<std::string>& setting, int giveUps);
// After a give-up that the caller has counted: the interstitial at `location` when the remote
// setting "hongbao_dialog_close_show_inter" says this one is followed by one (nothing follows
// its close). A setting that is no number shows none and is logged under `tag`.
void GiveUpInterstitial(const std::string& location, const char* tag);

// The interstitial image pacing of a dialog: `counter` (a counter of the board's hub) counts
// the openings; once it has reached `every` and no interstitial of this dialog is showing
// (`interClose`), `interClose` is cleared, one is shown at `location` and the counter starts
// again; otherwise the counter grows. `closed` runs when that ad closes (the dialog sets
// `interClose` again if it still lives); an ad that is not ready never closes.
void PaceInterstitial(int& counter, int every, bool& interClose, const std::string& location,
                      std::function<void()> closed);

// Holds the board's level-up back (`isOpenLottery` of the board's hub) from Take() until
// Release() or its end, whichever comes first; a dialog that takes it releases it when it
// closes and again, harmlessly, when it is destroyed, so a dialog torn down with its scene
// never keeps the level-up held.
class LevelUpHold {
public:
    LevelUpHold() = default;
    LevelUpHold(const LevelUpHold&) = delete;
    LevelUpHold& operator=(const LevelUpHold&) = delete;
    ~LevelUpHold() { Release(); }
    void Take();
    void Release();
    bool Held() const { return m_held; }

private:
    bool m_held = false;
};

// The dialogs' common look: plain show, no mask, opened in 0.5 s, a new instance each time.
void StyleDialog(PanelBase& dialog, PanelName type);

// Tells the board a red packet of `reward` was paid, so it flies the amount to the balance;
// nothing for a red packet that paid nothing.
void RefreshBoardMoney(const RewardInfo& reward);

// Formats an amount as the dialogs show it: two decimals.
std::string Yuan(double amount);

} // namespace redpacket
