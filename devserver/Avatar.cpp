/*
 * Draws an avatar from the openid alone: a coloured disc with one white character, encoded as PNG.
 * AvatarPath and AvatarOpenid turn an openid into a path and back, the latter accepting only short
 * names of plain characters. AvatarPng takes the colour from DiscColour, smooths the disc's edge
 * through alpha and lays the enlarged glyph of one openid character on top. No avatar is kept
 * between calls; the encoder is the one step that concurrent calls take in turn.
 */
#include "devserver/Avatar.h"

#include "platform/net/Crypto.h"
#include "platform/render/Bitmap.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace zp::devserver {
namespace {

// 5x7 capitals and digits, one row a byte, the leftmost column in bit 4.
using Glyph = std::array<std::uint8_t, 7>;
constexpr Glyph kDigits[10] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
constexpr Glyph kLetters[26] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}, {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}, {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C},
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}, {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}, {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}, {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}, {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}, {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}, {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}, {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}, {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},
    {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}};

// Small letters share the shapes of the capitals. Other characters, such as the '_' and '-' that
// NameChar accepts, give nullptr, and the disc then stays blank.
const Glyph* GlyphOf(char c) {
    if (c >= '0' && c <= '9') return &kDigits[c - '0'];
    if (c >= 'A' && c <= 'Z') return &kLetters[c - 'A'];
    if (c >= 'a' && c <= 'z') return &kLetters[c - 'a'];
    return nullptr;
}

bool NameChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// A hue from the openid's digest at a saturation and brightness that white reads well on.
Rgba8 DiscColour(std::string_view openid) {
    // If the digest fails, the fallback text still parses as hex and gives hue 0, so a disc is
    // drawn all the same.
    const std::string digest = net::Crypto::Md5Hex(openid).ValueOr(std::string(32, '0'));
    // Four hex digits give 0..65535, folded onto the colour circle: ffff becomes 65535 % 360 = 15.
    const int hue = static_cast<int>(std::stoul(digest.substr(0, 4), nullptr, 16) % 360);
    constexpr double kSaturation = 0.55, kValue = 0.78;
    const double chroma = kValue * kSaturation;
    // The usual HSV to RGB conversion: chroma is the spread between the strongest and weakest
    // channel, m the level added to all three. Hue 90 lies in sector 1 with chroma 0.429, x 0.2145
    // and m 0.351, which gives red 144, green 199 and blue 90.
    const double x = chroma * (1 - std::fabs(std::fmod(hue / 60.0, 2.0) - 1));
    const double m = kValue - chroma;
    double r = 0, g = 0, b = 0;
    switch (hue / 60) {
    case 0: r = chroma, g = x; break;
    case 1: r = x, g = chroma; break;
    case 2: g = chroma, b = x; break;
    case 3: g = x, b = chroma; break;
    case 4: r = x, b = chroma; break;
    default: r = chroma, b = x; break;
    }
    auto channel = [m](double v) { return static_cast<std::uint8_t>(std::lround((v + m) * 255)); };
    return {channel(r), channel(g), channel(b), 255};
}

// The character the nickname shows after its fixed prefix: the openid's fourth-last.
char Initial(std::string_view openid) { return openid[openid.size() >= 4 ? openid.size() - 4 : 0]; }

} // namespace

std::string AvatarPath(std::string_view openid) {
    // The openid goes in as it is; AvatarOpenid reads the path back only if it has 1 to 64
    // characters that NameChar accepts.
    return std::string(kAvatarPathPrefix) + std::string(openid) + ".png";
}

std::optional<std::string> AvatarOpenid(std::string_view path) {
    constexpr std::string_view kSuffix = ".png";
    // At least one character must remain between prefix and suffix. This also keeps the two from
    // overlapping and the length computed for name from wrapping below zero.
    if (path.size() <= kAvatarPathPrefix.size() + kSuffix.size()) return std::nullopt;
    if (path.substr(0, kAvatarPathPrefix.size()) != kAvatarPathPrefix) return std::nullopt;
    if (path.substr(path.size() - kSuffix.size()) != kSuffix) return std::nullopt;
    const std::string_view name =
        path.substr(kAvatarPathPrefix.size(), path.size() - kAvatarPathPrefix.size() - kSuffix.size());
    if (name.size() > 64) return std::nullopt;
    for (char c : name) {
        // One character outside letters, digits, '_' and '-' refuses the whole path, so a returned
        // openid contains no dot, slash or percent sign.
        if (!NameChar(c)) return std::nullopt;
    }
    return std::string(name);
}

std::string AvatarPng(std::string_view openid) {
    // Initial indexes into the openid, so an empty one has to stop here; the caller gets an empty
    // string instead of an image.
    if (openid.empty()) return {};
    Bitmap image(kAvatarSize, kAvatarSize);
    const Rgba8 disc = DiscColour(openid);
    // The disc's edge is smoothed by covering each pixel with 4x4 samples.
    constexpr double kCentre = kAvatarSize / 2.0, kRadius = kAvatarSize / 2.0 - 2;
    for (int y = 0; y < kAvatarSize; ++y) {
        for (int x = 0; x < kAvatarSize; ++x) {
            int inside = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    // Samples sit in the middle of their sub-squares, at 0.125, 0.375, 0.625 and
                    // 0.875 of the pixel, measured from the disc's centre.
                    const double dx = x + (sx + 0.5) / 4 - kCentre, dy = y + (sy + 0.5) / 4 - kCentre;
                    if (dx * dx + dy * dy <= kRadius * kRadius) ++inside;
                }
            }
            // Coverage becomes alpha: all 16 samples give 255, 8 give 127. Pixels with no sample
            // inside are left as the bitmap was created.
            if (inside > 0) image.Set(x, y, {disc.r, disc.g, disc.b, static_cast<std::uint8_t>(inside * 255 / 16)});
        }
    }
    if (const Glyph* glyph = GlyphOf(Initial(openid))) {
        constexpr int kScale = 8;
        // Centres the glyph, which is 5 * 8 = 40 pixels wide and 7 * 8 = 56 high.
        constexpr int left = (kAvatarSize - 5 * kScale) / 2, top = (kAvatarSize - 7 * kScale) / 2;
        for (int row = 0; row < 7; ++row) {
            for (int column = 0; column < 5; ++column) {
                // The shift brings the leftmost column, bit 4, down first; each set bit then
                // becomes a white 8x8 square that replaces the disc's colour.
                if (((*glyph)[row] >> (4 - column) & 1) == 0) continue;
                for (int y = 0; y < kScale; ++y) {
                    for (int x = 0; x < kScale; ++x) {
                        image.Set(left + column * kScale + x, top + row * kScale + y, {255, 255, 255, 255});
                    }
                }
            }
        }
    }
    // The image library keeps state of its own while it sets up its PNG writer.
    static std::mutex encoding;
    // Held until the encoding is done, so concurrent calls encode one after another, while the
    // drawing above needs no lock because each call has its own bitmap.
    std::lock_guard lock(encoding);
    return EncodePng(image);
}

} // namespace zp::devserver
