#include "platform/core/Log.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlGraphics.h"
#include "tests/render/RenderTestSupport.h"
#include "tools/golden/GoldenCompare.h"

#include <gtest/gtest.h>

namespace zp {
namespace {

constexpr Rgba8 kBlack{0, 0, 0, 255};

// Sprites come from fixture PNGs in a temporary resource folder. Every case runs twice: with
// all quads drawn as triangles, and with rectangles drawn as texture copies.
class RendererTest : public ::testing::TestWithParam<bool> {
protected:
    RendererTest()
        : graphics([this](std::string_view path) {
              std::filesystem::path file = dir.Path() / (std::string(path) + ".png");
              return std::filesystem::exists(file) ? file : std::filesystem::path{};
          }),
          target(100, 100, &graphics) {
        target.Get().SetRectangleCopies(GetParam());
    }

    // Another target drawn the same way as the main one.
    std::unique_ptr<test::Offscreen> Target(int width, int height) {
        auto t = std::make_unique<test::Offscreen>(width, height, &graphics);
        t->Get().SetRectangleCopies(GetParam());
        return t;
    }

    TextureId Sprite(const std::string& name, const Bitmap& pixels) {
        test::WriteSprite(dir.Path(), name, pixels);
        const SpriteInfo info = graphics.Sprite(name);
        EXPECT_TRUE(info.Valid()) << name;
        return info.texture;
    }

    test::TempDir dir;
    SdlGraphics graphics;
    test::Offscreen target;
    DrawList list;
};

// Canvas (0, 0) is the centre of the 100 x 100 target; canvas y runs up, pixel rows down.
TEST_P(RendererTest, PlainQuadTakesItsColourAndTheRestTheClearColour) {
    ASSERT_TRUE(target.Ok());
    target.Get().SetClearColor(Color::FromRgba8(10, 20, 30));
    test::AddSprite(list, 0, {0, 20}, {20, 10}, 0, Color::FromRgba8(200, 100, 50));
    const Bitmap frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(50, 30), {200, 100, 50, 255}, 0));  // canvas (0, 20)
    EXPECT_TRUE(test::Near(frame.At(41, 26), {200, 100, 50, 255}, 0));  // inside, near a corner
    EXPECT_TRUE(test::Near(frame.At(50, 70), {10, 20, 30, 255}, 0));    // mirrored below: empty
    EXPECT_TRUE(test::Near(frame.At(38, 30), {10, 20, 30, 255}, 0));    // left of it
    EXPECT_EQ(target.Get().LastStats().batches, 1);
    EXPECT_EQ(target.Get().LastStats().triangles, 2);
}

// What lies wholly off the target is left out; what straddles its edge keeps its visible part.
TEST_P(RendererTest, QuadsOffTheTargetAreLeftOutAndEdgeQuadsKeepTheirVisiblePart) {
    ASSERT_TRUE(target.Ok());
    target.Get().SetClearColor(Color::FromRgba8(10, 20, 30));
    test::AddSprite(list, 0, {0, 0}, {20, 20}, 0, Color::FromRgba8(200, 100, 50));
    test::AddSprite(list, 0, {500, 0}, {20, 20}, 0, Color::FromRgba8(0, 255, 0));    // far right
    test::AddSprite(list, 0, {0, -300}, {20, 20}, 45, Color::FromRgba8(0, 255, 0));  // far below, turned
    test::AddSprite(list, 0, {50, 20}, {20, 10}, 0, Color::FromRgba8(0, 0, 250));    // half past the right edge
    const Bitmap frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(50, 50), {200, 100, 50, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(99, 30), {0, 0, 250, 255}, 0)) << "the edge quad's visible half";
    EXPECT_TRUE(test::Near(frame.At(91, 30), {0, 0, 250, 255}, 0));
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) ASSERT_NE(frame.At(x, y).g, 255) << "nothing of the far quads, at " << x << "," << y;
    }
    if (GetParam()) {
        EXPECT_EQ(target.Get().LastStats().copies, 2) << "the two visible rectangles only";
    }
}

