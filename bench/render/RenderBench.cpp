// The runtime's drawing path against raw SDL drawing the same screen, both offscreen with the
// SDL software renderer on a 540 x 960 target (the default window; 1080 x 1920 canvas, half
// a pixel a unit).
//
// Screen: the real board, "Scene/Scene_Main" opened through zephyra::Game (headless, a
// temporary data folder, seed 7, no bot) with its HUD and 60 balls of the game's own sizes
// (values 2 to 8), dropped in rows over the container and left to settle for some seconds
// of game time before anything is measured; the merge gate is closed meanwhile, so the 60
// balls stay 60. One pointer move over the board is sent first, so the UI has seen a
// pointer and hit-tests it every frame, as a window's UI does with a still mouse.
//
// Measured, per frame:
//   runtime   the whole per-frame path of a drawn frame: the UI's input stage (sources
//             polled, canvas sized, the still pointer raycast for hover), the canvas sized
//             again after the routines, UiSystem::BuildDrawList, then Renderer::Draw (canvas
//             units to pixels, clipping, textures, rectangles as copies and the rest as
//             triangles) flushed to the target; what RenderSystem does for a drawn frame,
//             short of reading the pixels back.
//   renderer  Renderer::Draw alone, of the board's draw list taken once: the renderer's
//             share of the runtime figure.
//   raw       plain SDL drawing what the game's draw list holds (taken once, untimed):
//             SDL_RenderCopy / SDL_RenderCopyEx of the same textures for every sprite quad
//             (nine-slice parts included) at its place, size, turn and tint, and one
//             pre-rendered texture per text run (its glyphs composed once from the atlas);
//             what lies wholly off the target (panels parked out of sight) is left out.
// Each has a benchmark of its own for the table; the ratios come from a fourth that runs the
// three frame by frame in turn (medians of their frames), so that the machine's other load
// weighs on them alike. The program ends with "ratio runtime/raw = X.XX" (goal: at most
// 1.5), and the renderer's ratio on the line after.
#include "app/Game.h"
#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/Scene_Main.h"
#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/physics/Rigidbody2D.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlGraphics.h"
#include "platform/sdk/NetworkMonitor.h"
#include "platform/ui/InputSource.h"
#include "platform/ui/UiSystem.h"
#include "tools/golden/GoldenCompare.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace zp;

constexpr int kWidth = 540, kHeight = 960;
constexpr int kBalls = 60;
// Where the still pointer rests: over the middle of the board (screen pixels, y up).
constexpr Vec2 kPointer{270, 400};

struct Target {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// Moves the pointer once, then holds it still.
class OneMove final : public InputSource {
public:
    void Poll(PointerInput& pointer, Runtime&) override {
        if (m_sent) return;
        pointer.Move(kPointer);
        m_sent = true;
    }

private:
    bool m_sent = false;
};

int BallsOnBoard() {
    const auto balls = Config::Instance() ? Config::Instance()->BallsOnBoard() : std::nullopt;
    return balls ? static_cast<int>(balls->size()) : 0;
}

// The one game of the run: the game's state is process-wide, so every path shares it.
struct Board {
    std::ostringstream err;
    std::unique_ptr<zephyra::Game> game;
    OneMove pointer;
    int settleRounds = 0;

    Board() {
        sdk::NetworkMonitor::Force(true);
        ClassSphere::sphereQueue.clear();
        Scene_Main::isOpenCreatMerge = false;
        zephyra::GameOptions options;
        options.temporaryDataFolder = true;
        options.seed = 7;
        options.autoplay = false;
        game = std::make_unique<zephyra::Game>(options, err);
        if (!game->Ok()) {
            game.reset();
            return;
        }
        game->OpenBoard();
        game->RunFrames(2);
        Settle();
        game->Ui().AddInputSource(&pointer);
        game->RunFrames(2);
    }
    ~Board() {
        if (game) game->Ui().RemoveInputSource(&pointer);
    }

