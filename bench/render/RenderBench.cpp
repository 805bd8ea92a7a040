// The runtime's drawing path against raw SDL drawing the same scene, both offscreen with the
// SDL software renderer on a 540 x 960 target (the default window; 1080 x 1920 canvas, half
// a pixel a unit).
//
// Scene (a gallery-like screen of the game): a full-screen backdrop picture, three panels
// nine-sliced from one sprite, six icons, eight labels of Chinese and Latin text and 60 ball
// sprites of eleven values in sizes from 78 to 210 units, each turned by its own angle.
// Sprites are PNG fixtures written to a temporary folder before the runs.
//
// Measured, per frame:
//   runtime   the whole drawing path: the scene as UI nodes (images, sliced images, labels,
//             turned ball images under a root canvas), UiSystem::BuildDrawList, then
//             Renderer::Draw (canvas units to pixels, clipping, textures, rectangles as copies
//             and the rest as triangles) flushed to the target; what RenderSystem does for a
//             drawn frame, short of reading the pixels back.
//   renderer  Renderer::Draw alone, of a draw list built by hand each frame the way the UI
//             builds it (a quad per image, nine per sliced panel, a glyph quad per character
//             from the glyph atlas): the renderer's share of the runtime figure.
//   raw       plain SDL: SDL_RenderCopy for the backdrop, panel slices and icons,
//             SDL_RenderCopyEx for the turned balls, and one pre-rendered texture per label.
// The program ends with "ratio runtime/raw = X.XX" (goal: at most 1.5), and the renderer's
// ratio on the line after.
#include "platform/core/Runtime.h"
#include "platform/render/Renderer.h"
#include "platform/render/SdlGraphics.h"
#include "platform/ui/Ui.h"
#include "tools/golden/GoldenCompare.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace zp;

constexpr int kWidth = 540, kHeight = 960;
constexpr float kPixelsPerUnit = 0.5f;
constexpr int kBalls = 60;
constexpr int kFontPixels = 24;

struct Label {
    std::u32string text;
    const char* utf8;
    Vec2 baseline;  // canvas units
};

struct Panel {
    Vec2 centre, size;  // canvas units
};

struct Ball {
    int value;           // 2 .. 2048
    std::string sprite;  // its resource path, held like an image component holds it
    Vec2 centre;
    float diameter;  // canvas units
    float degrees;
};

struct Scene {
    std::filesystem::path folder;
    std::vector<Label> labels;
    std::vector<Panel> panels;
    std::vector<Vec2> icons;
    std::vector<Ball> balls;
    static constexpr float kIconSize = 96;
    static constexpr float kPanelBorder = 24;  // sprite pixels
};

Bitmap BallPicture(int side, Rgba8 color) {
    Bitmap b(side, side);
    const float r = side * 0.5f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            const float shade = 1.0f - 0.4f * d / r;
            b.Set(x, y, {static_cast<std::uint8_t>(color.r * shade), static_cast<std::uint8_t>(color.g * shade),
                         static_cast<std::uint8_t>(color.b * shade), static_cast<std::uint8_t>(255 * std::clamp(r - d, 0.0f, 1.0f))});
        }
    }
    return b;
}

