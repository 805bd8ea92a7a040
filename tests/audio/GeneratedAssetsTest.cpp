// Checks the pictures and sounds the build generated, and that the generator repeats itself.
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <sys/wait.h>
#include <unistd.h>

#ifndef ZEPHYRA_ASSETGEN
#error "ZEPHYRA_ASSETGEN must name the asset generator"
#endif
#ifndef ZEPHYRA_GENERATED_DIR
#error "ZEPHYRA_GENERATED_DIR must name the generated resources folder"
#endif

using namespace zp;
namespace fs = std::filesystem;

namespace {

const fs::path kGenerated = ZEPHYRA_GENERATED_DIR;

// Parsing runs with exceptions off, so a missing or malformed assets.json comes back as a
// discarded value instead of throwing. Callers assert is_object() before they use at().
nlohmann::json Manifest(const fs::path& dir = kGenerated) {
    std::ifstream in(dir / "assets.json");
    std::stringstream text;
    text << in.rdbuf();
    return nlohmann::json::parse(text.str(), nullptr, false);
}

// Owns one picture converted to RGBA32, whose bytes lie in the order R, G, B, A on either
// endianness, so index 3 of a pixel is its alpha. s stays null when loading or converting fails,
// and At must not be called then. Copying is deleted because two owners would free s twice.
struct Surface {
    explicit Surface(const fs::path& file) {
        SDL_Surface* raw = IMG_Load(file.string().c_str());
        if (raw) {
            s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Surface() {
        if (s) SDL_FreeSurface(s);
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    // Rows are pitch bytes apart, which may be more than w * 4; x and y are not range-checked.
    const std::uint8_t* At(int x, int y) const {
        return static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch + x * 4;
    }
    SDL_Surface* s = nullptr;
};

std::vector<std::int16_t> Samples(const fs::path& wav) {
    // Our own files: a 44-byte header and the samples.
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out;
    // Bytes are joined low byte first, and the unsigned casts stop a low byte of 0x80 or more from
    // sign-extending over the high one: 0x34 0xFF gives 0xFF34, which is -204. A lone trailing
    // byte is dropped, and a file shorter than the header gives no samples.
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                (static_cast<std::uint8_t>(bytes[i + 1]) << 8)));
    }
    return out;
}

// Maps each regular file's path relative to dir, with forward slashes, to its full contents, so
// two folders can be compared by name and then byte for byte. Empty directories leave no trace.
std::map<std::string, std::string> ReadTree(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream data;
        data << in.rdbuf();
        files[fs::relative(e.path(), dir).generic_string()] = data.str();
    }
    return files;
}

TEST(GeneratedAssets, ManifestListsEverythingTheGameLoads) {
    const nlohmann::json m = Manifest();
    ASSERT_TRUE(m.is_object()) << "no readable assets.json in " << kGenerated;
    std::set<std::string> listed;
    for (const char* group : {"pictures", "sounds"}) {
        for (const auto& e : m.at(group)) {
            const std::string path = e.at("path").get<std::string>();
            // One set serves both groups, so a picture and a sound may not share a path either.
            EXPECT_TRUE(listed.insert(path).second) << "listed twice: " << path;
            EXPECT_TRUE(fs::is_regular_file(kGenerated / e.at("file").get<std::string>())) << path;
        }
    }
    std::vector<std::string> needed = {"universal", "gravity", "ic_home_bt_nowithdraw", "panel_setting/ic_open",
                                       "panel_setting/ic_close", "ic_zp_lq", "ic_zp_wwc", "pop_p30", "pop_honbao",
                                       "Audio/bgm"};
    for (int v = 2; v <= 2048; v *= 2) needed.push_back("Sprites/Ball/" + std::to_string(v));
    for (int c = 2; c <= 8; ++c) needed.push_back("Audio/0" + std::to_string(c));
    for (const char* ui : {"white", "circle", "glow", "button_red", "button_green", "button_yellow", "button_grey",
                           "panel_bg", "panel_header", "red_packet", "red_packet_open", "coin", "icon_close",
                           "icon_settings", "icon_sound_on", "icon_sound_off", "icon_music_on", "icon_music_off",
                           "icon_vibrate_on", "icon_vibrate_off", "icon_video", "finger", "progress_bg",
                           "progress_fill", "slider_handle", "toggle_bg", "checkmark", "board_bg", "container",
                           "deathline", "star", "egg", "phone", "gift"}) {
        needed.push_back(std::string("Sprites/UI/") + ui);
    }
    // Checked one way: extra manifest entries are allowed, missing ones are not.
    for (const std::string& path : needed) EXPECT_TRUE(listed.count(path)) << "missing: " << path;
}

