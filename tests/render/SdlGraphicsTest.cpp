/*
 * Checks SdlGraphics end to end: sprites loaded by name into textures, glyphs drawn from a font
 * into shared atlas pages, and the results when a picture or font cannot be used. Sprite tests
 * write pictures into a temporary directory that a Runtime takes as its resource root, ask for
 * them by name and read the pixels back through the returned texture id. Glyph tests need only a
 * font, so they pass an empty resolver and are skipped when none is found. In both halves texture
 * 0 means that there are no pixels to draw from.
 */
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/render/SdlGraphics.h"
#include "tests/render/RenderTestSupport.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace zp {
namespace {

class SpriteTest : public ::testing::Test {
protected:
    SpriteTest() {
        RuntimeOptions options;
        options.resourceRoot = dir.Path();
        options.fixedStep = true;
        runtime = std::make_unique<Runtime>(options);
        graphics = std::make_unique<SdlGraphics>(*runtime);
    }
    // Puts the JSON beside the picture, so "Panel/valid" gets "Panel/valid.json". The stream is a
    // temporary that closes at the end of the statement, so the text is on disk before the sprite
    // is requested. An ofstream creates no directories; the folder in the name must already exist.
    void Sidecar(const std::string& name, const std::string& json) { std::ofstream(dir / (name + ".json")) << json; }

    // Declaration order matters: the directory exists before the constructor body uses its path,
    // and destruction runs in reverse, so the graphics go before the runtime they were built from
    // and the directory goes last.
    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<SdlGraphics> graphics;
};

TEST_F(SpriteTest, LoadsByResourcePathWithItsPixelSize) {
    test::WriteSprite(dir.Path(), "Sprites/Ball/2", test::Ball(78, {250, 200, 40, 255}));
    // Unequal sides, so that width and height swapped by mistake would show.
    test::WriteSprite(dir.Path(), "universal", test::Solid(30, 20, {1, 2, 3, 255}));
    const SpriteInfo ball = graphics->Sprite("Sprites/Ball/2");
    const SpriteInfo universal = graphics->Sprite("universal");
    ASSERT_TRUE(ball.Valid());
    EXPECT_EQ(ball.width, 78);
    EXPECT_EQ(ball.height, 78);
    EXPECT_EQ(universal.width, 30);
    EXPECT_EQ(universal.height, 20);
    EXPECT_NE(ball.texture, universal.texture);
    for (float b : ball.border) EXPECT_EQ(b, 0);

    // Cached: the same texture every time, and its pixels are what the file holds.
    EXPECT_EQ(graphics->Sprite("Sprites/Ball/2").texture, ball.texture);
    const TexturePixels pixels = graphics->Texture(universal.texture);
    ASSERT_NE(pixels.surface, nullptr);
    EXPECT_EQ(pixels.surface->w, 30);
    EXPECT_EQ(pixels.surface->h, 20);
    // The four channels differ, so a wrong channel order shows: alpha 255 is the top byte FF,
    // followed by 01, 02 and 03.
    EXPECT_EQ(static_cast<const Uint32*>(pixels.surface->pixels)[0], 0xFF010203u);  // ARGB
    // Ids just outside the valid range, 0 below and the count plus one above, give a null surface.
    EXPECT_EQ(graphics->Texture(0).surface, nullptr);
    EXPECT_EQ(graphics->Texture(graphics->TextureCount() + 1).surface, nullptr);
}

TEST_F(SpriteTest, MissingOrBrokenSpritesAreInvalidAndLoggedOnce) {
    LogCapture log;
    // Needed because the stream below cannot create the folder itself.
    std::filesystem::create_directories(dir / "Sprites");
    std::ofstream(dir / "Sprites/broken.png") << "not a picture";
    // Repeating the lookups shows that failures are remembered too: after three rounds each name
    // must have been logged once, not three times.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(graphics->Sprite("Sprites/none").Valid());
        EXPECT_FALSE(graphics->Sprite("Sprites/broken").Valid());
        EXPECT_FALSE(graphics->Sprite("../escape").Valid());
    }
    int missing = 0, broken = 0;
    for (const LogEntry& e : log.Entries()) {
        // The comparison adds 0 or 1. Searching with the quotes included matches the whole name,
        // not a longer path that contains it.
        missing += e.message.find("\"Sprites/none\"") != std::string::npos;
        broken += e.message.find("\"Sprites/broken\"") != std::string::npos;
    }
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(broken, 1);
    EXPECT_EQ(graphics->Sprite("Sprites/none").texture, 0);
    // Failed loads must not use up texture ids.
    EXPECT_EQ(graphics->TextureCount(), 0);
}

