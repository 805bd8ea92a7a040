// The withdraw screen: the balance, the tier ladder (one toggle per tier, the next one
// active), the condition of the next tier with its progress, the WeChat binding with the
// player's avatar and name, and the withdrawal request. While it is open an interstitial
// may show every few seconds as the remote configuration says, and the balance follows every
// credit.
#pragma once

#include "economy/MoneyManager.h"
#include "economy/withdrawscreens/WithdrawTip.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <array>
#include <string>
#include <vector>

namespace zp {
class Image;
class Node;
class Slider;
class Text;
class Toggle;
}

class Panel_Withdraw : public PanelBase, public OnMoneyChangeListener {
public:
    // The tiers as their nodes are named.
    static constexpr std::array<const char*, 6> kTiers = {"0.3", "100", "150", "200", "300", "500"};
    // Where the hand hint goes when 0.3 yuan is chosen.
    static constexpr float kHandX = 29, kHandY = -814;

    float money = 0.3f;
    int Day = 0;
    int red = 0;
    int everyDay = 0;
    bool isLoading = false;
    bool InterClose = true;
    bool isFocus = false;
    bool isLoadImage = false;

    zp::Ref<zp::Node> NewpeopHande, Condition, WithdrawExplain, ImageBc, Btn_WeChat;
    zp::Ref<zp::Text> with_draw_money_value, userId, name;
    zp::Ref<zp::Image> touxiang;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnShowing() override;
    void OnClick(zp::Node* node) override;
    void OnHideDone() override;
    void Update() override;
    void OnDestroy() override;

    // Shows the balance as it came, in plain text (the next frame shows two decimals).
    void onMoneyChange(float value) override;

    // Lays the ladder out for the player's next tier and what it needs.
    void UpdateBigWithdraw();
    // The hand hint, once the board asked for it.
    void ShowHande();
    // The tip box.
    WithdrawTip& Tip() { return m_tip; }

    // "88.89" for a progress short of 100, "100" once it is reached.
    static std::string ProgressText(double percent);
    // An amount as the ladder writes it: "0.3", "100".
    static std::string Plain(float amount);

private:
    struct TierNode {
        std::string amount;  // the node's name
        float value = 0;     // and the amount it names
        zp::Ref<zp::Node> node;
        zp::Ref<zp::Toggle> toggle;
        zp::Ref<zp::Image> background;
        zp::Ref<zp::Node> tips;
    };

    void FindParts();
    void WireTiers();
    void OnTierSelected(const TierNode& tier);
    void AskForWithdrawal();
    void OnWithdrawalAnswer(bool success, const std::string& text);
    // The daily red packets so far, and whether the day already counts as active.
    int RedPacketsToday() const;
    void PaceInterstitial();
    void RefreshAvatar();
    void DownloadAvatar(const std::string& address);
    void ShowUrl(const std::string& address);

    std::vector<TierNode> m_tiers;
    WithdrawTip m_tip;
    bool m_listening = false;
    int m_pauseListener = 0;
};
