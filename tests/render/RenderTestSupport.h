// Shared helpers of the render tests: temporary folders with PNG fixtures, an offscreen
// software target, and draw lists built the way the UI builds them.
#pragma once

#include "platform/render/Bitmap.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlGraphics.h"
#include "platform/ui/DrawList.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace zp::test {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("zephyra-render-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

// Writes a PNG fixture for a resource path ("Sprites/Ball/2") under `root`.
inline std::filesystem::path WriteSprite(const std::filesystem::path& root, const std::string& resourcePath, const Bitmap& bitmap) {
    const std::filesystem::path file = root / (resourcePath + ".png");
    std::filesystem::create_directories(file.parent_path());
    EXPECT_TRUE(SavePng(bitmap, file)) << file;
    return file;
}

inline Bitmap Solid(int w, int h, Rgba8 color) { return Bitmap(w, h, color); }

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
inline Bitmap Quadrants(int side) {
    Bitmap b(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const bool right = x >= side / 2, bottom = y >= side / 2;
            b.Set(x, y, !bottom ? (right ? Rgba8{0, 255, 0, 255} : Rgba8{255, 0, 0, 255})
                                : (right ? Rgba8{255, 255, 255, 255} : Rgba8{0, 0, 255, 255}));
        }
    }
    return b;
}

// A shaded ball with a soft edge, like the game's number balls.
inline Bitmap Ball(int side, Rgba8 color) {
    Bitmap b(side, side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = x + 0.5f - r, dy = y + 0.5f - r;
            const float d = std::sqrt(dx * dx + dy * dy);
            const float coverage = std::clamp(r - d, 0.0f, 1.0f);
            const float light = std::clamp(1.15f - std::sqrt((dx + r * 0.3f) * (dx + r * 0.3f) + (dy + r * 0.3f) * (dy + r * 0.3f)) / (1.6f * r), 0.4f, 1.0f);
            b.Set(x, y, {static_cast<std::uint8_t>(color.r * light), static_cast<std::uint8_t>(color.g * light),
                         static_cast<std::uint8_t>(color.b * light), static_cast<std::uint8_t>(255 * coverage)});
        }
    }
    return b;
}

// A quad the way the UI draws an image: centred, sized in canvas units, rotated about its centre.
inline void AddSprite(DrawList& list, TextureId texture, Vec2 centre, Vec2 size, float degrees, Color tint,
                      Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    const Vec2 half = size * 0.5f;
    const Vec2 local[4] = {{-half.x, -half.y}, {half.x, -half.y}, {half.x, half.y}, {-half.x, half.y}};
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = centre + Vec2{local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c};
    // Corners run bottom-left, bottom-right, top-right, top-left; uv y runs down.
    const Vec2 uvs[4] = {{uvMin.x, uvMax.y}, {uvMax.x, uvMax.y}, {uvMax.x, uvMin.y}, {uvMin.x, uvMin.y}};
    list.AddQuad(texture, corners, uvs, tint);
}

// One line of text from the pen on the baseline: a quad per glyph, the way the UI lays out
// labels. Glyph pixels become `unitsPerPixel` canvas units. Returns the advance in units.
inline float AddText(DrawList& list, GraphicsServices& graphics, std::u32string_view text, Vec2 baseline, int pixelSize,
                     Color color, float unitsPerPixel = 1) {
    Vec2 pen = baseline;
    for (char32_t c : text) {
        const GlyphInfo g = graphics.Glyph(c, pixelSize);
        if (g.texture != 0 && g.size.x > 0) {
            const Vec2 min = pen + g.offset * unitsPerPixel;
            const Vec2 max = min + g.size * unitsPerPixel;
            const Vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
            const Vec2 uvs[4] = {{g.uvMin.x, g.uvMax.y}, g.uvMax, {g.uvMax.x, g.uvMin.y}, g.uvMin};
            list.AddQuad(g.texture, corners, uvs, color);
        }
        pen.x += g.advance * unitsPerPixel;
    }
    return pen.x - baseline.x;
}

// A software renderer drawing into an ARGB surface: no display needed.
class Offscreen {
public:
    Offscreen(int width, int height, SdlGraphics* graphics = nullptr) : m_width(width), m_height(height) {
        m_surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        m_sdl = m_surface ? SDL_CreateSoftwareRenderer(m_surface) : nullptr;
        if (m_sdl) m_renderer = std::make_unique<Renderer>(m_sdl, graphics);
    }
    ~Offscreen() {
        m_renderer.reset();
        if (m_sdl) SDL_DestroyRenderer(m_sdl);
        if (m_surface) SDL_FreeSurface(m_surface);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    bool Ok() const { return m_renderer != nullptr; }
    Renderer& Get() { return *m_renderer; }
    // The whole target is the canvas, one unit a pixel, canvas centre at the target's centre.
    CanvasMapping FullMapping(float pixelsPerUnit = 1) const {
        return {m_width, m_height, {0, 0, static_cast<float>(m_width), static_cast<float>(m_height)}, pixelsPerUnit};
    }
    Bitmap Draw(const DrawList& list, const CanvasMapping& mapping, Vec2 offset = {}) {
        m_renderer->Draw(list, mapping, offset);
        return m_renderer->ReadPixels();
    }
    Bitmap Draw(const DrawList& list) { return Draw(list, FullMapping()); }

private:
    int m_width, m_height;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_sdl = nullptr;
    std::unique_ptr<Renderer> m_renderer;
};

// Channel-wise closeness for readable pixel assertions.
inline ::testing::AssertionResult Near(Rgba8 actual, Rgba8 expected, int tolerance = 2) {
    auto diff = [](int a, int b) { return std::abs(a - b); };
    if (diff(actual.r, expected.r) <= tolerance && diff(actual.g, expected.g) <= tolerance &&
        diff(actual.b, expected.b) <= tolerance && diff(actual.a, expected.a) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "got (" << int(actual.r) << "," << int(actual.g) << "," << int(actual.b) << ","
                                         << int(actual.a) << ") want (" << int(expected.r) << "," << int(expected.g) << ","
                                         << int(expected.b) << "," << int(expected.a) << ") within " << tolerance;
}

} // namespace zp::test
