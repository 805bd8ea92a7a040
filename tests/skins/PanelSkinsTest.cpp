// Every dialog skin under "Panel/" (found by listing the folder, so a new dialog is checked
// too), at every canvas height the game lays out for and on screens of several pixel
// densities: each button, and each other node that takes clicks, lies wholly on the screen
// and above the bands where the ad SDK draws over the game and takes the taps: the native ad
// the dialogs show at the bottom while they are open, and the bottom banner. The withdraw
// pages show no native ad of their own; they keep clear of the banner only.
#include "tests/skins/SkinFixture.h"

#include "ads_analytics/AdWrap.h"
#include "ads_analytics/TopBannerAd.h"
#include "ads_analytics/TopNativeAd.h"
#include "platform/ui/EventData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace skinstest {
namespace {

// The wiring a view gives a skin: a node whose name begins with "Btn" is sent to the view's
// click handler, and so is any node with a widget of its own that takes clicks.
bool TakesClicks(const zp::Node* node) {
    if (node->Name().starts_with("Btn")) return true;
    for (zp::Component* c : node->Components()) {
        if (dynamic_cast<zp::IPointerClickHandler*>(c)) return true;
    }
    return false;
}

// Where the ads go on the screen at hand, in canvas units: the lowest y a tappable node may
// reach. Worked out the way the ad placements do it: the native ad is loaded at the size
// TopNativeAd asks for at this screen and laid out by its own layout (the y a dialog asks
// for does not move it), the banner is loaded at TopBannerAd's size and shown at the bottom.
struct AdBands {
    float nativeTop = 0;
    float bannerTop = 0;
};

AdBands BandsOf(SkinRun& run) {
    const ad_detail::ScreenMetrics screen = ad_detail::CurrentScreen("PanelSkinsTest");
    AdBands bands;
    const TopNativeAd::Size native = TopNativeAd::SizeFor(screen.unitsPerPixel);
    const zp::sdk::NativeLayout layout =
        TopNativeAd::LayoutFor(native.widthPx, native.heightPx, screen.widthPx, screen.heightPx);
    // The layout counts from the top edge of the screen, the canvas mapping from the bottom.
    const float frameTopFromBottom = static_cast<float>(screen.heightPx - layout.frame.y);
    bands.nativeTop = run.Ui().ScreenToCanvas({0, frameTopFromBottom}).y;
    const TopBannerAd::Size banner = TopBannerAd::SizeFor(screen.widthPx, screen.unitsPerPixel);
    bands.bannerTop = run.Ui().ScreenToCanvas({0, static_cast<float>(banner.heightPx)}).y;
    return bands;
}

// The full pages without a native ad: the withdraw page stays over the board's banner, the
// progress-task page hides the banner while it is open (and may be asked for at any time, so
// it keeps clear of it all the same); the egg game is a page of its own over the banner.
bool ShowsNativeAd(const std::string& skin) {
    for (const char* without : {"Panel/Panel_Withdraw", "Panel/Panel_Progress", "Panel/Panel_GameSite",
                                "Panel/Panel_Phone", "Panel/Panel_Egg"}) {
        if (skin == without) return false;
    }
    return true;
}

struct Case {
    std::string skin;
    int canvasHeight;
    int screenWidth;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.skin << " on a " << c.canvasHeight << "-unit canvas, " << c.screenWidth << " pixels wide";
}

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const std::string& skin : PanelSkins()) {
        for (int height : CanvasHeights()) {
            // A phone's pixels, the desktop window's half scale, and a density that does not
            // divide evenly, where the ad sizes are truncated to whole pixels.
            for (int width : {1080, 540, 720}) cases.push_back({skin, height, width});
        }
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.skin.substr(info.param.skin.find('/') + 1);
    std::erase(name, '_');
    return name + "_H" + std::to_string(info.param.canvasHeight) + "_W" + std::to_string(info.param.screenWidth);
}

class PanelSkin : public ::testing::TestWithParam<Case> {};

TEST(PanelSkins, TheFolderHoldsTheGamesDialogs) {
    const std::vector<std::string> skins = PanelSkins();
    for (const char* dialog : {"Panel/Panel_PassCheckpoint", "Panel/Panel_Restart", "Panel/Panel_LevelUp",
                               "Panel/Panel_Withdraw", "Panel/Panel_Progress"}) {
        EXPECT_NE(std::find(skins.begin(), skins.end(), dialog), skins.end()) << dialog;
    }
}

TEST_P(PanelSkin, EveryTappableNodeStandsOnTheScreenAboveTheAds) {
    const Case& c = GetParam();
    SkinRun run(c.canvasHeight, false, c.screenWidth);
    ASSERT_FLOAT_EQ(run.CanvasHeight(), static_cast<float>(c.canvasHeight)) << "the screen shows the whole canvas";
    zp::Node* skin = run.LoadPanel(c.skin);
    ASSERT_NE(skin, nullptr) << "the skin does not load";

    const AdBands ads = BandsOf(run);
    const float top = run.CanvasHeight() / 2, bottom = -top;
    // The ads are where the game puts them: the native ad takes the lower part of the screen
    // (812 of the 1080-unit width's units at most), the banner a strip under that.
    ASSERT_GT(ads.nativeTop, bottom + 700);
    ASSERT_LE(ads.nativeTop, bottom + 812.5f);
    ASSERT_GT(ads.bannerTop, bottom + 100);
    const float lowest = ShowsNativeAd(c.skin) ? std::max(ads.nativeTop, ads.bannerTop) : ads.bannerTop;

    int checked = 0;
    // Inactive nodes too: they are the views and parts the dialog switches on (the win and
    // the lose view of the result dialog).
    Walk(skin, [&](zp::Node* n) {
        if (!TakesClicks(n)) return;
        ++checked;
        SCOPED_TRACE(n->Path());
        const Box b = RectBox(n);
        EXPECT_GT(b.Width(), 0);
        EXPECT_GT(b.Height(), 0);
        EXPECT_GE(b.bottom, lowest) << "under the ads, whose top is at " << lowest;
        EXPECT_LE(b.top, top + 0.5f) << "above the screen";
        EXPECT_GE(b.left, -540.5f);
        EXPECT_LE(b.right, 540.5f);
    });
    EXPECT_GT(checked, 0) << "a dialog without a button cannot be closed";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, PanelSkin, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace skinstest
