/*
 * Turns resource paths and codepoints into pictures held in CPU surfaces, and hands them out by
 * texture id. A sprite is resolved to a file, decoded, converted to ARGB8888 and cached under its
 * path; a glyph is rendered once per size, trimmed to its ink and packed into a shared atlas page.
 * Sprites and atlas pages live in one texture list, so they draw ids from the same sequence. The
 * constructor starts the font library and picks a font before the first glyph can be asked for.
 * Without a usable font, metrics are estimated from the pixel size and glyphs become boxes.
 */
#include "platform/render/SdlGraphics.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zp {
namespace {

constexpr const char* kDebianFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
constexpr const char* kFontFamily = "WenQuanYi Micro Hei";
// Transparent space kept around each glyph so filtered sampling never reads a neighbour.
constexpr int kGlyphPadding = 1;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

struct FontDeleter {
    void operator()(TTF_Font* f) const { TTF_CloseFont(f); }
};
using FontPtr = std::unique_ptr<TTF_Font, FontDeleter>;

// Steps by the surface's pitch, which is in bytes and may exceed four times the width. Reading the
// result as Uint32 is only right for 32-bit surfaces, which is why pictures are converted to
// ARGB8888 before they get here.
Uint32* Row(SDL_Surface* s, int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
}

// Fully transparent pixels take the average colour of their visible neighbours, so that
// filtered sampling at a sprite's edge blends towards the edge colour, not towards black.
void BleedIntoTransparent(SDL_Surface* s) {
    const int w = s->w, h = s->h;
    // Averages are taken from this untouched copy. Reading the surface itself would let pixels
    // filled a moment ago count as neighbours and smear colour along the scan direction.
    std::vector<Uint32> source(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) std::copy_n(Row(s, y), w, &source[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)]);
    for (int y = 0; y < h; ++y) {
        Uint32* row = Row(s, y);
        for (int x = 0; x < w; ++x) {
            // The top byte of an ARGB8888 pixel is its alpha, so any pixel with some opacity is
            // left exactly as it is.
            if ((row[x] >> 24) != 0) continue;
            unsigned r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const Uint32 p = source[static_cast<std::size_t>(ny) * static_cast<std::size_t>(w) + static_cast<std::size_t>(nx)];
                    if ((p >> 24) == 0) continue;
                    r += (p >> 16) & 0xff;
                    g += (p >> 8) & 0xff;
                    b += p & 0xff;
                    ++n;
                }
            }
            // Alpha stays 0 because nothing is put into the top byte. With two visible neighbours,
            // 0xFFFF0000 and 0xFF0000FF, n is 2, red and blue are 255 / 2 = 127, and the pixel
            // becomes 0x007F007F. Pixels with no visible neighbour keep their value, so the colour
            // reaches one pixel outwards.
            if (n > 0) row[x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    }
}

// Gives the matched file on the first line and its family after it. The doubled backslash leaves
// the newline escape for fc-match to expand. If the command cannot run or prints nothing, the
// result is empty, which the caller takes as no match.
std::string RunFcMatch() {
    // A fixed command line: nothing from outside reaches the shell.
    std::FILE* pipe = ::popen("fc-match -f '%{file}\\n%{family}' 'WenQuanYi Micro Hei' 2>/dev/null", "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Opens at the end so that the first tellg is the file's size, then rewinds to read. Unreadable,
// empty and over-large files all give an empty vector. The limit of 2^30 bytes also keeps the size
// within an int, which OpenSize relies on when it casts.
std::vector<char> ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > (std::streamoff{1} << 30)) return {};
    std::vector<char> data(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(data.data(), size)) return {};
    return data;
}

// The error code overload keeps a missing or forbidden path from throwing; opening the file then
// tests that it can really be read, not just that it exists.
bool IsReadableFile(const std::filesystem::path& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec) && std::ifstream(path, std::ios::binary).good();
}

// East Asian wide characters get a square box when the font cannot draw them.
bool IsWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

