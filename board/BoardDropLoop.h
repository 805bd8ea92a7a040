// The board's drop loop: aiming the waiting ball with a press that began on the board,
// dropping it on release (at most one drop per 0.3 s), feeding the next ball a second later
// and turning the death line back on, and putting the saved balls back when the board opens.
//
// Lives on the board scene's node. Owns the wait for the next ball, the death line's grace
// after a restore and which press is the board's; reads and writes the scene's play-loop
// fields (`utime`, `isNetwork`, the board's nodes). May call `Config` (the next ball) and the
// scene's hint finger. The scene's frame tick calls `Tick` first, before the failure sequence.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Routine.h"

class ClassSphere;
class Scene_Main;

class BoardDropLoop : public zp::Component {
public:
    void Bind(Scene_Main& scene);

    // The pointer's part of a frame. False when the frame ends here (the press meant a drop
    // but there was no ball to drop): the failure sequence then waits for the next frame.
    bool Tick();
    // Drops the waiting ball (`SetSphere(false)`).
    void Drop();
    // The next ball, a second after a drop.
    zp::Routine create();
    // Puts the saved balls back in the container (`GetSaveValue`).
    void PlaceSavedBalls();
    // A ball saved while it still fell through the death line comes back there; it gets the
    // second a dropped ball gets before the line counts it (a drop meanwhile takes the line over).
    void GraceAfterRestore();
    ClassSphere* WaitingBall() const;

private:
    // Turns the death line on a second after the saved balls came back.
    zp::Routine RestoreGrace();
    // Whether a ball just restored reaches up to the death line (it was saved falling).
    bool RestoredBallReachesDeathLine() const;
    // Whether a press at the screen point, on the raycast target `hit`, began on the board
    // itself (the drag bar or the container) and not on a button, a dialog or an ad.
    bool PressOnBoard(zp::Vec2 screen, const zp::Node* hit) const;
    // The world x the waiting ball may take: over the container, not over its walls.
    float ClampToContainer(float worldX, const zp::Node& ball) const;

    zp::Ref<Scene_Main> m_scene;
    zp::Coroutine m_create;        // the wait for the next ball
    zp::Coroutine m_restoreGrace;  // the death line's wait after a restore
    bool m_pressOnBoard = false;   // the press now held began on the board
};
