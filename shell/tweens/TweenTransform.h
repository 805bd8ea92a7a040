// Tweens its node's whole local pose (position, Euler angles, scale) from the pose of the
// `from` node to that of the `to` node: three tweens side by side. A Once play reports
// through onFinished when all three have ended (`finishedFlag` counts them).
#pragma once

#include "shell/tweens/TweenChannel.h"
#include "shell/tweens/UITweener.h"

#include "platform/core/Node.h"
#include "platform/core/Object.h"

class TweenTransform : public UITweener {
public:
    zp::Ref<zp::Node> from;
    zp::Ref<zp::Node> to;
    int finishedFlag = 0;  // parts of the current Once play that have ended

    void OnAwake() override;
    // Refuses (with an error) to start while either reference node is missing.
    void Play(bool IsForward) override;
    void PlayForwardDelay() override;
    void PlayReverseDelay() override;
    // Copy this node's current pose onto the `from` node / the `to` node.
    void StartValue() override;
    void EndValue() override;

    using UITweener::Play;
    // The two-value play for the component's style, starting now, between the poses the two
    // nodes have at this moment.
    void Play(zp::Node* from, zp::Node* to);
    void Once(zp::Node* from, zp::Node* to);
    void Loop(zp::Node* from, zp::Node* to);
    void Repeatedly(zp::Node* from, zp::Node* to);
    void PingPong(zp::Node* from, zp::Node* to);

private:
    struct Channels {
        TweenChannel position;
        TweenChannel rotation;
        TweenChannel scale;
    };
    const Channels& Parts();
    // Logs the error and returns false when either node is missing.
    bool Assigned(const zp::Node* a, const zp::Node* b) const;

    Channels m_parts;  // the node and its accessors, made on first use
};
