// The UI's kind bits (Component::Kinds): the component kinds the UI looks up on every frame
// (the visual list, hit tests, canvas sizing, control states), set by each class's
// constructor so that derived classes carry them.
#pragma once

#include <cstdint>

namespace zp::ui_kind {

constexpr std::uint32_t kCanvas = 1u << 0;
constexpr std::uint32_t kGraphicRaycaster = 1u << 1;
constexpr std::uint32_t kCanvasGroup = 1u << 2;
constexpr std::uint32_t kGraphic = 1u << 3;
constexpr std::uint32_t kParticleSystem = 1u << 4;
constexpr std::uint32_t kSelectable = 1u << 5;
// A graphic whose tap area is not simply its rect (it overrides IsRaycastLocationValid with a
// shape of its own): the hit test of a still pointer is always done anew for it.
constexpr std::uint32_t kCustomHitArea = 1u << 6;

} // namespace zp::ui_kind
