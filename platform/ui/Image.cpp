/*
 * Builds an image's geometry in the node's local units. PopulateMesh looks the sprite up again for
 * each mesh, optionally fits the rect to its aspect, then hands both to the builder for the
 * current type. Without a valid sprite the builders still emit geometry, using whatever texture
 * handle the lookup returned. Simple and sliced images go out as quads, filled ones as one clipped
 * quad or a triangle fan.
 */
#include "platform/ui/Image.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"

#include <algorithm>
#include <cmath>

namespace zp {

SpriteInfo Image::SpriteData() const {
    if (m_sprite.empty()) return {};
    GraphicsServices* g = Services();
    return g ? g->Sprite(m_sprite) : SpriteInfo{};
}

void Image::SetNativeSize() {
    const SpriteInfo s = SpriteData();
    if (!s.Valid()) return;
    GetNode()->SetRectSize({static_cast<float>(s.width), static_cast<float>(s.height)});
}

void Image::PopulateMesh(UiMeshWriter& writer) {
    const SpriteInfo s = SpriteData();
    Vec2 min, size;
    LocalRect(min, size);
    if (size.x <= 0 || size.y <= 0) return;
    // Sliced images skip the fit because their borders already absorb the stretch. For a 50x50
    // sprite in a 200x100 rect, the ratio 2 exceeds 1, so the width becomes 100 and a pivot.x of
    // 0.5 moves min.x by 50.
    if (preserveAspect && s.Valid() && type != Type::Sliced) {
        // Fit the sprite's aspect inside the rect, placed by the pivot.
        const float spriteRatio = static_cast<float>(s.width) / static_cast<float>(s.height);
        const float rectRatio = size.x / size.y;
        const Vec2 pivot = GetNode()->Rect().pivot;
        if (rectRatio > spriteRatio) {
            const float w = size.y * spriteRatio;
            min.x += (size.x - w) * pivot.x;
            size.x = w;
        } else {
            const float h = size.x / spriteRatio;
            min.y += (size.y - h) * pivot.y;
            size.y = h;
        }
    }
    switch (type) {
        case Type::Simple: SimpleMesh(writer, s, min, size); break;
        case Type::Sliced: SlicedMesh(writer, s, min, size); break;
        case Type::Filled: FilledMesh(writer, s, min, size); break;
    }
}

void Image::SimpleMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size) {
    const Vec2 corners[4] = {min, {min.x + size.x, min.y}, min + size, {min.x, min.y + size.y}};
    // Texture v runs downwards while local y runs up, so the bottom corners take v = 1.
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    w.Quad(s.texture, corners, uvs, color);
}

void Image::SlicedMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size) {
    // With no border to keep, one stretched quad does the job, and fillCenter has no effect on it.
    // Returning here for an invalid sprite also keeps the divisions by its width and height below
    // from seeing zero.
    if (!s.Valid() || (s.border[0] <= 0 && s.border[1] <= 0 && s.border[2] <= 0 && s.border[3] <= 0)) {
        SimpleMesh(w, s, min, size);
        return;
    }
    // Borders in canvas units, shrunk together when the rect is smaller than they are.
    float left = s.border[0], bottom = s.border[1], right = s.border[2], top = s.border[3];
    // Borders of 30 and 30 in a rect 40 wide give k = 2/3, so each becomes 20 and the middle
    // column vanishes. The texture coordinates below use the unscaled borders, so corner art is
    // squeezed and not cropped.
    if (left + right > size.x && left + right > 0) {
        const float k = size.x / (left + right);
        left *= k;
        right *= k;
    }
    if (bottom + top > size.y && bottom + top > 0) {
        const float k = size.y / (bottom + top);
        bottom *= k;
        top *= k;
    }
    const float sw = static_cast<float>(s.width), sh = static_cast<float>(s.height);
    const float xs[4] = {min.x, min.x + left, min.x + size.x - right, min.x + size.x};
    const float ys[4] = {min.y, min.y + bottom, min.y + size.y - top, min.y + size.y};
    // A sprite 40 pixels wide with side borders of 10 gives 0, 0.25, 0.75 and 1.
    const float us[4] = {0, s.border[0] / sw, 1 - s.border[2] / sw, 1};
    // uv y runs down the texture.
    const float vs[4] = {1, 1 - s.border[1] / sh, s.border[3] / sh, 0};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter) continue;
            // Cells without area are dropped, such as the column of a zero border or a middle
            // squeezed out by the shrinking above.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            const Vec2 corners[4] = {{xs[x], ys[y]}, {xs[x + 1], ys[y]}, {xs[x + 1], ys[y + 1]}, {xs[x], ys[y + 1]}};
            const Vec2 uvs[4] = {{us[x], vs[y]}, {us[x + 1], vs[y]}, {us[x + 1], vs[y + 1]}, {us[x], vs[y + 1]}};
            w.Quad(s.texture, corners, uvs, color);
        }
    }
}

