/*
 * Animates a node's local position, angles and scale together, taking the ends from two reference
 * nodes. Each start checks the references, again after the delay and again in the chosen mode,
 * since they can disappear in between. A mode then stops the old tweens, reads both poses and
 * starts one tween or sequence per property. The three parts share one id, so they are stopped
 * together.
 */
#include "shell/tweens/TweenTransform.h"

#include "platform/core/Log.h"

namespace {

struct Pose {
    zp::Vec3 position;
    zp::Vec3 euler;
    zp::Vec3 scale;
};

Pose PoseOf(const zp::Node& node) { return {node.LocalPosition(), node.LocalEulerAngles(), node.LocalScale()}; }

// Only local values are copied, so nodes under different parents can still differ in world space.
void CopyPose(const zp::Node& source, zp::Node& target) {
    target.SetLocalPosition(source.LocalPosition());
    target.SetLocalEulerAngles(source.LocalEulerAngles());
    target.SetLocalScale(source.LocalScale());
}

} // namespace

const TweenTransform::Channels& TweenTransform::Parts() {
    // The three channels are filled together, so testing one is enough.
    if (!m_parts.position.node) {
        m_parts.position = TweenChannel::LocalPosition(GetNode());
        m_parts.rotation = TweenChannel::LocalEulerAngles(GetNode());
        m_parts.scale = TweenChannel::LocalScale(GetNode());
    }
    return m_parts;
}

bool TweenTransform::Assigned(const zp::Node* a, const zp::Node* b) const {
    if (a && b) return true;
    zp::Log::Error("物体" + GetNode()->Name() + "上，TweenTransform脚本上，From或To没有赋值");
    return false;
}

void TweenTransform::OnAwake() { Parts(); }

void TweenTransform::Play(bool IsForward) {
    // The check precedes the base call, so a refused start neither completes the app's running
    // tweens nor cancels a delayed half that is still waiting.
    if (!Assigned(from.Get(), to.Get())) return;
    UITweener::Play(IsForward);
}

void TweenTransform::PlayForwardDelay() {
    // A reference may have gone during the delay.
    if (!Assigned(from.Get(), to.Get())) return;
    // The references are read again after activation, because the hooks it runs may remove a node;
    // the mode tests them once more.
    if (ActivateForPlay()) Play(from.Get(), to.Get());
}

void TweenTransform::PlayReverseDelay() {
    if (!Assigned(from.Get(), to.Get())) return;
    if (ActivateForPlay()) Play(to.Get(), from.Get());
}

void TweenTransform::StartValue() {
    // The from field keeps its node; it is that node which is moved to this one's pose. A missing
    // node is skipped without an error.
    if (zp::Node* n = from.Get()) CopyPose(*GetNode(), *n);
}

void TweenTransform::EndValue() {
    if (zp::Node* n = to.Get()) CopyPose(*GetNode(), *n);
}

void TweenTransform::Play(zp::Node* a, zp::Node* b) {
    switch (style) {
    case TweenStyle::Once: Once(a, b); break;
    case TweenStyle::Loop: Loop(a, b); break;
    case TweenStyle::Repeatedly: Repeatedly(a, b); break;
    case TweenStyle::PingPong: PingPong(a, b); break;
    }
}

void TweenTransform::Once(zp::Node* a, zp::Node* b) {
    if (!Assigned(a, b)) return;
    StopOwnTweens();
    // Both poses are read before any tween is made, because PlayOnce puts this node on its start
    // value at once. If b were this very node, a later read would give a's values.
    const Pose start = PoseOf(*a);
    const Pose end = PoseOf(*b);
    const Channels& parts = Parts();
    // A fresh count for this play, whatever an interrupted one left behind.
    finishedFlag = 0;
    // All three tweens get a copy of this handler but count in the component's field. The first
    // two ends leave 1 and 2 and return; the third reaches 3 and reports. The count is cleared
    // before done() so that a callback starting another Once does not have its count overwritten.
    auto partDone = [self = zp::Ref<TweenTransform>(this), done = FinishedCallback()] {
        TweenTransform* t = self.Get();
        if (!t || ++t->finishedFlag < 3) return;
        t->finishedFlag = 0;
        done();
    };
    PlayOnce(parts.position, start.position, end.position).OnComplete(partDone);
    PlayOnce(parts.rotation, start.euler, end.euler).OnComplete(partDone);
    PlayOnce(parts.scale, start.scale, end.scale).OnComplete(partDone);
}

void TweenTransform::Loop(zp::Node* a, zp::Node* b) {
    if (!Assigned(a, b)) return;
    StopOwnTweens();
    const Pose start = PoseOf(*a);
    const Pose end = PoseOf(*b);
    const Channels& parts = Parts();
    // As in the single-property tweens: position and rotation start every later round from
    // the `from` node, the scale from the same start.
    zp::Ref<TweenTransform> self(this);
    // The node is looked up at the start of each later round, so moving it shifts the loop; the
    // first start value serves if it or the component is gone.
    PlayLoop(parts.position, start.position, end.position, [self, fallback = start.position] {
        return self && self->from ? self->from->LocalPosition() : fallback;
    });
    PlayLoop(parts.rotation, start.euler, end.euler, [self, fallback = start.euler] {
        return self && self->from ? self->from->LocalEulerAngles() : fallback;
    });
    PlayLoop(parts.scale, start.scale, end.scale, [s = start.scale] { return s; });
}

void TweenTransform::Repeatedly(zp::Node* a, zp::Node* b) {
    if (!Assigned(a, b)) return;
    StopOwnTweens();
    const Pose start = PoseOf(*a);
    const Pose end = PoseOf(*b);
    // Read once, unlike in Loop: moving the from node later does not change where this play
    // returns. In a forward play it equals start.
    const Pose home = from ? PoseOf(*from) : start;
    const Channels& parts = Parts();
    // Position and rotation come back to the `from` node, the scale to the start.
    PlayRepeatedly(parts.position, start.position, end.position, home.position);
    PlayRepeatedly(parts.rotation, start.euler, end.euler, home.euler);
    PlayRepeatedly(parts.scale, start.scale, end.scale, start.scale);
}

void TweenTransform::PingPong(zp::Node* a, zp::Node* b) {
    if (!Assigned(a, b)) return;
    StopOwnTweens();
    const Pose start = PoseOf(*a);
    const Pose end = PoseOf(*b);
    const Channels& parts = Parts();
    // The start pose is not applied first: it is where the second leg goes, after a first leg from
    // the current pose.
    PlayPingPong(parts.position, start.position, end.position);
    PlayPingPong(parts.rotation, start.euler, end.euler);
    PlayPingPong(parts.scale, start.scale, end.scale);
}
