// What the board promotes beside the balls: the marquee of made-up winners, the wiggling red
// envelope ornament, the floating red envelope that pays through a video, the shopping icon's
// appearance and the shopping dialog at a few counted merges.
//
// Lives on the board scene's node. Owns nothing but its delayed calls and the floating
// envelope's ten-second routine; writes the scene's marquee fields (`tips`, `ID`) and the
// nodes "broadcast", "AllRedEnvelope" and "Btn_FlyCart". May call the network check, the
// player's id, the reward table, the remote configuration, the native layer's shopping
// answers, the ad facade, analytics and the panel manager.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Random.h"
#include "platform/core/Routine.h"

#include <string>

class Scene_Main;

class BoardPromotions : public zp::Component {
public:
    // Seconds after set-up until the first marquee text, the shopping icon.
    static constexpr float kFirstTips = 30;
    static constexpr float kOpenSkyCart = 20;
    // The marquee shows a text for kTipsShown seconds, then hides for kTipsHidden.
    static constexpr float kTipsShown = 5;
    static constexpr float kTipsHidden = 20;
    // The floating envelope goes after this many seconds (scaled time) if still there.
    static constexpr float kRedLifetime = 10;
    // The ornament rests this long between two wiggles.
    static constexpr float kWiggleRest = 1.5f;

    void Bind(Scene_Main& scene);
    // Set-up: the first marquee text and the shopping icon are scheduled, the ornament
    // starts to wiggle.
    void StartPromotions();

    void Tips();
    void DisTips();
    // A winner text with a made-up id of as many digits as the player's own, never that id.
    std::string GenerateText();
    void WithDraw();
    void CreatRed();
    void OpenSkyCart();
    void ShowAliRead(int num);

private:
    zp::Routine DestroyRed(zp::Ref<zp::Node> envelope);
    zp::Ref<Scene_Main> m_scene;
    // The made-up ids' digits: a stream of their own, seeded from the run's seed, so that a
    // decoration never shifts what the rest of a seeded run draws.
    zp::Random m_digits;
};
