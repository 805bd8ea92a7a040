// Pictures and fonts over SDL_image and SDL_ttf: sprites loaded by resource path, and a glyph
// atlas of the CJK font rasterised on demand. Everything stays in CPU surfaces here; the
// renderer makes textures of them lazily and re-uploads atlas pages that gained glyphs.
#pragma once

#include "platform/ui/GraphicsServices.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

struct SDL_Surface;

namespace zp {

class Runtime;

struct GraphicsOptions {
    // The font for all texts. Empty: WenQuanYi Micro Hei, found at its Debian path or through
    // fontconfig. A font that cannot be opened is logged and the default is tried instead.
    std::filesystem::path fontPath;
    // Whether the default font is tried when fontPath is empty or cannot be opened.
    bool searchDefaultFont = true;
    // Side of a square glyph atlas page in pixels.
    int atlasPageSize = 1024;
};

// A texture's pixels as the graphics hold them (ARGB8888, straight alpha). The revision
// changes whenever the pixels change, so the renderer knows when to upload again.
struct TexturePixels {
    SDL_Surface* surface = nullptr;
    std::uint64_t revision = 0;
};

class SdlGraphics : public GraphicsServices {
public:
    // Maps a resource path ("Sprites/Ball/8") to its picture file; empty when there is none.
    using ResourceResolver = std::function<std::filesystem::path(std::string_view resourcePath)>;

    explicit SdlGraphics(ResourceResolver resolver, GraphicsOptions options = {});
    // Sprites are looked up in the runtime's resource roots (".png", then ".jpg").
    explicit SdlGraphics(const Runtime& runtime, GraphicsOptions options = {});
    ~SdlGraphics() override;
    SdlGraphics(const SdlGraphics&) = delete;
    SdlGraphics& operator=(const SdlGraphics&) = delete;

    SpriteInfo Sprite(std::string_view resourcePath) override;
    FontMetrics Font(int pixelSize) override;
    GlyphInfo Glyph(char32_t codepoint, int pixelSize) override;
    bool AddSprite(std::string_view name, std::string_view encoded) override;

    bool HasFont() const;
    const std::filesystem::path& FontPath() const;  // empty when no font could be opened

    // The pixels behind a texture id; a null surface for 0 and unknown ids.
    TexturePixels Texture(TextureId id) const;
    // Ids run from 1 to TextureCount() and stay valid for the life of the graphics.
    int TextureCount() const;
    int AtlasPageCount() const;

    // The default CJK font: its Debian path, else what fontconfig finds; empty when neither.
    static std::filesystem::path FindDefaultFont();
    // Glyph pixel sizes are clamped to this range.
    static constexpr int kMinPixelSize = 1;
    static constexpr int kMaxPixelSize = 512;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace zp
