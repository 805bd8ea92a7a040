// A label: rich text laid out in the node's rect with the graphics services' glyph metrics.
//
// Sizes: fontSize and glyph metrics are in canvas units (the services are asked for fonts
// and glyphs at that size in pixels). Without services a fixed fallback metric applies so
// that layouts still work headless: ascent 0.8 em, descent 0.2 em, line height 1 em, and an
// advance of 1 em for wide (CJK, full-width) characters and 0.5 em for the others.
//
// Wrapping: Latin text breaks after spaces (a word longer than the line breaks inside);
// CJK text may break before and after every wide character; "\n" always breaks. A space
// that overflows a line ends it. Trailing spaces do not count for alignment.
//
// Character geometry, for tap areas such as links:
// - CharacterQuads(): one quad per displayed character (markup excluded) in the node's
//   local units, spaces and newlines included (a space spans its advance and the line's
//   height and is not drawn; a newline is a zero-width quad at the end of its line).
//   Characters cut off by vertical truncation are left out.
// - SourceVertices(): exactly 4 vertices per code point of LayoutSource(), so character
//   i of that text owns vertices 4i..4i+3 (bottom-left, bottom-right, top-right, top-left).
//   Markup characters and truncated characters collapse to a zero-size quad at the pen
//   position where they occur.
#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/GraphicsServices.h"
#include "platform/ui/RichText.h"

#include <string>
#include <vector>

namespace zp {

enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

class Text : public Graphic {
public:
    std::string text;
    int fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing = 1;
    bool richText = true;

    struct CharQuad {
        Vec2 corners[4];  // bottom-left, bottom-right, top-right, top-left (local units)
        char32_t code = 0;
        int sourceIndex = 0;  // code point index in LayoutSource()
        int line = 0;
        bool hasColor = false;  // from markup
        Color color;
        // Glyph to draw (texture 0 and no size for blanks).
        TextureId texture = 0;
        Vec2 uvMin, uvMax;
        bool drawn = false;
    };

    // The text that is laid out; a derived label may lay out something else than `text`.
    virtual std::string LayoutSource() const { return text; }

    // Valid until the text, a setting or the rect changes (the next call lays out again).
    const std::vector<CharQuad>& CharacterQuads();
    std::vector<Vec2> SourceVertices();
    int LineCount();
    // Width of the text on one line per "\n" (no wrapping), and height of the text wrapped
    // at the rect's width (no truncation).
    float PreferredWidth();
    float PreferredHeight();

protected:
    void PopulateMesh(UiMeshWriter& writer) override;
    // After the layout was rebuilt (the text, a setting or the rect changed).
    virtual void OnLayoutRebuilt() {}

private:
    struct Key {
        std::string source;
        int fontSize = 0;
        TextAnchor alignment{};
        HorizontalWrapMode h{};
        VerticalWrapMode v{};
        float lineSpacing = 0;
        bool richText = false;
        Vec2 rectMin, rectSize;
        const GraphicsServices* services = nullptr;
        float rasterScale = 1;  // screen pixels per canvas unit the glyphs are made for
        bool operator==(const Key&) const = default;
    };
    struct Layout {
        std::vector<CharQuad> quads;
        std::vector<Vec2> sourceVertices;
        int lines = 0;
        float width = 0, height = 0;
    };
    Key CurrentKey() const;
    Layout Build(const Key& key, bool wrap, bool truncate) const;
    void Ensure();

    bool m_valid = false;
    Key m_key;
    Layout m_layout;
};

} // namespace zp
