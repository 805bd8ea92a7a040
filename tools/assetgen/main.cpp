// zephyra-assetgen: draws the game's pictures and synthesises its sounds into a resources
// folder, with a manifest "assets.json". The output depends on nothing but this program and
// the font, so two runs write identical files.
//
//   zephyra-assetgen --out DIR [--font FILE] [--stamp FILE] [--sheet FILE]
//
// --font   the CJK font for the numbers and signs (default: $ZEPHYRA_FONT, then
//          WenQuanYi Micro Hei from fonts-wqy-microhei, found by path or fc-match)
// --stamp  a file touched after a successful run, for the build
// --sheet  also writes a contact sheet of every picture to FILE (not part of the output)
#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Pictures.h"
#include "tools/assetgen/Sounds.h"
#include "tools/assetgen/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

// An empty font makes FindFont search for one; an empty stamp or sheet means that file is not
// written. Parse returns only with out set.
struct Args {
    fs::path out;
    std::string font;
    fs::path stamp;
    fs::path sheet;
};

// Exits with 2, while a failure during the run makes main return 1. As it never returns, callers
// need no fallback value, and Parse runs before any library is started, so there is nothing to
// shut down.
[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "zephyra-assetgen: " << problem << "\n"
              << "usage: zephyra-assetgen --out DIR [--font FILE] [--stamp FILE] [--sheet FILE]\n";
    std::exit(2);
}

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference, so taking a value also moves the loop past it. The next
        // argument is taken as it is, even when it starts with dashes.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) Usage(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--out") {
            a.out = value();
        } else if (arg == "--font") {
            a.font = value();
        } else if (arg == "--stamp") {
            a.stamp = value();
        } else if (arg == "--sheet") {
            a.sheet = value();
        } else if (arg == "--help" || arg == "-h") {
            Usage("help");
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (a.out.empty()) Usage("--out is required");
    return a;
}

// Tries the --font value, the environment variable, the usual install path and then fc-match, in
// that order. The first two are returned unchecked, so a wrong path shows up as an exception from
// Fonts::Open when the first text is set.
std::string FindFont(const std::string& given) {
    if (!given.empty()) return given;
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("ZEPHYRA_FONT"); env && *env) return env;
    const char* known = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    std::error_code ec;
    if (fs::is_regular_file(known, ec)) return known;
    std::string found;
    // The format has no newline, so the output can be used as a path directly. A path longer than
    // the buffer arrives in pieces and is joined.
    if (FILE* p = popen("fc-match -f '%{file}' 'WenQuanYi Micro Hei' 2>/dev/null", "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) found += buf;
        pclose(p);
    }
    if (!found.empty() && fs::is_regular_file(found, ec)) return found;
    throw std::runtime_error("no font: install fonts-wqy-microhei or pass --font");
}

// Writes through a temporary file and a rename, so readers never see half a file.
void WriteFile(const fs::path& file, const void* data, std::size_t size) {
    fs::create_directories(file.parent_path());
    // The temporary file sits beside its target, so the rename stays on one file system and
    // replaces the old file in a single step.
    const fs::path tmp = file.string() + ".tmp";
    {
        // The block closes the stream before the rename below.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, file);
}

void SavePng(const Image& img, const fs::path& file) {
    fs::create_directories(file.parent_path());
    SDL_Surface* s = img.ToSurface();
    if (!s) throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
    const fs::path tmp = file.string() + ".tmp";
    const int rc = IMG_SavePNG(s, tmp.string().c_str());
    // Released before rc is checked, so the failure path frees the surface too.
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write " + tmp.string() + ": " + IMG_GetError());
    fs::rename(tmp, file);
}

// A plain relative path inside the output folder.
bool SafeRelative(const std::string& p) {
    // Compares whole path components: "ui/a..b.png" passes, while "../a.png", "./a.png" and
    // "/a.png" are refused. RemoveStale relies on this because its names come from a file on disk.
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string::npos) return false;
    for (const auto& part : fs::path(p)) {
        if (part == ".." || part == ".") return false;
    }
    return true;
}

