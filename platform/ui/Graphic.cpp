/*
 * Carries a graphic's mesh from node-local units to canvas units, and hit tests the opposite way.
 * Draw merges the renderer tint with the alpha it is given and passes a UiMeshWriter to the
 * virtual PopulateMesh, so derived graphics supply only local geometry. Hit tests turn a screen
 * point into a canvas point through the UiSystem, then into a local one through the inverse world
 * matrix.
 */
#include "platform/ui/Graphic.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiSystem.h"

namespace zp {

namespace {
Vec2 ToCanvas(const Affine& world, Vec2 p) { return world.TransformPoint(Vec3(p, 0)).XY(); }
} // namespace

void UiMeshWriter::Quad(TextureId texture, const Vec2 corners[4], const Vec2 uvs[4], Color color) {
    Vec2 c[4];
    for (int i = 0; i < 4; ++i) c[i] = ToCanvas(m_world, corners[i]);
    m_out.AddQuad(texture, c, uvs, color * m_mul);
}

void UiMeshWriter::Mesh(TextureId texture, const std::vector<UiVertex>& vertices, const std::vector<int>& indices) {
    // The caller's vertices are const and stay in local units, so the transform and tint go into a
    // copy.
    std::vector<UiVertex> v = vertices;
    for (UiVertex& x : v) {
        x.position = ToCanvas(m_world, x.position);
        x.color = x.color * m_mul;
    }
    m_out.AddMesh(texture, v, indices);
}

Canvas* Graphic::GetCanvas() const { return Canvas::Of(GetNode()); }

float Graphic::InheritedAlpha() const { return CanvasGroup::AlphaAt(GetNode()); }

GraphicsServices* Graphic::Services() const {
    UiSystem* ui = GetRuntime().GetSystem<UiSystem>();
    return ui ? ui->Graphics() : nullptr;
}

void Graphic::LocalRect(Vec2& min, Vec2& size) const {
    min = GetNode()->RectMin();
    size = GetNode()->RectSize();
}

bool Graphic::RectContainsScreenPoint(Vec2 screenPoint) const {
    UiSystem* ui = GetRuntime().GetSystem<UiSystem>();
    if (!ui) return false;
    return RectContainsCanvasPoint(ui->ScreenToCanvas(screenPoint));
}

bool Graphic::RectContainsCanvasPoint(Vec2 canvas) const {
    Affine inverse;
    if (!GetNode()->WorldMatrix().Inverse(inverse)) return false;  // zero scale: nothing to hit
    const Vec2 local = inverse.TransformPoint(Vec3(canvas, 0)).XY();
    Vec2 min, size;
    LocalRect(min, size);
    // All four edges count as inside, so a point on the shared edge of two touching rects hits
    // both.
    return local.x >= min.x && local.y >= min.y && local.x <= min.x + size.x && local.y <= min.y + size.y;
}

bool Graphic::IsRaycastLocationValid(Vec2) const { return true; }

void Graphic::Draw(DrawList& out, float alpha) {
    Color mul = m_rendererColor;
    // The graphic's own colour is left out because PopulateMesh puts it on the vertices. With
    // color.a 0.5 and m_rendererAlpha 0.5, the multiplier holds only 0.5 and the drawn alpha
    // becomes 0.25.
    mul.a *= m_rendererAlpha * alpha;
    if (mul.a * color.a <= 0) return;  // fully transparent: nothing to draw
    UiMeshWriter writer(out, GetNode()->WorldMatrix(), mul);
    PopulateMesh(writer);
}

} // namespace zp