const Scene& TheScene() {
    static const Scene scene = [] {
        Scene s;
        s.folder = std::filesystem::temp_directory_path() / ("zephyra-bench-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(s.folder / "Sprites/Ball");
        std::filesystem::create_directories(s.folder / "Sprites/UI");
        Bitmap backdrop(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                backdrop.Set(x, y, {static_cast<std::uint8_t>(60 + y / 6), static_cast<std::uint8_t>(120 + x / 8), 200, 255});
            }
        }
        SavePng(backdrop, s.folder / "Sprites/UI/backdrop.png");
        Bitmap panel(96, 96, {250, 240, 220, 255});
        for (int i = 0; i < 96; ++i) {
            for (int k = 0; k < 6; ++k) {
                panel.Set(i, k, {120, 80, 40, 255});
                panel.Set(i, 95 - k, {120, 80, 40, 255});
                panel.Set(k, i, {120, 80, 40, 255});
                panel.Set(95 - k, i, {120, 80, 40, 255});
            }
        }
        SavePng(panel, s.folder / "Sprites/UI/panel.png");
        std::ofstream(s.folder / "Sprites/UI/panel.json") << R"({"border": [24, 24, 24, 24]})";
        SavePng(BallPicture(64, {255, 200, 0, 255}), s.folder / "Sprites/UI/icon.png");
        for (int v = 2, k = 0; v <= 2048; v *= 2, ++k) {
            SavePng(BallPicture(78 + 12 * k, {static_cast<std::uint8_t>(40 + 20 * k), static_cast<std::uint8_t>(220 - 15 * k), 90, 255}),
                    s.folder / ("Sprites/Ball/" + std::to_string(v) + ".png"));
        }
        s.labels = {
            {U"合成大球", "合成大球", {-480, 860}},        {U"分数 12345", "分数 12345", {-480, 780}},
            {U"最高 2048", "最高 2048", {100, 780}},        {U"提现 ¥0.30", "提现 ¥0.30", {-400, 380}},
            {U"Level 12", "Level 12", {-400, 300}},         {U"红包雨 Rain", "红包雨 Rain", {-400, -250}},
            {U"幸运抽奖 Lucky", "幸运抽奖 Lucky", {-400, -330}}, {U"Zephyra 0.1.0", "Zephyra 0.1.0", {200, -900}},
        };
        s.panels = {{{0, 820}, {1040, 200}}, {{0, 330}, {900, 400}}, {{0, -290}, {900, 300}}};
        for (int i = 0; i < 6; ++i) s.icons.push_back({-400.0f + i * 160, 130});
        for (int i = 0; i < kBalls; ++i) {
            const int k = (i * 7) % 11;
            s.balls.push_back({2 << k, "Sprites/Ball/" + std::to_string(2 << k), {-420.0f + (i % 10) * 93.0f, -860.0f + (i / 10) * 150.0f + (i % 3) * 20.0f},
                               78.0f + 12.0f * k, static_cast<float>((i * 37) % 360)});
        }
        return s;
    }();
    return scene;
}

std::filesystem::path FindSprite(std::string_view path) {
    const auto file = TheScene().folder / (std::string(path) + ".png");
    return std::filesystem::exists(file) ? file : std::filesystem::path{};
}

struct Target {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    ~Target() {
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

// --- the renderer alone, with a list built by hand ---

void AddQuad(DrawList& list, TextureId texture, Vec2 min, Vec2 max, Vec2 uvMin, Vec2 uvMax, Color color = Color::White()) {
    const Vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    const Vec2 uvs[4] = {{uvMin.x, uvMax.y}, uvMax, {uvMax.x, uvMin.y}, uvMin};
    list.AddQuad(texture, corners, uvs, color);
}

void AddTurned(DrawList& list, TextureId texture, Vec2 centre, float side, float degrees) {
    const float a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a), h = side * 0.5f;
    const Vec2 local[4] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    Vec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = centre + Vec2{local[i].x * c - local[i].y * s, local[i].x * s + local[i].y * c};
    const Vec2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    list.AddQuad(texture, corners, uvs, Color::White());
}

// Nine quads; the sprite's border pixels keep their size on screen (a pixel a canvas unit
// scaled by the canvas, as the UI's sliced images do).
void AddSliced(DrawList& list, const SpriteInfo& sprite, Vec2 centre, Vec2 size) {
    const float b = Scene::kPanelBorder;
    const float xs[4] = {centre.x - size.x / 2, centre.x - size.x / 2 + b, centre.x + size.x / 2 - b, centre.x + size.x / 2};
    const float ys[4] = {centre.y - size.y / 2, centre.y - size.y / 2 + b, centre.y + size.y / 2 - b, centre.y + size.y / 2};
    const float us[4] = {0, b / sprite.width, 1 - b / sprite.width, 1};
    const float vs[4] = {1, 1 - b / sprite.height, b / sprite.height, 0};  // uv y runs down
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            AddQuad(list, sprite.texture, {xs[i], ys[j]}, {xs[i + 1], ys[j + 1]}, {us[i], vs[j + 1]}, {us[i + 1], vs[j]});
        }
    }
}