TEST(GeneratedAssets, PicturesLoadAtTheirSizeAndAreNotBlank) {
    const nlohmann::json m = Manifest();
    ASSERT_TRUE(m.is_object());
    for (const auto& e : m.at("pictures")) {
        const std::string path = e.at("path").get<std::string>();
        SCOPED_TRACE(path);
        Surface img(kGenerated / e.at("file").get<std::string>());
        ASSERT_TRUE(img.s) << IMG_GetError();
        EXPECT_EQ(img.s->w, e.at("width").get<int>());
        EXPECT_EQ(img.s->h, e.at("height").get<int>());
        int opaque = 0;
        for (int y = 0; y < img.s->h; ++y) {
            // A pixel counts as opaque from alpha 250, so a picture made of faint pixels alone is
            // treated as blank.
            for (int x = 0; x < img.s->w; ++x) opaque += img.At(x, y)[3] >= 250;
        }
        EXPECT_GT(opaque, 0);
        if (e.contains("slice")) {
            // Entries 0 and 2 are borders across the width, 1 and 3 down the height. On a picture
            // 64 wide, 30 and 33 leave one column to stretch and pass; 32 and 32 leave none and
            // fail.
            const auto slice = e.at("slice").get<std::vector<int>>();
            ASSERT_EQ(slice.size(), 4u);
            // Something must be left in the middle to stretch.
            EXPECT_LT(slice[0] + slice[2], img.s->w);
            EXPECT_LT(slice[1] + slice[3], img.s->h);
        }
    }
}

TEST(GeneratedAssets, BallsAreRoundDistinctAndDrawnAtTheirDiameter) {
    // Index i pairs with value 2 << i, so 78 belongs to ball 2 and 602 to ball 2048; the order
    // must follow the values.
    const int diameters[] = {78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};
    std::vector<std::array<double, 3>> means;
    for (int i = 0; i < 11; ++i) {
        const int value = 2 << i;
        SCOPED_TRACE(value);
        Surface img(kGenerated / ("Sprites/Ball/" + std::to_string(value) + ".png"));
        ASSERT_TRUE(img.s);
        EXPECT_EQ(img.s->w, diameters[i]);
        EXPECT_EQ(img.s->h, diameters[i]);
        // Corners empty, the middle and the edge points solid.
        const int d = img.s->w, r = d / 2;
        EXPECT_EQ(img.At(0, 0)[3], 0);
        EXPECT_EQ(img.At(d - 1, d - 1)[3], 0);
        // Three pixels in from the edge on the centre lines, so a ball drawn clearly smaller than
        // its picture fails.
        EXPECT_EQ(img.At(r, 3)[3], 255);
        EXPECT_EQ(img.At(3, r)[3], 255);
        // The number is white in the middle: some near-white pixels near the centre.
        int white = 0;
        for (int y = r - r / 3; y < r + r / 3; ++y) {
            for (int x = r - r / 2; x < r + r / 2; ++x) {
                const auto* p = img.At(x, y);
                white += p[0] > 240 && p[1] > 240 && p[2] > 240;
            }
        }
        // For the 78-pixel ball the window is 38 columns by 26 rows and must hold at least 20 such
        // pixels.
        EXPECT_GT(white, d / 4);
        std::array<double, 3> sum{0, 0, 0};
        int n = 0;
        for (int y = 0; y < d; ++y) {
            for (int x = 0; x < d; ++x) {
                const auto* p = img.At(x, y);
                // Leaves the clear corners and the blended rim out of the mean, which would
                // otherwise be pulled toward whatever colour they store.
                if (p[3] < 250) continue;
                for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += p[c];
                ++n;
            }
        }
        for (double& s : sum) s /= n;
        means.push_back(sum);
    }
    for (std::size_t a = 0; a < means.size(); ++a) {
        // Starting at a + 1 compares each pair once. The distance is Euclidean over 0 to 255
        // channels: means 15 apart in all three give about 26 and pass, 14 apart give about 24 and
        // fail.
        for (std::size_t b = a + 1; b < means.size(); ++b) {
            const double dist = std::sqrt(std::pow(means[a][0] - means[b][0], 2) + std::pow(means[a][1] - means[b][1], 2) +
                                          std::pow(means[a][2] - means[b][2], 2));
            EXPECT_GT(dist, 25) << "balls " << (2 << a) << " and " << (2 << b) << " look alike";
        }
    }
}

TEST(GeneratedAssets, SoundsAre16BitMonoOfTheListedLength) {
    const nlohmann::json m = Manifest();
    ASSERT_TRUE(m.is_object());
    for (const auto& e : m.at("sounds")) {
        const std::string path = e.at("path").get<std::string>();
        SCOPED_TRACE(path);
        const fs::path file = kGenerated / e.at("file").get<std::string>();
        const auto format = ReadAudioFileFormat(file);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->channels, 1);
        EXPECT_EQ(format->bitsPerSample, 16);
        EXPECT_TRUE(format->sampleRate == 44100 || format->sampleRate == 22050);
        EXPECT_EQ(format->sampleRate, e.at("sampleRate").get<int>());
        EXPECT_EQ(format->frames, e.at("frames").get<std::int64_t>());
        EXPECT_NEAR(format->Duration(), e.at("seconds").get<double>(), 1e-6);

        const std::vector<std::int16_t> s = Samples(file);
        // Ties the fixed 44-byte header that Samples assumes to the parsed format: an extra chunk
        // in the file would make the counts differ before the sample checks run.
        ASSERT_EQ(static_cast<std::int64_t>(s.size()), format->frames);
        int peak = 0;
        // Widened to int first because the magnitude of -32768 does not fit in 16 bits; a peak of
        // 32767 or 32768 then counts as clipped.
        for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        EXPECT_GT(peak, 8000) << "too quiet";
        EXPECT_LT(peak, 32767) << "clipped";
        if (e.at("loop").get<bool>()) {
            EXPECT_GE(format->Duration(), 8.0);
            EXPECT_LE(format->Duration(), 16.0);
            // Seamless: the jump from the last sample to the first is no bigger than the
            // largest step inside the loop.
            int largest = 0;
            // If the steepest step between neighbours is 100, a last sample of 900 may wrap to a
            // first of 1000 but not to 1001.
            for (std::size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
            EXPECT_LE(std::abs(s.front() - s.back()), largest);
        } else {
            EXPECT_LE(format->Duration(), 3.0);
            // No click at either end.
            EXPECT_LT(std::abs(static_cast<int>(s.front())), 200);
            EXPECT_LT(std::abs(static_cast<int>(s.back())), 200);
        }
    }
}

