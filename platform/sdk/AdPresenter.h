// What puts the ad-mediation service's ads on the screen. The window installs one that draws
// videos and interstitials as overlays of their own above the game; without one (headless,
// tests) LocalAdMediation's controller decides instead.
//
// Calls come from the caller's thread or the service's (a listener may show an ad), never with
// the service's lock held; an implementation posts what it draws to its own frame loop.
// `done`/`closed` may be called from any thread, even from inside the Present call; the first
// call counts, later ones and calls after the service is gone are ignored.
#pragma once

#include "platform/sdk/AdMediation.h"

#include <functional>
#include <string>

namespace zp::sdk {

class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    // A full-screen video over the game with a countdown of `seconds` and a close button;
    // done(true) when the countdown ran out (reward), done(false) when closed early.
    virtual void PresentRewardedVideo(const std::string& placementId, double seconds,
                                      std::function<void(bool rewarded)> done) = 0;
    // A full-screen interstitial with a close button; closed() when closed.
    virtual void PresentInterstitial(const std::string& placementId, std::function<void()> closed) = 0;
    virtual void PresentBanner(const std::string& placementId, int widthPx, int heightPx) = 0;  // bottom of the screen
    virtual void RemoveBanner(const std::string& placementId) = 0;
    virtual void PresentNative(const std::string& placementId, const NativeLayout& layout) = 0;
    virtual void RemoveNative(const std::string& placementId) = 0;
};

} // namespace zp::sdk
