#include "device/RegionRule.h"

#include <array>
#include <string>

bool RegionRule::isRemoteAreas(std::string_view remote) {
    // ASCII lower-casing only: the names are Latin, and UTF-8 bytes of other text pass through.
    std::string lower(remote);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    constexpr std::array<std::string_view, 3> kRemote = {"qinghai", "xizang", "xinjiang"};
    for (std::string_view name : kRemote) {
        if (lower.find(name) != std::string::npos) return false;
    }
    return true;
}