namespace {

// A point of the unit square [0,1]^2 on the ray from its centre at `degrees`.
Vec2 SquareEdgePoint(float degrees) {
    const float a = degrees * kDegToRad;
    const float c = std::cos(a), s = std::sin(a);
    // Dividing by the larger component pushes the point out from the unit circle to the square's
    // edge: 0 degrees gives (1, 0.5) and 45 degrees gives (1, 1). The larger of the two is at
    // least about 0.7, so the division cannot hit zero.
    const float m = std::max(std::fabs(c), std::fabs(s));
    return {0.5f + 0.5f * c / m, 0.5f + 0.5f * s / m};
}

} // namespace

void Image::FilledMesh(UiMeshWriter& w, const SpriteInfo& s, Vec2 min, Vec2 size) {
    const float amount = std::clamp(fillAmount, 0.0f, 1.0f);
    if (amount <= 0) return;
    // Everything below works in the unit square, then maps to the rect and the texture.
    auto toLocal = [&](Vec2 p) { return Vec2{min.x + p.x * size.x, min.y + p.y * size.y}; };
    auto toUv = [](Vec2 p) { return Vec2{p.x, 1 - p.y}; };

    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        float x0 = 0, x1 = 1, y0 = 0, y1 = 1;
        if (fillMethod == FillMethod::Horizontal) {
            if (fillOrigin == Right) {
                // An amount of 0.25 from the right covers x from 0.75 to 1. The texture
                // coordinates come from the same points, so the sprite is uncovered in place
                // instead of being squeezed into the bar.
                x0 = 1 - amount;
            } else {
                x1 = amount;
            }
        } else {
            if (fillOrigin == Top) {
                y0 = 1 - amount;
            } else {
                y1 = amount;
            }
        }
        const Vec2 p[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        Vec2 corners[4], uvs[4];
        for (int i = 0; i < 4; ++i) {
            corners[i] = toLocal(p[i]);
            uvs[i] = toUv(p[i]);
        }
        w.Quad(s.texture, corners, uvs, color);
        return;
    }

    // Radial: a fan from the centre over the swept part of the square, split at its corners
    // so the outline follows the edges exactly.
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    // fillOrigin is a plain int shared by all fill methods, so it is clamped before it indexes the
    // table.
    const float start = kStart[std::clamp(fillOrigin, 0, 3)];
    const float sweep = amount * 360.0f * (fillClockwise ? -1.0f : 1.0f);
    std::vector<float> angles{start};
    // Corners of the square sit at 45 + 90k degrees.
    const float end = start + sweep;
    if (sweep < 0) {
        // Finds the first corner strictly past the start in the clockwise direction, so the start
        // is not added twice. From -90, floor(-1.5) * 90 + 45 gives -135; with half filled, the
        // end is -270 and the angles are -90, -135, -225, -270.
        float corner = std::floor((start - 45) / 90) * 90 + 45;
        if (corner >= start) corner -= 90;
        for (; corner > end; corner -= 90) angles.push_back(corner);
    } else {
        // The same search counter-clockwise: from 0, ceil(-0.5) * 90 + 45 gives 45.
        float corner = std::ceil((start - 45) / 90) * 90 + 45;
        if (corner <= start) corner += 90;
        for (; corner < end; corner += 90) angles.push_back(corner);
    }
    angles.push_back(end);

    std::vector<UiVertex> vertices;
    std::vector<int> indices;
    const Vec2 centre{0.5f, 0.5f};
    vertices.push_back({toLocal(centre), color, toUv(centre)});
    for (float a : angles) {
        const Vec2 p = SquareEdgePoint(a);
        vertices.push_back({toLocal(p), color, toUv(p)});
    }
    // Vertex 0 is the centre, and each neighbouring pair of rim points closes a triangle with it.
    // A full fill has six rim points, the last lying on the first, and so five triangles.
    for (int i = 1; i + 1 < static_cast<int>(vertices.size()); ++i) {
        indices.push_back(0);
        indices.push_back(i);
        indices.push_back(i + 1);
    }
    w.Mesh(s.texture, vertices, indices);
}

} // namespace zp
