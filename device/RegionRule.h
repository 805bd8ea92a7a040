// Whether a region may be sent phone-fragment prizes: prizes are not shipped to the three
// remote provinces.
#pragma once

#include <string_view>

class RegionRule {
public:
    // True when the lower-cased region text contains none of "qinghai", "xizang" and
    // "xinjiang" (a substring counts, so "Xinjiang Uygur" is remote); an empty text is true.
    static bool isRemoteAreas(std::string_view remote);
};