// A picture from outside (a downloaded avatar) becomes a sprite by name; what cannot be read
// or is too large is refused and leaves the earlier sprite of the name.
TEST_F(SpriteTest, PicturesFromOutsideBecomeSpritesByNameOrAreRefused) {
    LogCapture log;
    // Reads in binary mode through iterators, so zero bytes inside the picture are kept and line
    // endings are not translated.
    const auto bytesOf = [&](const std::string& name) {
        std::ifstream in(dir / (name + ".png"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    test::WriteSprite(dir.Path(), "a", test::Solid(12, 10, {9, 8, 7, 255}));
    // One pixel over the side limit in width only; the height of 2 is well within it.
    test::WriteSprite(dir.Path(), "huge", test::Solid(SdlGraphics::kMaxAddedSide + 1, 2, {1, 1, 1, 255}));
    ASSERT_TRUE(graphics->AddSprite("Avatar/41", bytesOf("a")));
    const SpriteInfo avatar = graphics->Sprite("Avatar/41");
    ASSERT_TRUE(avatar.Valid());
    EXPECT_EQ(avatar.width, 12);
    EXPECT_EQ(avatar.height, 10);

    EXPECT_FALSE(graphics->AddSprite("Avatar/41", "<html>not a picture</html>"));
    EXPECT_FALSE(graphics->AddSprite("Avatar/41", ""));
    EXPECT_FALSE(graphics->AddSprite("Avatar/41", bytesOf("huge"))) << "too wide";
    EXPECT_FALSE(graphics->AddSprite("Avatar/41", std::string(SdlGraphics::kMaxAddedBytes + 1, 'x'))) << "too many bytes";
    EXPECT_EQ(graphics->Sprite("Avatar/41").texture, avatar.texture) << "the earlier picture stays";
    // At least one warning for each of the four refusals above.
    EXPECT_GE(log.Count(LogLevel::Warning), 4);
}

TEST_F(SpriteTest, NineSliceBordersComeFromTheSidecarFile) {
    struct Case {
        const char* name;
        const char* json;  // null: no sidecar
        float border[4];
        bool warned;
    };
    // Borders are accepted or rejected as a whole: one bad entry, as in "negative", resets all
    // four to zero. Each picture is 32 by 24, so in "wider than the picture" the first and third
    // entries add up to 40, more than the 32 available.
    const Case cases[] = {
        {"none", nullptr, {0, 0, 0, 0}, false},
        {"valid", R"({"border": [4, 6, 8, 10]})", {4, 6, 8, 10}, false},
        {"fractions", R"({"border": [1.5, 0, 2.5, 0], "other": true})", {1.5f, 0, 2.5f, 0}, false},
        {"malformed", R"({"border": [4, 6)", {0, 0, 0, 0}, true},
        {"too few", R"({"border": [4, 6, 8]})", {0, 0, 0, 0}, true},
        {"negative", R"({"border": [4, -1, 8, 10]})", {0, 0, 0, 0}, true},
        {"wider than the picture", R"({"border": [20, 0, 20, 0]})", {0, 0, 0, 0}, true},
        {"not numbers", R"({"border": ["4", 6, 8, 10]})", {0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a warning from one case is not counted in the next.
        LogCapture log;
        // Sprites are cached by name, so each case needs its own; a shared name would return the
        // first case's border again.
        const std::string name = std::string("Panel/") + c.name;
        test::WriteSprite(dir.Path(), name, test::Solid(32, 24, {9, 9, 9, 255}));
        if (c.json) Sidecar(name, c.json);
        const SpriteInfo info = graphics->Sprite(name);
        // A bad sidecar costs only the border; the picture itself still loads.
        ASSERT_TRUE(info.Valid());
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(info.border[i], c.border[i]) << i;
        EXPECT_EQ(log.Count(LogLevel::Warning) > 0, c.warned);
    }
}

TEST_F(SpriteTest, TransparentEdgesTakeTheColourOfTheirNeighbours) {
    // A red dot in a transparent frame: filtered sampling must not blend towards black.
    Bitmap dot(5, 5, {0, 0, 0, 0});
    dot.Set(2, 2, {255, 0, 0, 255});
    test::WriteSprite(dir.Path(), "dot", dot);
    const TexturePixels pixels = graphics->Texture(graphics->Sprite("dot").texture);
    ASSERT_NE(pixels.surface, nullptr);
    // The pitch is in bytes, so it is added to a byte pointer before the cast to 32-bit pixels.
    const auto* row1 = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels.surface->pixels) + pixels.surface->pitch);
    // Pixel (1, 1) touches the dot at (2, 2) diagonally and takes its red with alpha 0. Pixel (0,
    // 0) is two steps away and stays all zero.
    EXPECT_EQ(row1[1], 0x00FF0000u);  // still fully transparent, now red
    EXPECT_EQ(static_cast<const Uint32*>(pixels.surface->pixels)[0], 0x00000000u);  // no visible neighbour
}

class GlyphTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the bodies can assume a font.
        if (!graphics.HasFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    }
    // GoogleTest builds a new fixture for each test, so every test starts with an empty atlas; the
    // page count checked below relies on that.
    SdlGraphics graphics{SdlGraphics::ResourceResolver{}};
};

TEST_F(GlyphTest, MetricsAreSaneAndScaleWithTheSize) {
    const FontMetrics m32 = graphics.Font(32), m64 = graphics.Font(64);
    EXPECT_GT(m32.ascent, 20);
    EXPECT_LT(m32.ascent, 40);
    EXPECT_GT(m32.descent, 2);
    EXPECT_LT(m32.descent, 16);
    EXPECT_GE(m32.lineHeight, m32.ascent + m32.descent - 1);
    EXPECT_LT(m32.lineHeight, 32 * 1.6f);
    // Rounding to whole pixels can shift the smaller value by up to 1, which doubling turns into
    // 2.
    EXPECT_NEAR(m64.ascent, 2 * m32.ascent, 2);
    EXPECT_NEAR(m64.lineHeight, 2 * m32.lineHeight, 2);
}

TEST_F(GlyphTest, LatinAndChineseGlyphsHavePixelsAndPlacement) {
    const int px = 32;
    struct Case {
        char32_t c;
        float minAdvance, maxAdvance;
        bool descends;
    };
    // A full-width character advances by about the font size, hence 30 to 34 at 32 pixels, while
    // the Latin ones take roughly half to three quarters.
    const Case cases[] = {
        {U'A', 14, 26, false},
        {U'g', 12, 22, true},
        {U'中', 30, 34, true},  // full width; its stroke reaches below the baseline
        {U'合', 30, 34, true},
        {U'2', 12, 22, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.c));
        const GlyphInfo g = graphics.Glyph(c.c, px);
        EXPECT_TRUE(g.found);
        EXPECT_NE(g.texture, 0);
        EXPECT_GE(g.advance, c.minAdvance);
        EXPECT_LE(g.advance, c.maxAdvance);
        EXPECT_GT(g.size.x, 4);
        EXPECT_GT(g.size.y, 4);
        EXPECT_LE(g.size.y, graphics.Font(px).ascent + graphics.Font(px).descent + 1);
        // The offset gives the glyph's lower edge relative to the baseline with y pointing up, so
        // a negative value means ink below the baseline.
        EXPECT_EQ(g.offset.y < 0, c.descends) << g.offset.y;
        // The uv rectangle covers exactly the glyph's pixels on its page.
        const TexturePixels page = graphics.Texture(g.texture);
        ASSERT_NE(page.surface, nullptr);
        EXPECT_NEAR((g.uvMax.x - g.uvMin.x) * page.surface->w, g.size.x, 1e-3);
        EXPECT_NEAR((g.uvMax.y - g.uvMin.y) * page.surface->h, g.size.y, 1e-3);
        EXPECT_GE(g.uvMin.x, 0);
        EXPECT_LE(g.uvMax.y, 1);
    }
}

TEST_F(GlyphTest, SpacesAndUnknownCharactersDrawNothingButAdvance) {
    const GlyphInfo space = graphics.Glyph(U' ', 32);
    // A space is found yet has no texture, so texture 0 alone does not mean that the font lacks
    // the character; the found flag tells the two apart.
    EXPECT_TRUE(space.found);
    EXPECT_EQ(space.texture, 0);
    EXPECT_GT(space.advance, 4);

    // Characters the font lacks come back as boxes for the UI to draw.
    for (char32_t c : {U'\U0001F600', U'\uE000'}) {
        const GlyphInfo g = graphics.Glyph(c, 32);
        EXPECT_FALSE(g.found);
        EXPECT_EQ(g.texture, 0);
        EXPECT_GT(g.advance, 0);
        EXPECT_GT(g.size.x, 0);
        EXPECT_LE(g.size.x, g.advance);
    }
}

TEST_F(GlyphTest, AtlasReusesGlyphsAndPacksThemTogether) {
    const GlyphInfo first = graphics.Glyph(U'合', 24);
    const GlyphInfo again = graphics.Glyph(U'合', 24);
    EXPECT_EQ(first.texture, again.texture);
    EXPECT_EQ(first.uvMin, again.uvMin);
    EXPECT_EQ(first.uvMax, again.uvMax);
    const std::uint64_t revision = graphics.Texture(first.texture).revision;
    graphics.Glyph(U'合', 24);
    EXPECT_EQ(graphics.Texture(first.texture).revision, revision);  // nothing rasterised again

    // Another size is another glyph, on the same page.
    const GlyphInfo larger = graphics.Glyph(U'合', 48);
    EXPECT_EQ(larger.texture, first.texture);
    EXPECT_NE(larger.uvMin, first.uvMin);
    // The size doubles from 24 to 48; asking for only 1.6 times the width leaves room for rounding
    // and hinting.
    EXPECT_GT(larger.size.x, first.size.x * 1.6f);

    // Three hundred Chinese characters fit on one page, none overlapping.
    std::set<std::pair<float, float>> corners;
    for (char32_t c = 0x4E00; c < 0x4E00 + 300; ++c) {
        const GlyphInfo g = graphics.Glyph(c, 24);
        // Glyphs without pixels have no place on a page, so their coordinates must not count as
        // duplicates.
        if (g.texture == 0) continue;
        // The insert reports false when a corner is already taken. The set does not record the
        // page, so the comparison is meaningful only with the single page checked below.
        EXPECT_TRUE(corners.insert({g.uvMin.x, g.uvMin.y}).second);
    }
    EXPECT_EQ(graphics.AtlasPageCount(), 1);
}

TEST_F(GlyphTest, FullPagesOpenNewOnesAndEarlierGlyphsStayPut) {
    GraphicsOptions options;
    options.atlasPageSize = 64;
    SdlGraphics small(SdlGraphics::ResourceResolver{}, options);
    const GlyphInfo first = small.Glyph(U'A', 24);
    std::set<TextureId> pages;
    for (char32_t c = U'B'; c <= U'Z'; ++c) pages.insert(small.Glyph(c, 24).texture);
    EXPECT_GT(small.AtlasPageCount(), 1);
    // The page of 'A' is not inserted by itself, so equality also requires a later letter to share
    // it, and no page may be opened and left empty.
    EXPECT_EQ(static_cast<int>(pages.size()), small.AtlasPageCount());
    // Asked for again after new pages were opened: the same texture and coordinates mean that text
    // laid out earlier remains correct.
    const GlyphInfo later = small.Glyph(U'A', 24);
    EXPECT_EQ(later.texture, first.texture);
    EXPECT_EQ(later.uvMin, first.uvMin);
    // Larger than a page: drawn as a box rather than cut.
    EXPECT_FALSE(small.Glyph(U'W', 200).found);
}

// Glyphs placed at pen + offset must land where SDL_ttf itself draws the same line.
TEST_F(GlyphTest, GlyphPlacementMatchesTheFontsOwnLineRendering) {
    const int px = 40;
    // The space after \x88 also ends that hex escape, which would otherwise take in the digits of
    // 2048.
    const char* utf8 = "Ajg\xE4\xB8\xAD\xE5\x90\x88 2048";  // "Ajg中合 2048"
    const std::u32string text = U"Ajg中合 2048";
    SDL_RWops* rw = SDL_RWFromFile(graphics.FontPath().c_str(), "rb");
    ASSERT_NE(rw, nullptr);
    // The 1 hands the stream to SDL_ttf, which closes it together with the font, so it is not
    // closed here.
    TTF_Font* font = TTF_OpenFontIndexRW(rw, 1, px, 0);
    ASSERT_NE(font, nullptr);
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    // The composed line below adds plain advances, so kerning in the reference would shift pairs
    // such as "Aj" away from it.
    TTF_SetFontKerning(font, 0);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, utf8, {255, 255, 255, 255});
    ASSERT_NE(rendered, nullptr);
    // Conversion returns a new surface with alpha in the top byte, which the shifts by 24 below
    // depend on; the first surface can then be freed.
    SDL_Surface* line = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(rendered);
    ASSERT_NE(line, nullptr);
    const int baseline = TTF_FontAscent(font);

    // Compose the same line from the atlas: alpha only.
    Bitmap composed(line->w + 8, line->h);
    float pen = 0;
    for (char32_t c : text) {
        const GlyphInfo g = graphics.Glyph(c, px);
        if (g.texture != 0) {
            const TexturePixels page = graphics.Texture(g.texture);
            // Rounding recovers the whole pixel: a product such as 36.9999 must become 37, where a
            // plain cast would give 36.
            const int sx = static_cast<int>(std::lround(g.uvMin.x * page.surface->w));
            const int sy = static_cast<int>(std::lround(g.uvMin.y * page.surface->h));
            const int left = static_cast<int>(pen + g.offset.x);
            // Offsets point up and rows count down. With a baseline of 38, an offset of -8 and a
            // height of 28, the top row is 38 - 20 = 18.
            const int top = baseline - static_cast<int>(g.offset.y + g.size.y);
            for (int y = 0; y < g.size.y; ++y) {
                for (int x = 0; x < g.size.x; ++x) {
                    const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(page.surface->pixels) +
                                                                     (sy + y) * page.surface->pitch)[sx + x];
                    const Rgba8 old = composed.At(left + x, top + y);
                    // Keeping the larger alpha stops the transparent margin of one glyph from
                    // erasing ink of its neighbour where their rectangles overlap.
                    composed.Set(left + x, top + y, {0, 0, 0, static_cast<std::uint8_t>(std::max<int>(old.a, p >> 24))});
                }
            }
        }
        pen += g.advance;
    }
    int differing = 0, inked = 0;
    for (int y = 0; y < line->h; ++y) {
        for (int x = 0; x < line->w; ++x) {
            const int want = static_cast<int>(reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) + y * line->pitch)[x] >> 24);
            const int got = composed.At(x, y).a;
            inked += want > 0;
            // Small differences in antialiasing are tolerated; only an alpha more than 40 of 255
            // away counts.
            differing += std::abs(want - got) > 40;
        }
    }
    SDL_FreeSurface(line);
    TTF_CloseFont(font);
    // Guards against an empty reference line, which would leave nothing to compare.
    EXPECT_GT(inked, 500);
    // Under two percent may differ: with 5000 inked pixels the count must stay below 100.
    EXPECT_LT(differing, inked / 50) << differing << " of " << inked << " inked pixels differ";
}

