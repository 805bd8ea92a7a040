// Random bytes and texts from the operating system's cryptographic source, for keys and
// other secrets. Never falls back to a predictable generator: when no secure source is
// available the calls fail.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zp {

class SecureRandom {
public:
    // Fills `out` completely; false (logged) when the system source cannot be read.
    static bool Fill(std::span<std::byte> out);

    // `length` characters drawn uniformly from `alphabet` (1 to 256 distinct bytes); nothing
    // when the source fails or the alphabet is unusable.
    static std::optional<std::string> Text(std::size_t length, std::string_view alphabet);

    static constexpr std::string_view kLowerHex = "0123456789abcdef";
    static constexpr std::string_view kDigits = "0123456789";
    static constexpr std::string_view kLowerAlphanumeric = "abcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr std::string_view kAlphanumeric =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
};

} // namespace zp
