#include "shell/tweens/UITweener.h"

#include "shell/tweens/TweenChannel.h"

#include "platform/core/Runtime.h"
#include "platform/tween/TweenSystem.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>

namespace {

const std::string kForwardDelay = "PlayForwardDelay";
const std::string kReverseDelay = "PlayReverseDelay";

// Into (-180, 180]: the shorter way round.
float ShortestDegrees(float degrees) {
    float r = std::fmod(degrees, 360.0f);
    if (r > 180.0f) r -= 360.0f;
    if (r <= -180.0f) r += 360.0f;
    return r;
}

// The current leg of an endless play. One endless library tween drives the progress of every
// leg (0 to 1, restarting), and each step's end sets up the next leg; so the play is a single
// endless tween that complete-all leaves alone.
struct Legs {
    TweenChannel channel;
    zp::Vec3 start;
    zp::Vec3 end;
    zp::Vec3 other;  // PingPong: where the leg after this one goes

    void Apply(float progress) const {
        if (progress == 1.0f) {
            channel.set(end);  // exactly, as the library's own tweens end
            return;
        }
        zp::Vec3 change = end - start;
        if (channel.angles) change = {ShortestDegrees(change.x), ShortestDegrees(change.y), ShortestDegrees(change.z)};
        channel.set(start + change * progress);
    }
};

zp::Tween DriveLegs(const std::shared_ptr<Legs>& legs, float seconds, bool startFromCurrent,
                    std::function<void(Legs&)> nextLeg) {
    zp::Tween t = zp::tween::Value(0.0f, 1.0f, seconds, [legs](float progress) { legs->Apply(progress); });
    t.SetLoops(-1, zp::LoopType::Restart).SetTarget(legs->channel.node.Get());
    // Like the library's tweens, a start taken from the property is read when play begins.
    if (startFromCurrent) t.OnStart([legs] { legs->start = legs->channel.get(); });
    t.OnStepComplete([legs, next = std::move(nextLeg)] { next(*legs); });
    return t;
}

} // namespace

const char* TweenStyleName(TweenStyle style) {
    switch (style) {
    case TweenStyle::Once: return "Once";
    case TweenStyle::Loop: return "Loop";
    case TweenStyle::Repeatedly: return "Repeatedly";
    case TweenStyle::PingPong: return "PingPong";
    }
    return "?";
}

UITweener::UITweener() : m_tweenId("UITweener#" + std::to_string(InstanceId())) {
    // The delayed halves are called by name, so a start survives the node being inactive.
    RegisterMethod(kForwardDelay, [this] { PlayForwardDelay(); });
    RegisterMethod(kReverseDelay, [this] { PlayReverseDelay(); });
}

UITweener::~UITweener() = default;

void UITweener::Awake() {
    if (!onFinished) onFinished = [this] { TweenAnim(); };
    OnAwake();
}

void UITweener::Start() {
    OnStart();
    if (IsStartRun) PlayForward();
}

void UITweener::OnDestroy() { StopOwnTweens(); }

void UITweener::Play(bool IsForward) {
    zp::TweenSystem::Of(GetRuntime()).CompleteAll();
    // Only the latest start of this component gets its delayed half.
    CancelInvoke(kForwardDelay);
    CancelInvoke(kReverseDelay);
    Invoke(IsForward ? kForwardDelay : kReverseDelay, delay);
}

void UITweener::PlayForward() { Play(true); }

void UITweener::PlayReverse() { Play(false); }

void UITweener::SetAlpha(float /*startalpha*/, float /*alpha*/, float /*animTime*/, TweenStyle /*style*/) {}

void UITweener::Reset() {
    StartValue();
    EndValue();
}

bool UITweener::IsTweening() const {
    const auto* system = GetRuntime().GetSystem<zp::TweenSystem>();
    return system && system->IsTweening(m_tweenId);
}

bool UITweener::ActivateForPlay() {
    zp::Node* node = GetNode();
    if (IsDestroying() || node->IsDestroying()) return false;
    node->SetActive(true);
    // Activation runs other components' hooks, which may tear the node down.
    return !IsDestroying() && !node->IsDestroying();
}

void UITweener::StopOwnTweens() {
    if (auto* system = GetRuntime().GetSystem<zp::TweenSystem>()) system->Kill(m_tweenId);
}

TweenCompleteHandle UITweener::FinishedCallback() {
    return [self = zp::Ref<UITweener>(this), done = onFinished] {
        if (self && done) done();
    };
}

zp::Tween UITweener::Own(zp::Tween tween) const { return tween.SetEase(ease).SetId(m_tweenId); }

zp::Tween UITweener::PlayOnce(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b) {
    if (!channel) return {};
    channel.set(a);
    return Own(channel.tween(b, duration, zp::RotateMode::Beyond360).From(a));
}

void UITweener::PlayLoop(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b, std::function<zp::Vec3()> restartFrom) {
    if (!channel) return;
    channel.set(a);
    auto legs = std::make_shared<Legs>(Legs{channel, a, b, a});
    Own(DriveLegs(legs, duration, false, [restart = std::move(restartFrom)](Legs& l) { l.start = restart(); }));
}

void UITweener::PlayRepeatedly(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b, zp::Vec3 back) {
    if (!channel) return;
    channel.set(a);
    zp::Sequence sequence = zp::tween::NewSequence();
    sequence.Append(Own(channel.tween(b, duration, zp::RotateMode::Shortest).From(a)))
        .Append(Own(channel.tween(back, duration, zp::RotateMode::Shortest).From(b)))
        .SetTarget(channel.node.Get())
        .SetId(m_tweenId);
}

void UITweener::PlayPingPong(const TweenChannel& channel, zp::Vec3 a, zp::Vec3 b) {
    if (!channel) return;
    auto legs = std::make_shared<Legs>(Legs{channel, channel.get(), b, a});
    Own(DriveLegs(legs, duration, true, [](Legs& l) {
        l.start = l.channel.get();
        std::swap(l.end, l.other);
    }));
}