TEST_P(RendererTest, VertexColourTintsTheTexture) {
    const TextureId white = Sprite("white", test::Solid(4, 4, {255, 255, 255, 255}));
    const TextureId brown = Sprite("brown", test::Solid(4, 4, {200, 100, 50, 255}));
    struct Case {
        TextureId texture;
        Color tint;
        Rgba8 expected;
    };
    const Case cases[] = {
        {white, Color(1, 0.5f, 0.25f), {255, 128, 64, 255}},
        {brown, Color(0.5f, 1, 1), {100, 100, 50, 255}},
        {brown, Color::White(), {200, 100, 50, 255}},
        {brown, Color(0, 0, 0), {0, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        list.Clear();
        test::AddSprite(list, c.texture, {0, 0}, {40, 40}, 0, c.tint);
        EXPECT_TRUE(test::Near(target.Draw(list).At(50, 50), c.expected));
    }
}

TEST_P(RendererTest, HalfAlphaBlendsHalfway) {
    const TextureId opaque = Sprite("opaque", test::Solid(4, 4, {255, 255, 255, 255}));
    const TextureId half = Sprite("half", test::Solid(4, 4, {255, 255, 255, 128}));
    target.Get().SetClearColor(Color::FromRgba8(0, 0, 255));
    // A 50 % group alpha reaches the vertices already multiplied into their colour.
    test::AddSprite(list, 0, {-30, 30}, {20, 20}, 0, Color(1, 0, 0, 0.5f));
    test::AddSprite(list, opaque, {30, 30}, {20, 20}, 0, Color(1, 0, 0, 0.5f));
    test::AddSprite(list, half, {-30, -30}, {20, 20}, 0, Color(1, 0, 0, 1));
    test::AddSprite(list, half, {30, -30}, {20, 20}, 0, Color(1, 0, 0, 0.5f));  // 50 % of 50 %
    // Two half-transparent white layers over blue: 75 % white.
    test::AddSprite(list, 0, {0, 0}, {10, 10}, 0, Color(1, 1, 1, 0.5f));
    test::AddSprite(list, 0, {0, 0}, {10, 10}, 0, Color(1, 1, 1, 0.5f));
    const Bitmap frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(20, 20), {128, 0, 127, 255}, 2));
    EXPECT_TRUE(test::Near(frame.At(80, 20), {128, 0, 127, 255}, 2));
    EXPECT_TRUE(test::Near(frame.At(20, 80), {128, 0, 127, 255}, 2));
    EXPECT_TRUE(test::Near(frame.At(80, 80), {64, 0, 191, 255}, 3));
    EXPECT_TRUE(test::Near(frame.At(50, 50), {191, 191, 255, 255}, 3));
}

TEST_P(RendererTest, TextureCoordinatesMapTexelsToCorners) {
    const TextureId quads = Sprite("quadrants", test::Quadrants(8));
    constexpr Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    struct Case {
        const char* name;
        Vec2 uvMin, uvMax;
        Rgba8 topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"whole texture", {0, 0}, {1, 1}, red, green, blue, white},
        {"mirrored across", {1, 0}, {0, 1}, green, red, white, blue},
        {"upside down", {0, 1}, {1, 0}, blue, white, red, green},
        {"one quadrant", {0.5f, 0.5f}, {1, 1}, white, white, white, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list.Clear();
        test::AddSprite(list, quads, {0, 0}, {80, 80}, 0, Color::White(), c.uvMin, c.uvMax);
        const Bitmap frame = target.Draw(list);
        EXPECT_TRUE(test::Near(frame.At(20, 20), c.topLeft, 0));
        EXPECT_TRUE(test::Near(frame.At(80, 20), c.topRight, 0));
        EXPECT_TRUE(test::Near(frame.At(20, 80), c.bottomLeft, 0));
        EXPECT_TRUE(test::Near(frame.At(80, 80), c.bottomRight, 0));
    }
}

TEST_P(RendererTest, RotationComesFromTheVertices) {
    const Rgba8 bar{255, 255, 0, 255};
    // A 60 x 10 bar turned a quarter anticlockwise stands upright.
    test::AddSprite(list, 0, {0, 0}, {60, 10}, 90, Color::FromRgba8(255, 255, 0));
    Bitmap frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(50, 24), bar, 0));
    EXPECT_TRUE(test::Near(frame.At(50, 76), bar, 0));
    EXPECT_TRUE(test::Near(frame.At(24, 50), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(76, 50), kBlack, 0));

    // Turned 45 degrees it runs from bottom-left to top-right of the target.
    list.Clear();
    test::AddSprite(list, 0, {0, 0}, {100, 6}, 45, Color::FromRgba8(255, 255, 0));
    frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(70, 30), bar, 0));  // canvas (20, 20)
    EXPECT_TRUE(test::Near(frame.At(30, 70), bar, 0));  // canvas (-20, -20)
    EXPECT_TRUE(test::Near(frame.At(30, 30), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(70, 70), kBlack, 0));
}

