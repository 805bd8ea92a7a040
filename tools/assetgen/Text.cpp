/*
 * Turns a string into a white coverage mask and composes it onto a picture as shadow, outline and
 * fill. DrawText asks Fonts::Mask for the mask, asks again at a smaller size if it is too wide,
 * then pads it and draws the layers from back to front. Mask gets its font from Open, which keeps
 * opened fonts in m_open until the destructor closes them. SDL_ttf must therefore be initialised
 * before the first mask and shut down after the Fonts object is gone.
 */
#include "tools/assetgen/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen {

Fonts::~Fonts() {
    for (auto& [key, font] : m_open) TTF_CloseFont(font);
}

TTF_Font* Fonts::Open(int pixelSize, bool bold) {
    // Bold is part of the key because the style is set on the TTF_Font itself: sharing one font
    // would make regular text of that size bold too.
    const auto key = std::make_pair(pixelSize, bold);
    if (auto it = m_open.find(key); it != m_open.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(m_file.c_str(), pixelSize);
    if (!font) throw std::runtime_error("cannot open the font " + m_file + ": " + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (bold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    m_open.emplace(key, font);
    return font;
}

Image Fonts::Mask(const std::string& utf8, int pixelSize, bool bold) {
    TTF_Font* font = Open(pixelSize, bold);
    SDL_Surface* raw = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!raw) throw std::runtime_error("cannot set the text '" + utf8 + "': " + TTF_GetError());
    // RGBA32 means the bytes R, G, B, A in memory on either endianness, which is why alpha sits at
    // offset 3 below. Rows are stepped by pitch, as they may be longer than w * 4.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) throw std::runtime_error(std::string("cannot convert text: ") + SDL_GetError());

    // Crop to the ink, so that centring puts the glyphs themselves in the middle.
    int x0 = s->w, y0 = s->h, x1 = -1, y1 = -1;
    const auto* base = static_cast<const std::uint8_t*>(s->pixels);
    auto alpha = [&](int x, int y) { return base[static_cast<std::ptrdiff_t>(y) * s->pitch + x * 4 + 3]; };
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (alpha(x, y) == 0) continue;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
    }
    Image out;
    // Without an inked pixel x1 stays -1 and x0 stays at the width, so out remains a default
    // Image; DrawText takes width 0 as nothing to draw.
    if (x1 >= x0) {
        out = Image(x1 - x0 + 1, y1 - y0 + 1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                out.Over(x - x0, y - y0, Rgba{1, 1, 1, 1}, static_cast<float>(alpha(x, y)) / 255.0f);
            }
        }
    }
    SDL_FreeSurface(s);
    return out;
}

void DrawText(Image& target, Fonts& fonts, const std::string& utf8, V centre, int pixelSize, float maxWidth,
              const TextStyle& style) {
    int size = pixelSize;
    Image mask = fonts.Mask(utf8, size, style.bold);
    if (maxWidth > 0 && mask.Width() > maxWidth) {
        // Scales by the measured width: size 30 at 150 pixels wide with maxWidth 100 gives 20.
        // Below 6 it shrinks no further, even if the text is still wider.
        size = std::max(6, static_cast<int>(std::floor(static_cast<float>(size) * maxWidth / mask.Width())));
        mask = fonts.Mask(utf8, size, style.bold);
    }
    if (mask.Width() == 0) return;

    // Room around the glyphs for the outline and the shadow's blur.
    const int pad = static_cast<int>(std::ceil(style.shadowBlur * 3 + style.outlineWidth + 2 +
                                               std::max(std::fabs(style.shadowOffset.x), std::fabs(style.shadowOffset.y))));
    // With blur 4, outline 2 and offset (0, 3) the pad is 12 + 2 + 2 + 3 = 19 pixels on each side.
    Image glyphs(mask.Width() + pad * 2, mask.Height() + pad * 2);
    glyphs.Draw(mask, pad, pad);
    // Centres the unpadded mask, then steps back by pad, so the padding never shifts the text.
    const int left = static_cast<int>(std::lround(centre.x - static_cast<float>(mask.Width()) / 2)) - pad;
    const int top = static_cast<int>(std::lround(centre.y - static_cast<float>(mask.Height()) / 2)) - pad;

    if (style.outline.a > 0 && style.outlineWidth > 0) {
        // Thicken the mask by stamping it around a circle.
        Image ring(glyphs.Width(), glyphs.Height());
        const int steps = 16;
        for (int i = 0; i < steps; ++i) {
            const float a = static_cast<float>(i) * 6.2831853f / steps;
            ring.Draw(glyphs, static_cast<int>(std::lround(std::cos(a) * style.outlineWidth)),
                      static_cast<int>(std::lround(std::sin(a) * style.outlineWidth)));
        }
        // Fills the middle, which the circle of stamps can leave open when the outline is wider
        // than the strokes. The shadow is then copied from this ring, so it follows the outlined
        // shape.
        ring.Draw(glyphs, 0, 0);
        if (style.shadow.a > 0) {
            Image shadow = ring;
            shadow.Recolour(style.shadow);
            if (style.shadowBlur > 0) shadow.Blur(style.shadowBlur);
            target.Draw(shadow, left + static_cast<int>(std::lround(style.shadowOffset.x)),
                        top + static_cast<int>(std::lround(style.shadowOffset.y)));
        }
        ring.Recolour(style.outline);
        target.Draw(ring, left, top);
    } else if (style.shadow.a > 0) {
        Image shadow = glyphs;
        shadow.Recolour(style.shadow);
        if (style.shadowBlur > 0) shadow.Blur(style.shadowBlur);
        target.Draw(shadow, left + static_cast<int>(std::lround(style.shadowOffset.x)),
                    top + static_cast<int>(std::lround(style.shadowOffset.y)));
    }
    glyphs.Recolour(style.colour);
    target.Draw(glyphs, left, top);
}

} // namespace assetgen