void BuildRuntimeList(SdlGraphics& graphics, DrawList& list) {
    const Scene& s = TheScene();
    list.Clear();
    AddQuad(list, graphics.Sprite("Sprites/UI/backdrop").texture, {-540, -960}, {540, 960}, {0, 0}, {1, 1});
    const SpriteInfo panel = graphics.Sprite("Sprites/UI/panel");
    for (const Panel& p : s.panels) AddSliced(list, panel, p.centre, p.size);
    const TextureId icon = graphics.Sprite("Sprites/UI/icon").texture;
    for (Vec2 c : s.icons) AddQuad(list, icon, c - Vec2{48, 48}, c + Vec2{48, 48}, {0, 0}, {1, 1});
    const float unitsPerPixel = 1 / kPixelsPerUnit;
    for (const Label& l : s.labels) {
        Vec2 pen = l.baseline;
        for (char32_t ch : l.text) {
            const GlyphInfo g = graphics.Glyph(ch, kFontPixels);
            if (g.texture != 0) {
                const Vec2 min = pen + g.offset * unitsPerPixel;
                AddQuad(list, g.texture, min, min + g.size * unitsPerPixel, g.uvMin, g.uvMax, Color::FromRgba8(60, 40, 20));
            }
            pen.x += g.advance * unitsPerPixel;
        }
    }
    for (const Ball& b : s.balls) AddTurned(list, graphics.Sprite(b.sprite).texture, b.centre, b.diameter, b.degrees);
}

struct RendererPath {
    SdlGraphics graphics{FindSprite};
    Target target;
    Renderer renderer{target.renderer, &graphics};
    DrawList list;
    void Frame() {
        BuildRuntimeList(graphics, list);
        renderer.Draw(list, {kWidth, kHeight, {0, 0, kWidth, kHeight}, kPixelsPerUnit});
        SDL_RenderFlush(target.renderer);
    }
};

// --- the whole path: UI nodes, the UI's draw list, the renderer ---

struct UiPath {
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<SdlGraphics> graphics;
    Target target;
    std::unique_ptr<Renderer> renderer;
    DrawList list;

    UiPath() {
        RuntimeOptions options;
        options.fixedStep = true;
        options.resourceRoot = TheScene().folder;
        runtime = std::make_unique<Runtime>(options);
        graphics = std::make_unique<SdlGraphics>(*runtime);
        renderer = std::make_unique<Renderer>(target.renderer, graphics.get());
        UiSystem& ui = UiSystem::Of(*runtime);
        ui.SetGraphics(graphics.get());
        ui.SetScreenSize(kWidth, kHeight);
        Node* canvas = runtime->CreateNode("Canvas");
        canvas->AddComponent<Canvas>();
        auto image = [&](const char* name, const std::string& sprite, Vec2 at, Vec2 size) {
            Node* n = runtime->CreateNode(name, canvas);
            n->SetSizeDelta(size);
            n->SetAnchoredPosition(at);
            Image* img = n->AddComponent<Image>();
            img->SetSprite(sprite);
            return img;
        };
        image("Backdrop", "Sprites/UI/backdrop", {0, 0}, {1080, 1920});
        const Scene& s = TheScene();
        for (const Panel& p : s.panels) image("Panel", "Sprites/UI/panel", p.centre, p.size)->type = Image::Type::Sliced;
        for (Vec2 c : s.icons) image("Icon", "Sprites/UI/icon", c, {Scene::kIconSize, Scene::kIconSize});
        const float ascent = graphics->Font(kFontPixels * 2).ascent;  // labels are 48 units tall
        for (const Label& l : s.labels) {
            // The first line's baseline sits an ascent below the rect's top.
            Node* n = runtime->CreateNode("Txt_Label", canvas);
            n->SetPivot({0, 1});
            n->SetSizeDelta({900, 80});
            n->SetAnchoredPosition({l.baseline.x, l.baseline.y + ascent});
            Text* text = n->AddComponent<Text>();
            text->text = l.utf8;
            text->fontSize = kFontPixels * 2;
            text->color = Color::FromRgba8(60, 40, 20);
            text->horizontalOverflow = HorizontalWrapMode::Overflow;
        }
        for (const Ball& b : s.balls) {
            Image* img = image("m_Sphere", b.sprite, b.centre, {b.diameter, b.diameter});
            img->GetNode()->SetLocalEulerAngles({0, 0, b.degrees});
        }
        runtime->RunFrame();
    }
    void Frame() {
        UiSystem& ui = UiSystem::Of(*runtime);
        ui.BuildDrawList(list);
        renderer->Draw(list, {kWidth, kHeight, ui.Viewport(), ui.PixelsPerUnit()});
        SDL_RenderFlush(target.renderer);
    }
};

