// The red packet dialogs' skins and what their code finds in them by name: each page root a
// child of the skin's root that starts hidden (the code shows the page it opens on), every
// looked-up node there once, in its page, with the widget the code drives, the close
// buttons hidden until the code shows them, and on every page at every canvas height a tap in
// the middle of each button reaching that button; and the longest texts the code writes
// fitting the places the skins keep for them.
#include "tests/skins/SkinFixture.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace skinstest {
namespace {

enum class Kind { Node, Text, Button };

struct Lookup {
    const char* name;
    Kind kind;
    bool active;
    // The node it lies in (itself for a page root): the code finds it anywhere in the skin,
    // the page decides when it shows.
    const char* within;
};

struct RedPacketDialog {
    const char* skin;
    // The page roots, in the order they stand under the skin's root; none for a dialog of one page.
    std::vector<const char*> pages;
    std::vector<Lookup> lookups;
};

const RedPacketDialog kDialogs[] = {
    {"Panel_red_bag",
     {"Btn_Lock", "open", "fly"},
     {
         {"Btn_Lock", Kind::Button, false, "Btn_Lock"},
         {"Btn_close", Kind::Button, false, "Btn_Lock"},
         {"load_tip", Kind::Node, false, "Btn_Lock"},
         {"open", Kind::Node, false, "open"},
         {"open_reward", Kind::Text, true, "open"},
         {"over_money", Kind::Text, true, "open"},
         {"Total", Kind::Text, true, "open"},
         {"NewpeopHande", Kind::Node, false, "open"},
         {"Btn_continue", Kind::Button, true, "open"},
         {"ContinueText", Kind::Text, true, "Btn_continue"},
         {"Btn_open_close", Kind::Button, false, "open"},
         {"fly", Kind::Node, false, "fly"},
         {"fly_reward", Kind::Text, true, "fly"},
         {"Btn_fly_save", Kind::Button, true, "fly"},
         {"Btn_fly_close", Kind::Button, false, "fly"},
     }},
    {"Panel_red_bag_new",
     {"Btn_Lock", "Btn_Open"},
     {
         {"Btn_Lock", Kind::Button, false, "Btn_Lock"},
         {"Btn_close", Kind::Button, false, "Btn_Lock"},
         {"Btn_Open", Kind::Button, false, "Btn_Open"},
         {"Btn_open_close", Kind::Button, false, "Btn_Open"},
     }},
    {"Panel_03",
     {},
     {
         {"Btn_Dialog_0.3", Kind::Button, true, "Btn_Dialog_0.3"},
         {"Btn_0.3_open", Kind::Button, true, "Btn_0.3_open"},
         {"Btn_0.3_close", Kind::Button, false, "Btn_0.3_close"},
     }},
    {"Panel_03_tips",
     {},
     {
         {"Btn_03_tips", Kind::Button, true, "Btn_03_tips"},
         {"Btn_close", Kind::Button, false, "Btn_close"},
     }},
};

zp::Node* Load(SkinRun& run, const RedPacketDialog& dialog) {
    return run.LoadPanel(std::string("Panel/") + dialog.skin);
}

bool Within(const zp::Node* n, const zp::Node* ancestor) { return n == ancestor || n->IsChildOf(ancestor); }

TEST(RedPacketSkins, EveryNodeTheCodeLooksUpIsThereOnceInItsPage) {
    SkinRun run(1920);
    for (const RedPacketDialog& dialog : kDialogs) {
        SCOPED_TRACE(dialog.skin);
        zp::Node* skin = Load(run, dialog);
        ASSERT_NE(skin, nullptr) << "the skin does not load";
        EXPECT_EQ(skin->Name(), std::string(dialog.skin) + "(Clone)");

        for (const char* page : dialog.pages) {
            zp::Node* root = skin->FindChild(page);
            ASSERT_NE(root, nullptr) << page << " is not a child of the skin's root";
            EXPECT_FALSE(root->ActiveSelf()) << page << ": the code shows the page it opens on, no other";
        }
        for (const Lookup& l : dialog.lookups) {
            SCOPED_TRACE(l.name);
            const std::vector<zp::Node*> found = NodesNamed(skin, l.name);
            ASSERT_EQ(found.size(), 1u) << "a search by name must find exactly this node";
            zp::Node* n = found[0];
            EXPECT_EQ(n->ActiveSelf(), l.active);
            const std::vector<zp::Node*> within = NodesNamed(skin, l.within);
            ASSERT_EQ(within.size(), 1u) << l.within;
            EXPECT_TRUE(Within(n, within[0])) << "outside " << l.within;
            switch (l.kind) {
                case Kind::Node: break;
                case Kind::Text: EXPECT_NE(n->GetComponent<zp::Text>(), nullptr) << "the code writes into it"; break;
                case Kind::Button: EXPECT_NE(n->GetComponent<zp::Button>(), nullptr); break;
            }
        }
        ExpectEveryButtonTakesTaps(skin);
    }
}

TEST(RedPacketSkins, TheOpenAndTheFlyPageEachHaveTheirAmountLeft) {
    SkinRun run(1920);
    zp::Node* skin = Load(run, kDialogs[0]);
    ASSERT_NE(skin, nullptr);
    // The open page's code finds "total_" from the skin's root, the fly page's from its page:
    // the first one in hierarchy order has to be the open page's.
    const std::vector<zp::Node*> left = NodesNamed(skin, "total_");
    ASSERT_EQ(left.size(), 2u);
    EXPECT_TRUE(left[0]->IsChildOf(skin->FindChild("open")));
    EXPECT_TRUE(left[1]->IsChildOf(skin->FindChild("fly")));
    for (zp::Node* n : left) EXPECT_NE(n->GetComponent<zp::Text>(), nullptr) << n->Path();
    // The continue button says what it does until the code offers the withdrawal instead.
    auto* label = skin->Find("ContinueText")->GetComponent<zp::Text>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text, "开心收下");
}

