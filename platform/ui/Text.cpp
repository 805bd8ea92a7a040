/*
 * Turns a string into positioned glyph quads and keeps the result until one of its inputs changes.
 * CurrentKey collects those inputs, Ensure compares them with the key of the stored layout, and on
 * a difference Build runs again. Build measures the characters, breaks them into lines, derives
 * baselines, drops lines that do not fit, places the quads and maps them back to source
 * characters. The quads, vertices, line count and mesh are served through Ensure, while the
 * preferred sizes run Build separately and leave the stored layout alone.
 */
#include "platform/ui/Text.h"

#include "platform/core/Node.h"
#include "platform/ui/UiSystem.h"

#include <cmath>

#include <algorithm>

namespace zp {
namespace {

bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Glyphs are rasterised at the size they cover on screen (font size x pixels per canvas
// unit) so that text stays sharp in a small window; metrics come back in canvas units.
int RasterPixels(int px, float scale) { return std::max(1, static_cast<int>(std::lround(px * scale))); }

// Dividing by the scale undoes RasterPixels: size 20 at scale 2 asks for a 40 pixel font, and an
// ascent of 32 comes back as 16. A font without a positive line height gets the same fallback as
// missing services.
FontMetrics FontOf(GraphicsServices* g, int px, float scale) {
    if (g) {
        FontMetrics m = g->Font(RasterPixels(px, scale));
        if (m.lineHeight > 0) {
            m.ascent /= scale;
            m.descent /= scale;
            m.lineHeight /= scale;
            return m;
        }
    }
    const float em = static_cast<float>(px);
    return {0.8f * em, 0.2f * em, em};
}

GlyphInfo GlyphOf(GraphicsServices* g, char32_t c, int px, float scale) {
    const float em = static_cast<float>(px);
    // A tab is four spaces wide and has no size, so Build treats it as blank. The recursion ends
    // after one step because it passes a space.
    if (c == U'\t') {
        GlyphInfo space = GlyphOf(g, U' ', px, scale);
        space.advance *= 4;
        space.size = {};
        return space;
    }
    if (g) {
        GlyphInfo info = g->Glyph(c, RasterPixels(px, scale));
        info.size = info.size / scale;
        info.offset = info.offset / scale;
        info.advance /= scale;
        return info;
    }
    GlyphInfo info;
    info.advance = IsWide(c) ? em : 0.5f * em;
    if (!IsSpace(c)) {
        info.size = {info.advance, em};
        info.offset = {0, -0.2f * em};
    }
    return info;
}

struct Item {
    RichChar rc;
    int px = 0;
    GlyphInfo glyph;
    float advance = 0;
    bool newline = false, space = false, wide = false;
};

} // namespace

Text::Key Text::CurrentKey() const {
    Key k;
    k.source = LayoutSource();
    k.fontSize = fontSize;
    k.alignment = alignment;
    k.h = horizontalOverflow;
    k.v = verticalOverflow;
    k.lineSpacing = lineSpacing;
    k.richText = richText;
    k.rectMin = GetNode()->RectMin();
    k.rectSize = GetNode()->RectSize();
    k.services = Services();
    if (k.services) {
        // Quantised so that float noise in the screen mapping does not force a relayout.
        const float ppu = UiSystem::Of(GetRuntime()).PixelsPerUnit();
        // In steps of 1/64, a mapping of 1.503 becomes 96/64 = 1.5. The lower clamp also keeps the
        // scale above zero, which FontOf and GlyphOf divide by.
        k.rasterScale = std::clamp(std::round(ppu * 64.0f) / 64.0f, 0.125f, 8.0f);
    }
    return k;
}

// Wrapping and truncation come from the arguments; key.h and key.v are not read here, so the
// preferred sizes can measure with other modes than the label's own.
Text::Layout Text::Build(const Key& key, bool wrap, bool truncate) const {
    GraphicsServices* g = Services();
    const int basePx = std::max(1, key.fontSize);
    const std::u32string source = Utf8Decode(key.source);
    const std::vector<RichChar> chars = ParseRichText(source, key.richText);

    std::vector<Item> items;
    items.reserve(chars.size());
    for (const RichChar& rc : chars) {
        Item it;
        it.rc = rc;
        it.px = rc.size > 0 ? rc.size : basePx;
        it.newline = rc.code == U'\n';
        it.space = IsSpace(rc.code);
        it.wide = IsWide(rc.code);
        if (!it.newline && rc.code != U'\r') {
            it.glyph = GlyphOf(g, rc.code, it.px, key.rasterScale);
            it.advance = it.glyph.advance;
        }
        items.push_back(it);
    }

    // --- lines ---
    const float maxWidth = key.rectSize.x;
    // Starting with one line makes empty text count as one line with the base font's metrics.
    std::vector<std::vector<int>> lines(1);
    float pen = 0;
    int lastBreak = -1;  // chars of the current line that may stay when it breaks
    // Returns how many leading characters may stay if the line breaks at its last opportunity, or
    // -1 without one; "ab cd" gives 3.
    auto breakPoint = [&](const std::vector<int>& line) {
        int lb = -1;
        for (std::size_t k = 1; k <= line.size(); ++k) {
            const Item& prev = items[static_cast<std::size_t>(line[k - 1])];
            if (prev.space || prev.wide) lb = static_cast<int>(k);
            if (k < line.size() && items[static_cast<std::size_t>(line[k])].wide) lb = static_cast<int>(k);
        }
        return lb;
    };
    for (int idx = 0; idx < static_cast<int>(items.size()); ++idx) {
        const Item& it = items[static_cast<std::size_t>(idx)];
        if (it.newline) {
            lines.back().push_back(idx);
            lines.emplace_back();
            pen = 0;
            lastBreak = -1;
            continue;
        }
        if (it.wide && !lines.back().empty()) lastBreak = static_cast<int>(lines.back().size());
        // The first character of a line is accepted even if it is wider than the rect, so no line
        // is left empty by wrapping. The 0.01 absorbs rounding when text fits exactly.
        if (wrap && !lines.back().empty() && pen + it.advance > maxWidth + 0.01f) {
            if (it.space) {
                lines.back().push_back(idx);  // a space that overflows ends the line
                lines.emplace_back();
                pen = 0;
                lastBreak = -1;
                continue;
            }
            std::vector<int> carry;
            std::vector<int>& line = lines.back();
            // With advances of 10 and a width of 50, "ab cdef" overflows at "e": lastBreak is 3,
            // "ab " stays, "cd" is carried over and the pen restarts at 20. Without a usable break
            // nothing is carried and the word splits at this character.
            if (lastBreak > 0 && lastBreak < static_cast<int>(line.size())) {
                carry.assign(line.begin() + lastBreak, line.end());
                line.resize(static_cast<std::size_t>(lastBreak));
            }
            pen = 0;
            for (int c : carry) pen += items[static_cast<std::size_t>(c)].advance;
            lastBreak = breakPoint(carry);
            // This may reallocate lines and invalidate `line`, and it empties carry, so the pen
            // and break are computed first.
            lines.push_back(std::move(carry));
        }
        lines.back().push_back(idx);
        pen += it.advance;
        if (it.space || it.wide) lastBreak = static_cast<int>(lines.back().size());
    }

    // --- line metrics ---
    struct LineInfo {
        FontMetrics m;
        float width = 0;
        float baseline = 0;  // relative to the top of the text block
    };
    std::vector<LineInfo> info(lines.size());
    for (std::size_t l = 0; l < lines.size(); ++l) {
        int px = 0;
        for (int idx : lines[l]) px = std::max(px, items[static_cast<std::size_t>(idx)].px);
        if (px == 0) px = basePx;
        info[l].m = FontOf(g, px, key.rasterScale);
        float width = 0, trailing = 0;
        for (int idx : lines[l]) {
            const Item& it = items[static_cast<std::size_t>(idx)];
            if (it.newline) continue;
            width += it.advance;
            // Any other character resets the run, so only spaces at the end are subtracted; a
            // newline is skipped above and does not hide the spaces before it.
            trailing = it.space ? trailing + it.advance : 0;
        }
        info[l].width = width - trailing;
        // Baselines go down from 0 at the block's top, and the step uses the lower line's height.
        // With ascent 16, descent 4, line height 20 and spacing 1.5 they are -16 and -46, and the
        // block is 46 + 4 = 50 high.
        info[l].baseline = l == 0 ? -info[0].m.ascent
                                  : info[l - 1].baseline - info[l].m.lineHeight * key.lineSpacing;
    }
    auto heightOf = [&](std::size_t count) {
        if (count == 0) return 0.0f;
        return -info[count - 1].baseline + info[count - 1].m.descent;
    };
    std::size_t visible = lines.size();
    // Whole lines are dropped from the bottom, possibly all of them. The 50 high block above keeps
    // one line in a rect 40 high.
    if (truncate) {
        while (visible > 0 && heightOf(visible) > key.rectSize.y + 0.01f) --visible;
    }

    Layout out;
    out.lines = static_cast<int>(visible);
    out.height = heightOf(visible);
    for (std::size_t l = 0; l < visible; ++l) out.width = std::max(out.width, info[l].width);

    // --- placement ---
    const int a = static_cast<int>(key.alignment);
    const int row = a / 3, column = a % 3;  // 0 upper/left, 1 middle/center, 2 lower/right
    float top = key.rectMin.y + key.rectSize.y;
    if (row == 1) top = key.rectMin.y + key.rectSize.y * 0.5f + out.height * 0.5f;
    if (row == 2) top = key.rectMin.y + out.height;

    for (std::size_t l = 0; l < visible; ++l) {
        const float baseline = top + info[l].baseline;
        float x = key.rectMin.x;
        if (column == 1) x = key.rectMin.x + (key.rectSize.x - info[l].width) * 0.5f;
        // The width excludes trailing spaces, so these extend past the right edge while the last
        // visible character touches it.
        if (column == 2) x = key.rectMin.x + key.rectSize.x - info[l].width;
        for (int idx : lines[l]) {
            const Item& it = items[static_cast<std::size_t>(idx)];
            CharQuad q;
            q.code = it.rc.code;
            q.sourceIndex = it.rc.sourceIndex;
            q.line = static_cast<int>(l);
            q.hasColor = it.rc.hasColor;
            q.color = it.rc.color;
            const bool blank = it.newline || it.space || it.glyph.size.x <= 0 || it.glyph.size.y <= 0;
            Vec2 lo, hi;
            if (it.newline) {
                lo = hi = {x, baseline};
            } else if (blank) {
                const FontMetrics m = FontOf(g, it.px, key.rasterScale);
                lo = {x, baseline - m.descent};
                hi = {x + it.advance, baseline + m.ascent};
            } else {
                lo = {x + it.glyph.offset.x, baseline + it.glyph.offset.y};
                hi = lo + it.glyph.size;
                q.texture = it.glyph.texture;
                q.uvMin = it.glyph.uvMin;
                q.uvMax = it.glyph.uvMax;
                // Without services the quad still has its geometry for tap areas, but PopulateMesh
                // skips it.
                q.drawn = g != nullptr;
            }
            q.corners[0] = lo;
            q.corners[1] = {hi.x, lo.y};
            q.corners[2] = hi;
            q.corners[3] = {lo.x, hi.y};
            out.quads.push_back(q);
            x += it.advance;
        }
    }

    // --- 4 vertices per source character ---
    out.sourceVertices.resize(source.size() * 4);
    // These pointers stay valid because no quad is added to out.quads after this point.
    std::vector<const CharQuad*> bySource(source.size(), nullptr);
    for (const CharQuad& q : out.quads) bySource[static_cast<std::size_t>(q.sourceIndex)] = &q;
    // Markup before the first displayed character collapses onto that character's bottom-left
    // corner. If nothing is displayed, all vertices fall on the first line's baseline at the
    // rect's left edge.
    Vec2 pen0 = out.quads.empty() ? Vec2{key.rectMin.x, top + (info.empty() ? 0 : info[0].baseline)}
                                  : out.quads.front().corners[0];
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (const CharQuad* q = bySource[i]) {
            for (int k = 0; k < 4; ++k) out.sourceVertices[i * 4 + static_cast<std::size_t>(k)] = q->corners[k];
            pen0 = q->corners[1];
        } else {
            for (int k = 0; k < 4; ++k) out.sourceVertices[i * 4 + static_cast<std::size_t>(k)] = pen0;
        }
    }
    return out;
}

void Text::Ensure() {
    Key key = CurrentKey();
    if (m_valid && key == m_key) return;
    m_layout = Build(key, key.h == HorizontalWrapMode::Wrap, key.v == VerticalWrapMode::Truncate);
    // The key and flag are stored before the hook runs, so an override that asks for the quads
    // finds the new layout instead of starting another rebuild, as long as it changes no input.
    m_key = std::move(key);
    m_valid = true;
    OnLayoutRebuilt();
}

const std::vector<Text::CharQuad>& Text::CharacterQuads() {
    Ensure();
    return m_layout.quads;
}

std::vector<Vec2> Text::SourceVertices() {
    Ensure();
    return m_layout.sourceVertices;
}

int Text::LineCount() {
    Ensure();
    return m_layout.lines;
}

// Runs a complete layout on each call, so a caller that needs the value repeatedly should keep it.
float Text::PreferredWidth() { return Build(CurrentKey(), false, false).width; }

float Text::PreferredHeight() {
    const Key key = CurrentKey();
    return Build(key, key.h == HorizontalWrapMode::Wrap, false).height;
}

void Text::PopulateMesh(UiMeshWriter& writer) {
    Ensure();
    for (const CharQuad& q : m_layout.quads) {
        if (!q.drawn) continue;
        // Markup replaces the label's colour but not its alpha: 0.5 in both gives 0.25, so fading
        // the label fades coloured parts too.
        const Color c = q.hasColor ? q.color.WithAlpha(q.color.a * color.a) : color;
        // Corners start at the bottom left while uvMin belongs to the glyph's top left, so the
        // bottom corners take uvMax.y.
        const Vec2 uvs[4] = {{q.uvMin.x, q.uvMax.y}, {q.uvMax.x, q.uvMax.y}, {q.uvMax.x, q.uvMin.y}, q.uvMin};
        writer.Quad(q.texture, q.corners, uvs, c);
    }
}

} // namespace zp
