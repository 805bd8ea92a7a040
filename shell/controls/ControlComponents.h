// Registers the extended controls for node templates. Each takes the fields of the widget it
// extends (see platform/ui/UiComponents.h) plus its own:
//
//   ButtonEx:      the Button fields
//   ScrollRectEx:  the ScrollRect fields
//   ToggleEx:      the Toggle fields, CheckItemShow
//   PolygonImage:  the Image fields (the tap area is the node's "PolygonCollider2D")
//   HyperlinkText: the Text fields
//   ItemClick:     button (path of the row's button; the node's own when left out)
//
// Registers the UI and physics components first, whose loaders these reuse.
#pragma once

void RegisterControlComponents();