// Sizes the box from the em: at 20 pixels a wide character advances 20 and gets a 16 x 14 box
// starting 2 pixels in, while a Latin letter advances 12 and gets a 10 x 14 box starting 1 pixel
// in. Texture 0 has no surface behind it.
GlyphInfo BoxGlyph(char32_t c, int px) {
    GlyphInfo g;
    g.found = false;
    g.texture = 0;
    g.advance = std::round(px * (IsWide(c) ? 1.0f : 0.6f));
    g.size = {std::max(1.0f, std::round(g.advance * 0.8f)), std::max(1.0f, std::round(px * 0.7f))};
    g.offset = {std::round(g.advance * 0.1f), 0};
    return g;
}

} // namespace

struct SdlGraphics::Impl {
    struct TextureEntry {
        SurfacePtr surface;
        // Starts at 1, so a renderer slot whose revision is still 0 never looks up to date.
        std::uint64_t revision = 1;
    };
    // A horizontal strip of an atlas page. Cells are added left to right, x being the first free
    // column, and the height is fixed by the glyph that opened the shelf.
    struct Shelf {
        int y = 0, height = 0, x = 0;
    };
    struct AtlasPage {
        TextureId texture = 0;
        std::vector<Shelf> shelves;
        // First row below the last shelf; new shelves open here, and the rows from here down are
        // unused.
        int nextShelfY = 0;
    };
    // The is_transparent mark, together with std::equal_to<>, lets the sprite map be searched with
    // a string_view without building a std::string for each lookup.
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };

    ResourceResolver resolver;
    GraphicsOptions options;
    bool ttfStarted = false;
    // Entries are only appended, never removed or reordered, which keeps every id valid. Appending
    // may move the entries in memory, so a reference to one must not be held across AddTexture.
    std::vector<TextureEntry> textures;  // id - 1
    std::unordered_map<std::string, SpriteInfo, StringHash, std::equal_to<>> sprites;

    std::filesystem::path fontPath;
    std::vector<char> fontData;  // every size opens its face over this one copy of the file
    // Open faces by pixel size. They read from fontData while open, so that buffer must not change
    // once this map has an entry.
    std::map<int, FontPtr> fonts;
    std::unordered_map<std::uint64_t, GlyphInfo> glyphs;
    std::vector<AtlasPage> pages;
    bool fontFailureLogged = false;

    TextureId AddTexture(SurfacePtr surface) {
        textures.push_back({std::move(surface), 1});
        // The size after the append is the id: the first texture gets 1, and 0 remains free to
        // mean no texture.
        return static_cast<TextureId>(textures.size());
    }

    SpriteInfo LoadSprite(std::string_view resourcePath) {
        const std::string name(resourcePath);
        // An empty resolver is allowed and makes every lookup a miss; calling it unchecked would
        // throw.
        const std::filesystem::path file = resolver ? resolver(resourcePath) : std::filesystem::path{};
        if (file.empty()) {
            Log::Warning("SdlGraphics: sprite \"" + name + "\" not found");
            return {};
        }
        SurfacePtr loaded(IMG_Load(file.c_str()));
        if (!loaded) {
            Log::Error("SdlGraphics: sprite \"" + name + "\" cannot be read from '" + file.string() + "': " + IMG_GetError());
            return {};
        }
        SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
        if (!argb || argb->w <= 0 || argb->h <= 0) {
            Log::Error("SdlGraphics: sprite \"" + name + "\" has no usable pixels: " + SDL_GetError());
            return {};
        }
        // Done before the surface is registered, so the first revision already carries the bled
        // colours.
        BleedIntoTransparent(argb.get());
        SpriteInfo info;
        info.width = argb->w;
        info.height = argb->h;
        // Looks beside the picture, so "Ball/8.png" takes its border from "Ball/8.json". The size
        // must already be in info, since the borders are checked against it.
        ReadBorder(name, std::filesystem::path(file).replace_extension(".json"), info);
        info.texture = AddTexture(std::move(argb));
        return info;
    }

    // Nine-slice borders come from a sidecar "<sprite>.json": {"border": [left, bottom, right, top]}.
    static void ReadBorder(const std::string& name, const std::filesystem::path& sidecar, SpriteInfo& info) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(sidecar, ec)) return;
        const std::vector<char> text = ReadWholeFile(sidecar);
        // The last argument turns exceptions off: malformed or empty text yields a discarded
        // value, which the next test catches.
        const nlohmann::json doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (doc.is_discarded() || !doc.is_object() || !doc.contains("border")) {
            Log::Warning("SdlGraphics: sprite \"" + name + "\" has an unreadable border file '" + sidecar.string() + "'");
            return;
        }
        const nlohmann::json& border = doc["border"];
        float values[4];
        bool ok = border.is_array() && border.size() == 4;
        // Stops at the first bad entry. The values are read afterwards only while ok holds, that
        // is, when all four have been set.
        for (std::size_t i = 0; ok && i < 4; ++i) {
            ok = border[i].is_number() && std::isfinite(border[i].get<double>()) && border[i].get<double>() >= 0;
            if (ok) values[i] = border[i].get<float>();
        }
        // Opposite borders may not overlap, or the middle slice would turn inside out.
        ok = ok && values[0] + values[2] <= static_cast<float>(info.width) && values[1] + values[3] <= static_cast<float>(info.height);
        // An opposite pair may just meet but not cross: on a picture 10 wide, 5 and 5 pass while 6
        // and 5 are refused. A refused border leaves info.border untouched, and the sprite still
        // loads.
        if (!ok) {
            Log::Warning("SdlGraphics: sprite \"" + name + "\" has an invalid border in '" + sidecar.string() +
                         "' (want four non-negative pixel counts that fit the picture)");
            return;
        }
        std::copy_n(values, 4, info.border);
    }

    void OpenFont() {
        // The configured font comes first and the default second, skipped when it is the same path
        // so that one file is not tried twice.
        std::vector<std::filesystem::path> candidates;
        if (!options.fontPath.empty()) candidates.push_back(options.fontPath);
        if (options.searchDefaultFont) {
            if (std::filesystem::path def = FindDefaultFont(); !def.empty() && def != options.fontPath) candidates.push_back(def);
        }
        for (const auto& path : candidates) {
            std::vector<char> data = ReadWholeFile(path);
            if (data.empty()) {
                Log::Error("SdlGraphics: font '" + path.string() + "' cannot be read");
                continue;
            }
            // Must be filled before OpenSize, which reads it. Replacing it here is allowed because
            // no face is open yet: a size is stored only on success, and the first success ends
            // the loop.
            fontData = std::move(data);
            // Size 16 is a probe that the data really is a font; the face stays in the cache for
            // later use.
            if (OpenSize(16)) {
                fontPath = path;
                return;
            }
            Log::Error("SdlGraphics: font '" + path.string() + "' cannot be opened: " + TTF_GetError());
            // Empty font data is the mark of having no font: OpenSize then returns null at once
            // and HasFont reports false.
            fontData.clear();
        }
        Log::Error("SdlGraphics: no font for texts (install fonts-wqy-microhei or set the font path); "
                   "texts draw as boxes");
    }

    TTF_Font* OpenSize(int px) {
        if (fontData.empty()) return nullptr;
        if (auto it = fonts.find(px); it != fonts.end()) return it->second.get();
        // The stream reads fontData in place instead of copying it. The 1 passed on opening hands
        // the stream to the font library, which closes it even when opening fails; the 0 picks the
        // first face of a collection.
        SDL_RWops* rw = SDL_RWFromConstMem(fontData.data(), static_cast<int>(fontData.size()));
        if (!rw) return nullptr;
        // At 72 dpi a point is a pixel, so the size is the em height in pixels.
        FontPtr font(TTF_OpenFontIndexRW(rw, 1, px, 0));
        if (!font) {
            // A size that fails is not stored, so it is tried again on the next request; the flag
            // keeps those repeats from filling the log.
            if (!fontFailureLogged) {
                Log::Error("SdlGraphics: font size " + std::to_string(px) + " cannot be opened: " + TTF_GetError());
                fontFailureLogged = true;
            }
            return nullptr;
        }
        TTF_SetFontHinting(font.get(), TTF_HINTING_LIGHT);
        return fonts.emplace(px, std::move(font)).first->second.get();
    }

    // Finds room for a w x h bitmap (padding included) on a shelf of some page.
    bool Place(int w, int h, int& pageIndex, int& x, int& y) {
        const int size = options.atlasPageSize;
        // Refused before the search because even an empty page could not hold it. With 64-pixel
        // pages, ink 63 wide needs 65 with its padding, and the caller falls back to a box.
        if (w > size || h > size) return false;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            AtlasPage& page = pages[p];
            // Shelves taller than a third more than the glyph would waste too much room.
            for (Shelf& shelf : page.shelves) {
                // First fit. The + 3 grants one pixel beyond the third, which matters for small
                // glyphs: a cell 12 high accepts shelves from 12 to 17 high, as 17 * 3 = 51 = 12 *
                // 4 + 3.
                if (shelf.height >= h && shelf.height * 3 <= h * 4 + 3 && shelf.x + w <= size) {
                    pageIndex = static_cast<int>(p);
                    x = shelf.x;
                    y = shelf.y;
                    shelf.x += w;
                    return true;
                }
            }
            // No shelf on this page suits, so one exactly h high is opened if rows remain. Pages
            // are tried in order, so older ones keep filling before a new one is made.
            if (page.nextShelfY + h <= size) {
                page.shelves.push_back({page.nextShelfY, h, w});
                pageIndex = static_cast<int>(p);
                x = 0;
                y = page.nextShelfY;
                page.nextShelfY += h;
                return true;
            }
        }
        SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888));
        if (!surface) {
            Log::Error(std::string("SdlGraphics: cannot make a glyph atlas page: ") + SDL_GetError());
            return false;
        }
        // White everywhere, so filtering at a glyph's edge only fades its alpha.
        SDL_FillRect(surface.get(), nullptr, 0x00FFFFFFu);
        AtlasPage page;
        page.texture = AddTexture(std::move(surface));
        // The new page starts with the requested cell already taken at its top-left corner; the
        // size test at the top guarantees that it fits.
        page.shelves.push_back({0, h, w});
        page.nextShelfY = h;
        pages.push_back(std::move(page));
        pageIndex = static_cast<int>(pages.size()) - 1;
        x = 0;
        y = 0;
        return true;
    }

    // Renders the glyph, finds its ink rectangle, copies just that into the atlas and works out
    // where it sits relative to the pen and baseline. A missing font, glyph, metric or atlas space
    // gives a box; a glyph without ink gives its advance and no picture.
    GlyphInfo Rasterise(char32_t c, int px) {
        TTF_Font* font = OpenSize(px);
        if (!font) return BoxGlyph(c, px);
        if (!TTF_GlyphIsProvided32(font, static_cast<Uint32>(c))) return BoxGlyph(c, px);
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0) return BoxGlyph(c, px);
        GlyphInfo g;
        g.advance = static_cast<float>(advance);
        SurfacePtr rendered(TTF_RenderGlyph32_Blended(font, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255}));
        if (!rendered) return g;  // nothing to draw (a space)
        if (rendered->format->format != SDL_PIXELFORMAT_ARGB8888) {
            // The converted surface is made before reset frees the old one, so passing rendered to
            // its own replacement is in order.
            rendered.reset(SDL_ConvertSurfaceFormat(rendered.get(), SDL_PIXELFORMAT_ARGB8888, 0));
            if (!rendered) return g;
        }
        // The rendered line box has the baseline `ascent` rows from its top and the pen
        // origin at column -minx when the glyph reaches left of it.
        int x0 = rendered->w, x1 = -1, y0 = rendered->h, y1 = -1;
        for (int y = 0; y < rendered->h; ++y) {
            const Uint32* row = Row(rendered.get(), y);
            for (int x = 0; x < rendered->w; ++x) {
                if ((row[x] >> 24) == 0) continue;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
        if (x1 < 0) return g;  // no ink
        const int w = x1 - x0 + 1, h = y1 - y0 + 1;
        int pageIndex = 0, px0 = 0, py0 = 0;
        // A glyph with 14 x 18 ink takes a 16 x 20 cell. Each cell brings its own border, so
        // neighbours end up two transparent pixels apart.
        if (!Place(w + 2 * kGlyphPadding, h + 2 * kGlyphPadding, pageIndex, px0, py0)) return BoxGlyph(c, px);
        // These references are taken only after Place, which may append to both vectors and so
        // move their contents.
        AtlasPage& page = pages[static_cast<std::size_t>(pageIndex)];
        TextureEntry& entry = textures[static_cast<std::size_t>(page.texture - 1)];
        SDL_Surface* target = entry.surface.get();
        const int dx = px0 + kGlyphPadding, dy = py0 + kGlyphPadding;
        for (int y = 0; y < h; ++y) std::copy_n(Row(rendered.get(), y0 + y) + x0, w, Row(target, dy + y) + dx);
        // Tells the renderer that this page gained pixels and has to be uploaded again; glyphs
        // already on it keep their coordinates.
        ++entry.revision;

        const float pageSize = static_cast<float>(options.atlasPageSize);
        const int originX = std::max(0, -minx);
        const int baseline = TTF_FontAscent(font);
        g.texture = page.texture;
        g.uvMin = {static_cast<float>(dx) / pageSize, static_cast<float>(dy) / pageSize};
        // The far edge is the one past the last ink pixel. On a 1024 page, ink 14 wide at column
        // 257 spans 257/1024 to 271/1024. Padding lies outside the range, and v grows down the
        // surface's rows.
        g.uvMax = {static_cast<float>(dx + w) / pageSize, static_cast<float>(dy + h) / pageSize};
        g.size = {static_cast<float>(w), static_cast<float>(h)};
        // The offset runs from the pen on the baseline to the ink's bottom-left corner, y up. With
        // an ascent of 15, ink ending on row 14 gives 0, and a tail ending on row 17 gives 15 - 18
        // = -3. With minx at -2 the pen is at column 2, so ink starting in column 0 gets x = -2.
        g.offset = {static_cast<float>(x0 - originX), static_cast<float>(baseline - (y1 + 1))};
        return g;
    }
};

