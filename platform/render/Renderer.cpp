/*
 * Draws batches of textured or plain triangles through an SDL renderer and reads the finished
 * picture back. Draw clears the target, sets clipping and maps canvas units to pixels, while
 * DrawOverlay adds a list already in pixels on top; both hand over to DrawBatches. For each batch
 * that finds the texture slot, fills the shared vertex buffer with pixel positions, and passes the
 * indices on as triangles or, where the renderer's flags ask for it, turns suitable quads into
 * rectangle copies. Triangles gathered in between wait in a shared index list, which must be
 * flushed before a copy so that the painting order holds.
 */
#include "platform/render/Renderer.h"

#include "platform/core/Log.h"
#include "platform/render/SdlGraphics.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace zp {
namespace {

// Clamps first, then rounds to nearest by adding a half before the cast: 0.5 gives 127.5 + 0.5 =
// 128, and 1.7 gives 255 rather than wrapping round.
Uint8 Channel(float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

bool SameColor(const SDL_Color& a, const SDL_Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

bool Near(float a, float b, float epsilon) { return std::fabs(a - b) <= epsilon; }

// A texture coordinate that lands on a texel boundary, as a whole texel count.
bool WholeTexels(float uv, int size, int& out) {
    // The tolerance is a thousandth of a texel, which absorbs float error: 0.25 of a 512 texel
    // side gives exactly 128 and passes, while 0.2501 gives 128.05 and fails. The rounded count is
    // stored even when the answer is false, so callers must look at the result first.
    const float texels = uv * static_cast<float>(size);
    out = static_cast<int>(std::lround(texels));
    return Near(texels, static_cast<float>(out), 1e-3f);
}

// Corners 0 + 2 = 1 + 3 for positions, texture coordinates and colours: both diagonals then
// split the quad into triangles that draw the same picture.
bool EvenParallelogram(const SDL_Vertex* q) {
    auto even = [](float a, float b, float c, float d, float epsilon) { return Near(a + c, b + d, epsilon); };
    for (int axis = 0; axis < 2; ++axis) {
        auto pos = [&](int k) { return axis == 0 ? q[k].position.x : q[k].position.y; };
        auto uv = [&](int k) { return axis == 0 ? q[k].tex_coord.x : q[k].tex_coord.y; };
        if (!even(pos(0), pos(1), pos(2), pos(3), 0.01f) || !even(uv(0), uv(1), uv(2), uv(3), 1e-5f)) return false;
    }
    auto channel = [](const SDL_Vertex& v, int c) { return c == 0 ? v.color.r : c == 1 ? v.color.g : c == 2 ? v.color.b : v.color.a; };
    for (int c = 0; c < 4; ++c) {
        // Each channel was rounded to a byte on its own, so the two diagonal sums may differ by
        // one on a quad whose colours do vary evenly.
        if (std::abs((channel(q[0], c) + channel(q[2], c)) - (channel(q[1], c) + channel(q[3], c))) > 1) return false;
    }
    return true;
}

} // namespace

Renderer::Renderer(SDL_Renderer* renderer, SdlGraphics* graphics) : m_renderer(renderer), m_graphics(graphics) {
    SDL_RendererInfo info{};
    // If the query fails, the software flag keeps its initial value. Copying rectangles follows
    // that flag, so an accelerated renderer starts out on the plain geometry path of
    // DrawBatchTriangles.
    if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) m_software = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    m_copyRectangles = m_software;
}

// Destroying an SDL renderer frees its textures too, so this object has to go before the SDL
// renderer it was given.
Renderer::~Renderer() { ReleaseTextures(); }

// Clearing the slots also forgets the failure marks and revisions, so the next use of an id looks
// it up, creates it and uploads it afresh.
void Renderer::ReleaseTextures() {
    for (Slot& slot : m_slots) {
        if (slot.texture) SDL_DestroyTexture(slot.texture);
    }
    m_slots.clear();
}

// Gives the slot for a texture id, creating the SDL texture on first use and uploading again only
// when the source's revision has changed. The pointer leads into a vector that may grow on a later
// call with a higher id, so it must not be kept beyond the current batch. Null means the batch
// cannot be drawn.
Renderer::Slot* Renderer::TextureFor(TextureId id) {
    if (id <= 0 || !m_graphics) return nullptr;
    if (static_cast<std::size_t>(id) >= m_slots.size()) m_slots.resize(static_cast<std::size_t>(id) + 1);
    Slot& slot = m_slots[static_cast<std::size_t>(id)];
    if (slot.failed) return nullptr;
    const TexturePixels pixels = m_graphics->Texture(id);
    if (!pixels.surface) {
        Log::Error("Renderer: texture " + std::to_string(id) + " is unknown; its triangles are skipped");
        // The mark sticks until the slots are released, so a bad id is logged once instead of
        // every frame.
        slot.failed = true;
        return nullptr;
    }
    if (slot.texture && slot.revision == pixels.revision) return &slot;
    if (!slot.texture) {
        // The texture takes the surface's own pixel format, so the upload below can hand over the
        // rows as they are, without conversion.
        slot.texture = SDL_CreateTexture(m_renderer, pixels.surface->format->format, SDL_TEXTUREACCESS_STATIC,
                                         pixels.surface->w, pixels.surface->h);
        if (!slot.texture) {
            Log::Error("Renderer: cannot make texture " + std::to_string(id) + ": " + SDL_GetError());
            slot.failed = true;
            return nullptr;
        }
        slot.width = pixels.surface->w;
        slot.height = pixels.surface->h;
        slot.modulation = {};
        // Sprites and glyph pages hold straight (not premultiplied) alpha.
        SDL_SetTextureBlendMode(slot.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(slot.texture, m_linearFiltering ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    }
    SDL_UpdateTexture(slot.texture, nullptr, pixels.surface->pixels, pixels.surface->pitch);
    slot.revision = pixels.revision;
    ++m_stats.textureUploads;
    return &slot;
}

// The slot remembers what SDL was last told, which saves repeated calls. Any change of a texture's
// modulation has to go through here, or the remembered value no longer matches and a needed call
// is skipped.
void Renderer::SetModulation(Slot& slot, Modulation modulation) {
    if (slot.modulation == modulation) return;
    SDL_SetTextureColorMod(slot.texture, modulation.r, modulation.g, modulation.b);
    SDL_SetTextureAlphaMod(slot.texture, modulation.a);
    slot.modulation = modulation;
}

// Draws the triangles gathered so far from the current vertex buffer and empties the list; the
// vertices stay for the rest of the batch. It resets the texture's modulation, so a copy must set
// its own colour after flushing.
void Renderer::FlushTriangles(Slot* slot) {
    if (m_triangles.empty()) return;
    // Triangles take their colour from the vertices alone.
    if (slot) SetModulation(*slot, {});
    SDL_RenderGeometry(m_renderer, slot ? slot->texture : nullptr, m_vertices.data(), static_cast<int>(m_vertices.size()),
                       m_triangles.data(), static_cast<int>(m_triangles.size()));
    m_triangles.clear();
}

// A quad of one colour that is a rectangle on screen, possibly turned, with its texture
// mapped straight onto it, is drawn as a (rotated, flipped) copy of a texture rectangle.
bool Renderer::DrawQuadAsCopy(const SDL_Vertex* q, Slot* slot) {
    // False means that nothing was drawn and the caller must fall back to triangles. True means
    // the quad is dealt with, which includes quads that leave no mark. Every test that can refuse
    // comes before the flush, so a refusal leaves the gathered triangles untouched.
    const SDL_Color color = q[0].color;
    if (!SameColor(color, q[1].color) || !SameColor(color, q[2].color) || !SameColor(color, q[3].color)) return false;
    if (color.a == 0) return true;  // invisible either way
    const float ex = q[1].position.x - q[0].position.x, ey = q[1].position.y - q[0].position.y;  // bottom edge
    const float fx = q[2].position.x - q[1].position.x, fy = q[2].position.y - q[1].position.y;  // right edge
    const float w = std::hypot(ex, ey), h = std::hypot(fx, fy);
    if (w < 1e-3f || h < 1e-3f) return false;
    if (!Near(q[3].position.x, q[0].position.x + fx, 0.01f) || !Near(q[3].position.y, q[0].position.y + fy, 0.01f)) return false;
    // The dot product divided by both lengths is the cosine of the corner, so a limit of 0.001
    // admits about 0.06 degrees away from a right angle.
    if (std::fabs(ex * fx + ey * fy) > 1e-3f * w * h) return false;  // not square-cornered
    const float cx = (q[0].position.x + q[2].position.x) * 0.5f, cy = (q[0].position.y + q[2].position.y) * 0.5f;

    if (!slot) {
        // Plain fills: only when lined up with the pixel grid.
        const bool aligned = (Near(ey, 0, 1e-3f) && Near(fx, 0, 1e-3f)) || (Near(ex, 0, 1e-3f) && Near(fy, 0, 1e-3f));
        if (!aligned) return false;
        FlushTriangles(slot);
        // One of the two edges is horizontal and the other vertical, in either order, so adding
        // their absolute parts gives the extent on each axis even for a quarter turn.
        const float halfW = (std::fabs(ex) + std::fabs(fx)) * 0.5f, halfH = (std::fabs(ey) + std::fabs(fy)) * 0.5f;
        // Rounded edges select the pixels whose centres lie inside: 10.3 to 12.6 becomes 10 to 13,
        // the pixels centred on 10.5, 11.5 and 12.5. A sliver from 10.6 to 11.4 becomes 11 to 11
        // and is dropped below.
        const float left = std::round(cx - halfW), right = std::round(cx + halfW);
        const float top = std::round(cy - halfH), bottom = std::round(cy + halfH);
        if (right <= left || bottom <= top) return true;  // covers no pixel centre
        const SDL_FRect rect{left, top, right - left, bottom - top};
        SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(m_renderer, color.r, color.g, color.b, color.a);
        SDL_RenderFillRectF(m_renderer, &rect);
        ++m_stats.copies;
        return true;
    }

    // u runs along the bottom edge only, v along the right edge only.
    const SDL_FPoint* uv[4] = {&q[0].tex_coord, &q[1].tex_coord, &q[2].tex_coord, &q[3].tex_coord};
    if (!Near(uv[0]->y, uv[1]->y, 1e-6f) || !Near(uv[3]->y, uv[2]->y, 1e-6f) || !Near(uv[1]->x, uv[2]->x, 1e-6f) ||
        !Near(uv[0]->x, uv[3]->x, 1e-6f)) {
        return false;
    }
    int u0, u1, v0, v1;
    if (!WholeTexels(std::min(uv[0]->x, uv[1]->x), slot->width, u0) || !WholeTexels(std::max(uv[0]->x, uv[1]->x), slot->width, u1) ||
        !WholeTexels(std::min(uv[0]->y, uv[3]->y), slot->height, v0) || !WholeTexels(std::max(uv[0]->y, uv[3]->y), slot->height, v1)) {
        return false;
    }
    // A copy needs a source rectangle that is not empty and lies inside the texture; coordinates
    // beyond its edges are left to the triangles.
    if (u1 <= u0 || v1 <= v0 || u0 < 0 || v0 < 0 || u1 > slot->width || v1 > slot->height) return false;

    // Pixel rows run down, so "up" along the quad is the bottom edge turned a quarter back.
    const bool upright = fx * ey - fy * ex > 0;
    const bool flipH = uv[0]->x > uv[1]->x;
    const bool flipV = upright ? uv[3]->y > uv[0]->y : uv[0]->y > uv[3]->y;
    // With y running down, a positive angle turns clockwise, as SDL's rotated copy expects: a
    // bottom edge of (0, 10) gives 90 degrees.
    const double angle = std::atan2(ey, ex) * (180.0 / 3.14159265358979323846);

    // Earlier triangles of the batch lie beneath this quad and need neutral modulation, so they
    // are drawn before the quad's colour is set.
    FlushTriangles(slot);
    SetModulation(*slot, {color.r, color.g, color.b, color.a});
    const SDL_Rect src{u0, v0, u1 - u0, v1 - v0};
    if (std::fabs(angle) < 1e-3 && !flipH && !flipV) {
        const float left = std::round(cx - w * 0.5f), top = std::round(cy - h * 0.5f);
        // Rounding both edges could stretch such a quad: a width of 8.005 from 10.496 to 18.501
        // would become 10 to 19, nine pixels for eight texels.
        if (Near(w, static_cast<float>(src.w), 0.01f) && Near(h, static_cast<float>(src.h), 0.01f)) {
            // A texel a pixel (glyphs at their own size): keep it so, only the place rounds.
            const SDL_FRect dst{left, top, static_cast<float>(src.w), static_cast<float>(src.h)};
            SDL_RenderCopyF(m_renderer, slot->texture, &src, &dst);
        } else {
            // Edges rounded the way triangles cover pixel centres.
            const float right = std::round(cx + w * 0.5f), bottom = std::round(cy + h * 0.5f);
            if (right > left && bottom > top) {
                const SDL_FRect dst{left, top, right - left, bottom - top};
                SDL_RenderCopyF(m_renderer, slot->texture, &src, &dst);
            }
        }
    } else {
        // The rectangle is given as it would lie unturned about the quad's centre; with no pivot
        // passed, SDL turns it about that same centre.
        const SDL_FRect dst{cx - w * 0.5f, cy - h * 0.5f, w, h};
        const int flip = (flipH ? SDL_FLIP_HORIZONTAL : 0) | (flipV ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyExF(m_renderer, slot->texture, &src, &dst, angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    }
    ++m_stats.copies;
    return true;
}

// Without copies or the software renderer, the batch goes out in one call, less the triangles out
// of view. Otherwise the indices are walked in order, quads are recognised and drawn as copies
// where possible, and the rest gathers in m_triangles until a copy or the end of the batch flushes
// it.
void Renderer::DrawBatchTriangles(const DrawBatch& batch, Slot* slot) {
    const std::vector<int>& idx = batch.indices;
    const int count = static_cast<int>(m_vertices.size());
    auto valid = [count](int k) { return k >= 0 && k < count; };
    if (!m_copyRectangles && !m_software) {
        if (slot) SetModulation(*slot, {});
        // Hidden panels parked off screen still write their meshes; what lies wholly outside
        // is not handed on.
        m_triangles.clear();
        bool culled = false;
        for (std::size_t i = 0; i + 3 <= idx.size(); i += 3) {
            // Outside reads the vertex buffer without checking, so the indices are tested before
            // it is called.
            if (valid(idx[i]) && valid(idx[i + 1]) && valid(idx[i + 2]) && Outside(idx[i], idx[i + 1], idx[i + 2])) {
                culled = true;
                continue;
            }
            m_triangles.insert(m_triangles.end(), idx.begin() + static_cast<std::ptrdiff_t>(i), idx.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
        const std::vector<int>& drawn = culled ? m_triangles : idx;
        if (!drawn.empty()) {
            SDL_RenderGeometry(m_renderer, slot ? slot->texture : nullptr, m_vertices.data(), count, drawn.data(),
                               static_cast<int>(drawn.size()));
        }
        m_triangles.clear();
        return;
    }
    m_triangles.clear();
    std::size_t i = 0;
    while (i + 3 <= idx.size()) {
        // The draw list writes quads as (b, b+1, b+2) (b, b+2, b+3).
        if (i + 6 <= idx.size()) {
            // With b = 4 the six indices must read 4, 5, 6, 4, 6, 7. Anything else advances by one
            // triangle, and the search for a quad starts again there.
            const int b = idx[i];
            const bool quad = b >= 0 && b + 3 < count && idx[i + 1] == b + 1 && idx[i + 2] == b + 2 && idx[i + 3] == b &&
                              idx[i + 4] == b + 2 && idx[i + 5] == b + 3;
            if (quad) {
                const SDL_Vertex* q = &m_vertices[static_cast<std::size_t>(b)];
                if (Outside(b, b + 1, b + 2) && Outside(b, b + 2, b + 3)) {
                    i += 6;  // wholly off the visible part
                    continue;
                }
                if (!m_copyRectangles || !DrawQuadAsCopy(q, slot)) {
                    // SDL's software renderer turns a rectangle split along (b, b+2) into a
                    // copy of its own and gets texture parts and quarter turns wrong. Split
                    // along the other diagonal it draws the triangles as they are, and where
                    // everything varies evenly over a parallelogram the picture is the same.
                    if (m_software && EvenParallelogram(q)) {
                        m_triangles.insert(m_triangles.end(), {b, b + 1, b + 3, b + 1, b + 2, b + 3});
                    } else {
                        m_triangles.insert(m_triangles.end(), idx.begin() + static_cast<std::ptrdiff_t>(i),
                                           idx.begin() + static_cast<std::ptrdiff_t>(i + 6));
                    }
                }
                i += 6;
                continue;
            }
        }
        if (!(valid(idx[i]) && valid(idx[i + 1]) && valid(idx[i + 2]) && Outside(idx[i], idx[i + 1], idx[i + 2]))) {
            m_triangles.insert(m_triangles.end(), idx.begin() + static_cast<std::ptrdiff_t>(i), idx.begin() + static_cast<std::ptrdiff_t>(i + 3));
        }
        i += 3;
    }
    FlushTriangles(slot);
}

void Renderer::Draw(const DrawList& list, const CanvasMapping& mapping, Vec2 offset) {
    // The counts start over here and not in DrawOverlay, so overlays drawn afterwards add to the
    // same frame's figures.
    m_stats = {};
    const ScreenRect& vp = mapping.viewport;
    const float height = static_cast<float>(mapping.targetHeight);
    // The viewport is measured from the bottom of the target and SDL's rectangle from the top:
    // with a target 960 high, a viewport at 40 that is 900 high starts at row 20.
    SDL_Rect clip{static_cast<int>(std::lround(vp.x)), static_cast<int>(std::lround(height - (vp.y + vp.height))),
                  static_cast<int>(std::lround(vp.width)), static_cast<int>(std::lround(vp.height))};
    const bool fullTarget = clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= mapping.targetWidth &&
                            clip.y + clip.h >= mapping.targetHeight;

    SDL_RenderSetClipRect(m_renderer, nullptr);
    // The fill of the viewport below must replace what is there, alpha included, instead of
    // blending with it.
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    const Color& c = m_clearColor;
    if (fullTarget) {
        SDL_SetRenderDrawColor(m_renderer, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
        SDL_RenderClear(m_renderer);
    } else {
        // The whole target goes black first, which leaves bars around the viewport; the clip set
        // afterwards keeps the content out of them.
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        SDL_SetRenderDrawColor(m_renderer, Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a));
        SDL_RenderFillRect(m_renderer, &clip);
        SDL_RenderSetClipRect(m_renderer, &clip);
    }

    // Canvas (origin at the centre, y up) to target pixels (origin top-left, y down).
    const float ppu = mapping.pixelsPerUnit;
    // The offset is rounded to whole pixels, so shifted content keeps its alignment with the pixel
    // grid. It moves the drawing only; the cleared area and the clip stay in place.
    const float originX = vp.x + vp.width * 0.5f + std::round(offset.x);
    const float originY = height - (vp.y + vp.height * 0.5f + std::round(offset.y));
    const PixelRect visible{static_cast<float>(std::max(0, clip.x)), static_cast<float>(std::max(0, clip.y)),
                            static_cast<float>(std::min(clip.x + clip.w, mapping.targetWidth) - std::max(0, clip.x)),
                            static_cast<float>(std::min(clip.y + clip.h, mapping.targetHeight) - std::max(0, clip.y))};
    // The negative vertical scale turns y over: with the origin at (270, 480) and half a pixel per
    // unit, the canvas point (10, 20) lands on (275, 470).
    DrawBatches(list, originX, originY, ppu, -ppu, visible);
    SDL_RenderSetClipRect(m_renderer, nullptr);
}

void Renderer::DrawOverlay(const DrawList& list) {
    // Above whatever the target holds, over the whole target, bars included.
    SDL_RenderSetClipRect(m_renderer, nullptr);
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0) w = h = 1 << 20;  // unknown: nothing is left out
    // Overlay lists are already in target pixels with y running down, hence the zero origin and
    // unit scale.
    DrawBatches(list, 0, 0, 1, 1, {0, 0, static_cast<float>(w), static_cast<float>(h)});
}

// True only if all three corners lie beyond the same edge of the visible area. A triangle that
// passes diagonally by a corner may be kept, which costs time but never loses a visible one.
bool Renderer::Outside(int a, int b, int c) const {
    const SDL_FPoint& p = m_vertices[static_cast<std::size_t>(a)].position;
    const SDL_FPoint& q = m_vertices[static_cast<std::size_t>(b)].position;
    const SDL_FPoint& r = m_vertices[static_cast<std::size_t>(c)].position;
    const PixelRect& v = m_visible;
    return (p.x < v.x && q.x < v.x && r.x < v.x) || (p.y < v.y && q.y < v.y && r.y < v.y) ||
           (p.x > v.x + v.w && q.x > v.x + v.w && r.x > v.x + v.w) || (p.y > v.y + v.h && q.y > v.y + v.h && r.y > v.y + v.h);
}

void Renderer::DrawBatches(const DrawList& list, float originX, float originY, float scaleX, float scaleY, const PixelRect& visible) {
    // Widened by a pixel on each side, so a 540 by 960 area runs from -1 to 541 and from -1 to
    // 961, and triangles that just touch the border are kept.
    m_visible = {visible.x - 1, visible.y - 1, visible.w + 2, visible.h + 2};
    for (const DrawBatch& batch : list.Batches()) {
        if (batch.indices.empty() || batch.vertices.empty()) continue;
        Slot* slot = nullptr;
        if (batch.texture != 0) {
            slot = TextureFor(batch.texture);
            if (!slot) continue;
        }
        // The buffer holds one batch at a time, because indices count from the start of their own
        // batch.
        m_vertices.resize(batch.vertices.size());
        for (std::size_t i = 0; i < batch.vertices.size(); ++i) {
            const UiVertex& v = batch.vertices[i];
            SDL_Vertex& out = m_vertices[i];
            out.position.x = originX + v.position.x * scaleX;
            out.position.y = originY + v.position.y * scaleY;
            out.color = {Channel(v.color.r), Channel(v.color.g), Channel(v.color.b), Channel(v.color.a)};
            out.tex_coord.x = v.uv.x;
            out.tex_coord.y = v.uv.y;
        }
        // Geometry without a texture follows the renderer's draw blend mode, which Draw has set to
        // none for clearing; without this, translucent fills would overwrite what lies below.
        if (!slot) SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
        DrawBatchTriangles(batch, slot);
        ++m_stats.batches;
        // Counts what the batch holds, including triangles later left out as not visible.
        m_stats.triangles += static_cast<int>(batch.indices.size() / 3);
    }
}

// Reads the whole target into tightly packed rows of four bytes a pixel, and gives an empty bitmap
// on failure. In a window this has to happen before presenting, since SDL does not keep the back
// buffer's content afterwards.
Bitmap Renderer::ReadPixels() const {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return {};
    Bitmap image(w, h);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, image.rgba.data(), w * 4) != 0) {
        Log::Error(std::string("Renderer: cannot read the frame's pixels: ") + SDL_GetError());
        return {};
    }
    return image;
}

} // namespace zp
