/*
 * Turns shapes and text into quads and triangle meshes in a draw list, in pixels with y running
 * down. Shapes use texture 0 and carry their colour in the vertices; glyphs use the texture and
 * coordinates that the graphics services return. Text is decoded to code points, measured by
 * summing advances, shortened or broken to fit its box, and then placed glyph by glyph from a
 * baseline. Nothing is clipped here, so fitting the width is what keeps text inside its box. Empty
 * shapes add nothing to the list.
 */
#include "platform/render/OverlayPainter.h"

#include "platform/ui/RichText.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zp {
namespace {

constexpr char32_t kEllipsis = U'\u2026';
constexpr float kPi = 3.14159265358979323846f;

// Enough segments that a quarter circle of this radius looks round.
int Segments(float radius) { return std::clamp(static_cast<int>(radius * 0.6f), 6, 48); }

} // namespace

OverlayPainter::OverlayPainter(DrawList& list, GraphicsServices* graphics, int width, int height)
    : m_list(list), m_graphics(graphics), m_width(width), m_height(height) {}

void OverlayPainter::FillRect(const PixelRect& r, Color color) {
    if (r.Empty() || color.a <= 0) return;
    // Bottom-left, bottom-right, top-right, top-left as on screen (y runs down here).
    const Vec2 corners[4] = {{r.x, r.Bottom()}, {r.Right(), r.Bottom()}, {r.Right(), r.y}, {r.x, r.y}};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    m_list.AddQuad(0, corners, uvs, color);
}

void OverlayPainter::FillVerticalGradient(const PixelRect& r, Color top, Color bottom) {
    // Alpha is not tested as in FillRect, because one edge may be fully transparent while the
    // other is not.
    if (r.Empty()) return;
    // The colours sit on the corners and are blended across the two triangles, which share the
    // diagonal from vertex 0 to 2.
    const std::vector<UiVertex> v = {{{r.x, r.Bottom()}, bottom, {0, 1}},
                                     {{r.Right(), r.Bottom()}, bottom, {1, 1}},
                                     {{r.Right(), r.y}, top, {1, 0}},
                                     {{r.x, r.y}, top, {0, 0}}};
    m_list.AddMesh(0, v, {0, 1, 2, 0, 2, 3});
}

void OverlayPainter::FillHorizontalGradient(const PixelRect& r, Color left, Color right) {
    if (r.Empty()) return;
    const std::vector<UiVertex> v = {{{r.x, r.Bottom()}, left, {0, 1}},
                                     {{r.Right(), r.Bottom()}, right, {1, 1}},
                                     {{r.Right(), r.y}, right, {1, 0}},
                                     {{r.x, r.y}, left, {0, 0}}};
    m_list.AddMesh(0, v, {0, 1, 2, 0, 2, 3});
}

void OverlayPainter::FillCircle(Vec2 c, float radius, Color color) {
    // Written as a negated comparison so that a NaN radius is turned away too.
    if (!(radius > 0) || color.a <= 0) return;
    const int n = Segments(radius) * 4;
    std::vector<UiVertex> v;
    std::vector<int> idx;
    v.reserve(static_cast<std::size_t>(n) + 1);
    v.push_back({c, color, {0.5f, 0.5f}});
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        v.push_back({{c.x + radius * std::cos(a), c.y + radius * std::sin(a)}, color, {0.5f, 0.5f}});
        // A fan around vertex 0, with the modulo closing the ring. Radius 20 gives 12 segments a
        // quarter and n = 48, so the last triangle is 0, 48, 1.
        idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    }
    m_list.AddMesh(0, v, idx);
}

