/*
 * Exercises Bitmap and its PNG save and load through real files in a temporary directory made per
 * test. Pictures are written, read back and compared, and failures must come back as false or an
 * empty result, with a logged error or a filled error string.
 */
#include "platform/core/Log.h"
#include "platform/render/Bitmap.h"
#include "tests/render/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zp {
namespace {

TEST(Bitmap, PngRoundTripKeepsEveryChannel) {
    test::TempDir dir;
    Bitmap b(3, 2);
    b.Set(0, 0, {255, 0, 0, 255});
    b.Set(1, 0, {0, 255, 0, 128});
    // Fully transparent yet blue: a codec that premultiplied or dropped hidden colour would fail
    // the byte comparison below.
    b.Set(2, 0, {0, 0, 255, 0});
    b.Set(0, 1, {1, 2, 3, 4});
    b.Set(2, 1, {250, 251, 252, 253});
    ASSERT_TRUE(SavePng(b, dir / "pic.png"));
    std::string error;
    auto loaded = LoadBitmap(dir / "pic.png", &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->width, 3);
    EXPECT_EQ(loaded->height, 2);
    EXPECT_EQ(loaded->rgba, b.rgba);
}

TEST(Bitmap, SaveReplacesAtomicallyAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    ASSERT_TRUE(SavePng(Bitmap(4, 4, {10, 20, 30, 255}), dir / "shot.png"));
    ASSERT_TRUE(SavePng(Bitmap(2, 5, {1, 1, 1, 255}), dir / "shot.png"));
    auto loaded = LoadBitmap(dir / "shot.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->width, 2);
    EXPECT_EQ(loaded->height, 5);
    // Counts every entry, so a leftover temporary from either save would make it 2.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.Path())) ++files;
    EXPECT_EQ(files, 1);
}

TEST(Bitmap, FailuresAreReportedNotThrown) {
    test::TempDir dir;
    LogCapture log;
    EXPECT_FALSE(SavePng(Bitmap(2, 2), dir / "no-such-folder" / "x.png"));
    EXPECT_GE(log.Count(LogLevel::Error), 1);
    EXPECT_FALSE(SavePng(Bitmap(), dir / "empty.png"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.png"));

    std::string error;
    EXPECT_FALSE(LoadBitmap(dir / "missing.png", &error));
    EXPECT_FALSE(error.empty());
    std::ofstream(dir / "garbage.png") << "definitely not a PNG";
    // Cleared because the missing-file load already filled it; stale text would satisfy the last
    // check.
    error.clear();
    EXPECT_FALSE(LoadBitmap(dir / "garbage.png", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Bitmap, OutOfRangeAccessIsHarmless) {
    Bitmap b(2, 2, {9, 9, 9, 9});
    b.Set(-1, 0, {1, 1, 1, 1});
    // Unchecked, x = 2 in a row-by-row buffer would land on pixel (0, 1), which the loop below
    // would catch.
    b.Set(2, 0, {1, 1, 1, 1});
    b.Set(0, 2, {1, 1, 1, 1});
    EXPECT_EQ(b.At(-1, 0), Rgba8{});
    EXPECT_EQ(b.At(0, 2), Rgba8{});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(b.At(x, y), (Rgba8{9, 9, 9, 9}));
    }
    EXPECT_TRUE(Bitmap(-3, 4).Empty());
}

} // namespace
} // namespace zp
