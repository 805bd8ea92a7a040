// The player's answer to the first-launch consent, for one run of the game. Everything that
// sends what identifies the device (the SDK set-up, the ads, the backend's start-up, analytics
// and attribution) waits here until the player has agreed: "set_yes" is stored, or "同意" was
// tapped in this run.
#pragma once

#include "platform/core/Runtime.h"

#include <functional>
#include <string_view>
#include <vector>

class Consent final : public zp::RuntimeSystem {
public:
    // The preference that holds "yes" once the player agreed.
    static constexpr std::string_view KEY_YES = "set_yes";
    // Outside-service calls kept at most while the answer is awaited; later ones are dropped.
    static constexpr std::size_t kMaxHeldCalls = 512;

    // The run's consent, made on first use; from then on calls into the outside services are
    // held until the player agrees.
    static Consent& Of(zp::Runtime& runtime);
    // The run's consent when something asked for it already.
    static Consent* Find(const zp::Runtime& runtime);

    Consent();
    ~Consent() override;
    Consent(const Consent&) = delete;
    Consent& operator=(const Consent&) = delete;

    // Whether the player has agreed (stored, or given in this run). Frame loop only.
    bool Given();
    // Runs `action` now when the player has agreed, otherwise on the frame loop as soon as
    // they do; waiting actions run in the order they were handed in.
    void WhenGiven(std::function<void()> action);
    // "同意": the answer is stored and everything that waited starts.
    void Give();
    // A program went past the dialog itself (it opened a screen before the first frame): the
    // run goes on as agreed, nothing is stored, and the next launch asks again.
    void GiveForThisRun();

    // A call into an outside service (analytics, attribution), from any thread: made at once
    // while no run awaits the answer, held in order until the player agrees, and dropped if
    // the run ends without it.
    static void Deliver(std::function<void()> call);
    // Held calls, for tests and the log.
    static std::size_t HeldCalls();

    // An answer stored by someone else (the program's --accept-consent) counts from the next
    // frame on, before anything of that frame runs.
    void OnInput(zp::Runtime& runtime) override;

private:
    void Open();

    bool m_given = false;
    std::vector<std::function<void()>> m_waiting;
};
