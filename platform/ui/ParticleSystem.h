// A small particle emitter for merge bursts, coins and halos: bursts and a steady rate,
// random lifetime, speed, size and direction from the run's seeded random source, gravity
// and a colour fade over each particle's life. Particles live in the node's local units
// (they move, turn and scale with the node) or, with the World simulation space, in world
// units from where they were emitted (a burst keeps its own size and place whatever its
// node does next); they draw as sprite quads, sorted like a canvas by sortingOrder.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/UiKinds.h"

#include <string>
#include <vector>

namespace zp {

class DrawList;

struct FloatRange {
    float min = 0, max = 0;
    constexpr FloatRange() = default;
    constexpr FloatRange(float value) : min(value), max(value) {}
    constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
};

class ParticleSystem : public Component {
public:
    ParticleSystem() { AddKinds(ui_kind::kParticleSystem); }

    enum class SimulationSpace { Local, World };

    struct Particle {
        Vec2 position;  // local units (world units in the World space)
        Vec2 velocity;  // units per second, likewise
        float size = 0;
        float rotation = 0;  // degrees
        float lifetime = 0;  // seconds in total
        float age = 0;
        Color startColor;
    };

    float duration = 1;  // seconds of one emission cycle
    bool loop = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    int burstCount = 0;       // particles emitted at the start of each cycle
    float emissionRate = 0;   // particles per second over the cycle
    int maxParticles = 500;
    FloatRange startLifetime{1};
    FloatRange startSpeed{100};    // units per second
    FloatRange startSize{20};      // units
    FloatRange startRotation{0};   // degrees
    Color startColor = Color::White();
    // Each particle's colour goes from startColor to startColor * endColor over its life.
    bool colorOverLifetime = true;
    Color endColor{1, 1, 1, 0};
    float gravity = 0;         // units per second squared, downwards
    float shapeRadius = 0;     // particles start within this radius of the node
    float shapeAngle = 360;    // spread of start directions in degrees, centred on shapeDirection
    float shapeDirection = 90; // degrees, 90 = up
    std::string sprite;        // resource path; empty for plain squares
    int sortingOrder = 0;      // the renderer's order among canvases
    SimulationSpace simulationSpace = SimulationSpace::Local;

    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes every live particle.
    void Clear();
    // Emitting (until Stop, or the end of a non-looping cycle once its particles are gone).
    bool IsPlaying() const { return m_playing; }
    bool IsAlive() const { return !m_particles.empty(); }
    int ParticleCount() const { return static_cast<int>(m_particles.size()); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    // Emits `count` particles now.
    void Emit(int count);
    // Advances the simulation (the frame does this in Update).
    void Simulate(float dt);

    void OnEnable() override;
    void Update() override;

    // Draws the live particles into `out` in canvas units, multiplied by `alpha`.
    void Draw(DrawList& out, float alpha);

private:
    float Pick(const FloatRange& r);
    void EmitOne();

    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_emitting = false;
    bool m_playedOnAwake = false;
    float m_time = 0;          // in the current cycle
    float m_emitCarry = 0;     // fractional particles owed by the rate
};

} // namespace zp