TEST(GeneratedAssets, RuntimeFindsAndPlaysThemByResourcePath) {
    RuntimeOptions o;
    o.fixedStep = true;
    o.clock = std::make_shared<ManualClock>();
    // Nothing in this test creates the folder, so the clips have to be found through the extra
    // root, by the extensionless paths the manifest lists.
    o.resourceRoot = fs::temp_directory_path() / "zp_no_packaged_resources";
    o.extraResourceRoots.push_back(kGenerated);
    Runtime rt(o);
    AudioSystem& audio = AudioSystem::Install(rt, {AudioSystem::Device::Silent});
    Node* cam = rt.CreateNode("Main Camera");
    auto* music = cam->AddComponent<AudioSource>();
    music->SetClip("Audio/bgm");
    music->loop = true;
    auto* pop = cam->AddComponent<AudioSource>();
    pop->SetClip("Audio/02");
    music->Play();
    pop->Play();
    EXPECT_EQ(audio.PlayingCount(), 2);
    ASSERT_TRUE(pop->LoadedClip());
    // Runs 0.05 s past the end of the one-shot, so pop must have stopped by itself while the
    // looping music goes on.
    rt.RunSeconds(pop->LoadedClip()->Duration() + 0.05);
    EXPECT_FALSE(pop->IsPlaying());
    EXPECT_TRUE(music->IsPlaying());
}

// Runs the generator into an absent folder and into one with leftovers, then compares the two
// trees with each other and with the build's. Because assets.json is compared as well, a time
// stamp or output path written into it would fail the test.
TEST(GeneratedAssets, GeneratorIsDeterministicAndClearsWhatItNoLongerMakes) {
    const fs::path base = fs::temp_directory_path() / ("zp_assetgen_runs_" + std::to_string(getpid()));
    fs::remove_all(base);
    const fs::path first = base / "first", second = base / "second";
    fs::create_directories(second / "Sprites");
    // An earlier run's manifest that listed a picture since dropped, and a path that would
    // leave the folder.
    std::ofstream(second / "assets.json")
        << R"({"pictures": [{"path": "Sprites/old", "file": "Sprites/old.png"},
                            {"path": "x", "file": "../outside.png"}], "sounds": []})";
    std::ofstream(second / "Sprites/old.png") << "old";
    // This is where ../outside.png leads from second; the generator must delete listed leftovers
    // inside its folder but not follow a path out of it.
    std::ofstream(base / "outside.png") << "keep";

    for (const fs::path& out : {first, second}) {
        const std::string cmd = std::string("\"") + ZEPHYRA_ASSETGEN + "\" --out \"" + out.string() + "\"";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    EXPECT_FALSE(fs::exists(second / "Sprites/old.png"));
    EXPECT_TRUE(fs::exists(base / "outside.png"));

    const auto a = ReadTree(first), b = ReadTree(second);
    // Equal counts, plus finding each of the first run's names in the second, prove that both runs
    // made the same set of files.
    EXPECT_EQ(a.size(), b.size());
    for (const auto& [name, data] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name;
        EXPECT_TRUE(it->second == data) << name << " differs between runs";
    }
    // And the build's own copy is the same again.
    const auto built = ReadTree(kGenerated);
    // Names are looked up from the first run's side, so extra files in the build's folder are
    // tolerated.
    for (const auto& [name, data] : a) {
        auto it = built.find(name);
        ASSERT_NE(it, built.end()) << name;
        EXPECT_TRUE(it->second == data) << name << " differs from the build's copy";
    }
    fs::remove_all(base);
}

TEST(GeneratedAssets, GeneratorRejectsBadCommandLines) {
    const std::string gen = std::string("\"") + ZEPHYRA_ASSETGEN + "\"";
    for (const char* args : {"", " --out", " --frobnicate --out /tmp/x"}) {
        const int rc = std::system((gen + args + " 2>/dev/null").c_str());
        // system returns a wait status, not the exit code, so it is unpacked first. A generator
        // killed by a signal, or one the shell cannot find (code 127), fails here instead of
        // passing as a rejection.
        EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 2) << args;
    }
}

} // namespace