    // Balls of 78 to 162 units dropped in rows of five over the container, each row let
    // fall before the next, then a few seconds of game time to come to rest, with the merge
    // gate closed so that equal neighbours stay two balls; anything lost on the way (a
    // ball over the death line) is dropped again.
    void Settle() {
        Config* config = Config::Instance();
        Node* container = config->SphereParent.Get();
        const bool gate = config->isMerga;
        config->isMerga = false;
        static constexpr int kValues[] = {2, 4, 2, 8, 4};
        static constexpr float kDropY = -100;
        for (int drop = 0; settleRounds < 12 && BallsOnBoard() < kBalls; ++settleRounds) {
            for (int missing = kBalls - BallsOnBoard(); missing > 0; missing -= 5) {
                for (int k = 0; k < std::min(5, missing); ++k, ++drop) {
                    const float x = -400.0f + static_cast<float>(k) * 200.0f + static_cast<float>((drop / 5) % 2) * 30.0f;
                    ClassSphere* ball = config->CreateSphere(container, kValues[(drop + drop / 5) % 5], {x, kDropY}, ClassSphere::Type::nomal);
                    // Let go, as a restored board's balls are.
                    if (auto* body = ball ? ball->GetNode()->GetComponent<Rigidbody2D>() : nullptr) body->SetConstraints(RigidbodyConstraints2D::None);
                }
                game->RunFrames(40);
            }
            game->RunFrames(5 * 60);
        }
        config->isMerga = gate;
    }

    UiSystem& Ui() { return game->Ui(); }
    SdlGraphics& Graphics() { return game->Renderer().Graphics(); }
    Color ClearColor() {
        // The game's renderer exists once a frame was drawn.
        if (!game->Renderer().GetRenderer()) game->Renderer().CaptureFrame();
        return game->Renderer().GetRenderer()->ClearColor();
    }
};

Board* g_board = nullptr;

// The game's draw list of the board as it stands.
DrawList TakeDrawList() {
    DrawList list;
    g_board->Ui().BuildDrawList(list);
    return list;
}

// --- the whole path: the UI's update, its draw list, the renderer ---

struct UiPath {
    Target target;
    Renderer renderer{target.renderer, &g_board->Graphics()};
    DrawList list;

    UiPath() {
        // As RenderSystem sets up its offscreen target.
        renderer.SetClearColor(g_board->ClearColor());
        renderer.SetLinearFiltering(true);
    }
    void Frame() {
        Runtime& runtime = g_board->game->GetRuntime();
        UiSystem& ui = g_board->Ui();
        ui.OnInput(runtime);
        ui.OnAfterRoutines(runtime);
        list.Clear();
        ui.BuildDrawList(list);
        renderer.Draw(list, {kWidth, kHeight, ui.Viewport(), ui.PixelsPerUnit()});
        SDL_RenderFlush(target.renderer);
    }
};

// --- the renderer alone, of the list taken once ---

struct RendererPath {
    Target target;
    Renderer renderer{target.renderer, &g_board->Graphics()};
    DrawList list = TakeDrawList();
    CanvasMapping mapping{kWidth, kHeight, g_board->Ui().Viewport(), g_board->Ui().PixelsPerUnit()};

