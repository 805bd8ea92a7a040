// The lucky draw: a luck page the player opens with a rewarded video, and a result page that
// credits the next red packet of the reward table and shows the new balance. Opened with
// isOpen true it starts on the luck page; without it, on the result page (credited at once).
// While it is open the board holds its level-up back; the native ad shows under the result
// page over the "ImageBc" backdrop and goes whenever the dialog leaves.
#pragma once

#include "economy/RewardInfo.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Object.h"

#include <any>
#include <vector>

namespace zp {
class Image;
class Node;
class Text;
}

class Panel_Lottery : public PanelBase {
public:
    // Where the native ad is asked for under the result page.
    static constexpr int kNativeAdHeight = -540;

    // Opens on the luck page (true) or straight on the result page.
    bool isOpen = false;
    RewardInfo mReward;
    zp::Ref<zp::Node> Luck, Result;
    // The native ad's backdrop.
    zp::Ref<zp::Image> adBcImage;

    void OnInitFront() override;
    void OnInitSkinFront() override;
    void OnInit(std::vector<std::any> args) override;
    void OnClick(zp::Node* node) override;
    using PanelBase::Close;
    // Closes once and lets the board level up again.
    void Close() override;
    // A dialog that goes without closing (its scene torn down) still lets the board level
    // up, and takes its native ad with it.
    void OnDestroy() override;

    // The luck page: no ad, the labels cleared.
    void ShowLuck();
    // The result page: draws and credits the next red packet, shows it and the balance, and
    // the native ad under it. Draws once per dialog.
    void ShowResult();

    // Whether the result page has drawn its red packet.
    bool Drawn() const { return m_drawn; }

private:
    void FindParts();
    // "Btn_Red": a rewarded video when one is ready, else nothing.
    void WatchVideo();
    void OnVideoGranted();
    // "Btn_Close": a given-up draw, then the interstitial rule of given-up red packets.
    void GiveUp();
    void ShowNativeAd();
    void RemoveNativeAd();
    // The pages' endless motion (rays turning, the bag and the button breathing) and the
    // amount popping in.
    void Animate(zp::Node* page);

    zp::Ref<zp::Text> m_drawText, m_currentText;
    bool m_closed = false;
    bool m_drawn = false;
    bool m_nativeShown = false;
    redpacket::LevelUpHold m_levelUpHold;
};
