// The money around the board: the balance label, the 0.3 yuan progress bar with its hand
// hint, and the two animations that follow a credit (the fly-number that flies to the
// balance and counts it up) and a video counted towards the 0.3 yuan withdrawal (the
// fly-number that flies to the bar and fills it by one video's share).
//
// Lives on the board scene's node. Owns the fly-numbers it makes (each lives about 2 s, until
// its move ends) and the hand flag's one-way switch (`isShowHande03` of the scene). Reads the
// stored balance, the video counters and the withdrawal rules' next tier; writes the scene's HUD nodes. May call the audio.
// Nothing polls: the scene calls these from the hub's events (`updateMoney`, `RefreshMoney`,
// `updateRvNum`) and at set-up.
#pragma once

#include "platform/core/Component.h"

#include <functional>
#include <string>

class Scene_Main;

class BoardMoney : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    // "WithDraw_Text" shows the stored balance, then the next-withdrawal text and the progress.
    void updateMoney();
    // The next-withdrawal text "再赚…可提现…元"; the 0.3 yuan button only while that tier is
    // next, the text's box only while a tier is left (the withdrawal rules decide).
    void updateTop();
    // After a screen credited `amount`: sound "07", a fly-number with the amount that flies to
    // the balance a second later and, once there, counts the shown balance up to the stored
    // one in a second.
    void RefreshMoney(double amount);
    // The 0.3 yuan bar: 80 % and the watched videos' share of the last 20 %.
    void UpdateProgress();
    // After a video counted towards the 0.3 yuan withdrawal, when it is offered and the bar
    // is not full: a fly-number with one video's share flies to the bar, which then fills.
    void updateRvNum();

    // The fill and the text of the bar for `watched` of `required` videos.
    static float ProgressFill(int watched, int required);
    static std::string ProgressText(float fill);

private:
    // A fly-number showing `text` at the fly-in point, flying to `target` a second later in a
    // second; `arrived` runs when it is there, before it is destroyed.
    void Fly(const std::string& text, zp::Node* target, std::function<void()> arrived);
    // Shows the hand "Hande_03" once the bar is full, once per scene.
    void ShowHandWhenFull(int watched, int required);

    zp::Ref<Scene_Main> m_scene;
};