TEST(RedPacketSkins, TheLongestTextsTheCodeWritesFitTheirPlaces) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* skin = Load(run, kDialogs[0]);
    ASSERT_NE(skin, nullptr);
    struct Fit {
        const char* page;
        const char* label;
        const char* text;
    };
    // Amounts with two decimals: a large red packet, a balance and an amount left of
    // hundreds (the largest tier is 500 yuan), and the texts the code puts in place of the
    // default ones.
    const Fit fits[] = {
        {"open", "open_reward", "88.88"},
        {"open", "over_money", "499.99"},
        {"open", "Total", "再赚取499.65元可提现"},
        {"open", "Total", "您有0.3元可以提现"},
        {"open", "total_", "499.65"},
        {"open", "ContinueText", "立即提现"},
        {"fly", "fly_reward", "88.88"},
        {"fly", "total_", "499.65"},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        zp::Node* page = skin->FindChild(f.page);
        ASSERT_NE(page, nullptr);
        const std::vector<zp::Node*> found = NodesNamed(page, f.label);
        ASSERT_EQ(found.size(), 1u);
        auto* label = found[0]->GetComponent<zp::Text>();
        ASSERT_NE(label, nullptr);
        label->text = f.text;
        // Each label's rect is the room it has: the unit beside it, or the card's edge.
        EXPECT_LE(label->PreferredWidth(), found[0]->RectSize().x);
    }
}

struct Case {
    const RedPacketDialog* dialog;
    int canvasHeight;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.dialog->skin << " on a " << c.canvasHeight << "-unit canvas"; }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const RedPacketDialog& dialog : kDialogs) {
        for (int height : CanvasHeights()) cases.push_back({&dialog, height});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.dialog->skin;
    std::erase(name, '_');
    return name + "_H" + std::to_string(info.param.canvasHeight);
}

class RedPacketPage : public ::testing::TestWithParam<Case> {};

TEST_P(RedPacketPage, ATapInTheMiddleOfEachButtonOfEachPageReachesIt) {
    const Case& c = GetParam();
    SkinRun run(c.canvasHeight);
    zp::Node* skin = Load(run, *c.dialog);
    ASSERT_NE(skin, nullptr);
    std::vector<zp::Node*> pages;
    for (const char* page : c.dialog->pages) pages.push_back(skin->FindChild(page));
    if (pages.empty()) pages.push_back(skin);

    int tapped = 0;
    for (zp::Node* page : pages) {
        ASSERT_NE(page, nullptr);
        SCOPED_TRACE(page->Name());
        for (zp::Node* other : pages) {
            if (other != skin) other->SetActive(other == page);
        }
        // With everything the code may show there: the close buttons, the tips, the hand.
        Walk(page, [](zp::Node* n) { n->SetActive(true); });
        Walk(page, [&](zp::Node* n) {
            if (!n->Name().starts_with("Btn")) return;
            SCOPED_TRACE(n->Path());
            ++tapped;
            zp::Node* hit = run.Ui().RaycastTop(run.Ui().CanvasToScreen(RectBox(n).Centre()));
            ASSERT_NE(hit, nullptr) << "nothing takes the tap";
            // A button inside another (a close button on the envelope) takes its own taps.
            zp::Node* owner = hit;
            while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
            EXPECT_EQ(owner, n) << "the tap lands on " << hit->Path();
        });
    }
    EXPECT_EQ(tapped, static_cast<int>(std::count_if(c.dialog->lookups.begin(), c.dialog->lookups.end(),
                                                     [](const Lookup& l) { return l.kind == Kind::Button; })))
        << "every button of the dialog lies in one of its pages";
}

INSTANTIATE_TEST_SUITE_P(Dialogs, RedPacketPage, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace skinstest