SdlGraphics::SdlGraphics(ResourceResolver resolver, GraphicsOptions options) : m_impl(std::make_unique<Impl>()) {
    m_impl->resolver = std::move(resolver);
    m_impl->options = std::move(options);
    // Place and the coordinate division both use this side, so it is bounded before any page
    // exists.
    m_impl->options.atlasPageSize = std::clamp(m_impl->options.atlasPageSize, 64, 8192);
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    if (TTF_Init() != 0) {
        Log::Error(std::string("SdlGraphics: the font library cannot start: ") + TTF_GetError() + "; texts draw as boxes");
    } else {
        m_impl->ttfStarted = true;
        // Needs the library running. When it did not start, fontData stays empty and glyphs take
        // the box path without touching the font library.
        m_impl->OpenFont();
    }
}

SdlGraphics::SdlGraphics(const Runtime& runtime, GraphicsOptions options)
    : SdlGraphics([&runtime](std::string_view path) { return runtime.FindResource(path, {".png", ".jpg"}); },
                  std::move(options)) {}

SdlGraphics::~SdlGraphics() {
    // Faces have to be closed while the font library is still running, and before the font data
    // they read is freed with the Impl.
    m_impl->fonts.clear();
    if (m_impl->ttfStarted) TTF_Quit();
}