TEST_F(GlyphTest, SizesOutsideTheRangeAreClamped) {
    // Equal atlas corners show that both requests ended at the same stored glyph, so the size was
    // clamped before the lookup.
    EXPECT_EQ(graphics.Glyph(U'A', 0).uvMin, graphics.Glyph(U'A', SdlGraphics::kMinPixelSize).uvMin);
    EXPECT_EQ(graphics.Glyph(U'A', -20).uvMin, graphics.Glyph(U'A', SdlGraphics::kMinPixelSize).uvMin);
    EXPECT_EQ(graphics.Glyph(U'A', 100000).uvMin, graphics.Glyph(U'A', SdlGraphics::kMaxPixelSize).uvMin);
    EXPECT_GT(graphics.Font(100000).ascent, 300);
}

TEST(GraphicsFont, MissingFontIsAnErrorAndTextFallsBackToBoxes) {
    LogCapture log;
    GraphicsOptions options;
    options.fontPath = "/nonexistent/font.ttf";
    // Without this the default font would be used instead, as in the next test.
    options.searchDefaultFont = false;
    SdlGraphics graphics(SdlGraphics::ResourceResolver{}, options);
    EXPECT_FALSE(graphics.HasFont());
    EXPECT_TRUE(graphics.FontPath().empty());
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no font for texts"));
    const GlyphInfo g = graphics.Glyph(U'中', 30);
    EXPECT_FALSE(g.found);
    EXPECT_EQ(g.texture, 0);
    // With no font a full-width character still advances by the whole size, and a Latin letter by
    // less, so text keeps a plausible layout.
    EXPECT_EQ(g.advance, 30);
    EXPECT_LT(graphics.Glyph(U'a', 30).advance, 30);
    const FontMetrics m = graphics.Font(30);
    EXPECT_GT(m.ascent, 0);
    EXPECT_GT(m.lineHeight, m.ascent);
}

TEST(GraphicsFont, BrokenFontSettingFallsBackToTheDefaultFont) {
    test::TempDir dir;
    std::ofstream(dir / "broken.ttf") << "not a font at all";
    LogCapture log;
    GraphicsOptions options;
    options.fontPath = dir / "broken.ttf";
    SdlGraphics graphics(SdlGraphics::ResourceResolver{}, options);
    // Checked before the skip, because the error is expected whether or not a default font is
    // installed.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "broken.ttf"));
    if (SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "no default font installed";
    EXPECT_TRUE(graphics.HasFont());
    EXPECT_EQ(graphics.FontPath(), SdlGraphics::FindDefaultFont());
    EXPECT_TRUE(graphics.Glyph(U'中', 20).found);
}

} // namespace
} // namespace zp
