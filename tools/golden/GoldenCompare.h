// Compares a rendered picture with its golden image, channel by channel within a tolerance,
// and draws a diff picture: differing pixels in red over a dimmed copy of the golden.
#pragma once

#include "platform/render/Bitmap.h"

#include <cstdint>
#include <iosfwd>
#include <string>

namespace zp::golden {

struct CompareOptions {
    int tolerance = 0;              // largest channel difference (0..255) that still matches
    double maxDifferingRatio = 0;   // share of pixels (0..1) allowed to differ beyond it
};

struct CompareResult {
    bool sizesMatch = true;
    std::int64_t differingPixels = 0;
    std::int64_t totalPixels = 0;   // of the larger picture when the sizes differ
    double differingRatio = 0;
    int maxDifference = 0;          // largest channel difference over all pixels
    bool match = false;
    Bitmap diff;                    // as large as the larger of the two pictures

    // "N of M pixels differ (ratio R), max channel difference D" and the sizes if they differ.
    std::string Summary() const;
};

// Pixels outside the common area of pictures of different sizes all count as differing,
// and such pictures never match.
CompareResult Compare(const Bitmap& expected, const Bitmap& actual, const CompareOptions& options = {});

// The zephyra-golden-compare command: A.png B.png [--tolerance N] [--max-differing-ratio R]
// [--diff OUT.png]. Returns 0 on a match, 1 on a mismatch, 2 on bad arguments or input.
int RunCompareCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace zp::golden
