// What the UI needs from whoever owns pictures and fonts: sprite sizes and texture handles,
// font metrics and glyphs. The renderer implements it over SDL; tests can use a fixed-width
// fake so that layouts are exact and need no display.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/DrawList.h"

#include <cstddef>
#include <string_view>

namespace zp {

struct SpriteInfo {
    TextureId texture = 0;
    int width = 0;   // pixels; 0 when the sprite is missing
    int height = 0;
    // Nine-slice borders in pixels (left, bottom, right, top); zeros when the sprite has none.
    float border[4] = {0, 0, 0, 0};
    bool Valid() const { return width > 0 && height > 0; }
};

struct FontMetrics {
    float ascent = 0;      // above the baseline, positive
    float descent = 0;     // below the baseline, positive
    float lineHeight = 0;  // baseline to baseline
};

struct GlyphInfo {
    TextureId texture = 0;  // 0 for glyphs without pixels (spaces)
    Vec2 uvMin, uvMax;      // in the texture, y down
    Vec2 size;              // quad size in pixels at this font size
    Vec2 offset;            // quad's bottom-left corner relative to the pen on the baseline
    float advance = 0;      // pen advance in pixels
    bool found = true;      // false when the font has no such character (a box is drawn)
};

class GraphicsServices {
public:
    virtual ~GraphicsServices() = default;
    // A sprite by resource path ("Sprites/Ball/8", "universal"); a missing one is logged once
    // and comes back invalid.
    virtual SpriteInfo Sprite(std::string_view resourcePath) = 0;
    virtual FontMetrics Font(int pixelSize) = 0;
    virtual GlyphInfo Glyph(char32_t codepoint, int pixelSize) = 0;
    // Makes a sprite named `name` from an encoded picture (PNG or JPEG) that came from
    // outside, such as a downloaded avatar: later Sprite(name) calls give it. A picture that
    // cannot be read, or is larger than kMaxAddedBytes or kMaxAddedSide, is refused (logged)
    // and an earlier sprite of that name stays. Services without pictures refuse them all.
    virtual bool AddSprite(std::string_view name, std::string_view encoded) {
        (void)name;
        (void)encoded;
        return false;
    }
    static constexpr std::size_t kMaxAddedBytes = 4u << 20;
    static constexpr int kMaxAddedSide = 2048;
};

} // namespace zp