// Files an earlier run listed that this run no longer makes.
void RemoveStale(const fs::path& out, const std::set<std::string>& made) {
    std::ifstream in(out / "assets.json");
    if (!in) return;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, broken JSON gives a discarded value, which is not an object, so a
    // damaged manifest means nothing is removed and the run goes on.
    const nlohmann::json old = nlohmann::json::parse(text.str(), nullptr, false);
    if (!old.is_object()) return;
    for (const char* group : {"pictures", "sounds"}) {
        auto it = old.find(group);
        if (it == old.end() || !it->is_array()) continue;
        for (const auto& e : *it) {
            if (!e.is_object() || !e.contains("file") || !e["file"].is_string()) continue;
            const std::string file = e["file"].get<std::string>();
            if (made.count(file) || !SafeRelative(file)) continue;
            std::error_code ec;
            // The error code overload keeps a file that is already gone or cannot be deleted from
            // ending the run.
            fs::remove(out / file, ec);
        }
    }
}

void WriteSheet(const std::vector<std::pair<const Picture*, Image>>& pictures, Fonts& fonts, const fs::path& file) {
    const int cell = 170, label = 26, columns = 8;
    // Rounds up: 17 pictures need (17 + 7) / 8 = 3 rows.
    const int rows = (static_cast<int>(pictures.size()) + columns - 1) / columns;
    Image sheet(columns * cell, rows * (cell + label));
    // The second function paints a checkerboard of 10 pixel squares, against which transparent
    // parts of the pictures can be seen. At (25, 7) cx + cy is 2 + 0, even, so the lighter grey is
    // used.
    sheet.Fill([](V) { return -1e6f; }, [](V p) {
        const int cx = static_cast<int>(p.x) / 10, cy = static_cast<int>(p.y) / 10;
        return ((cx + cy) % 2) ? Rgba{0.86f, 0.87f, 0.89f, 1} : Rgba{0.96f, 0.96f, 0.97f, 1};
    });
    TextStyle style;
    style.bold = false;
    style.colour = Rgba{0.15f, 0.15f, 0.2f, 1};
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& [picture, img] = pictures[i];
        const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const int x0 = col * cell, y0 = row * (cell + label);
        // Shrinks the longer side to 160 and never enlarges: 640x320 gets fit 0.25 and becomes
        // 160x80. The lower bound of 1 below matters for thin pictures, as 1000x4 would otherwise
        // get height 0.
        const float fit = std::min(1.0f, 160.0f / static_cast<float>(std::max(img.Width(), img.Height())));
        const int w = std::max(1, static_cast<int>(static_cast<float>(img.Width()) * fit));
        const int h = std::max(1, static_cast<int>(static_cast<float>(img.Height()) * fit));
        const Image small = fit < 1 ? img.Scaled(w, h) : img;
        sheet.Draw(small, x0 + (cell - w) / 2, y0 + (cell - h) / 2);
        const std::string name = picture->path + " " + std::to_string(picture->width) + "x" + std::to_string(picture->height);
        DrawText(sheet, fonts, name, {static_cast<float>(x0 + cell / 2), static_cast<float>(y0 + cell + label / 2 - 2)}, 13,
                 static_cast<float>(cell - 6), style);
    }
    SavePng(sheet, file);
}

