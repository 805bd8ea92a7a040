/*
 * Binds a node's local position, Euler angles or scale to the read, write and tween functions of a
 * channel. The functions share a Ref to the node instead of a raw pointer, so after the node is
 * gone a read gives a fallback value and a write does nothing.
 */
#include "shell/tweens/TweenChannel.h"

TweenChannel TweenChannel::LocalPosition(zp::Node* node) {
    zp::Ref<zp::Node> ref(node);
    TweenChannel c;
    c.node = ref;
    c.get = [ref] { return ref ? ref->LocalPosition() : zp::Vec3{}; };
    c.set = [ref](zp::Vec3 v) {
        if (zp::Node* n = ref.Get()) n->SetLocalPosition(v);
    };
    c.tween = [ref](zp::Vec3 to, float seconds, zp::RotateMode) { return zp::tween::LocalMove(ref.Get(), to, seconds); };
    return c;
}

TweenChannel TweenChannel::LocalEulerAngles(zp::Node* node) {
    zp::Ref<zp::Node> ref(node);
    TweenChannel c;
    c.node = ref;
    c.get = [ref] { return ref ? ref->LocalEulerAngles() : zp::Vec3{}; };
    c.set = [ref](zp::Vec3 v) {
        if (zp::Node* n = ref.Get()) n->SetLocalEulerAngles(v);
    };
    // Rotation is the one channel here that passes the mode on; the other two ignore it.
    c.tween = [ref](zp::Vec3 to, float seconds, zp::RotateMode mode) {
        return zp::tween::LocalRotate(ref.Get(), to, seconds, mode);
    };
    c.angles = true;
    return c;
}

TweenChannel TweenChannel::LocalScale(zp::Node* node) {
    zp::Ref<zp::Node> ref(node);
    TweenChannel c;
    c.node = ref;
    // A vanished node reads as scale 1, not as the zero-argument vector the other two return.
    c.get = [ref] { return ref ? ref->LocalScale() : zp::Vec3::One(); };
    c.set = [ref](zp::Vec3 v) {
        if (zp::Node* n = ref.Get()) n->SetLocalScale(v);
    };
    c.tween = [ref](zp::Vec3 to, float seconds, zp::RotateMode) { return zp::tween::Scale(ref.Get(), to, seconds); };
    return c;
}
