/*
 * Compares two pictures pixel by pixel and wraps that comparison in a command with an exit status.
 * RunCompareCommand parses the arguments, loads both bitmaps, passes them to Compare and prints
 * the Summary of the result. Compare always builds the diff picture along with the counts, but the
 * command saves it only on a mismatch and when a path was given. Output goes to the two streams
 * passed in, and the status is returned, so the command can be called without a process of its
 * own.
 */
#include "tools/golden/GoldenCompare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zp::golden {
namespace {

constexpr Rgba8 kHighlight{255, 0, 0, 255};

// No channel can exceed 255 / 4 = 63 here, so a matching pixel is never mistaken for the
// highlight.
Rgba8 Dimmed(Rgba8 c) {
    // A quarter of the brightness, fully opaque, so red differences stand out everywhere.
    return {static_cast<std::uint8_t>(c.r / 4), static_cast<std::uint8_t>(c.g / 4), static_cast<std::uint8_t>(c.b / 4), 255};
}

std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "5x" is refused. from_chars also rejects empty text,
    // leading spaces, a plus sign and values that overflow int.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseRatio(std::string_view text) {
    // Needed because strtod on an empty string stops at its end, which the check below would
    // accept as 0.
    if (text.empty()) return std::nullopt;
    // strtod needs a terminating null, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    // The finite check turns away "inf", "nan" and overflowing input such as "1e999".
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

constexpr const char* kUsage =
    "usage: zephyra-golden-compare EXPECTED.png ACTUAL.png [--tolerance N] [--max-differing-ratio R] [--diff OUT.png]\n"
    "  --tolerance N            largest per-channel difference that still matches (0..255, default 0)\n"
    "  --max-differing-ratio R  share of pixels allowed to differ beyond it (0..1, default 0)\n"
    "  --diff OUT.png           on a mismatch, write the differences in red over a dimmed copy\n"
    "exit status: 0 match, 1 mismatch, 2 bad arguments or unreadable pictures\n";

} // namespace

std::string CompareResult::Summary() const {
    char text[160];
    std::snprintf(text, sizeof text, "%lld of %lld pixels differ (ratio %.6f), max channel difference %d",
                  static_cast<long long>(differingPixels), static_cast<long long>(totalPixels), differingRatio, maxDifference);
    std::string s = text;
    if (!sizesMatch) s += "; the sizes differ";
    return s;
}

// Works on a canvas that covers both sizes. For 10x10 against 12x8 that is 12x10 = 120 pixels with
// 10x8 = 80 in common, so 40 count as differing, including the corner that lies in neither
// picture.
CompareResult Compare(const Bitmap& expected, const Bitmap& actual, const CompareOptions& options) {
    CompareResult r;
    const int tolerance = std::clamp(options.tolerance, 0, 255);
    const int width = std::max(expected.width, actual.width), height = std::max(expected.height, actual.height);
    const int commonW = std::min(expected.width, actual.width), commonH = std::min(expected.height, actual.height);
    r.sizesMatch = expected.width == actual.width && expected.height == actual.height;
    r.totalPixels = static_cast<std::int64_t>(width) * height;
    // Starts out all red; the loop replaces just the matching pixels, so differing ones and the
    // area outside the overlap stay highlighted.
    r.diff = Bitmap(width, height, kHighlight);
    for (int y = 0; y < commonH; ++y) {
        for (int x = 0; x < commonW; ++x) {
            const Rgba8 e = expected.At(x, y), a = actual.At(x, y);
            const int d = std::max({std::abs(e.r - a.r), std::abs(e.g - a.g), std::abs(e.b - a.b), std::abs(e.a - a.a)});
            // Updated before the tolerance test, so a match can still report a difference above 0.
            r.maxDifference = std::max(r.maxDifference, d);
            // The tolerance itself still matches: with 2, a difference of 2 passes and 3 does not.
            if (d > tolerance) {
                ++r.differingPixels;
            } else {
                r.diff.Set(x, y, Dimmed(e));
            }
        }
    }
    // Everything outside the common area differs.
    const std::int64_t outside = r.totalPixels - static_cast<std::int64_t>(commonW) * commonH;
    r.differingPixels += outside;
    if (outside > 0) r.maxDifference = 255;
    // Two empty pictures give ratio 0 instead of a division by zero, and so match.
    r.differingRatio = r.totalPixels > 0 ? static_cast<double>(r.differingPixels) / static_cast<double>(r.totalPixels) : 0.0;
    // Different sizes never match, even with an allowed ratio of 1.
    r.match = r.sizesMatch && r.differingRatio <= std::max(0.0, options.maxDifferingRatio);
    return r;
}

int RunCompareCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string_view> files;
    CompareOptions options;
    std::string diffPath;
    // Returns 2 so that a parse error can be reported and returned in one statement.
    auto bad = [&](const std::string& message) {
        err << "zephyra-golden-compare: " << message << "\n" << kUsage;
        return 2;
    };
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasInlineValue = false;
        // Splits "--tolerance=3" at the first equals sign, so "--diff=a=b.png" keeps "a=b.png" as
        // its value. Arguments without the two dashes are not split, which leaves file names with
        // an equals sign whole.
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string_view::npos) {
                value = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
                hasInlineValue = true;
            }
        }
        // Without an inline value it takes the next argument and advances i, so the loop does not
        // read it again as a file or option.
        auto takeValue = [&]() -> bool {
            if (hasInlineValue) return true;
            if (i + 1 >= argc) return false;
            value = argv[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        } else if (arg == "--tolerance") {
            if (!takeValue()) return bad("--tolerance needs a value");
            const auto n = ParseInt(value);
            if (!n || *n < 0 || *n > 255) return bad("--tolerance wants a whole number from 0 to 255, not '" + std::string(value) + "'");
            options.tolerance = *n;
        } else if (arg == "--max-differing-ratio") {
            if (!takeValue()) return bad("--max-differing-ratio needs a value");
            const auto ratio = ParseRatio(value);
            if (!ratio || *ratio < 0 || *ratio > 1) return bad("--max-differing-ratio wants a number from 0 to 1, not '" + std::string(value) + "'");
            options.maxDifferingRatio = *ratio;
        } else if (arg == "--diff") {
            if (!takeValue() || value.empty()) return bad("--diff needs a file name");
            // Stored as a string, while files holds views into argv, which stays valid throughout
            // the call.
            diffPath = value;
        } else if (arg.starts_with("-") && arg.size() > 1) {
            // Uses argv[i] because arg has lost any "=value" part by now. A lone "-" does not get
            // here and counts as a file name.
            return bad("unknown option '" + std::string(argv[i]) + "'");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() != 2) return bad("want exactly two pictures");

    Bitmap pictures[2];
    for (int k = 0; k < 2; ++k) {
        std::string error;
        auto loaded = LoadBitmap(std::string(files[static_cast<std::size_t>(k)]), &error);
        if (!loaded) {
            err << "zephyra-golden-compare: cannot read '" << files[static_cast<std::size_t>(k)] << "': " << error << "\n";
            return 2;
        }
        pictures[k] = std::move(*loaded);
    }
    const CompareResult result = Compare(pictures[0], pictures[1], options);
    out << (result.match ? "match: " : "mismatch: ") << result.Summary() << "\n";
    if (result.match) return 0;
    if (!diffPath.empty()) {
        if (SavePng(result.diff, diffPath)) {
            out << "diff written to " << diffPath << "\n";
        } else {
            // A diff that cannot be written is reported, but the status stays 1, as the pictures
            // were compared and did not match.
            err << "zephyra-golden-compare: cannot write the diff to '" << diffPath << "'\n";
        }
    }
    return 1;
}

} // namespace zp::golden
