// The widget gallery ("Dev/Gallery": every widget, Chinese rich text in colours, filled images,
// particles, nested canvases, a half-transparent canvas group) through the whole path: the
// template, the UI, the renderer's offscreen target.
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiSystem.h"
#include "tests/render/GoldenCheck.h"

#include <gtest/gtest.h>

namespace zp {
namespace {

Bitmap RenderGallery(int frames) {
    RegisterUiComponents();
    RuntimeOptions o;
    o.fixedStep = true;
    o.seed = 7;
    o.clock = std::make_shared<ManualClock>();
    Runtime rt(o);
    UiSystem::Of(rt);
    RenderSystem& render = RenderSystem::Install(rt, {});
    EXPECT_NE(Templates::Instantiate("Dev/Gallery", nullptr), nullptr);
    rt.RunFrames(frames);
    EXPECT_EQ(render.FramesDrawn(), 0) << "headless runs draw only captured frames";
    return render.CaptureFrame();
}

TEST(GalleryGolden, MatchesTheGoldenImage) {
    if (SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    const Bitmap frame = RenderGallery(20);
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, 960);
    EXPECT_TRUE(test::MatchesGolden(frame, "gallery", {24, 0.004}));
}

TEST(GalleryGolden, SameSeedSamePicture) {
    // Particles draw from the seeded random source, so two runs are pixel-identical.
    const Bitmap a = RenderGallery(12);
    const Bitmap b = RenderGallery(12);
    EXPECT_TRUE(golden::Compare(a, b, {0, 0}).match);
}

} // namespace
} // namespace zp