// Writes the pictures, then the sounds, and the manifest after both, so an exception while making
// them leaves the earlier manifest in place. The ordered JSON type keeps keys in the order they
// are set here, which fixes their order in the file.
int Run(const Args& args) {
    Fonts fonts(FindFont(args.font));
    nlohmann::ordered_json manifest;
    manifest["generator"] = "zephyra-assetgen";
    manifest["pictures"] = nlohmann::ordered_json::array();
    manifest["sounds"] = nlohmann::ordered_json::array();
    // Starts with the manifest's own name, so an old entry that names it cannot make RemoveStale
    // delete it.
    std::set<std::string> made{"assets.json"};

    // Holds pointers into the vector below, which is const and lives until the sheet is written,
    // so they stay valid.
    std::vector<std::pair<const Picture*, Image>> drawn;
    const std::vector<Picture> pictures = PictureTable();
    for (const Picture& p : pictures) {
        Image img(p.width, p.height);
        p.draw(img, fonts);
        const std::string file = p.path + ".png";
        SavePng(img, args.out / file);
        made.insert(file);
        nlohmann::ordered_json e;
        e["path"] = p.path;
        e["file"] = file;
        e["width"] = p.width;
        e["height"] = p.height;
        // Four zeros mean no slice, and then neither the manifest entry nor a sidecar is made.
        if (p.slice != std::array<int, 4>{0, 0, 0, 0}) {
            e["slice"] = p.slice;
            // What the renderer reads beside the picture: the borders as left, bottom, right, top.
            nlohmann::ordered_json sidecar;
            // Swaps the second and fourth numbers: a slice of {10, 20, 30, 40} becomes a border of
            // [10, 40, 30, 20].
            sidecar["border"] = {p.slice[0], p.slice[3], p.slice[2], p.slice[1]};
            const std::string sidecarFile = p.path + ".json";
            const std::string sidecarText = sidecar.dump() + "\n";
            WriteFile(args.out / sidecarFile, sidecarText.data(), sidecarText.size());
            made.insert(sidecarFile);
        }
        e["look"] = p.look;
        manifest["pictures"].push_back(std::move(e));
        // The image is moved away here, so this has to come after SavePng.
        if (!args.sheet.empty()) drawn.emplace_back(&p, std::move(img));
    }

    for (const Sound& s : SoundTable()) {
        Signal signal(s.seconds, s.rate, s.loop);
        s.make(signal);
        const std::vector<std::uint8_t> wav = EncodeWav(signal, s.peak);
        const std::string file = s.path + ".wav";
        WriteFile(args.out / file, wav.data(), wav.size());
        made.insert(file);
        nlohmann::ordered_json e;
        e["path"] = s.path;
        e["file"] = file;
        e["sampleRate"] = signal.rate;
        // The channel count and sample size are fixed values that have to agree with what
        // EncodeWav produces.
        e["channels"] = 1;
        e["bitsPerSample"] = 16;
        e["frames"] = signal.samples.size();
        // Taken from the actual sample count, so it agrees with frames and sampleRate even if
        // s.seconds is not a whole number of samples.
        e["seconds"] = signal.Seconds();
        e["loop"] = s.loop;
        e["use"] = s.use;
        manifest["sounds"].push_back(std::move(e));
    }

    // Has to run before the new manifest is written, since it reads the old one from the same
    // path.
    RemoveStale(args.out, made);
    const std::string text = manifest.dump(2) + "\n";
    WriteFile(args.out / "assets.json", text.data(), text.size());
    if (!args.sheet.empty()) WriteSheet(drawn, fonts, args.sheet);
    // Comes last, so an exception in any earlier step, the sheet included, leaves the stamp as it
    // was.
    if (!args.stamp.empty()) {
        const std::string ok = "ok\n";
        WriteFile(args.stamp, ok.data(), ok.size());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const Args args = Parse(argc, argv);
    if (TTF_Init() != 0) {
        std::cerr << "zephyra-assetgen: SDL_ttf: " << TTF_GetError() << "\n";
        return 1;
    }
    IMG_Init(IMG_INIT_PNG);
    int rc = 1;
    // Catching here also unwinds Run, whose Fonts object closes its fonts before TTF_Quit below.
    try {
        rc = Run(args);
    } catch (const std::exception& e) {
        std::cerr << "zephyra-assetgen: " << e.what() << "\n";
        rc = 1;
    }
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
