// What the UI hands to the renderer each drawn frame: textured, coloured triangles in canvas
// units (origin at the canvas centre, y up), already in draw order. The renderer maps canvas
// units to pixels; it needs to know nothing about widgets.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/Color.h"

#include <vector>

namespace zp {

// Handle of an image the graphics services hold: a sprite, a glyph atlas page. 0 means none,
// which draws as plain white (so untextured triangles take the vertex colour).
using TextureId = int;

struct UiVertex {
    Vec2 position;  // canvas units
    Color color;    // tint, already multiplied by inherited group alpha
    Vec2 uv;        // 0..1 across the texture, y down
};

struct DrawBatch {
    TextureId texture = 0;
    std::vector<UiVertex> vertices;
    std::vector<int> indices;  // triangles into `vertices`
};

class DrawList {
public:
    // Starts a new batch unless the last one uses the same texture.
    DrawBatch& Batch(TextureId texture);
    // A quad given by its four corners (bottom-left, bottom-right, top-right, top-left) and
    // the matching texture coordinates.
    void AddQuad(TextureId texture, const Vec2 corners[4], const Vec2 uvs[4], Color color);
    // Triangles of an arbitrary mesh (fills, particles).
    void AddMesh(TextureId texture, const std::vector<UiVertex>& vertices, const std::vector<int>& indices);
    void Clear() { m_batches.clear(); }

    const std::vector<DrawBatch>& Batches() const { return m_batches; }
    int TriangleCount() const;

private:
    std::vector<DrawBatch> m_batches;
};

} // namespace zp