SpriteInfo SdlGraphics::Sprite(std::string_view resourcePath) {
    if (auto it = m_impl->sprites.find(resourcePath); it != m_impl->sprites.end()) return it->second;
    SpriteInfo info = m_impl->LoadSprite(resourcePath);
    // Failures are cached as well: a missing sprite is searched for and logged once, then answered
    // with the same empty info until AddSprite supplies a picture under that name.
    m_impl->sprites.emplace(std::string(resourcePath), info);
    return info;
}

// Decodes a picture from memory and registers it under a name that Sprite will then find. Any
// refusal returns false before the cache is touched, so an earlier picture of that name stays. No
// sidecar is read, so the border keeps its default.
bool SdlGraphics::AddSprite(std::string_view name, std::string_view encoded) {
    const std::string label(name);
    // Checked before the size is narrowed to an int for the stream.
    if (encoded.empty() || encoded.size() > kMaxAddedBytes) {
        Log::Warning("SdlGraphics: picture for \"" + label + "\" refused: " + std::to_string(encoded.size()) + " bytes");
        return false;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(encoded.data(), static_cast<int>(encoded.size()));
    // The 1 makes the loader close the stream whether or not decoding works. The surface has its
    // own pixels, so the encoded bytes are needed only during this call.
    SurfacePtr loaded(stream ? IMG_Load_RW(stream, 1) : nullptr);
    if (!loaded) {
        Log::Warning("SdlGraphics: picture for \"" + label + "\" cannot be read: " + IMG_GetError());
        return false;
    }
    if (loaded->w <= 0 || loaded->h <= 0 || loaded->w > kMaxAddedSide || loaded->h > kMaxAddedSide) {
        Log::Warning("SdlGraphics: picture for \"" + label + "\" refused: " + std::to_string(loaded->w) + "x" +
                     std::to_string(loaded->h) + " pixels");
        return false;
    }
    SurfacePtr argb(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_ARGB8888, 0));
    if (!argb) {
        Log::Warning("SdlGraphics: picture for \"" + label + "\" has no usable pixels: " + SDL_GetError());
        return false;
    }
    SpriteInfo info;
    info.width = argb->w;
    info.height = argb->h;
    info.texture = m_impl->AddTexture(std::move(argb));
    // Replaces an existing entry, including a cached miss. The previous texture keeps its id and
    // pixels, so infos handed out earlier go on showing the old picture.
    m_impl->sprites.insert_or_assign(label, info);
    return true;
}

