// The reward dialog's skin and what its code finds there: five pages under the skin's root in
// the order the code counts them, all hidden; every looked-up node there once, in its page,
// with the widget the code drives; the rain page's bag template (a button, its burst as first
// child) and the points the rain falls between; taps in the middle of every button reaching
// it on every page at every canvas height; and the longest texts fitting their places.
#include "tests/skins/SkinFixture.h"

#include "economy/redrain/RainBag.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace skinstest {
namespace {

constexpr const char* kSkin = "Panel/Panel_Red";
const std::vector<std::string> kPages = {"Lock", "Open", "Countdown", "Rain", "RainResult"};

enum class Kind { Node, Text, Button, Particles };

struct Lookup {
    const char* name;
    Kind kind;
    bool active;
    const char* page;
};

const Lookup kLookups[] = {
    {"lock_red_title", Kind::Text, true, "Lock"},
    {"Effect_jinbi", Kind::Particles, false, "Lock"},
    {"Btn_lock_open", Kind::Button, true, "Lock"},
    {"Btn_lock_close", Kind::Button, false, "Lock"},
    {"open_reward_value", Kind::Text, true, "Open"},
    {"open_leave_money", Kind::Text, true, "Open"},
    {"Btn_open_close", Kind::Button, true, "Open"},
    {"TimeDrop", Kind::Text, true, "Countdown"},
    {"rain_time", Kind::Text, true, "Rain"},
    {"rain_Item", Kind::Button, false, "Rain"},
    {"rain_reward", Kind::Text, true, "RainResult"},
    {"Btn_ran_open", Kind::Button, true, "RainResult"},
    {"Btn_rain_close", Kind::Button, false, "RainResult"},
};

TEST(RedRainSkin, FivePagesAndEveryNodeTheCodeLooksUpOnceInItsPage) {
    SkinRun run(1920);
    zp::Node* skin = run.LoadPanel(kSkin);
    ASSERT_NE(skin, nullptr) << "the skin does not load";
    ASSERT_EQ(skin->ChildCount(), 5) << "the code counts the pages as the skin's direct children";
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(skin->Child(i)->Name(), kPages[i]);
        EXPECT_FALSE(skin->Child(i)->ActiveSelf()) << kPages[i] << ": the code shows the page it opens on";
    }
    for (const Lookup& l : kLookups) {
        SCOPED_TRACE(l.name);
        const std::vector<zp::Node*> found = NodesNamed(skin, l.name);
        ASSERT_EQ(found.size(), 1u) << "a search by name must find exactly this node";
        zp::Node* n = found[0];
        EXPECT_EQ(n->ActiveSelf(), l.active);
        EXPECT_TRUE(n->IsChildOf(skin->FindChild(l.page))) << "outside " << l.page;
        switch (l.kind) {
            case Kind::Node: break;
            case Kind::Text: EXPECT_NE(n->GetComponent<zp::Text>(), nullptr) << "the code writes into it"; break;
            case Kind::Button: EXPECT_NE(n->GetComponent<zp::Button>(), nullptr); break;
            case Kind::Particles: EXPECT_NE(n->GetComponent<zp::ParticleSystem>(), nullptr); break;
        }
    }
    ExpectEveryButtonTakesTaps(skin);
    // The coins are the code's to start, at the location's rate.
    auto* coins = skin->Find("Effect_jinbi")->GetComponent<zp::ParticleSystem>();
    EXPECT_TRUE(coins->loop);
    EXPECT_FLOAT_EQ(coins->emissionRate, 0);
}

