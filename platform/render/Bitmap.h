// An RGBA picture in memory (8 bits a channel, rows top to bottom) and its PNG files:
// screenshots, captured frames, golden images and test fixtures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zp {

struct Rgba8 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    constexpr bool operator==(const Rgba8&) const = default;
};

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes, row 0 at the top

    Bitmap() = default;
    Bitmap(int w, int h, Rgba8 fill = {});

    bool Empty() const { return width <= 0 || height <= 0; }
    // Pixel at column x, row y counted from the top; out-of-range reads give transparent black.
    Rgba8 At(int x, int y) const;
    void Set(int x, int y, Rgba8 color);
};

// Decodes a PNG (or any format SDL_image reads); nothing when the file is missing or
// unreadable, with the reason in `error`.
std::optional<Bitmap> LoadBitmap(const std::filesystem::path& path, std::string* error = nullptr);
// The PNG encoding of the picture; empty on failure.
std::string EncodePng(const Bitmap& image);
// Writes a PNG atomically (temporary file, then rename), so a reader never sees half a file.
// Logged on failure.
bool SavePng(const Bitmap& image, const std::filesystem::path& path);

} // namespace zp
