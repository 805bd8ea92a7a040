// Registers the tween components for node templates. Fields (all optional):
//
//   every tween:     style (Once|Loop|Repeatedly|PingPong, or 0..3), ease (a library ease by
//                    name, "OutQuad" ...), delay, duration, IsStartRun, isEditorDisabled
//   TweenPosition, TweenRotation:  from, to as [x, y] or [x, y, z]
//   TweenScale:      from, to as [x, y], [x, y, z] or one number for all three axes
//   TweenAlpha:      from, to as numbers (the node also gets a CanvasGroup)
//   TweenTransform:  from, to as node paths ("A/B" from the template root, "./x" from the
//                    tween's own node)
#pragma once

void RegisterTweenComponents();
