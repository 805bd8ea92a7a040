// Units and small enumerations shared by the 2D physics components.
//
// Units: everything that is a place or a size (node positions, collider radius, size, offset,
// points, contact points) is in canvas units, the same units as the scene tree. Everything
// dynamic is in physics units: velocities in metres per second, forces in newtons, impulses
// in newton-seconds, masses in kilograms, gravity in metres per second squared and angular
// velocity in degrees per second. One metre is kUnitsPerMetre (100) canvas units, so a
// 78-unit ball is 0.78 m across and a velocity of (0, -8) falls 800 canvas units a second.
// The game's tuning values (drop speed -8, a sideways push of 30, gravity 9.81) are physics
// values and go in unchanged.
#pragma once

#include <cstdint>

namespace zp {

inline constexpr float kUnitsPerMetre = 100.0f;

enum class RigidbodyType2D : std::uint8_t { Dynamic, Kinematic, Static };

// Flags; combine with |. FreezePosition is both axes, FreezeAll adds rotation.
enum class RigidbodyConstraints2D : std::uint8_t {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};

constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr RigidbodyConstraints2D operator&(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}
constexpr RigidbodyConstraints2D operator~(RigidbodyConstraints2D a) {
    return static_cast<RigidbodyConstraints2D>(~static_cast<std::uint8_t>(a) & 7u);
}
// True when every flag of `flags` is set in `value`.
constexpr bool HasConstraints(RigidbodyConstraints2D value, RigidbodyConstraints2D flags) {
    return (value & flags) == flags;
}

// Every moving body is swept against static ones, so nothing tunnels through walls either
// way. Continuous also sweeps against other moving bodies (a Box2D "bullet"), for small fast
// bodies. Keep very heavy bodies Discrete: the swept solve of a heavy bullet shoves the light
// bodies it hits through static walls.
enum class CollisionDetectionMode2D : std::uint8_t { Discrete, Continuous };

// Force: newtons, applied over the next step. Impulse: newton-seconds, applied at once.
enum class ForceMode2D : std::uint8_t { Force, Impulse };

} // namespace zp
