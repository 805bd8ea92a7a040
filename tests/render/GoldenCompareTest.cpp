/*
 * Tests the image comparison at two levels: Compare on bitmaps built in memory, and the command
 * line around it on PNG files. The direct tests check the verdict, the figures and the diff
 * picture that come back in one result. For the command, the fixture writes its pictures before
 * each test, and Run turns a list of strings into an argument array and returns the exit status.
 * The command's text lands in two streams shared by the fixture, which Run empties first, so a
 * test must read them before its next Run.
 */
#include "tests/render/RenderTestSupport.h"
#include "tools/golden/GoldenCompare.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace zp {
namespace {

using golden::Compare;
using golden::CompareOptions;

TEST(GoldenCompare, ToleranceAndRatioDecideTheMatch) {
    const Bitmap expected(10, 10, {100, 100, 100, 255});
    struct Case {
        const char* name;
        std::vector<std::pair<int, Rgba8>> changes;  // pixel index -> new colour
        CompareOptions options;
        bool match;
        std::int64_t differing;
        // The largest difference in a single channel, reported even when it is tolerated: 104
        // against 100 gives 4 with no pixel counted as differing.
        int maxDifference;
    };
    // Both limits are inclusive. With 100 pixels a ratio of 0.02 lets 2 differing pixels pass and
    // fails 3, and a tolerance of 4 accepts a difference of 4 but not 5.
    const Case cases[] = {
        {"identical", {}, {0, 0}, true, 0, 0},
        {"within tolerance", {{5, {104, 96, 100, 255}}}, {4, 0}, true, 0, 4},
        {"just beyond tolerance", {{5, {105, 100, 100, 255}}}, {4, 0}, false, 1, 5},
        {"alpha counts too", {{7, {100, 100, 100, 200}}}, {4, 0}, false, 1, 55},
        {"few enough differing pixels", {{1, {0, 0, 0, 255}}, {2, {0, 0, 0, 255}}}, {0, 0.02}, true, 2, 100},
        {"too many differing pixels", {{1, {0, 0, 0, 255}}, {2, {0, 0, 0, 255}}, {3, {0, 0, 0, 255}}}, {0, 0.02}, false, 3, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bitmap actual = expected;
        // The index runs row by row through the 10 x 10 picture, so 7 becomes x 7, y 0.
        for (const auto& [index, colour] : c.changes) actual.Set(index % 10, index / 10, colour);
        const auto r = Compare(expected, actual, c.options);
        EXPECT_EQ(r.match, c.match);
        EXPECT_EQ(r.differingPixels, c.differing);
        EXPECT_EQ(r.totalPixels, 100);
        EXPECT_EQ(r.maxDifference, c.maxDifference);
        EXPECT_DOUBLE_EQ(r.differingRatio, c.differing / 100.0);
    }
}

TEST(GoldenCompare, DiffShowsDifferencesInRedOverADimmedCopy) {
    const Bitmap expected(4, 4, {200, 120, 40, 255});
    Bitmap actual = expected;
    actual.Set(2, 1, {0, 0, 0, 255});
    const auto r = Compare(expected, actual);
    EXPECT_FALSE(r.match);
    EXPECT_EQ(r.diff.At(2, 1), (Rgba8{255, 0, 0, 255}));
    // Matching pixels appear at a quarter of their brightness with alpha kept: 200, 120, 40
    // becomes 50, 30, 10.
    EXPECT_EQ(r.diff.At(0, 0), (Rgba8{50, 30, 10, 255}));
}

TEST(GoldenCompare, DifferentSizesNeverMatch) {
    const Bitmap a(4, 4, {1, 2, 3, 255});
    const Bitmap b(6, 3, {1, 2, 3, 255});
    // The most lenient options possible, so only the sizes can cause the mismatch.
    const auto r = Compare(a, b, {255, 1.0});
    EXPECT_FALSE(r.match);
    EXPECT_FALSE(r.sizesMatch);
    EXPECT_EQ(r.totalPixels, 24);           // 6 x 4, the larger extent both ways
    EXPECT_EQ(r.differingPixels, 24 - 12);  // all but the common 4 x 3
    EXPECT_EQ(r.diff.width, 6);
    EXPECT_EQ(r.diff.height, 4);
    // This corner lies in neither picture (a ends at x 3, b at y 2), yet it counts as differing
    // and is painted red.
    EXPECT_EQ(r.diff.At(5, 3), (Rgba8{255, 0, 0, 255}));
    EXPECT_NE(r.Summary().find("sizes differ"), std::string::npos);
}

class GoldenCommand : public ::testing::Test {
protected:
    // Takes the arguments by value because argv only points into these strings. The program name
    // has to go in before the pointers are collected, as inserting moves the strings.
    int Run(std::vector<std::string> args) {
        args.insert(args.begin(), "zephyra-golden-compare");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        out.str({});
        err.str({});
        return golden::RunCompareCommand(static_cast<int>(argv.size()), argv.data(), out, err);
    }
    void SetUp() override {
        Bitmap a(8, 8, {10, 10, 10, 255});
        Bitmap b = a;
        // One pixel of 64 differs, by 50 in red: a ratio of 0.015625. The limits in the tests
        // below are chosen around these two numbers.
        b.Set(3, 3, {60, 10, 10, 255});
        ASSERT_TRUE(SavePng(a, dir / "a.png"));
        ASSERT_TRUE(SavePng(b, dir / "b.png"));
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a test reads it.
        std::ofstream(dir / "bad.png") << "no picture";
    }
    std::string A() const { return (dir / "a.png").string(); }
    std::string B() const { return (dir / "b.png").string(); }

    test::TempDir dir;
    std::ostringstream out, err;
};

TEST_F(GoldenCommand, ExitStatusTellsMatchMismatchAndBadInput) {
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // Status 0 is a match or the help, 1 a mismatch, 2 arguments or files that cannot be used.
    // Tolerance 50 just covers the changed pixel and 49 does not; 0.015625 lies between the ratios
    // 0.01 and 0.02.
    const Case cases[] = {
        {{A(), A()}, 0},
        {{A(), B()}, 1},
        {{A(), B(), "--tolerance", "50"}, 0},
        {{A(), B(), "--tolerance=49"}, 1},
        {{A(), B(), "--max-differing-ratio", "0.02"}, 0},
        {{A(), B(), "--max-differing-ratio", "0.01"}, 1},
        {{A()}, 2},
        {{A(), B(), A()}, 2},
        {{A(), (dir / "missing.png").string()}, 2},
        {{A(), (dir / "bad.png").string()}, 2},
        {{A(), B(), "--tolerance", "256"}, 2},
        {{A(), B(), "--tolerance", "x"}, 2},
        {{A(), B(), "--tolerance"}, 2},
        {{A(), B(), "--max-differing-ratio", "1.5"}, 2},
        {{A(), B(), "--max-differing-ratio", "nan"}, 2},
        {{A(), B(), "--frobnicate"}, 2},
        {{"--help"}, 0},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        EXPECT_EQ(Run(c.args), c.status) << out.str() << err.str();
    }
}

TEST_F(GoldenCommand, PrintsFiguresAndWritesTheDiffOnlyOnMismatch) {
    const std::string diff = (dir / "diff.png").string();
    // The matching run comes first: both runs name the same diff file, and its absence proves
    // something only before the mismatch writes it.
    EXPECT_EQ(Run({A(), A(), "--diff", diff}), 0);
    EXPECT_FALSE(std::filesystem::exists(diff));
    EXPECT_NE(out.str().find("match: 0 of 64 pixels differ"), std::string::npos) << out.str();

    EXPECT_EQ(Run({A(), B(), "--diff", diff}), 1);
    EXPECT_NE(out.str().find("mismatch: 1 of 64 pixels differ (ratio 0.015625), max channel difference 50"), std::string::npos)
        << out.str();
    auto written = LoadBitmap(diff);
    ASSERT_TRUE(written);
    EXPECT_EQ(written->At(3, 3), (Rgba8{255, 0, 0, 255}));
    // Dimming 10 to a quarter gives 2.5, which is stored as 2.
    EXPECT_EQ(written->At(0, 0), (Rgba8{2, 2, 2, 255}));
}

} // namespace
} // namespace zp
