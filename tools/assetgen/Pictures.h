// The table of generated pictures: resource path, size, 9-slice borders and how to draw it.
// Add a picture by adding an entry to PictureTable().
#pragma once

#include "tools/assetgen/Canvas.h"
#include "tools/assetgen/Text.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Picture {
    std::string path;  // resource path; the file is "<path>.png"
    int width = 0;
    int height = 0;
    // 9-slice borders in pixels: left, top, right, bottom; all 0 when the picture is drawn
    // at its own proportions.
    std::array<int, 4> slice{0, 0, 0, 0};
    std::string look;  // what it shows, for the manifest
    std::function<void(Image&, Fonts&)> draw;
};

// The diameters at which the game draws the numbered balls 2 ... 2048, in canvas units.
inline constexpr std::array<int, 11> kBallDiameters{78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};

std::vector<Picture> PictureTable();

} // namespace assetgen