void OverlayPainter::FillRoundedRect(const PixelRect& rect, float radius, Color color) {
    if (rect.Empty() || color.a <= 0) return;
    // On whole pixels, so that the bands and the corner fans meet without a seam.
    const float left = std::round(rect.x), top = std::round(rect.y);
    // The edges are rounded, not the size: x 10.4 and width 20.3 run from 10 to 31, so the width
    // becomes 21. Shapes that share an edge therefore still touch after rounding.
    const PixelRect r{left, top, std::round(rect.Right()) - left, std::round(rect.Bottom()) - top};
    if (r.Empty()) return;
    // At most half the shorter side, or opposite corners would overlap, and whole so that the
    // bands stay on whole pixels. A side of 15 with radius 20 gives 7.
    radius = std::floor(std::clamp(radius, 0.0f, std::min(r.width, r.height) * 0.5f));
    if (radius < 1) {
        FillRect(r, color);
        return;
    }
    // The middle band, two side bands, and a quarter fan in each corner; no piece overlaps,
    // so translucent colours stay even.
    FillRect({r.x + radius, r.y, r.width - 2 * radius, r.height}, color);
    // With a radius of half the height, as in 40 by 20 with radius 10, both side bands have no
    // height and FillRect skips them.
    FillRect({r.x, r.y + radius, radius, r.height - 2 * radius}, color);
    FillRect({r.Right() - radius, r.y + radius, radius, r.height - 2 * radius}, color);
    const int n = Segments(radius);
    // A quarter circle with exact ends, mirrored into each corner, so that the fans meet
    // the bands exactly on their edges.
    std::vector<Vec2> arc(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const float a = kPi * 0.5f * static_cast<float>(i) / static_cast<float>(n);
        // The float cosine of a quarter turn is not exactly zero, so the two ends are set by hand.
        arc[static_cast<std::size_t>(i)] = i == 0 ? Vec2{1, 0} : i == n ? Vec2{0, 1} : Vec2{std::cos(a), std::sin(a)};
    }
    // The signs flip the one shared arc into each quadrant; with y running down, sy -1 points up.
    struct Corner {
        Vec2 centre;
        float sx, sy;
    };
    const Corner corners[4] = {{{r.x + radius, r.y + radius}, -1, -1},
                               {{r.Right() - radius, r.y + radius}, 1, -1},
                               {{r.Right() - radius, r.Bottom() - radius}, 1, 1},
                               {{r.x + radius, r.Bottom() - radius}, -1, 1}};
    std::vector<UiVertex> v;
    std::vector<int> idx;
    for (const Corner& corner : corners) {
        // Indices count from the start of the shared vertex list. Each corner adds a centre and n
        // + 1 arc points, so with n = 6 the fans start at 0, 8, 16 and 24.
        const int base = static_cast<int>(v.size());
        v.push_back({corner.centre, color, {0.5f, 0.5f}});
        for (int i = 0; i <= n; ++i) {
            const Vec2 d = arc[static_cast<std::size_t>(i)];
            v.push_back({{corner.centre.x + corner.sx * radius * d.x, corner.centre.y + corner.sy * radius * d.y}, color, {0.5f, 0.5f}});
            // Arc point i is vertex base + i + 1, so this joins the point before it to the new
            // one; the first point has none before it.
            if (i > 0) idx.insert(idx.end(), {base, base + i, base + i + 1});
        }
    }
    m_list.AddMesh(0, v, idx);
}

void OverlayPainter::Line(Vec2 from, Vec2 to, float thickness, Color color) {
    const Vec2 d = to - from;
    const float length = std::sqrt(d.x * d.x + d.y * d.y);
    if (!(length > 0) || !(thickness > 0) || color.a <= 0) return;
    // Half the thickness along the stroke lengthens both ends. From (0, 0) to (10, 0) with
    // thickness 4 the quad covers x -2 to 12 and y -2 to 2. A zero length was rejected above
    // because it is the divisor here.
    const Vec2 along = d * (thickness * 0.5f / length);
    const Vec2 across{-along.y, along.x};
    const Vec2 a = from - along, b = to + along;
    const std::vector<UiVertex> v = {{a - across, color, {0, 1}},
                                     {b - across, color, {1, 1}},
                                     {b + across, color, {1, 0}},
                                     {a + across, color, {0, 0}}};
    m_list.AddMesh(0, v, {0, 1, 2, 0, 2, 3});
}

float OverlayPainter::Advance(std::u32string_view text, int pixelSize) {
    if (!m_graphics) return 0;
    float width = 0;
    for (char32_t c : text) width += m_graphics->Glyph(c, pixelSize).advance;
    return width;
}

float OverlayPainter::TextWidth(std::string_view utf8, int pixelSize) { return Advance(Utf8Decode(utf8), pixelSize); }

// Drops characters from the end until the rest and the ellipsis fit. With six characters and an
// ellipsis of 10 pixels each in a width of 50, four stay: 40 + 10. WrappedText forces the ellipsis
// because its piece fits by itself although more text follows.
std::u32string OverlayPainter::Fit(std::u32string text, float width, int pixelSize, bool forceEllipsis) {
    if (!forceEllipsis && Advance(text, pixelSize) <= width) return text;
    const float ellipsis = Advance(std::u32string(1, kEllipsis), pixelSize);
    while (!text.empty() && Advance(text, pixelSize) + ellipsis > width) text.pop_back();
    // Not even the ellipsis fits: show nothing rather than spill out of the box.
    if (text.empty() && ellipsis > width) return {};
    return text + kEllipsis;
}