// --- raw SDL ---

struct RawPath {
    Target target;
    std::map<std::string, SDL_Texture*> textures;
    struct Text {
        SDL_Texture* texture;
        SDL_Rect rect;
    };
    std::vector<Text> texts;
    TTF_Font* font = nullptr;

    SDL_Texture* Load(const std::string& path) {
        auto bitmap = LoadBitmap(FindSprite(path));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(bitmap->rgba.data(), bitmap->width, bitmap->height, 32,
                                                                  bitmap->width * 4, SDL_PIXELFORMAT_RGBA32);
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_Texture* t = SDL_CreateTextureFromSurface(target.renderer, argb);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(argb);
        SDL_FreeSurface(surface);
        return textures[path] = t;
    }

    RawPath() {
        for (const char* p : {"Sprites/UI/backdrop", "Sprites/UI/panel", "Sprites/UI/icon"}) Load(p);
        for (int v = 2; v <= 2048; v *= 2) Load("Sprites/Ball/" + std::to_string(v));
        TTF_Init();
        font = TTF_OpenFontIndex(SdlGraphics::FindDefaultFont().c_str(), kFontPixels, 0);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
        for (const Label& l : TheScene().labels) {
            SDL_Surface* line = TTF_RenderUTF8_Blended(font, l.utf8, {60, 40, 20, 255});
            SDL_Texture* t = SDL_CreateTextureFromSurface(target.renderer, line);
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            // The line's top sits `ascent` pixels above the baseline.
            const SDL_Point at = ToPixels(l.baseline);
            texts.push_back({t, {at.x, at.y - TTF_FontAscent(font), line->w, line->h}});
            SDL_FreeSurface(line);
        }
    }
    ~RawPath() {
        for (auto& [name, t] : textures) SDL_DestroyTexture(t);
        for (auto& t : texts) SDL_DestroyTexture(t.texture);
        TTF_CloseFont(font);
        TTF_Quit();
    }
    static SDL_Point ToPixels(Vec2 canvas) {
        return {static_cast<int>(std::lround(kWidth / 2 + canvas.x * kPixelsPerUnit)),
                static_cast<int>(std::lround(kHeight / 2 - canvas.y * kPixelsPerUnit))};
    }
    static SDL_Rect Rect(Vec2 centre, Vec2 size) {
        const SDL_Point c = ToPixels(centre);
        const int w = static_cast<int>(std::lround(size.x * kPixelsPerUnit)), h = static_cast<int>(std::lround(size.y * kPixelsPerUnit));
        return {c.x - w / 2, c.y - h / 2, w, h};
    }

