// The egg game: three wobbling golden eggs over three prize pools. The player smashes one; it
// opens on the next red packet of the reward table (the first pool's amount), the two others
// then open on one decoy amount in two different looks. The prize is collected with a
// rewarded video or skipped with an interstitial; either way the player may play again (with
// a video first when the skin asks for it).
#pragma once

#include "economy/RewardInfo.h"
#include "shell/logic/MsgDispatcher.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"
#include "platform/core/Routine.h"

#include <any>
#include <array>
#include <string>
#include <vector>

namespace zp {
class Node;
class Text;
class ParticleSystem;
}
class EggYoyo;

// The egg game's settings the skin carries on its root ("EggOptions").
class EggOptions : public zp::Component {
public:
    // Playing again needs a rewarded video.
    bool showRV = false;
};

class Panel_Egg : public PanelBase, public IMsgSender {
public:
    // The reveal's steps, in seconds.
    static constexpr float kTurnBack = 0.3f;
    static constexpr float kBeforeBreak = 0.4f;
    static constexpr float kBroken = 1.0f;
    static constexpr float kGrow = 1.0f;
    static constexpr float kAfterGrow = 1.0f;
    static constexpr float kDecoys = 3.0f;
    // How big a decoy's prize grows, against the chosen egg's.
    static constexpr float kDecoyScale = 0.6f;
    static constexpr float kTipSeconds = 2.0f;
    static constexpr const char* kNoVideoTip = "奖励正在来的路上~";
    static constexpr const char* kRangeEvent = "Range_Event";

    enum class Phase { Ready, Smashing, Result, Finished };

    RewardInfo m_Reward;
    std::array<zp::Ref<zp::Node>, 3> eggs, halos, eggSui, glows;
    zp::Ref<zp::Node> settlement;
    zp::Ref<zp::Text> normalMoney;
    zp::Ref<zp::Node> btnAgain;
    zp::Ref<zp::Text> poolReward1, poolReward2, poolReward3;
    zp::Ref<zp::Node> tips;
    zp::Ref<zp::Node> City_tip;
    // An egg may be smashed now.
    bool btnCtrl = false;
    // Playing again needs a rewarded video (the skin's EggOptions).
    bool showRV = false;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    void Close() override;

    // Lays out a new game: the eggs whole and wobbling, the pools of the next red packet.
    void Show();
    // Shows `text` in the tip box for 2 s; dropped while a tip is showing.
    void Tip(const std::string& text);

    Phase phase() const { return m_phase; }
    // The wobble of egg n's holder (null when the skin has none).
    EggYoyo* Holder(int n) const;

private:
    void FindParts();
    void Smash(const std::string& button);
    // Egg e opens on variant v showing amount a; with the halo when h, and the other eggs
    // follow with the decoys when o.
    zp::Routine Reveal(int e, int v, double a, bool h, bool o);
    // Variant v of egg e grows in to `scale`, its label standing at its place meanwhile.
    void GrowVariant(int e, int v, double amount, float scale);
    void Collect();
    void OnCollectGranted();
    void Skip();
    void PlayAgain();
    void NewGame();
    void Finish();
    void PostRangeEvent();

    Phase m_phase = Phase::Ready;
    bool m_closed = false;
    bool m_collected = false;
    std::array<zp::Ref<EggYoyo>, 3> m_holders;
    std::array<zp::Ref<zp::ParticleSystem>, 3> m_sparks;
    zp::Ref<zp::Node> m_bg;
    zp::Ref<zp::Text> m_tipLabel;
};
