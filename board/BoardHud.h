// What the board shows around the balls: the merge feedback and points, the level and the
// scores, the balance and the level badge, the special-ball counts, the coin effect, the
// bottom border's size and the offline overlay with its check every ten seconds.
//
// Lives on the board scene's node. Owns nothing but the network check's routine; writes the
// scene's HUD nodes and `isNetwork`. May call the stored state, the remote configuration,
// the audio and the device's vibration, and the toast logic (the offline notice).
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

#include <string>

class Scene_Main;

class BoardHud : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    // Set-up: the bottom border fills what the central area leaves below it.
    void SizeBottomBorder();
    // Set-up: the balance (shown only where cash-out is on) and, without cash-out, the
    // level badge's picture and the phone button as the feature switch says.
    void ShowBalance();

    void QQMergaFront(int fen);
    void LevelUp();
    void SetInfo();
    void JudgeLevelUp();
    void SetFunctionNum(const std::string& name, int num);
    void Isopen(bool flag);
    zp::Routine OpenNetwork();

private:
    zp::Ref<Scene_Main> m_scene;
};
