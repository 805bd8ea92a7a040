// The render test scene against its golden image. To make or refresh the golden after a
// deliberate change to drawing:
//   ZEPHYRA_UPDATE_GOLDEN=1 ./build/tests/render/test_render --gtest_filter='GoldenScene.*'
// A failing comparison leaves the actual picture and a diff next to the test binary.
#include "tests/render/RenderTestSupport.h"
#include "tests/render/GoldenCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zp {
namespace {

constexpr int kWidth = 360, kHeight = 640;
constexpr float kPixelsPerUnit = kWidth / 1080.0f;  // the 1080 x 1920 canvas

std::vector<UiVertex> Fan(Vec2 centre, float radius, int sides, Color inner, Color outer) {
    std::vector<UiVertex> v{{centre, inner, {}}};
    for (int i = 0; i < sides; ++i) {
        const float a = (90 + 360.0f * i / sides) * kDegToRad;
        v.push_back({centre + Vec2{std::cos(a), std::sin(a)} * radius, outer, {}});
    }
    return v;
}

std::vector<int> FanIndices(int sides) {
    std::vector<int> idx;
    for (int i = 0; i < sides; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % sides});
    return idx;
}

// A board-like picture: a gradient backdrop, a translucent panel, balls turned, scaled, tinted
// and faded, a hexagon fan, a progress bar of quads, and Chinese and Latin labels.
Bitmap RenderScene(const std::filesystem::path& resources) {
    SdlGraphics graphics([&](std::string_view path) {
        const auto file = resources / (std::string(path) + ".png");
        return std::filesystem::exists(file) ? file : std::filesystem::path{};
    });
    test::Offscreen target(kWidth, kHeight, &graphics);
    target.Get().SetClearColor(Color::FromRgba8(30, 30, 46));
    DrawList list;
    const float unitsPerGlyphPixel = 1 / kPixelsPerUnit;
    auto text = [&](std::u32string_view s, Vec2 at, float fontUnits, Color color) {
        test::AddText(list, graphics, s, at, static_cast<int>(std::lround(fontUnits * kPixelsPerUnit)), color, unitsPerGlyphPixel);
    };

    // Backdrop: warm at the bottom, blue at the top.
    const Color top = Color::FromRgba8(70, 130, 200), bottom = Color::FromRgba8(250, 190, 120);
    list.AddMesh(0, {{{-540, -960}, bottom, {}}, {{540, -960}, bottom, {}}, {{540, 960}, top, {}}, {{-540, 960}, top, {}}},
                 {0, 1, 2, 0, 2, 3});
    // Panel at 60 % over the backdrop.
    test::AddSprite(list, 0, {0, 250}, {900, 900}, 0, Color(0.1f, 0.1f, 0.2f, 0.6f));

    const TextureId ball2 = graphics.Sprite("Sprites/Ball/2").texture;
    const TextureId ball8 = graphics.Sprite("Sprites/Ball/8").texture;
    const TextureId quadrants = graphics.Sprite("Sprites/UI/quadrants").texture;
    test::AddSprite(list, ball2, {-300, 500}, {156, 156}, 0, Color::White());
    test::AddSprite(list, ball8, {-80, 500}, {156 * 1.5f, 156 * 1.5f}, 30, Color::White());   // scaled, turned
    test::AddSprite(list, ball2, {170, 500}, {156, 156}, 0, Color(1, 0.5f, 0.2f));             // tinted
    test::AddSprite(list, ball8, {320, 560}, {156, 156}, 0, Color(1, 1, 1, 0.5f));             // half faded
    test::AddSprite(list, ball2, {380, 470}, {156, 156}, 0, Color(1, 1, 1, 0.5f));             // overlapping it
    test::AddSprite(list, quadrants, {-300, 150}, {200, 200}, 45, Color::White());
    test::AddSprite(list, quadrants, {300, 150}, {240, 120}, -15, Color(0.6f, 0.6f, 1.0f, 0.8f), {0.25f, 0}, {0.75f, 1});

    // Hexagon fan and a progress bar made of quads.
    const auto hex = Fan({0, 150}, 130, 6, Color(1, 1, 0.6f), Color(0.9f, 0.3f, 0.1f, 0.9f));
    list.AddMesh(0, hex, FanIndices(6));
    test::AddSprite(list, 0, {0, -120}, {800, 60}, 0, Color(0, 0, 0, 0.5f));
    for (int i = 0; i < 7; ++i) test::AddSprite(list, 0, {-370 + i * 60.0f, -120}, {50, 44}, 0, Color::FromRgba8(90, 220, 120));

    text(U"合成大球 2048", {-400, -330}, 96, Color::White());
    text(U"Score: 12345  Zephyra", {-400, -460}, 64, Color::FromRgba8(255, 230, 120));
    text(U"红包 ¥0.30 提现", {-400, -580}, 64, Color(1, 0.3f, 0.3f, 1));
    // A 50 % canvas group: every element carries the halved alpha.
    text(U"半透明 Half", {-400, -720}, 80, Color(1, 1, 1, 0.5f));
    test::AddSprite(list, ball8, {300, -700}, {140, 140}, 0, Color(1, 1, 1, 0.5f));

    return target.Draw(list, target.FullMapping(kPixelsPerUnit));
}

TEST(GoldenScene, MatchesTheGoldenImage) {
    if (SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    test::TempDir dir;
    test::WriteSprite(dir.Path(), "Sprites/Ball/2", test::Ball(78, {240, 200, 60, 255}));
    test::WriteSprite(dir.Path(), "Sprites/Ball/8", test::Ball(78, {220, 80, 160, 255}));
    test::WriteSprite(dir.Path(), "Sprites/UI/quadrants", test::Quadrants(32));
    const Bitmap actual = RenderScene(dir.Path());
    ASSERT_EQ(actual.width, kWidth);
    ASSERT_EQ(actual.height, kHeight);

    // Font rasterisers differ a little between versions; the layout may not.
    EXPECT_TRUE(test::MatchesGolden(actual, "render_scene", {24, 0.004}));
}

} // namespace
} // namespace zp
