// Base of everything a canvas draws (images, texts): a colour, whether it takes taps, and
// a mesh built in the node's local units that the UI moves into canvas units.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/UiKinds.h"

#include <vector>

namespace zp {

class Canvas;
class GraphicsServices;

// Receives a graphic's mesh in the node's local units and writes it to a draw list in
// canvas units, with the colours multiplied by the inherited tint and alpha.
class UiMeshWriter {
public:
    UiMeshWriter(DrawList& out, const Affine& world, Color multiplier) : m_out(out), m_world(world), m_mul(multiplier) {}
    // Corners bottom-left, bottom-right, top-right, top-left.
    void Quad(TextureId texture, const Vec2 corners[4], const Vec2 uvs[4], Color color);
    void Mesh(TextureId texture, const std::vector<UiVertex>& vertices, const std::vector<int>& indices);

private:
    DrawList& m_out;
    Affine m_world;
    Color m_mul;
};

class Graphic : public Component {
public:
    Graphic() { AddKinds(ui_kind::kGraphic); }

    Color color = Color::White();
    bool raycastTarget = true;

    float Alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    // The tint a selectable's colour transition puts on its target graphic, and the alpha a
    // toggle puts on its checkmark; both multiply `color` when drawing.
    Color RendererColor() const { return m_rendererColor; }
    void SetRendererColor(Color c) { m_rendererColor = c; }
    float RendererAlpha() const { return m_rendererAlpha; }
    void SetRendererAlpha(float a) { m_rendererAlpha = a; }

    // The canvas this graphic draws with (nearest enabled canvas above), or null.
    Canvas* GetCanvas() const;
    // Alpha of the enabled canvas groups above the node.
    float InheritedAlpha() const;

    // Hit test in the node's rect; a derived graphic narrows it with IsRaycastLocationValid
    // (and then marks itself with MarkCustomHitArea in its constructor).
    bool RectContainsScreenPoint(Vec2 screenPoint) const;
    // The same test of a point already in canvas units.
    bool RectContainsCanvasPoint(Vec2 canvasPoint) const;
    virtual bool IsRaycastLocationValid(Vec2 screenPoint) const;

    // Writes the mesh into `out` in canvas units, multiplied by `alpha` (groups).
    void Draw(DrawList& out, float alpha);

protected:
    // Says that IsRaycastLocationValid narrows the tap area with data of its own.
    void MarkCustomHitArea() { AddKinds(ui_kind::kCustomHitArea); }
    // The mesh in local units; `color` is the colour to give vertices before tint and alpha.
    virtual void PopulateMesh(UiMeshWriter& writer) = 0;
    GraphicsServices* Services() const;
    // The node's rect in local units: lower-left corner and size.
    void LocalRect(Vec2& min, Vec2& size) const;

private:
    Color m_rendererColor = Color::White();
    float m_rendererAlpha = 1;
};

} // namespace zp
