// The first-launch consent to the user agreement and the privacy policy. Asked until the
// player agrees; every later launch hides it at once and goes on to the loading screen.
// Until the answer, nothing that identifies the device leaves the game (Consent).
#pragma once

#include "device/Consent.h"

#include "platform/core/Component.h"
#include "platform/core/Object.h"

#include <string>

namespace zp {
class Button;
}

class PrivacyAgreement : public zp::Component {
public:
    // The preference that holds "yes" once the player agreed.
    static inline const std::string KEY_YES{Consent::KEY_YES};

    // The dialog's buttons, set on the start scene.
    zp::Ref<zp::Button> Quit;
    zp::Ref<zp::Button> Yes;
    zp::Ref<zp::Button> one;
    zp::Ref<zp::Button> two;

    // Holds the outside services' calls from the start on, before any launch chore runs.
    void Awake() override;
    // Runs once every component of the start scene is awake, so the managers the loading
    // screen relies on are registered whatever their order in the scene.
    void Start() override;
    // Lets taps through once a screen covers the dialog.
    void Update() override;

    // What the buttons do.
    void OnQuit();
    void OnYes();
    void OnPolicy();

private:
    void WireButtons();
    bool m_wired = false;
};
