#include "economy/egg/EggYoyo.h"

#include "platform/core/Node.h"

void EggYoyo::Start() {
    if (!m_told) DoYoyo();
}

void EggYoyo::DoYoyo() {
    // One wobble per holder: a second call restarts it rather than stacking another tween.
    StopYoyo();
    m_yoyo = zp::tween::LocalRotate(GetNode(), {0, 0, kAngle}, kSeconds)
                 .SetEase(zp::Ease::Flash)
                 .SetLoops(-1, zp::LoopType::Yoyo);
}

void EggYoyo::StopYoyo() {
    m_told = true;
    m_yoyo.Kill();
}