FontMetrics SdlGraphics::Font(int pixelSize) {
    const int px = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    FontMetrics m;
    if (TTF_Font* font = m_impl->OpenSize(px)) {
        m.ascent = static_cast<float>(TTF_FontAscent(font));
        // The library reports descent as a negative distance below the baseline; it is turned into
        // a positive depth here, like the fallback's.
        m.descent = static_cast<float>(-TTF_FontDescent(font));
        m.lineHeight = static_cast<float>(TTF_FontLineSkip(font));
    } else {
        // Proportions of the em stand in for real metrics: at 20 pixels the ascent is 18, the
        // descent 5 and the line height 24.
        m.ascent = std::round(px * 0.9f);
        m.descent = std::round(px * 0.25f);
        m.lineHeight = std::round(px * 1.2f);
    }
    return m;
}

GlyphInfo SdlGraphics::Glyph(char32_t codepoint, int pixelSize) {
    const int px = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    // Size in the high half, codepoint in the low half: U+4E2D at 32 pixels is 0x0000002000004E2D.
    // The clamped size is used, so requests for 0 and 1 pixels share an entry.
    const std::uint64_t key = (static_cast<std::uint64_t>(px) << 32) | static_cast<std::uint64_t>(codepoint);
    if (auto it = m_impl->glyphs.find(key); it != m_impl->glyphs.end()) return it->second;
    GlyphInfo g = m_impl->Rasterise(codepoint, px);
    // Boxes and blank glyphs are stored too, so each size and codepoint pair is rasterised at most
    // once.
    m_impl->glyphs.emplace(key, g);
    return g;
}