    RendererPath() {
        renderer.SetClearColor(g_board->ClearColor());
        renderer.SetLinearFiltering(true);
    }
    void Frame() {
        renderer.Draw(list, mapping);
        SDL_RenderFlush(target.renderer);
    }
};

// --- raw SDL ---

// A quad of the draw list on the target: corners in pixels (y down) in the list's order
// (bottom-left, bottom-right, top-right, top-left of the picture) and their texture places.
struct ScreenQuad {
    TextureId texture = 0;
    SDL_FPoint corner[4];
    Vec2 uv[4];
    Color color;
};

// A quad's placement as SDL_RenderCopyEx takes it.
struct Placement {
    SDL_FRect rect;
    double degrees = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

float Length(SDL_FPoint a, SDL_FPoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

Placement Place(const SDL_FPoint c[4]) {
    const float w = Length(c[0], c[1]), h = Length(c[3], c[0]);
    const float cx = (c[0].x + c[1].x + c[2].x + c[3].x) / 4, cy = (c[0].y + c[1].y + c[2].y + c[3].y) / 4;
    Placement p;
    p.rect = {cx - w / 2, cy - h / 2, w, h};
    // SDL turns clockwise on screen (y down), from the picture's x axis.
    p.degrees = std::atan2(c[1].y - c[0].y, c[1].x - c[0].x) / kDegToRad;
    // The picture's y axis runs down from its top-left corner; the other way round is a mirror.
    const float down = (c[0].x - c[3].x) * -(c[1].y - c[0].y) + (c[0].y - c[3].y) * (c[1].x - c[0].x);
    if (down < 0) p.flip = SDL_FLIP_VERTICAL;
    if (std::abs(p.degrees) < 1e-3) p.degrees = 0;
    return p;
}

bool IsQuad(const DrawBatch& batch, std::size_t i) {
    if (i + 6 > batch.indices.size()) return false;
    const int* k = &batch.indices[i];
    return k[1] == k[0] + 1 && k[2] == k[0] + 2 && k[3] == k[0] && k[4] == k[0] + 2 && k[5] == k[0] + 3;
}

struct RawPath {
    Target target;
    Color clear;
    struct Item {
        SDL_Texture* texture = nullptr;  // null: a plain rectangle of `color`
        SDL_Rect source{};
        bool wholeSource = true;
        Placement at;
        SDL_Color color{255, 255, 255, 255};
    };
    std::vector<Item> items;
    // Triangles that are no quad (fills, particles' meshes), drawn as geometry.
    struct Mesh {
        SDL_Texture* texture = nullptr;
        std::vector<SDL_Vertex> vertices;
        std::size_t before = 0;  // drawn before items[before]
    };
    std::vector<Mesh> meshes;
    std::map<TextureId, SDL_Texture*> textures;
    std::vector<SDL_Texture*> labels;
    int sprites = 0, runs = 0, glyphs = 0, offTargetQuads = 0;

    SDL_Texture* TextureOf(TextureId id) {
        if (auto it = textures.find(id); it != textures.end()) return it->second;
        SDL_Surface* surface = g_board->Graphics().Texture(id).surface;
        SDL_Texture* t = surface ? SDL_CreateTextureFromSurface(target.renderer, surface) : nullptr;
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        return textures[id] = t;
    }

    // Glyph atlas pages are the graphics' square pages; no sprite of the game has that size.
    static bool IsAtlas(TextureId id) {
        const SDL_Surface* s = g_board->Graphics().Texture(id).surface;
        return s && s->w == GraphicsOptions{}.atlasPageSize && s->h == s->w;
    }

    static SDL_Color Rgba(Color c) {
        auto channel = [](float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
    }

    // One texture of a run of glyphs, composed from the atlas once: each glyph's pixels
    // taken at its place (nearest texel, coverage kept where glyph boxes overlap), drawn
    // white and tinted by the run's colour as the atlas is.
    void AddRun(const std::vector<ScreenQuad>& run) {
        const SDL_FPoint o = run[0].corner[3];  // the first glyph's top-left
        const SDL_FPoint& c0 = run[0].corner[0];
        const SDL_FPoint& c1 = run[0].corner[1];
        const float wl = Length(c0, c1), hl = Length(run[0].corner[3], c0);
        const SDL_FPoint ux{(c1.x - c0.x) / wl, (c1.y - c0.y) / wl};
        const SDL_FPoint dy{(c0.x - o.x) / hl, (c0.y - o.y) / hl};
        auto local = [&](SDL_FPoint p) { return SDL_FPoint{(p.x - o.x) * ux.x + (p.y - o.y) * ux.y, (p.x - o.x) * dy.x + (p.y - o.y) * dy.y}; };
        float s0 = 1e9f, s1 = -1e9f, t0 = 1e9f, t1 = -1e9f;
        for (const ScreenQuad& q : run) {
            for (const SDL_FPoint& p : q.corner) {
                const SDL_FPoint l = local(p);
                s0 = std::min(s0, l.x), s1 = std::max(s1, l.x), t0 = std::min(t0, l.y), t1 = std::max(t1, l.y);
            }
        }
        s0 = std::floor(s0), t0 = std::floor(t0);
        const int w = std::max(1, static_cast<int>(std::ceil(s1 - s0))), h = std::max(1, static_cast<int>(std::ceil(t1 - t0)));
        SDL_Surface* label = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(label, nullptr, SDL_MapRGBA(label->format, 255, 255, 255, 0));
        SDL_Surface* atlas = g_board->Graphics().Texture(run[0].texture).surface;
        SDL_LockSurface(atlas);
        for (const ScreenQuad& q : run) {
            const SDL_FPoint a = local(q.corner[3]), b = local(q.corner[1]);  // top-left, bottom-right
            const Vec2 uva = q.uv[3], uvb = q.uv[1];
            for (int y = std::max(0, static_cast<int>(a.y - t0)); y < std::min(h, static_cast<int>(std::ceil(b.y - t0))); ++y) {
                for (int x = std::max(0, static_cast<int>(a.x - s0)); x < std::min(w, static_cast<int>(std::ceil(b.x - s0))); ++x) {
                    const float fx = (x + 0.5f + s0 - a.x) / (b.x - a.x), fy = (y + 0.5f + t0 - a.y) / (b.y - a.y);
                    if (fx < 0 || fx >= 1 || fy < 0 || fy >= 1) continue;
                    const int ax = std::clamp(static_cast<int>((uva.x + fx * (uvb.x - uva.x)) * atlas->w), 0, atlas->w - 1);
                    const int ay = std::clamp(static_cast<int>((uva.y + fy * (uvb.y - uva.y)) * atlas->h), 0, atlas->h - 1);
                    const Uint32 texel = static_cast<const Uint32*>(atlas->pixels)[ay * atlas->pitch / 4 + ax];
                    Uint32& out = static_cast<Uint32*>(label->pixels)[y * label->pitch / 4 + x];
                    out = std::max(out >> 24, texel >> 24) << 24 | (texel & 0xFFFFFF);
                }
            }
        }
        SDL_UnlockSurface(atlas);
        SDL_Texture* t = SDL_CreateTextureFromSurface(target.renderer, label);
        SDL_FreeSurface(label);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        labels.push_back(t);
        Item item;
        item.texture = t;
        const SDL_FPoint centre{o.x + ux.x * (s0 + w / 2.0f) + dy.x * (t0 + h / 2.0f), o.y + ux.y * (s0 + w / 2.0f) + dy.y * (t0 + h / 2.0f)};
        item.at.rect = {centre.x - w / 2.0f, centre.y - h / 2.0f, static_cast<float>(w), static_cast<float>(h)};
        item.at.degrees = std::atan2(ux.y, ux.x) / kDegToRad;
        if (std::abs(item.at.degrees) < 1e-3) item.at.degrees = 0;
        item.color = Rgba(run[0].color);
        items.push_back(item);
        ++runs;
        glyphs += static_cast<int>(run.size());
    }

    void AddSprite(const ScreenQuad& q) {
        Item item;
        item.at = Place(q.corner);
        item.color = Rgba(q.color);
        if (q.texture != 0) {
            item.texture = TextureOf(q.texture);
            int tw = 0, th = 0;
            SDL_QueryTexture(item.texture, nullptr, nullptr, &tw, &th);
            float u0 = q.uv[0].x, u1 = q.uv[1].x, v0 = q.uv[3].y, v1 = q.uv[0].y;
            if (u1 < u0) {
                std::swap(u0, u1);
                item.at.flip = static_cast<SDL_RendererFlip>(item.at.flip ^ SDL_FLIP_HORIZONTAL);
            }
            if (v1 < v0) {
                std::swap(v0, v1);
                item.at.flip = static_cast<SDL_RendererFlip>(item.at.flip ^ SDL_FLIP_VERTICAL);
            }
            item.source = {static_cast<int>(std::lround(u0 * tw)), static_cast<int>(std::lround(v0 * th)),
                           static_cast<int>(std::lround((u1 - u0) * tw)), static_cast<int>(std::lround((v1 - v0) * th))};
            item.wholeSource = item.source.x == 0 && item.source.y == 0 && item.source.w == tw && item.source.h == th;
        }
        items.push_back(item);
        ++sprites;
    }

    RawPath(const DrawList& list, const CanvasMapping& mapping) : clear(g_board->ClearColor()) {
        const ScreenRect& vp = mapping.viewport;
        const float ox = vp.x + vp.width / 2, oy = mapping.targetHeight - (vp.y + vp.height / 2);
        auto pixel = [&](Vec2 p) { return SDL_FPoint{ox + p.x * mapping.pixelsPerUnit, oy - p.y * mapping.pixelsPerUnit}; };
        // What lies wholly off the target (panels waiting out of sight) is not drawn raw.
        auto offTarget = [&](const std::vector<ScreenQuad>& quads) {
            float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
            for (const ScreenQuad& q : quads) {
                for (const SDL_FPoint& p : q.corner) x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
            return x1 <= 0 || y1 <= 0 || x0 >= mapping.targetWidth || y0 >= mapping.targetHeight;
        };
        std::vector<ScreenQuad> run;
        auto endRun = [&] {
            if (!run.empty() && offTarget(run)) {
                offTargetQuads += static_cast<int>(run.size());
            } else if (!run.empty()) {
                AddRun(run);
            }
            run.clear();
        };
        for (const DrawBatch& batch : list.Batches()) {
            const bool atlas = IsAtlas(batch.texture);
            for (std::size_t i = 0; i + 2 < batch.indices.size();) {
                if (!IsQuad(batch, i)) {
                    endRun();
                    Mesh mesh;
                    mesh.texture = batch.texture ? TextureOf(batch.texture) : nullptr;
                    mesh.before = items.size();
                    for (int k = 0; k < 3; ++k) {
                        const UiVertex& v = batch.vertices[static_cast<std::size_t>(batch.indices[i + k])];
                        mesh.vertices.push_back({pixel(v.position), Rgba(v.color), {v.uv.x, v.uv.y}});
                    }
                    if (!meshes.empty() && meshes.back().before == mesh.before && meshes.back().texture == mesh.texture) {
                        meshes.back().vertices.insert(meshes.back().vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
                    } else {
                        meshes.push_back(std::move(mesh));
                    }
                    i += 3;
                    continue;
                }
                ScreenQuad q;
                q.texture = batch.texture;
                for (int k = 0; k < 4; ++k) {
                    const UiVertex& v = batch.vertices[static_cast<std::size_t>(batch.indices[i] + k)];
                    q.corner[k] = pixel(v.position);
                    q.uv[k] = v.uv;
                    q.color = v.color;
                }
                i += 6;
                if (!atlas) {
                    endRun();
                    if (offTarget({q})) {
                        ++offTargetQuads;
                    } else {
                        AddSprite(q);
                    }
                    continue;
                }
                // A run is the glyphs of one line: same tint, the next glyph beside the last.
                if (!run.empty()) {
                    const ScreenQuad& last = run.back();
                    const float height = Length(last.corner[3], last.corner[0]) + 1;
                    const bool sameLine = std::abs(q.corner[0].y - last.corner[0].y) < height &&
                                          std::abs(q.corner[0].x - last.corner[1].x) < 2 * height;
                    const SDL_Color a = Rgba(q.color), b = Rgba(last.color);
                    const bool sameTint = a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
                    if (!sameLine || !sameTint) endRun();
                }
                run.push_back(q);
            }
            endRun();
        }
        endRun();
        // Every texture is made now, not in the first measured frame.
    }
    ~RawPath() {
        for (auto& [id, t] : textures) {
            if (t) SDL_DestroyTexture(t);
        }
        for (SDL_Texture* t : labels) SDL_DestroyTexture(t);
    }

    void DrawMeshes(std::size_t& next, std::size_t before) {
        for (; next < meshes.size() && meshes[next].before <= before; ++next) {
            const Mesh& m = meshes[next];
            SDL_RenderGeometry(target.renderer, m.texture, m.vertices.data(), static_cast<int>(m.vertices.size()), nullptr, 0);
        }
    }

    void Frame() {
        SDL_Renderer* r = target.renderer;
        const SDL_Color c = Rgba(clear);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, c.r, c.g, c.b, c.a);
        SDL_RenderClear(r);
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
        std::size_t mesh = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            DrawMeshes(mesh, i);
            const Item& it = items[i];
            if (!it.texture) {
                SDL_SetRenderDrawColor(r, it.color.r, it.color.g, it.color.b, it.color.a);
                SDL_RenderFillRectF(r, &it.at.rect);
                continue;
            }
            SDL_SetTextureColorMod(it.texture, it.color.r, it.color.g, it.color.b);
            SDL_SetTextureAlphaMod(it.texture, it.color.a);
            const SDL_Rect* source = it.wholeSource ? nullptr : &it.source;
            if (it.at.degrees == 0 && it.at.flip == SDL_FLIP_NONE) {
                SDL_RenderCopyF(r, it.texture, source, &it.at.rect);
            } else {
                SDL_RenderCopyExF(r, it.texture, source, &it.at.rect, it.at.degrees, nullptr, it.at.flip);
            }
        }
        DrawMeshes(mesh, items.size());
        SDL_RenderFlush(r);
    }
};

std::unique_ptr<RawPath> NewRaw() {
    UiSystem& ui = g_board->Ui();
    return std::make_unique<RawPath>(TakeDrawList(), CanvasMapping{kWidth, kHeight, ui.Viewport(), ui.PixelsPerUnit()});
}

Bitmap Pixels(SDL_Renderer* r) {
    Bitmap b(kWidth, kHeight);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, b.rgba.data(), kWidth * 4);
    return b;
}

void BM_RawSdl(benchmark::State& state) {
    auto raw = NewRaw();
    raw->Frame();
    for (auto _ : state) raw->Frame();
    state.counters["sprites"] = raw->sprites;
    state.counters["text_runs"] = raw->runs;
}

void BM_RuntimeDrawPath(benchmark::State& state) {
    UiPath path;
    path.Frame();  // the first frame uploads textures
    for (auto _ : state) path.Frame();
    state.counters["batches"] = path.renderer.LastStats().batches;
    state.counters["copies"] = path.renderer.LastStats().copies;
}

void BM_RendererOnly(benchmark::State& state) {
    RendererPath path;
    path.Frame();
    for (auto _ : state) path.Frame();
    state.counters["batches"] = path.renderer.LastStats().batches;
    state.counters["copies"] = path.renderer.LastStats().copies;
}

double Median(std::vector<double> t) {
    if (t.empty()) return 0;
    std::sort(t.begin(), t.end());
    const std::size_t n = t.size();
    return n % 2 ? t[n / 2] : (t[n / 2 - 1] + t[n / 2]) / 2;
}

// The three paths frame by frame in turn, each frame timed on its own: a load that comes
// and goes on the machine weighs on all three alike, which three benchmarks run one after
// the other cannot promise. Its medians make the ratios.
struct SideBySide {
    std::vector<double> runtime, renderer, raw;  // seconds, a frame each
};
SideBySide g_sideBySide;

void BM_SideBySide(benchmark::State& state) {
    UiPath ui;
    RendererPath renderer;
    auto raw = NewRaw();
    ui.Frame();
    renderer.Frame();
    raw->Frame();
    using Clock = std::chrono::steady_clock;
    auto timed = [](auto&& frame, std::vector<double>& out) {
        const auto start = Clock::now();
        frame();
        out.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    SideBySide& t = g_sideBySide;
    t = {};
    int turn = 0;
    for (auto _ : state) {
        // The order turns every frame, so that no path always follows the same one.
        for (int k = 0; k < 3; ++k) {
            switch ((turn + k) % 3) {
            case 0: timed([&] { ui.Frame(); }, t.runtime); break;
            case 1: timed([&] { renderer.Frame(); }, t.renderer); break;
            default: timed([&] { raw->Frame(); }, t.raw); break;
            }
        }
        ++turn;
    }
    state.counters["runtime_ms"] = Median(t.runtime) * 1e3;
    state.counters["renderer_ms"] = Median(t.renderer) * 1e3;
    state.counters["raw_ms"] = Median(t.raw) * 1e3;
}

BENCHMARK(BM_RawSdl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimeDrawPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SideBySide)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(6.0);

// All paths must draw the same picture, or the comparison means nothing. Text differs a
// little (the raw runs take the atlas's nearest texels, the renderer filters them).
bool SamePicture() {
    UiPath ui;
    RendererPath renderer;
    auto raw = NewRaw();
    ui.Frame();
    renderer.Frame();
    raw->Frame();
    std::printf("board: %d balls; drawn raw: %d sprite quads, %d text runs (%d glyphs), %zu meshes; %d quads off the target left out\n",
                BallsOnBoard(), raw->sprites, raw->runs, raw->glyphs, raw->meshes.size(), raw->offTargetQuads);
    const Bitmap rawPicture = Pixels(raw->target.renderer);
    bool same = true;
    for (auto [name, picture] : {std::pair{"runtime", Pixels(ui.target.renderer)}, std::pair{"renderer", Pixels(renderer.target.renderer)}}) {
        const auto result = golden::Compare(rawPicture, picture, {48, 0.05});
        std::printf("same picture check, %s against raw: %s\n", name, result.Summary().c_str());
        same = same && result.match;
    }
    return same;
}

} // namespace

int main(int argc, char** argv) {
    // The game's own log lines would bury the table.
    Log::SetConsoleLevel(LogLevel::Error);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (SdlGraphics::FindDefaultFont().empty()) {
        std::fprintf(stderr, "the CJK font is not installed (fonts-wqy-microhei)\n");
        return 1;
    }
    auto board = std::make_unique<Board>();
    if (!board->game) {
        std::fprintf(stderr, "the game did not start: %s\n", board->err.str().c_str());
        return 1;
    }
    if (BallsOnBoard() != kBalls) {
        std::fprintf(stderr, "only %d of %d balls came to rest on the board\n", BallsOnBoard(), kBalls);
        return 1;
    }
    g_board = board.get();
    const bool same = SamePicture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_board = nullptr;
    board.reset();
    const SideBySide& t = g_sideBySide;
    const double raw = Median(t.raw), runtime = Median(t.runtime), renderer = Median(t.renderer);
    if (raw > 0 && runtime > 0 && renderer > 0) {
        std::printf("per frame, side by side (median of %zu frames each): runtime %.3f ms, renderer %.3f ms, raw %.3f ms\n",
                    t.raw.size(), runtime * 1e3, renderer * 1e3, raw * 1e3);
        std::printf("ratio runtime/raw = %.2f\n", runtime / raw);
        std::printf("ratio renderer/raw = %.2f\n", renderer / raw);
    }
    if (!same) {
        std::fprintf(stderr, "the paths drew different pictures; the comparison is not fair\n");
        return 1;
    }
    return 0;
}
