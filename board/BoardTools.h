// The player's tools on the board and the hints around them: the universal and gravity balls
// (a charge turns the waiting ball special, without charges a video brings back three), the
// removal tool (free once, then paid with a video; armed, the next tap on a ball removes it)
// with its tip and counter, the hint finger until the first drop, and the withdraw hand hint.
//
// Lives on the board scene's node. Owns the tip's delayed close ("WaitTimeClose") and the
// finger's tweens; sets the scene's static `isRemoveClassSphere`. May call the stored
// charges and preferences, the ad facade (its reward comes back on the frame loop) and
// `Config` (the special ball).
#pragma once

#include "board/ClassSphere.h"
#include "platform/core/Component.h"

#include <string>

class Scene_Main;

class BoardTools : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    // Set-up: the removal tool's free first use, its counter and the button's listener.
    void SetUpRemovalTool();

    void SpecialBall(ClassSphere::Type type);
    void RemoveClassSphere();
    void RetryNum();
    void ShowTips(const std::string& text);
    void WaitTimeClose();
    void OpenFinger(bool isShow);
    void CloseFinger();
    void ShowNewpeopleHande(int num);

private:
    zp::Ref<Scene_Main> m_scene;
};