// The bags fall from five points across the top, above the screen's edge, to a point below
// its bottom, and are built from a template that bursts when tapped.
TEST(RedRainSkin, TheRainPageCarriesItsBagAndItsPoints) {
    for (int height : CanvasHeights()) {
        SCOPED_TRACE(height);
        SkinRun run(height);
        zp::Node* skin = run.LoadPanel(kSkin);
        ASSERT_NE(skin, nullptr);
        zp::Node* page = skin->FindChild("Rain");
        auto* rain = page->GetComponent<RainBag>();
        ASSERT_NE(rain, nullptr) << "the rain page rains";
        EXPECT_EQ(rain->everyNum, 2);
        ASSERT_TRUE(rain->mItem);
        EXPECT_EQ(rain->mItem->Name(), "rain_Item");
        EXPECT_EQ(rain->mItem->Parent(), page) << "bags are built beside it, under the rain page";
        ASSERT_GT(rain->mItem->ChildCount(), 0);
        EXPECT_NE(rain->mItem->Child(0)->GetComponent<zp::ParticleSystem>(), nullptr) << "its burst is its first child";
        EXPECT_FALSE(rain->mItem->Child(0)->ActiveSelf()) << "and shows only when tapped";

        const float top = run.CanvasHeight() / 2;
        std::set<float> xs;
        for (const zp::Ref<zp::Node>* point : {&rain->mTop1, &rain->mTop2, &rain->mTop3, &rain->mTop4, &rain->mTop5}) {
            ASSERT_TRUE(*point);
            EXPECT_EQ((*point)->Parent(), page) << "a bag takes its point's place in the page";
            EXPECT_GE((*point)->WorldPosition().y, top) << (*point)->Name() << ": bags come in from above";
            EXPECT_LE(std::fabs((*point)->WorldPosition().x), 440.0f) << "a turned bag stays on the screen";
            xs.insert((*point)->WorldPosition().x);
        }
        EXPECT_EQ(xs.size(), 5u) << "five different places";
        ASSERT_TRUE(rain->bottom);
        EXPECT_EQ(rain->bottom->Parent(), page);
        EXPECT_LE(rain->bottom->WorldPosition().y, -top - 100) << "bags fall out of sight";
        EXPECT_TRUE(rain->left && rain->right);
    }
}

TEST(RedRainSkin, ATapInTheMiddleOfEachButtonOfEachPageReachesIt) {
    for (int height : CanvasHeights()) {
        SCOPED_TRACE(height);
        SkinRun run(height);
        zp::Node* skin = run.LoadPanel(kSkin);
        ASSERT_NE(skin, nullptr);
        int tapped = 0;
        for (const std::string& name : kPages) {
            SCOPED_TRACE(name);
            for (const std::string& other : kPages) skin->FindChild(other)->SetActive(other == name);
            zp::Node* page = skin->FindChild(name);
            // With everything the code may show there; the bag template stands for a bag.
            Walk(page, [](zp::Node* n) { n->SetActive(true); });
            Walk(page, [&](zp::Node* n) {
                if (!n->GetComponent<zp::Button>() || n->Name().ends_with("(Clone)")) return;
                SCOPED_TRACE(n->Path());
                ++tapped;
                zp::Node* hit = run.Ui().RaycastTop(run.Ui().CanvasToScreen(RectBox(n).Centre()));
                ASSERT_NE(hit, nullptr) << "nothing takes the tap";
                zp::Node* owner = hit;
                while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
                EXPECT_EQ(owner, n) << "the tap lands on " << hit->Path();
            });
        }
        EXPECT_EQ(tapped, 6) << "five buttons and the bag";
    }
}

TEST(RedRainSkin, TheLongestTextsTheCodeWritesFitTheirPlaces) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* skin = run.LoadPanel(kSkin);
    ASSERT_NE(skin, nullptr);
    struct Fit {
        const char* label;
        const char* text;
    };
    const Fit fits[] = {
        {"lock_red_title", "超级红包"}, {"lock_red_title", "飞行宝箱"}, {"open_reward_value", "88.88"},
        {"rain_reward", "88.88"},      {"TimeDrop", "3"},           {"rain_time", "10"},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        auto* label = skin->Find(f.label)->GetComponent<zp::Text>();
        label->text = f.text;
        EXPECT_LE(label->PreferredWidth(), label->GetNode()->RectSize().x);
    }
    // The opened page's note wraps inside its box.
    auto* note = skin->Find("open_leave_money")->GetComponent<zp::Text>();
    EXPECT_LE(note->PreferredHeight(), note->GetNode()->RectSize().y);
}

} // namespace
} // namespace skinstest
