/*
 * Paints anti-aliased pictures in floating point on the CPU. Shapes are functions from a point to
 * a signed distance and paints are functions from a point to a colour; small factories build both,
 * and shapes nest freely because each combinator captures its operands by value. Image evaluates
 * them at pixel centres, turns distance into coverage and composites the result over its
 * premultiplied pixels, either one straight colour at a time or a whole layer. Pixel8 divides the
 * alpha out again for 8-bit output, and ToSurface uses it to fill an SDL surface.
 */
#include "tools/assetgen/Canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {
constexpr float kPi = 3.14159265358979f;
float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

float Length(V v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(V a, V b) { return a.x * b.x + a.y * b.y; }
// Turns p about c. With y pointing down a positive angle looks clockwise: (1, 0) turned about the
// origin by a quarter turn becomes (0, 1), which is below.
V Rotate(V p, V c, float a) {
    const float s = std::sin(a), k = std::cos(a);
    const V d = p - c;
    return {c.x + d.x * k - d.y * s, c.y + d.x * s + d.y * k};
}

Rgba Hex(std::uint32_t rgb, float alpha) {
    return {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(rgb & 0xFF) / 255.0f, alpha};
}
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgba Lighten(Rgba c, float t) { return Mix(c, Rgba{1, 1, 1, c.a}, t); }
Rgba Darken(Rgba c, float t) { return Mix(c, Rgba{0, 0, 0, c.a}, t); }
Rgba WithAlpha(Rgba c, float alpha) {
    c.a = alpha;
    return c;
}
Rgba Hsv(float h, float s, float v, float alpha) {
    // Wraps the hue into one turn, so 1.25 and -0.75 both mean 0.25. i then picks one of six
    // sectors and f is the position inside it: hue 0.25 gives i = 1 and f = 0.5.
    h = h - std::floor(h);
    const float i = std::floor(h * 6);
    const float f = h * 6 - i;
    const float p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    switch (static_cast<int>(i) % 6) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
    }
}