TEST_P(RendererTest, MeshesKeepPerVertexColours) {
    // A triangle fan with a red centre fading to blue corners.
    const Color red(1, 0, 0), blue(0, 0, 1);
    std::vector<UiVertex> v = {{{0, 0}, red, {}}, {{-40, -40}, blue, {}}, {{40, -40}, blue, {}}, {{40, 40}, blue, {}}, {{-40, 40}, blue, {}}};
    list.AddMesh(0, v, {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1});
    const Bitmap frame = target.Draw(list);
    const Rgba8 centre = frame.At(50, 50), edge = frame.At(50, 88);
    EXPECT_GT(centre.r, 240);
    EXPECT_LT(centre.b, 15);
    EXPECT_LT(edge.r, 60);
    EXPECT_GT(edge.b, 195);
    EXPECT_EQ(target.Get().LastStats().triangles, 4);
}

TEST_P(RendererTest, LetterboxBarsStayBlackAndContentIsClipped) {
    // A wide screen: the canvas sits in the middle with bars left and right.
    auto widePtr = Target(200, 100);
    test::Offscreen& wide = *widePtr;
    wide.Get().SetClearColor(Color::FromRgba8(40, 40, 40));
    test::AddSprite(list, 0, {0, 0}, {500, 20}, 0, Color::FromRgba8(0, 255, 0));  // wider than the canvas
    Bitmap frame = wide.Draw(list, {200, 100, {50, 0, 100, 100}, 1});
    EXPECT_TRUE(test::Near(frame.At(10, 10), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(10, 50), kBlack, 0));   // the bar clips the quad
    EXPECT_TRUE(test::Near(frame.At(49, 50), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(50, 50), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(149, 50), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(150, 50), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(100, 10), {40, 40, 40, 255}, 0));

    // A tall screen: bars above and below, placed with y measured from the bottom.
    auto tallPtr = Target(100, 100);
    test::Offscreen& tall = *tallPtr;
    tall.Get().SetClearColor(Color::FromRgba8(40, 40, 40));
    list.Clear();
    test::AddSprite(list, 0, {0, 0}, {20, 500}, 0, Color::FromRgba8(0, 255, 0));
    frame = tall.Draw(list, {100, 100, {0, 10, 100, 60}, 1});  // rows 30..89 from the top
    EXPECT_TRUE(test::Near(frame.At(50, 29), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(50, 30), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(50, 89), {0, 255, 0, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(50, 90), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(10, 60), {40, 40, 40, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(10, 20), kBlack, 0));
}

TEST_P(RendererTest, PixelsPerUnitScalesAboutTheViewportCentre) {
    // Half a pixel a unit: a canvas 200 units wide on 100 pixels.
    test::AddSprite(list, 0, {40, 0}, {40, 40}, 0, Color::FromRgba8(255, 0, 255));
    const Bitmap frame = target.Draw(list, target.FullMapping(0.5f));
    EXPECT_TRUE(test::Near(frame.At(70, 50), {255, 0, 255, 255}, 0));  // canvas x 40 -> pixel 50 + 20
    EXPECT_TRUE(test::Near(frame.At(61, 50), {255, 0, 255, 255}, 0));
    EXPECT_TRUE(test::Near(frame.At(59, 50), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(81, 50), kBlack, 0));
}

TEST_P(RendererTest, ShakeOffsetMovesContentButNotTheBars) {
    auto widePtr = Target(120, 100);
    test::Offscreen& wide = *widePtr;
    test::AddSprite(list, 0, {0, 0}, {10, 10}, 0, Color::White());
    const CanvasMapping mapping{120, 100, {10, 0, 100, 100}, 1};
    const Bitmap still = wide.Draw(list, mapping);
    const Bitmap shaken = wide.Draw(list, mapping, {3, -2});  // right 3, down 2
    EXPECT_TRUE(test::Near(still.At(55, 45), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(test::Near(shaken.At(55, 45), kBlack, 0));
    EXPECT_TRUE(test::Near(shaken.At(58, 47), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(test::Near(shaken.At(67, 56), {255, 255, 255, 255}, 0));
    EXPECT_TRUE(test::Near(shaken.At(68, 57), kBlack, 0));
}

TEST_P(RendererTest, AtlasPagesAreUploadedAgainWhenTheyGainGlyphs) {
    if (!graphics.HasFont()) GTEST_SKIP() << "no font installed";
    test::AddText(list, graphics, U"A", {-30, -10}, 40, Color::White());
    Bitmap frame = target.Draw(list);
    EXPECT_EQ(target.Get().LastStats().textureUploads, 1);
    target.Draw(list);
    EXPECT_EQ(target.Get().LastStats().textureUploads, 0);  // nothing new: no upload

    // A new glyph lands on the same page; drawing it must show its pixels.
    list.Clear();
    const GlyphInfo a = graphics.Glyph(U'A', 40);
    const GlyphInfo w = graphics.Glyph(U'W', 40);
    ASSERT_EQ(a.texture, w.texture);
    test::AddText(list, graphics, U"W", {-30, -10}, 40, Color::White());
    frame = target.Draw(list);
    EXPECT_EQ(target.Get().LastStats().textureUploads, 1);
    int lit = 0;
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) lit += frame.At(x, y).r > 128;
    }
    EXPECT_GT(lit, 100);
}

TEST_P(RendererTest, UnknownTexturesAreSkippedAndLoggedOnce) {
    LogCapture log;
    test::AddSprite(list, 999, {0, 0}, {40, 40}, 0, Color::White());
    test::AddSprite(list, 0, {30, 30}, {10, 10}, 0, Color::FromRgba8(0, 0, 255));
    Bitmap frame = target.Draw(list);
    frame = target.Draw(list);
    EXPECT_TRUE(test::Near(frame.At(50, 50), kBlack, 0));
    EXPECT_TRUE(test::Near(frame.At(80, 20), {0, 0, 255, 255}, 0));
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("texture 999"));
}

TEST_P(RendererTest, TexturesSurviveReleaseAndAreMadeAgain) {
    const TextureId red = Sprite("red", test::Solid(2, 2, {255, 0, 0, 255}));
    test::AddSprite(list, red, {0, 0}, {20, 20}, 0, Color::White());
    target.Draw(list);
    target.Get().ReleaseTextures();
    const Bitmap frame = target.Draw(list);
    EXPECT_EQ(target.Get().LastStats().textureUploads, 1);
    EXPECT_TRUE(test::Near(frame.At(50, 50), {255, 0, 0, 255}, 0));
}

// Pixels of `a` with no pixel of `b` within one pixel's distance that matches them.
int MisplacedPixels(const Bitmap& a, const Bitmap& b, int tolerance) {
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            bool found = false;
            for (int dy = -1; dy <= 1 && !found; ++dy) {
                for (int dx = -1; dx <= 1 && !found; ++dx) found = test::Near(b.At(x + dx, y + dy), a.At(x, y), tolerance);
            }
            count += !found;
        }
    }
    return count;
}

// What the quads of a list should look like: every pixel centre mapped back into each
// parallelogram in draw order, its texel picked (nearest) and blended with straight alpha.
Bitmap Reference(const DrawList& list, SdlGraphics& graphics, int width, int height, Rgba8 clear) {
    Bitmap out(width, height, clear);
    for (const DrawBatch& batch : list.Batches()) {
        const SDL_Surface* texture = batch.texture ? graphics.Texture(batch.texture).surface : nullptr;
        for (std::size_t q = 0; q + 3 < batch.vertices.size(); q += 4) {
            const UiVertex* v = &batch.vertices[q];
            auto pixel = [&](Vec2 c) { return Vec2{width / 2.0f + c.x, height / 2.0f - c.y}; };
            const Vec2 p0 = pixel(v[0].position), e1 = pixel(v[1].position) - p0, e3 = pixel(v[3].position) - p0;
            const float det = e1.x * e3.y - e1.y * e3.x;
            for (int y = 0; y < height; ++y) {
                for (int x = 0; x < width; ++x) {
                    const Vec2 d = Vec2{x + 0.5f, y + 0.5f} - p0;
                    const float s = (d.x * e3.y - d.y * e3.x) / det, t = (e1.x * d.y - e1.y * d.x) / det;
                    if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
                    Color c = v[0].color;
                    if (texture) {
                        const Vec2 uv = v[0].uv + (v[1].uv - v[0].uv) * s + (v[3].uv - v[0].uv) * t;
                        const int tx = std::clamp(static_cast<int>(uv.x * texture->w), 0, texture->w - 1);
                        const int ty = std::clamp(static_cast<int>(uv.y * texture->h), 0, texture->h - 1);
                        const Uint32 p = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(texture->pixels) + ty * texture->pitch)[tx];
                        c = c * Color::FromRgba8((p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff, p >> 24);
                    }
                    const Rgba8 under = out.At(x, y);
                    auto mix = [&](float src, std::uint8_t dst) { return static_cast<std::uint8_t>(std::lround(src * 255 * c.a + dst * (1 - c.a))); };
                    out.Set(x, y, {mix(c.r, under.r), mix(c.g, under.g), mix(c.b, under.b), 255});
                }
            }
        }
    }
    return out;
}

// Rectangles drawn as copies, and as triangles split the way the software renderer draws
// them exactly, must look like the reference whatever their turn, mirroring, texture part,
// tint and alpha.
TEST(RendererPaths, CopiesAndTrianglesMatchAReferenceDrawing) {
    test::TempDir dir;
    test::WriteSprite(dir.Path(), "quadrants", test::Quadrants(16));
    test::WriteSprite(dir.Path(), "ball", test::Ball(40, {200, 120, 60, 255}));
    SdlGraphics graphics([&](std::string_view path) { return dir.Path() / (std::string(path) + ".png"); });
    const TextureId quadrants = graphics.Sprite("quadrants").texture, ball = graphics.Sprite("ball").texture;
    DrawList list;
    test::AddSprite(list, 0, {-150, 150}, {80, 60}, 0, Color(0.2f, 0.8f, 0.4f, 1));
    test::AddSprite(list, 0, {-50, 150}, {80, 60}, 30, Color(0.9f, 0.8f, 0.1f, 0.7f));  // turned fill: triangles
    test::AddSprite(list, quadrants, {50, 150}, {80, 60}, 0, Color::White());
    test::AddSprite(list, quadrants, {150, 150}, {-80, 60}, 0, Color::White());            // mirrored by its corners
    test::AddSprite(list, quadrants, {-150, 50}, {80, 80}, 0, Color::White(), {1, 1}, {0, 0});  // both ways by uv
    test::AddSprite(list, quadrants, {-50, 50}, {80, 80}, 37, Color(1, 0.5f, 0.5f, 0.8f));
    test::AddSprite(list, quadrants, {50, 50}, {60, 90}, 90, Color::White(), {0.5f, 0}, {1, 1});
    test::AddSprite(list, quadrants, {150, 50}, {80, -80}, 200, Color::White());          // mirrored and turned
    for (int i = 0; i < 8; ++i) {
        test::AddSprite(list, ball, {-175.0f + i * 50, -80}, {60, 60}, i * 45.0f, Color(1, 1, 1, 0.25f + i * 0.1f));
    }
    test::AddSprite(list, quadrants, {0, -170}, {300, 40}, 0, Color(0.5f, 0.5f, 1, 0.5f), {0.25f, 0.25f}, {0.75f, 0.75f});
    const Bitmap reference = Reference(list, graphics, 400, 400, {30, 30, 30, 255});

    for (bool copies : {false, true}) {
        SCOPED_TRACE(copies ? "copies" : "triangles");
        test::Offscreen target(400, 400, &graphics);
        target.Get().SetRectangleCopies(copies);
        target.Get().SetClearColor(Color::FromRgba8(30, 30, 30));
        const Bitmap drawn = target.Draw(list, target.FullMapping());
        EXPECT_EQ(target.Get().LastStats().copies, copies ? 16 : 0);  // all quads but the turned fill

        // The two cases SDL's own rectangle detection gets wrong: a part of a texture, and a
        // quarter turn (the right half of the quadrants turned: green left, white right).
        EXPECT_TRUE(test::Near(drawn.At(190, 360), {79, 15, 15, 255}, 3));
        EXPECT_TRUE(test::Near(drawn.At(210, 360), {15, 79, 15, 255}, 3));
        EXPECT_TRUE(test::Near(drawn.At(225, 150), {0, 255, 0, 255}, 0));
        EXPECT_TRUE(test::Near(drawn.At(275, 150), {255, 255, 255, 255}, 0));

        // Edges may fall a pixel apart, and SDL's triangles sample half a texel off (2.5
        // pixels here); anything wrongly turned, mirrored or cut differs by thousands.
        const int misplaced = MisplacedPixels(drawn, reference, 16) + MisplacedPixels(reference, drawn, 16);
        const int allowed = copies ? 400 : 2500;
        EXPECT_LT(misplaced, allowed) << golden::Compare(reference, drawn, {16, 0}).Summary();
        if (misplaced >= allowed) {
            SavePng(reference, std::filesystem::path(ZEPHYRA_TEST_OUTPUT_DIR) / "paths.reference.png");
            SavePng(drawn, std::filesystem::path(ZEPHYRA_TEST_OUTPUT_DIR) / (copies ? "paths.copies.png" : "paths.triangles.png"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, RendererTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Copies" : "Triangles"; });

} // namespace
} // namespace zp
