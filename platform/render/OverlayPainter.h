// Simple shapes and single-font text in overlay pixels (origin top-left, y down), collected
// into a draw list that the renderer puts above the game's canvas. Text uses the same CJK
// glyph atlas as the UI's labels.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/Color.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/GraphicsServices.h"

#include <string_view>

namespace zp {

struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;

    float Right() const { return x + width; }
    float Bottom() const { return y + height; }
    Vec2 Centre() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Empty() const { return !(width > 0) || !(height > 0); }
    // Half-open: the pixel whose centre is at (x + 0.5, y + 0.5) is the first one inside.
    bool Contains(Vec2 p) const { return !Empty() && p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
    PixelRect Inset(float by) const { return {x + by, y + by, width - 2 * by, height - 2 * by}; }
    bool operator==(const PixelRect&) const = default;
};

class OverlayPainter {
public:
    enum class Align { Start, Centre, End };

    // Neither the list nor the graphics are owned. Without graphics texts are skipped.
    OverlayPainter(DrawList& list, GraphicsServices* graphics, int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    PixelRect Screen() const { return {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)}; }

    void FillRect(const PixelRect& rect, Color color);
    // Colours from top to bottom, or from left to right.
    void FillVerticalGradient(const PixelRect& rect, Color top, Color bottom);
    void FillHorizontalGradient(const PixelRect& rect, Color left, Color right);
    void FillRoundedRect(const PixelRect& rect, float radius, Color color);
    void FillCircle(Vec2 centre, float radius, Color color);
    // A straight stroke of the given thickness with square ends.
    void Line(Vec2 from, Vec2 to, float thickness, Color color);

    // Pen advance of one line of text at a pixel size.
    float TextWidth(std::string_view utf8, int pixelSize);
    // One line in the box, cut short with "…" when it is wider than the box.
    void Text(std::string_view utf8, const PixelRect& box, int pixelSize, Color color, Align horizontal = Align::Start,
              Align vertical = Align::Centre);
    // Text broken between characters to the box's width, as many lines as the box holds; the
    // last line that fits ends in "…" when text is left over.
    void WrappedText(std::string_view utf8, const PixelRect& box, int pixelSize, Color color);

private:
    void DrawLine(std::u32string_view text, float left, float baseline, int pixelSize, Color color);
    float Advance(std::u32string_view text, int pixelSize);
    std::u32string Fit(std::u32string text, float width, int pixelSize, bool forceEllipsis);

    DrawList& m_list;
    GraphicsServices* m_graphics;
    int m_width;
    int m_height;
};

} // namespace zp