bool SdlGraphics::HasFont() const { return !m_impl->fontData.empty(); }
const std::filesystem::path& SdlGraphics::FontPath() const { return m_impl->fontPath; }

TexturePixels SdlGraphics::Texture(TextureId id) const {
    // Rejects 0, negative and not yet issued ids before the shift to a zero-based index.
    if (id <= 0 || id > static_cast<TextureId>(m_impl->textures.size())) return {};
    const auto& entry = m_impl->textures[static_cast<std::size_t>(id - 1)];
    // The surface is lent, not given: it still belongs to the graphics and must not be freed by
    // the caller.
    return {entry.surface.get(), entry.revision};
}

int SdlGraphics::TextureCount() const { return static_cast<int>(m_impl->textures.size()); }
int SdlGraphics::AtlasPageCount() const { return static_cast<int>(m_impl->pages.size()); }

std::filesystem::path SdlGraphics::FindDefaultFont() {
    if (IsReadableFile(kDebianFontPath)) return kDebianFontPath;
    const std::string out = RunFcMatch();
    const std::size_t newline = out.find('\n');
    // Without a newline, the whole output is taken as the path and the family counts as unknown.
    const std::filesystem::path file = out.substr(0, newline);
    if (!IsReadableFile(file)) return {};
    const std::string family = newline == std::string::npos ? std::string() : out.substr(newline + 1);
    // fc-match offers its closest font even when the requested one is absent, so the family has to
    // be checked. A substring search is used because the output may list several family names. A
    // different font is still accepted, with a warning.
    if (family.find(kFontFamily) == std::string::npos) {
        Log::Warning("SdlGraphics: " + std::string(kFontFamily) + " is not installed; using '" + file.string() +
                     "', which may lack Chinese characters");
    }
    return file;
}

} // namespace zp
