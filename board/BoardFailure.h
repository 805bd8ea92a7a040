// The board's failure sequence and restart: a ball at the death line queues every ball in
// play (`Boom`), the frame tick explodes them one at a time (each scores before it goes, 0.2 s
// apart), the last one opens the lose view; a restart clears the score and the board and
// hands out a fresh ball.
//
// Lives on the board scene's node. Owns the count of lost games and restarts (so an explosion
// that outlives a restart does not block the new game); reads and writes the scene's `Boom`,
// `isOpenBoom` and `isOpenCreatMerge`. May call `Config`, `ObjectPool`, the stored state and
// the panel manager (the lose view). The scene's frame tick calls `Tick` after the drop loop.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

class ClassSphere;
class Scene_Main;

class BoardFailure : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    // One step of the failure sequence, if one runs.
    void Tick();
    void isFailBoom();
    void BoomEffet(ClassSphere* ball);
    zp::Routine WaitBoom(zp::Ref<ClassSphere> ball);
    void RetryEvent();

private:
    zp::Ref<Scene_Main> m_scene;
    int m_boomRound = 0;  // lost games and restarts so far
};
