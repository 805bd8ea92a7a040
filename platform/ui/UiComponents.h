// Registers the UI components for node templates. Field names in templates are the C++
// field names; colours are "#RRGGBB[AA]", a colour name or [r, g, b(, a)] in 0..1;
// enumerations are given by name; references to other nodes of the template are paths
// from the template's root ("" is the root itself, "Fill Area/Fill" a descendant).
//
//   Canvas:        overrideSorting, sortingOrder
//   GraphicRaycaster, ToggleGroup (allowSwitchOff)
//   CanvasGroup:   alpha, interactable, blocksRaycasts, ignoreParentGroups
//   Image:         color, raycastTarget, sprite, imageType (Simple|Sliced|Filled),
//                  fillMethod (Horizontal|Vertical|Radial360), fillOrigin, fillClockwise,
//                  fillAmount, fillCenter, preserveAspect, nativeSize (true: SetNativeSize)
//   Text:          text, fontSize, color, raycastTarget, alignment (UpperLeft ...
//                  LowerRight), horizontalOverflow (Wrap|Overflow), verticalOverflow
//                  (Truncate|Overflow), lineSpacing, richText
//   Selectables (Button, Toggle, Slider, Scrollbar, InputField): interactable,
//                  transition (None|ColorTint), targetGraphic (path), colors {normalColor,
//                  highlightedColor, pressedColor, selectedColor, disabledColor,
//                  colorMultiplier}
//   Toggle:        isOn, graphic (path), group (path)
//   Slider:        minValue, maxValue, wholeNumbers, value, direction (LeftToRight|
//                  RightToLeft|BottomToTop|TopToBottom), fillRect, handleRect (paths)
//   Scrollbar:     handleRect (path), direction, value, size, numberOfSteps
//   ScrollRect:    content, viewport, horizontalScrollbar, verticalScrollbar (paths),
//                  horizontal, vertical, movementType (Unrestricted|Elastic|Clamped),
//                  elasticity, inertia, decelerationRate, scrollSensitivity
//   InputField:    textComponent, placeholder (paths), text, characterLimit, readOnly,
//                  contentType (Standard|IntegerNumber|DecimalNumber|Alphanumeric|Pin|Password)
//   Camera:        orthographic, orthographicSize, backgroundColor
//   ParticleSystem: duration, loop, playOnAwake, useUnscaledTime, burstCount,
//                  emissionRate, maxParticles, startLifetime, startSpeed, startSize,
//                  startRotation (a number or [min, max]), startColor, colorOverLifetime,
//                  endColor, gravity, shapeRadius, shapeAngle, shapeDirection, sprite,
//                  sortingOrder
#pragma once

namespace zp {

void RegisterUiComponents();

} // namespace zp
