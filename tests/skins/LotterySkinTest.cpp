// The lucky draw's skin and what its code finds there by name: the two pages as children of
// the root that start hidden, the labels of the result page, the ad's backdrop hidden until
// the ad shows, a close button over both pages; at every canvas height a tap in the middle of
// each button of each page reaching it and staying clear of the native ad under the result
// page; and the longest texts the code writes fitting their places.
#include "tests/skins/SkinFixture.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skinstest {
namespace {

// The native ad's height in canvas units at the bottom of the screen.
constexpr float kNativeAdUnits = 812;

zp::Node* Load(SkinRun& run) { return run.LoadPanel("Panel/Panel_Lottery"); }

TEST(LotterySkin, EveryNodeTheCodeLooksUpIsThereOnceWhereItBelongs) {
    SkinRun run(1920);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr) << "the skin does not load";
    EXPECT_EQ(skin->Name(), "Panel_Lottery(Clone)");
    for (const char* page : {"Luck", "Result"}) {
        zp::Node* root = skin->FindChild(page);
        ASSERT_NE(root, nullptr) << page << " is not a child of the skin's root";
        EXPECT_FALSE(root->ActiveSelf()) << page << ": the code shows the page it opens on, no other";
    }
    struct Lookup {
        const char* name;
        const char* within;  // "" for the skin's root
        bool active;
    };
    const Lookup lookups[] = {
        {"Btn_Red", "Luck", true},          {"Draw_Text", "Result", true}, {"Current_Text", "Result", true},
        {"Btn_withdraw", "Result", true},   {"ImageBc", "", false},        {"Btn_Close", "", true},
    };
    for (const Lookup& l : lookups) {
        SCOPED_TRACE(l.name);
        const std::vector<zp::Node*> found = NodesNamed(skin, l.name);
        ASSERT_EQ(found.size(), 1u) << "a search by name must find exactly this node";
        EXPECT_EQ(found[0]->ActiveSelf(), l.active);
        zp::Node* within = *l.within ? skin->FindChild(l.within) : skin;
        EXPECT_TRUE(found[0]->IsChildOf(within)) << "outside " << (*l.within ? l.within : "the root");
    }
    EXPECT_EQ(skin->FindChild("Btn_Close")->Parent(), skin) << "one way out over both pages";
    EXPECT_NE(skin->Find("Draw_Text")->GetComponent<zp::Text>(), nullptr);
    EXPECT_NE(skin->Find("Current_Text")->GetComponent<zp::Text>(), nullptr);
    auto* backdrop = skin->Find("ImageBc")->GetComponent<zp::Image>();
    ASSERT_NE(backdrop, nullptr) << "the code takes the backdrop as an image";
    EXPECT_FALSE(backdrop->raycastTarget) << "taps pass through to the ad";
    ExpectEveryButtonTakesTaps(skin);
}

TEST(LotterySkin, TheLongestTextsTheCodeWritesFitTheirPlaces) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    struct Fit {
        const char* label;
        const char* text;
    };
    // A large red packet as the table writes it (three decimals at most), and a balance of
    // hundreds (the largest tier is 500 yuan).
    const Fit fits[] = {{"Draw_Text", "88.888"}, {"Draw_Text", "0.010"}, {"Current_Text", "499.99"}};
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        zp::Node* node = skin->Find(f.label);
        auto* label = node->GetComponent<zp::Text>();
        label->text = f.text;
        // Each label's rect is the room it has: the unit beside it.
        EXPECT_LE(label->PreferredWidth(), node->RectSize().x);
    }
}

class LotteryPage : public ::testing::TestWithParam<int> {};

TEST_P(LotteryPage, ATapInTheMiddleOfEachButtonReachesItAboveTheNativeAd) {
    SkinRun run(GetParam());
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    const float canvasBottom = -run.Ui().CanvasSize().y * 0.5f;
    std::vector<std::string> tapped;
    for (const char* page : {"Luck", "Result"}) {
        SCOPED_TRACE(page);
        skin->FindChild("Luck")->SetActive(std::string(page) == "Luck");
        skin->FindChild("Result")->SetActive(std::string(page) == "Result");
        skin->FindChild("ImageBc")->SetActive(std::string(page) == "Result");
        for (zp::Node* n : {skin->FindChild(page), skin->FindChild("Btn_Close")}) {
            Walk(n, [&](zp::Node* b) {
                if (!b->Name().starts_with("Btn")) return;
                SCOPED_TRACE(b->Path());
                tapped.push_back(b->Name());
                const Box box = RectBox(b);
                EXPECT_GE(box.bottom, canvasBottom + kNativeAdUnits) << "under the native ad";
                zp::Node* hit = run.Ui().RaycastTop(run.Ui().CanvasToScreen(box.Centre()));
                ASSERT_NE(hit, nullptr) << "nothing takes the tap";
                zp::Node* owner = hit;
                while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
                EXPECT_EQ(owner, b) << "the tap lands on " << hit->Path();
            });
        }
    }
    EXPECT_EQ(tapped, (std::vector<std::string>{"Btn_Red", "Btn_Close", "Btn_withdraw", "Btn_Close"}));
}

INSTANTIATE_TEST_SUITE_P(CanvasHeights, LotteryPage, ::testing::ValuesIn(CanvasHeights()), HeightName);

} // namespace
} // namespace skinstest