namespace sdf {
Sdf Circle(V c, float r) {
    return [=](V p) { return Length(p - c) - r; };
}
Sdf Ellipse(V c, float rx, float ry) {
    return [=](V p) {
        const V q = p - c;
        const float k0 = Length({q.x / rx, q.y / ry});
        const float k1 = Length({q.x / (rx * rx), q.y / (ry * ry)});
        // At the centre both lengths are zero and the quotient below would be 0/0; the depth there
        // is the smaller radius. Elsewhere the value is an estimate scaled by the gradient, good
        // near the edge, where coverage is decided.
        if (k1 <= 1e-6f) return -std::min(rx, ry);
        return k0 * (k0 - 1) / k1;
    };
}
Sdf RoundBox(V c, V half, float r) {
    return [=](V p) {
        // Folds the plane into one quadrant and measures from the box shrunk by r; subtracting r
        // at the end brings the sides back out with round corners, as long as r stays within the
        // smaller half size.
        const float qx = std::fabs(p.x - c.x) - half.x + r;
        const float qy = std::fabs(p.y - c.y) - half.y + r;
        return Length({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}
Sdf RotatedRoundBox(V c, V half, float r, float a) {
    Sdf box = RoundBox(c, half, r);
    return [=](V p) { return box(Rotate(p, c, -a)); };
}
Sdf Segment(V a, V b, float r) {
    return [=](V p) {
        const V pa = p - a, ba = b - a;
        const float len2 = Dot(ba, ba);
        // Two equal end points leave len2 at 0; h = 0 then makes the shape a disc round a.
        const float h = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
        return Length(pa - ba * h) - r;
    };
}
Sdf Polygon(std::vector<V> v) {
    return [v = std::move(v)](V p) {
        // Needs at least one point, since v[0] is read straight away. d keeps the smallest squared
        // distance to an edge, so one root at the end is enough, and s flips at each edge crossed
        // by a horizontal ray from p, which leaves it negative inside. The outline closes itself,
        // because j starts at the last point.
        const std::size_t n = v.size();
        float d = Dot(p - v[0], p - v[0]);
        float s = 1;
        for (std::size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            const V e = v[j] - v[i];
            const V w = p - v[i];
            const float ee = Dot(e, e);
            const V b = w - e * (ee > 0 ? std::clamp(Dot(w, e) / ee, 0.0f, 1.0f) : 0.0f);
            d = std::min(d, Dot(b, b));
            const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
Sdf Arc(V c, float r, float width, float a0, float a1) {
    const V e0 = c + V{std::cos(a0), std::sin(a0)} * r;
    const V e1 = c + V{std::cos(a1), std::sin(a1)} * r;
    const float span = a1 - a0;
    return [=](V p) {
        const V q = p - c;
        float delta = std::atan2(q.y, q.x) - a0;
        // Brings the angle into one full turn past a0, so arcs across the seam of atan2 work: with
        // a0 = 2.8 a sample at -3.0 gives -5.8, which becomes 0.48 and lies within a span of 0.7.
        delta -= 2 * kPi * std::floor(delta / (2 * kPi));
        if (delta <= span) return std::fabs(Length(q) - r) - width * 0.5f;
        return std::min(Length(p - e0), Length(p - e1)) - width * 0.5f;
    };
}
Sdf Union(Sdf a, Sdf b) {
    return [=](V p) { return std::min(a(p), b(p)); };
}
Sdf Subtract(Sdf a, Sdf b) {
    return [=](V p) { return std::max(a(p), -b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
    return [=](V p) { return std::max(a(p), b(p)); };
}
Sdf Outline(Sdf a, float width) {
    return [=](V p) { return std::fabs(a(p)) - width * 0.5f; };
}
Sdf Grow(Sdf a, float amount) {
    return [=](V p) { return a(p) - amount; };
}
Sdf Star(V c, float outer, float inner, int points, float rotation) {
    // Outer and inner corners alternate, starting with an outer one at `rotation`; five points
    // make ten corners 36 degrees apart.
    std::vector<V> pts;
    for (int i = 0; i < points * 2; ++i) {
        const float a = rotation + static_cast<float>(i) * kPi / static_cast<float>(points);
        const float r = (i % 2 == 0) ? outer : inner;
        pts.push_back(c + V{std::cos(a), std::sin(a)} * r);
    }
    return Polygon(std::move(pts));
}
} // namespace sdf

Rgba Sample(const Stops& stops, float t) {
    // Stops must be sorted by position; values before the first or after the last take that stop's
    // colour.
    if (stops.empty()) return {};
    if (t <= stops.front().at) return stops.front().colour;
    for (std::size_t i = 1; i < stops.size(); ++i) {
        if (t <= stops[i].at) {
            const float span = stops[i].at - stops[i - 1].at;
            const float f = span > 0 ? (t - stops[i - 1].at) / span : 1.0f;
            // Smooth between stops so gradients show no bands at the joins.
            return Mix(stops[i - 1].colour, stops[i].colour, f * f * (3 - 2 * f));
        }
    }
    return stops.back().colour;
}

namespace paint {
Paint Solid(Rgba c) {
    return [=](V) { return c; };
}
Paint Linear(V from, V to, Stops stops) {
    const V d = to - from;
    const float len2 = std::max(Dot(d, d), 1e-6f);
    return [=, stops = std::move(stops)](V p) { return Sample(stops, Dot(p - from, d) / len2); };
}
Paint Radial(V c, float radius, Stops stops) {
    return [=, stops = std::move(stops)](V p) { return Sample(stops, Length(p - c) / radius); };
}
} // namespace paint

Image::Image(int width, int height) : m_w(width), m_h(height), m_px(static_cast<std::size_t>(width * height) * 4, 0.0f) {}

void Image::Over(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= m_w || y >= m_h) return;
    const float a = Clamp01(c.a) * Clamp01(coverage);
    if (a <= 0) return;
    // The incoming colour is straight, so it is multiplied by a here; the pixel below is already
    // premultiplied and only loses its covered share.
    float* p = &m_px[static_cast<std::size_t>(y * m_w + x) * 4];
    const float keep = 1 - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Image::Fill(const Sdf& shape, const Paint& paint, float opacity) {
    for (int y = 0; y < m_h; ++y) {
        for (int x = 0; x < m_w; ++x) {
            const V p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            // A pixel centre on the edge gets 0.5, half a pixel inside gets 1 and half a pixel
            // outside 0, so the edge fades over one pixel.
            const float cov = Clamp01(0.5f - shape(p));
            if (cov <= 0) continue;
            Over(x, y, paint(p), cov * opacity);
        }
    }
}

void Image::Draw(const Image& layer, int dx, int dy, float opacity) {
    for (int y = 0; y < layer.m_h; ++y) {
        const int ty = y + dy;
        if (ty < 0 || ty >= m_h) continue;
        for (int x = 0; x < layer.m_w; ++x) {
            const int tx = x + dx;
            if (tx < 0 || tx >= m_w) continue;
            // Layer pixels are premultiplied, so opacity scales colour and alpha alike and the
            // colour is not multiplied by its alpha again.
            const float* s = &layer.m_px[static_cast<std::size_t>(y * layer.m_w + x) * 4];
            const float a = s[3] * opacity;
            if (a <= 0) continue;
            float* p = &m_px[static_cast<std::size_t>(ty * m_w + tx) * 4];
            const float keep = 1 - a;
            for (int k = 0; k < 3; ++k) p[k] = s[k] * opacity + p[k] * keep;
            p[3] = a + p[3] * keep;
        }
    }
}

void Image::Recolour(Rgba c) {
    for (std::size_t i = 0; i < m_px.size(); i += 4) {
        const float a = m_px[i + 3] * c.a;
        m_px[i] = c.r * a;
        m_px[i + 1] = c.g * a;
        m_px[i + 2] = c.b * a;
        m_px[i + 3] = a;
    }
}

void Image::Blur(float radius) {
    // The box reaches k pixels each way, at least 1, and three rounds of it come close to a
    // Gaussian. Radius 3 gives k = 2, a five-pixel box and a total reach of 6. The image does not
    // grow and outside counts as empty, so shapes near the border fade there.
    const int k = std::max(1, static_cast<int>(std::lround(radius * 0.8f)));
    std::vector<float> tmp(m_px.size());
    auto pass = [&](bool horizontal) {
        const int len = horizontal ? m_w : m_h;
        const int lines = horizontal ? m_h : m_w;
        for (int line = 0; line < lines; ++line) {
            for (int c = 0; c < 4; ++c) {
                auto at = [&](int i) -> float {
                    if (i < 0 || i >= len) return 0.0f;
                    const int x = horizontal ? i : line, y = horizontal ? line : i;
                    return m_px[static_cast<std::size_t>(y * m_w + x) * 4 + static_cast<std::size_t>(c)];
                };
                float sum = 0;
                for (int i = -k; i <= k; ++i) sum += at(i);
                for (int i = 0; i < len; ++i) {
                    const int x = horizontal ? i : line, y = horizontal ? line : i;
                    tmp[static_cast<std::size_t>(y * m_w + x) * 4 + static_cast<std::size_t>(c)] =
                        sum / static_cast<float>(2 * k + 1);
                    // Slides the window by one: the entering pixel is added and the leaving one
                    // dropped, so the cost does not depend on k.
                    sum += at(i + k + 1) - at(i - k);
                }
            }
        }
        // at reads m_px while tmp is written; the swap makes this pass's result the input of the
        // next.
        m_px.swap(tmp);
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
}

void Image::Clip(const Sdf& mask) {
    for (int y = 0; y < m_h; ++y) {
        for (int x = 0; x < m_w; ++x) {
            const float cov = Clamp01(0.5f - mask({static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f}));
            float* p = &m_px[static_cast<std::size_t>(y * m_w + x) * 4];
            for (int c = 0; c < 4; ++c) p[c] *= cov;
        }
    }
}

Image Image::Scaled(int width, int height) const {
    // Width and height must be at least 1. Each target pixel averages nx by ny bilinear samples
    // spread over its footprint: 160 to 100 gives sx = 1.6 and 2 by 2 samples. Averaging
    // premultiplied values keeps transparent pixels from tinting the edges.
    Image out(width, height);
    const float sx = static_cast<float>(m_w) / static_cast<float>(width);
    const float sy = static_cast<float>(m_h) / static_cast<float>(height);
    const int nx = std::max(1, static_cast<int>(std::ceil(sx)));
    const int ny = std::max(1, static_cast<int>(std::ceil(sy)));
    auto texel = [&](int x, int y, int c) {
        x = std::clamp(x, 0, m_w - 1);
        y = std::clamp(y, 0, m_h - 1);
        return m_px[static_cast<std::size_t>(y * m_w + x) * 4 + static_cast<std::size_t>(c)];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int j = 0; j < ny; ++j) {
                for (int i = 0; i < nx; ++i) {
                    const float fx = (static_cast<float>(x) + (static_cast<float>(i) + 0.5f) / nx) * sx - 0.5f;
                    const float fy = (static_cast<float>(y) + (static_cast<float>(j) + 0.5f) / ny) * sy - 0.5f;
                    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
                    const float tx = fx - static_cast<float>(x0), ty = fy - static_cast<float>(y0);
                    for (int c = 0; c < 4; ++c) {
                        const float top = texel(x0, y0, c) * (1 - tx) + texel(x0 + 1, y0, c) * tx;
                        const float bottom = texel(x0, y0 + 1, c) * (1 - tx) + texel(x0 + 1, y0 + 1, c) * tx;
                        acc[c] += top * (1 - ty) + bottom * ty;
                    }
                }
            }
            float* p = &out.m_px[static_cast<std::size_t>(y * width + x) * 4];
            for (int c = 0; c < 4; ++c) p[c] = acc[c] / static_cast<float>(nx * ny);
        }
    }
    return out;
}

void Image::Pixel8(int x, int y, std::uint8_t out[4]) const {
    const float* p = &m_px[static_cast<std::size_t>(y * m_w + x) * 4];
    const float a = Clamp01(p[3]);
    for (int c = 0; c < 3; ++c) {
        // Undoes the premultiplication; a fully transparent pixel has no colour to recover and
        // becomes 0.
        const float v = a > 0 ? Clamp01(p[c] / a) : 0.0f;
        out[c] = static_cast<std::uint8_t>(std::lround(v * 255.0f));
    }
    out[3] = static_cast<std::uint8_t>(std::lround(a * 255.0f));
}

SDL_Surface* Image::ToSurface() const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, m_w, m_h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return nullptr;
    auto* base = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < m_h; ++y) {
        // Rows step by pitch, which may be larger than four bytes times the width.
        std::uint8_t* row = base + static_cast<std::ptrdiff_t>(y) * s->pitch;
        for (int x = 0; x < m_w; ++x) Pixel8(x, y, row + x * 4);
    }
    return s;
}

} // namespace assetgen
