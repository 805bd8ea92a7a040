// Draws a UI draw list with an SDL renderer: canvas units mapped to the target's pixels,
// black bars around the canvas, textures made lazily from the graphics' surfaces.
#pragma once

#include "platform/render/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/UiSystem.h"

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;
struct SDL_Color;

namespace zp {

class SdlGraphics;

// Where the canvas lies on the target. The canvas centre sits at the viewport centre.
struct CanvasMapping {
    int targetWidth = 0;   // pixels
    int targetHeight = 0;
    ScreenRect viewport;   // pixels, origin bottom-left, y up
    float pixelsPerUnit = 1;
};

struct RenderStats {
    int batches = 0;
    int triangles = 0;
    int textureUploads = 0;  // textures made or re-uploaded during the frame
    int copies = 0;          // quads drawn as rectangle copies (software renderer)
};

class Renderer {
public:
    // Neither the SDL renderer nor the graphics are owned; both must outlive this.
    Renderer(SDL_Renderer* renderer, SdlGraphics* graphics);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Fills the canvas area before anything is drawn; the bars outside it stay black.
    void SetClearColor(Color color) { m_clearColor = color; }
    Color ClearColor() const { return m_clearColor; }
    // Bilinear sampling of textures (accelerated renderers); nearest otherwise.
    void SetLinearFiltering(bool linear) { m_linearFiltering = linear; }
    // Whether quads that are rectangles on screen are drawn as texture copies instead of
    // triangles. On by default for the software renderer, whose copies are much faster.
    void SetRectangleCopies(bool enabled) { m_copyRectangles = enabled; }
    bool RectangleCopies() const { return m_copyRectangles; }

    // Draws one frame onto the target, clipped to the viewport. `offset` moves the content
    // (not the bars) by whole pixels, x right and y up: the shake of a vibration.
    void Draw(const DrawList& list, const CanvasMapping& mapping, Vec2 offset = {});
    // Draws a list whose positions are target pixels (origin top-left, y down) on top of
    // what the target holds, without clearing or clipping: the screen overlays. Its batches
    // add to the frame's stats.
    void DrawOverlay(const DrawList& list);
    // What the target holds now, as RGBA rows from the top.
    Bitmap ReadPixels() const;

    const RenderStats& LastStats() const { return m_stats; }
    // Drops every texture made so far; they are made again when next drawn.
    void ReleaseTextures();

private:
    struct Modulation {
        std::uint8_t r = 255, g = 255, b = 255, a = 255;
        bool operator==(const Modulation&) const = default;
    };
    struct Slot {
        SDL_Texture* texture = nullptr;
        std::uint64_t revision = 0;
        int width = 0, height = 0;
        Modulation modulation;  // last set on the texture
        bool failed = false;
    };

    struct PixelRect {
        float x = 0, y = 0, w = 0, h = 0;  // target pixels, origin top-left
    };

    Slot* TextureFor(TextureId id);
    // Target position = origin + vertex position * scale, per axis. Triangles wholly outside
    // `visible` (target pixels) are left out: they would not touch a pixel.
    void DrawBatches(const DrawList& list, float originX, float originY, float scaleX, float scaleY, const PixelRect& visible);
    bool Outside(int a, int b, int c) const;
    void DrawBatchTriangles(const DrawBatch& batch, Slot* slot);
    bool DrawQuadAsCopy(const SDL_Vertex* quad, Slot* slot);
    void FlushTriangles(Slot* slot);
    void SetModulation(Slot& slot, Modulation modulation);

    SDL_Renderer* m_renderer;
    SdlGraphics* m_graphics;
    Color m_clearColor = Color::Black();
    bool m_linearFiltering = false;
    // The software renderer fills textured triangles pixel by pixel, several times slower
    // than its blitters; there, quads that are rectangles on screen are drawn as copies.
    bool m_copyRectangles = false;
    bool m_software = false;
    std::vector<Slot> m_slots;           // by texture id
    std::vector<SDL_Vertex> m_vertices;  // reused from frame to frame
    std::vector<int> m_triangles;        // indices waiting for one geometry call
    PixelRect m_visible;                 // of the batches being drawn, with a pixel to spare
    RenderStats m_stats;
};

} // namespace zp
