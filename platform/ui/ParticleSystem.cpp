/*
 * Emits, moves and draws particles as flat textured quads. Play starts a cycle, Update feeds a
 * time step to Simulate, and Simulate ages the living before it emits new ones; Draw only reads
 * the result. m_emitting says whether new particles come, while m_playing can outlast it until the
 * last particle dies. An idle system pauses its frame hooks, so whatever adds particles or starts
 * emission has to resume them.
 */
#include "platform/ui/ParticleSystem.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/GraphicsServices.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace zp {

float ParticleSystem::Pick(const FloatRange& r) {
    // A fixed value draws no random number, and min and max may be given in either order.
    if (r.min == r.max) return r.min;
    return GetRuntime().GetRandom().Range(std::min(r.min, r.max), std::max(r.min, r.max));
}

void ParticleSystem::EmitOne() {
    // Particles above the cap are dropped, not queued for later.
    if (static_cast<int>(m_particles.size()) >= maxParticles) return;
    Particle p;
    const float spread = std::clamp(shapeAngle, 0.0f, 360.0f);
    // The spread is centred on shapeDirection: direction 90 with an angle of 60 gives 60 to 120
    // degrees.
    const float angle = (shapeDirection + Pick({-spread * 0.5f, spread * 0.5f})) * kDegToRad;
    const Vec2 dir{std::cos(angle), std::sin(angle)};
    if (shapeRadius > 0) {
        // The square root spreads particles evenly over the area instead of crowding them at the
        // centre: a random value of 0.25 lands at half the radius, which encloses a quarter of the
        // disc.
        const float r = shapeRadius * std::sqrt(GetRuntime().GetRandom().Value());
        p.position = dir * r;
    }
    p.velocity = dir * Pick(startSpeed);
    // In the world space a particle starts where the node is now, at the sizes given.
    if (simulationSpace == SimulationSpace::World) p.position += GetNode()->WorldPosition().XY();
    p.size = std::max(0.0f, Pick(startSize));
    p.rotation = Pick(startRotation);
    // The lower bound keeps the division by lifetime in Draw away from zero.
    p.lifetime = std::max(0.001f, Pick(startLifetime));
    p.startColor = startColor;
    m_particles.push_back(p);
    PauseFrameHooks(false);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::Play() {
    // A call while emitting changes nothing, so the cycle does not restart and no second burst
    // comes.
    if (m_emitting) return;
    m_playing = true;
    m_emitting = true;
    PauseFrameHooks(false);
    m_time = 0;
    m_emitCarry = 0;
    Emit(burstCount);
}

// Living particles stay and run out their lifetime in Simulate; Clear is what removes them at
// once.
void ParticleSystem::Stop() {
    m_emitting = false;
    m_playing = false;
}

void ParticleSystem::Clear() { m_particles.clear(); }

void ParticleSystem::OnEnable() {
    if (playOnAwake && !m_emitting) Play();
}

void ParticleSystem::Update() {
    const TimeState& t = GetRuntime().Time();
    Simulate(useUnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    if (!m_emitting && m_particles.empty()) {
        // Idle (most emitters, most of the time): nothing to age or emit, and no Update
        // until Play or Emit.
        m_playing = false;
        PauseFrameHooks(true);
        return;
    }
    // Age and move what lives.
    for (Particle& p : m_particles) {
        p.age += dt;
        // The velocity changes first and the position then uses the new value, so swapping these
        // lines would alter the paths.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(),
                                     [](const Particle& p) { return p.age >= p.lifetime; }),
                      m_particles.end());
    float remaining = m_emitting ? dt : 0;
    // Splits the step where a cycle ends. With duration 1, m_time 0.9 and dt 0.25, a looping
    // system emits for 0.1, restarts with a burst, then emits for the remaining 0.15.
    while (remaining > 0 && m_emitting) {
        const float cycleLeft = std::max(0.0f, duration - m_time);
        const float step = std::min(remaining, cycleLeft);
        // The fraction is carried over so that low rates still emit: a rate of 10 over 0.25
        // seconds gives 2.5, so 2 come now and 0.5 waits.
        m_emitCarry += emissionRate * step;
        const int n = static_cast<int>(std::floor(m_emitCarry));
        m_emitCarry -= static_cast<float>(n);
        Emit(n);
        m_time += step;
        remaining -= step;
        if (m_time >= duration) {
            if (loop && duration > 0) {
                m_time = 0;
                Emit(burstCount);
            } else {
                m_emitting = false;
            }
        }
        if (duration <= 0) break;
    }
    // A finished cycle plays on until its particles are gone.
    if (!m_emitting && m_particles.empty()) {
        m_playing = false;
        PauseFrameHooks(true);
    }
}

void ParticleSystem::Draw(DrawList& out, float alpha) {
    if (m_particles.empty()) return;
    TextureId texture = 0;
    if (!sprite.empty()) {
        if (UiSystem* ui = GetRuntime().GetSystem<UiSystem>(); ui && ui->Graphics()) texture = ui->Graphics()->Sprite(sprite).texture;
    }
    // World-space particles had the node's position added at birth, so applying its matrix here
    // would move them twice. Local ones follow the node as it moves.
    const Affine world = simulationSpace == SimulationSpace::World ? Affine{} : GetNode()->WorldMatrix();
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (const Particle& p : m_particles) {
        const float life = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        Color c = p.startColor;
        if (colorOverLifetime) {
            // endColor multiplies the start colour and does not replace it, so white means no
            // change over the lifetime.
            const Color end = p.startColor * endColor;
            c = {c.r + (end.r - c.r) * life, c.g + (end.g - c.g) * life, c.b + (end.b - c.b) * life,
                 c.a + (end.a - c.a) * life};
        }
        c.a *= alpha;
        if (c.a <= 0 || p.size <= 0) continue;
        const float h = p.size * 0.5f;
        const float rc = std::cos(p.rotation * kDegToRad), rs = std::sin(p.rotation * kDegToRad);
        const Vec2 local[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
        Vec2 corners[4];
        for (int i = 0; i < 4; ++i) {
            // Turns the corner about the particle's own centre, before the position and the world
            // matrix are applied.
            const Vec2 r{local[i].x * rc - local[i].y * rs, local[i].x * rs + local[i].y * rc};
            corners[i] = world.TransformPoint(Vec3(p.position + r, 0)).XY();
        }
        out.AddQuad(texture, corners, uvs, c);
    }
}

} // namespace zp
