/*
 * Turns colour text into float colours and packs colours into 32-bit RGBA. Parse takes the hex
 * path when the text starts with # and otherwise looks the name up in a fixed table; both paths
 * build the result from four bytes, and unrecognised text gives nullopt.
 */
#include "platform/ui/Color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace zp {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Clamps before scaling so that out-of-range values cannot wrap the byte: 0.5 becomes 127.5 and
// rounds to 128, while 2 becomes 255.
std::uint8_t Channel(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

std::optional<Color> Color::Parse(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
        if (text.size() != 6 && text.size() != 8) return std::nullopt;
        // Alpha starts at 255, so six digits give an opaque colour.
        std::uint8_t bytes[4] = {0, 0, 0, 255};
        for (std::size_t i = 0; i < text.size(); i += 2) {
            const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) return std::nullopt;
            bytes[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
        }
        return FromRgba8(bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    std::string name(text);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    struct Named {
        const char* name;
        std::uint32_t rgba;
    };
    static constexpr Named kNames[] = {
        {"black", 0x000000ff}, {"blue", 0x0000ffff},   {"brown", 0xa52a2aff},  {"cyan", 0x00ffffff},
        {"darkblue", 0x0000a0ff}, {"green", 0x008000ff}, {"grey", 0x808080ff}, {"gray", 0x808080ff},
        {"lightblue", 0xadd8e6ff}, {"lime", 0x00ff00ff}, {"magenta", 0xff00ffff}, {"maroon", 0x800000ff},
        {"navy", 0x000080ff}, {"olive", 0x808000ff},   {"orange", 0xffa500ff}, {"purple", 0x800080ff},
        {"red", 0xff0000ff},   {"silver", 0xc0c0c0ff}, {"teal", 0x008080ff},   {"white", 0xffffffff},
        {"yellow", 0xffff00ff},
    };
    for (const Named& n : kNames) {
        if (name == n.name) {
            // The casts keep the low byte: orange, 0xffa500ff, gives 255, 165, 0, 255.
            return FromRgba8(static_cast<std::uint8_t>(n.rgba >> 24), static_cast<std::uint8_t>(n.rgba >> 16),
                             static_cast<std::uint8_t>(n.rgba >> 8), static_cast<std::uint8_t>(n.rgba));
        }
    }
    return std::nullopt;
}

std::uint32_t Color::ToRgba8() const {
    // Widened before shifting, since a byte would promote to signed int.
    return (std::uint32_t{Channel(r)} << 24) | (std::uint32_t{Channel(g)} << 16) | (std::uint32_t{Channel(b)} << 8) |
           std::uint32_t{Channel(a)};
}

} // namespace zp