void OverlayPainter::DrawLine(std::u32string_view text, float left, float baseline, int pixelSize, Color color) {
    if (!m_graphics || color.a <= 0) return;
    // Whole pixels keep each glyph a texel a pixel: crisp, and drawn as plain copies.
    float pen = std::round(left);
    baseline = std::round(baseline);
    for (char32_t c : text) {
        const GlyphInfo g = m_graphics->Glyph(c, pixelSize);
        if (g.size.x > 0 && g.size.y > 0) {
            // The offset's y is measured upwards from the baseline. With baseline 100, offset -3
            // and height 12, the glyph reaches from 91 down to 103.
            const float l = pen + g.offset.x, bottom = baseline - g.offset.y;
            const float r = l + g.size.x, top = bottom - g.size.y;
            const Vec2 corners[4] = {{l, bottom}, {r, bottom}, {r, top}, {l, top}};
            const Vec2 uvs[4] = {{g.uvMin.x, g.uvMax.y}, g.uvMax, {g.uvMax.x, g.uvMin.y}, g.uvMin};
            // A character the font lacks comes back without pixels and is drawn as a box.
            m_list.AddQuad(g.texture, corners, uvs, g.texture != 0 ? color : color.WithAlpha(color.a * 0.5f));
        }
        // Outside the size test, so a glyph without a shape still takes up its space.
        pen += g.advance;
    }
}

void OverlayPainter::Text(std::string_view utf8, const PixelRect& box, int pixelSize, Color color, Align horizontal,
                          Align vertical) {
    if (!m_graphics || box.Empty() || pixelSize <= 0) return;
    const std::u32string line = Fit(Utf8Decode(utf8), box.width, pixelSize, false);
    if (line.empty()) return;
    const FontMetrics m = m_graphics->Font(pixelSize);
    // Measured after fitting, so that centring and end alignment use the shortened line.
    const float width = Advance(line, pixelSize);
    const float lineBox = m.ascent + m.descent;
    const float left = horizontal == Align::Start    ? box.x
                       : horizontal == Align::Centre ? box.x + (box.width - width) * 0.5f
                                                     : box.Right() - width;
    // Centred in a box at y 10 of height 40, with ascent 16 and descent 4, the line box starts at
    // 20 and the baseline lies at 36.
    const float top = vertical == Align::Start    ? box.y
                      : vertical == Align::Centre ? box.y + (box.height - lineBox) * 0.5f
                                                  : box.Bottom() - lineBox;
    DrawLine(line, left, top + m.ascent, pixelSize, color);
}

void OverlayPainter::WrappedText(std::string_view utf8, const PixelRect& box, int pixelSize, Color color) {
    if (!m_graphics || box.Empty() || pixelSize <= 0) return;
    const FontMetrics m = m_graphics->Font(pixelSize);
    // At least one pixel, since the line count divides by it.
    const float lineHeight = std::max(1.0f, m.lineHeight);
    // The first line needs only ascent and descent, each further one a full line height. Height
    // 70, ascent plus descent 20 and line height 24 give 50 / 24 = 2, plus 1: three lines.
    const int maxLines = static_cast<int>((box.height - (m.ascent + m.descent)) / lineHeight) + 1;
    // The height needs its own test: the cast drops fractions towards zero, so a box slightly too
    // low would still count as one line.
    if (box.height < m.ascent + m.descent || maxLines <= 0) return;
    const std::u32string text = Utf8Decode(utf8);
    std::size_t at = 0;
    for (int line = 0; line < maxLines && at < text.size(); ++line) {
        std::size_t end = at;
        float width = 0;
        while (end < text.size() && text[end] != U'\n') {
            const float w = m_graphics->Glyph(text[end], pixelSize).advance;
            // Takes at least one character even when it is wider than the box; otherwise the
            // position would never advance.
            if (width + w > box.width && end > at) break;
            width += w;
            ++end;
        }
        std::u32string piece = text.substr(at, end - at);
        // A line break is skipped and not drawn, while a character that did not fit starts the
        // next line. In "ab\ncd" the first line ends at 2 and the next begins at 3. Two breaks in
        // a row leave a blank line.
        std::size_t next = end < text.size() && text[end] == U'\n' ? end + 1 : end;
        // A single line break at the very end leaves nothing over, so it brings no ellipsis.
        if (line == maxLines - 1 && next < text.size()) piece = Fit(std::move(piece), box.width, pixelSize, true);
        DrawLine(piece, box.x, box.y + m.ascent + static_cast<float>(line) * lineHeight, pixelSize, color);
        at = next;
    }
}

} // namespace zp
