// Compares a rendered picture with its golden image under tests/golden. Setting
// ZEPHYRA_UPDATE_GOLDEN=1 writes the picture as the new golden instead (after a deliberate
// change to drawing); a mismatch leaves "<name>.actual.png" and "<name>.diff.png" next to
// the test binary.
#pragma once

#include "platform/render/Bitmap.h"
#include "tools/golden/GoldenCompare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace zp::test {

inline ::testing::AssertionResult MatchesGolden(const Bitmap& actual, const std::string& name,
                                                golden::CompareOptions options) {
    const std::filesystem::path golden = std::filesystem::path(ZEPHYRA_GOLDEN_DIR) / (name + ".png");
    if (const char* update = std::getenv("ZEPHYRA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        if (!SavePng(actual, golden)) return ::testing::AssertionFailure() << "could not write " << golden;
        return ::testing::AssertionSuccess() << "golden written to " << golden;
    }
    std::string error;
    const auto expected = LoadBitmap(golden, &error);
    if (!expected) {
        return ::testing::AssertionFailure() << "no golden at " << golden << " (" << error
                                             << "); make it with ZEPHYRA_UPDATE_GOLDEN=1";
    }
    const auto result = golden::Compare(*expected, actual, options);
    if (result.match) return ::testing::AssertionSuccess();
    const std::filesystem::path out = ZEPHYRA_TEST_OUTPUT_DIR;
    SavePng(actual, out / (name + ".actual.png"));
    SavePng(result.diff, out / (name + ".diff.png"));
    return ::testing::AssertionFailure() << name << ": " << result.Summary() << "; see " << name << ".actual.png and "
                                         << name << ".diff.png in " << out;
}

} // namespace zp::test