    void Frame() {
        SDL_Renderer* r = target.renderer;
        const Scene& s = TheScene();
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        SDL_RenderCopy(r, textures["Sprites/UI/backdrop"], nullptr, nullptr);
        SDL_Texture* panel = textures["Sprites/UI/panel"];
        const int b = static_cast<int>(Scene::kPanelBorder), pb = static_cast<int>(Scene::kPanelBorder * kPixelsPerUnit);
        for (const Panel& p : s.panels) {
            const SDL_Rect d = Rect(p.centre, p.size);
            const int sx[4] = {0, b, 96 - b, 96}, dx[4] = {d.x, d.x + pb, d.x + d.w - pb, d.x + d.w};
            const int sy[4] = {0, b, 96 - b, 96}, dy[4] = {d.y, d.y + pb, d.y + d.h - pb, d.y + d.h};
            for (int j = 0; j < 3; ++j) {
                for (int i = 0; i < 3; ++i) {
                    const SDL_Rect src{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
                    const SDL_Rect dst{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
                    SDL_RenderCopy(r, panel, &src, &dst);
                }
            }
        }
        SDL_Texture* icon = textures["Sprites/UI/icon"];
        for (Vec2 c : s.icons) {
            const SDL_Rect d = Rect(c, {Scene::kIconSize, Scene::kIconSize});
            SDL_RenderCopy(r, icon, nullptr, &d);
        }
        for (const Text& t : texts) SDL_RenderCopy(r, t.texture, nullptr, &t.rect);
        for (const Ball& ball : s.balls) {
            const SDL_Rect d = Rect(ball.centre, {ball.diameter, ball.diameter});
            // SDL turns clockwise on screen; the canvas turns anticlockwise (y up).
            SDL_RenderCopyEx(r, textures[ball.sprite], nullptr, &d, -ball.degrees, nullptr, SDL_FLIP_NONE);
        }
        SDL_RenderFlush(r);
    }
};

Bitmap Pixels(SDL_Renderer* r) {
    Bitmap b(kWidth, kHeight);
    SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, b.rgba.data(), kWidth * 4);
    return b;
}

void BM_RawSdl(benchmark::State& state) {
    RawPath raw;
    raw.Frame();
    for (auto _ : state) raw.Frame();
}

void BM_RuntimeDrawPath(benchmark::State& state) {
    UiPath path;
    path.Frame();  // the first frame uploads textures and fills the glyph atlas
    for (auto _ : state) path.Frame();
    state.counters["batches"] = path.renderer->LastStats().batches;
    state.counters["copies"] = path.renderer->LastStats().copies;
}

void BM_RendererOnly(benchmark::State& state) {
    RendererPath path;
    path.Frame();
    for (auto _ : state) path.Frame();
    state.counters["batches"] = path.renderer.LastStats().batches;
    state.counters["copies"] = path.renderer.LastStats().copies;
}

BENCHMARK(BM_RawSdl)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RuntimeDrawPath)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RendererOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter final : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> perFrame;  // seconds, best run of each benchmark
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations == 0) continue;
            const double seconds = r.real_accumulated_time / static_cast<double>(r.iterations);
            const std::string name = r.run_name.function_name;
            if (auto it = perFrame.find(name); it == perFrame.end() || seconds < it->second) perFrame[name] = seconds;
        }
    }
};

// All paths must draw the same picture, or the comparison means nothing. Text differs a
// little (the raw labels are kerned, and the UI's glyphs are drawn at half their size).
bool SamePicture() {
    UiPath ui;
    RendererPath renderer;
    RawPath raw;
    ui.Frame();
    renderer.Frame();
    raw.Frame();
    const Bitmap rawPicture = Pixels(raw.target.renderer);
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (SdlGraphics::FindDefaultFont().empty()) {
        std::fprintf(stderr, "the CJK font is not installed (fonts-wqy-microhei)\n");
        return 1;
    }
    const bool same = SamePicture();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(TheScene().folder, ec);
    const auto& t = reporter.perFrame;
    if (t.count("BM_RawSdl") && t.count("BM_RuntimeDrawPath") && t.count("BM_RendererOnly")) {
        const double raw = t.at("BM_RawSdl"), runtime = t.at("BM_RuntimeDrawPath"), renderer = t.at("BM_RendererOnly");
        std::printf("per frame: runtime %.3f ms, renderer %.3f ms, raw %.3f ms\n", runtime * 1e3, renderer * 1e3, raw * 1e3);
        std::printf("ratio runtime/raw = %.2f\n", runtime / raw);
        std::printf("ratio renderer/raw = %.2f\n", renderer / raw);
    }
    if (!same) {
        std::fprintf(stderr, "the two paths drew different pictures; the comparison is not fair\n");
        return 1;
    }
    return 0;
}
