// Our own little raster painter for the generated pictures: premultiplied float RGBA pixels,
// shapes given as signed distance functions (anti-aliased over one pixel), gradients, blur
// and layer compositing. Coordinates are pixels, y down, pixel centres at +0.5.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct SDL_Surface;

namespace assetgen {

struct V {
    float x = 0, y = 0;
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
inline V operator*(V a, float s) { return {a.x * s, a.y * s}; }
float Length(V v);
float Dot(V a, V b);
V Rotate(V p, V centre, float radians);

// A straight (not premultiplied) colour.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 0;
};
Rgba Hex(std::uint32_t rgb, float alpha = 1);
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Lighten(Rgba c, float t);
Rgba Darken(Rgba c, float t);
Rgba WithAlpha(Rgba c, float alpha);
// Hue in turns (0..1), saturation and value 0..1.
Rgba Hsv(float hue, float saturation, float value, float alpha = 1);

// Signed distance in pixels: negative inside.
using Sdf = std::function<float(V)>;
using Paint = std::function<Rgba(V)>;

namespace sdf {
Sdf Circle(V centre, float radius);
Sdf Ellipse(V centre, float rx, float ry);
Sdf RoundBox(V centre, V half, float radius);
Sdf RotatedRoundBox(V centre, V half, float radius, float radians);
Sdf Segment(V a, V b, float radius);
Sdf Polygon(std::vector<V> points);
// An arc of a circle from angle a0 to a1 (radians, y down so positive turns clockwise), with
// round caps.
Sdf Arc(V centre, float radius, float width, float a0, float a1);
Sdf Union(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
Sdf Outline(Sdf a, float width);  // a band of `width` around the edge of a
Sdf Grow(Sdf a, float amount);    // rounds corners outward
Sdf Star(V centre, float outer, float inner, int points, float rotation);
} // namespace sdf

struct Stop {
    float at;
    Rgba colour;
};
using Stops = std::vector<Stop>;
Rgba Sample(const Stops& stops, float t);

namespace paint {
Paint Solid(Rgba c);
Paint Linear(V from, V to, Stops stops);
Paint Radial(V centre, float radius, Stops stops);
} // namespace paint

class Image {
public:
    Image() = default;
    Image(int width, int height);

    int Width() const { return m_w; }
    int Height() const { return m_h; }

    // Source-over of a straight colour with extra coverage.
    void Over(int x, int y, Rgba c, float coverage);
    void Fill(const Sdf& shape, const Paint& paint, float opacity = 1);
    void Fill(const Sdf& shape, Rgba c, float opacity = 1) { Fill(shape, paint::Solid(c), opacity); }
    // Draws another image with its top-left corner at (dx, dy).
    void Draw(const Image& layer, int dx, int dy, float opacity = 1);
    // Keeps the alpha, replaces the colour (turns a mask into a coloured shadow).
    void Recolour(Rgba c);
    void Blur(float radius);
    // Multiplies the alpha of every pixel by the coverage of `mask` (clips to a shape).
    void Clip(const Sdf& mask);
    Image Scaled(int width, int height) const;

    // Straight 8-bit RGBA of a pixel.
    void Pixel8(int x, int y, std::uint8_t out[4]) const;
    // A new RGBA32 surface; the caller frees it.
    SDL_Surface* ToSurface() const;
    // Premultiplied values, four per pixel.
    const float* Data() const { return m_px.data(); }

private:
    int m_w = 0, m_h = 0;
    std::vector<float> m_px;
};

} // namespace assetgen
