// What the board offers the player: a red packet every few merges (the first one while the
// player has never been paid), held back while the level-up dialog is open; the counter of
// the shopping dialog and the record of the largest ball at the end of each merge; the
// update prompt at set-up; and the feature switches of the remote configuration (with this
// install's channel entry over them) that decide which feature buttons the board shows.
//
// Lives on the board scene's node. Owns nothing but the scene's `composite_ball_number`, which
// it counts; sets the scene's static feature switches. May call the reward table, the stored
// state, the remote configuration, the native layer's values, `Config`'s events and the panel
// manager.
#pragma once

#include "platform/core/Component.h"

class Scene_Main;

class BoardOffers : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    void QQMergaDone();
    void showRedBag();
    void app_channelConfig();
    // Set-up: the version dialog when the build is behind (forced or optional).
    void OfferUpdate();

private:
    zp::Ref<Scene_Main> m_scene;
};
