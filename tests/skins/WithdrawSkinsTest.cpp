// The withdraw page's and the progress-task page's skins and what their code finds in them by
// name: every looked-up node there once with the widget the code drives and in the state the
// code expects to find it; the tier ladder as one toggle group whose amounts the code reads
// back from their labels; the hand landing on the withdraw button where the code moves it;
// the row template outside the list it is copied into; at every canvas height a tap in the
// middle of each button reaching that button (and the explanation sheet taking the taps
// meant for the page under it); and the longest texts the code writes fitting their places.
#include "tests/skins/SkinFixture.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

namespace skinstest {
namespace {

// What the code needs of a node it looks up.
enum class Kind { Node, Text, Image, Button, ImageButton, Toggle, Slider };

struct Lookup {
    const char* name;
    Kind kind;
    bool active;
};

struct Page {
    const char* skin;
    std::vector<Lookup> lookups;
};

const char* const kTiers[] = {"0.3", "100", "150", "200", "300", "500"};

const Page kWithdraw = {"Panel_Withdraw",
                        {
                            {"Btn_Back", Kind::ImageButton, true},
                            {"Btn_recording", Kind::ImageButton, true},
                            {"touxiang", Kind::Image, true},
                            {"name", Kind::Text, true},
                            {"userId", Kind::Text, true},
                            {"Btn_WeChat", Kind::ImageButton, true},
                            {"with_draw_money_value", Kind::Text, true},
                            {"center_top", Kind::Node, true},
                            {"0.3", Kind::Toggle, true},
                            {"100", Kind::Toggle, true},
                            {"150", Kind::Toggle, true},
                            {"200", Kind::Toggle, true},
                            {"300", Kind::Toggle, true},
                            {"500", Kind::Toggle, true},
                            {"Condition", Kind::Node, true},
                            {"Condition_Red_Num", Kind::Text, true},
                            {"Condition_Day_Num", Kind::Text, true},
                            {"Red_Slider", Kind::Slider, true},
                            {"Btn_GoGame", Kind::ImageButton, true},
                            {"gotex", Kind::Text, true},
                            {"Btn_Withdraw", Kind::ImageButton, true},
                            {"NewpeopHande", Kind::Image, false},
                            {"money_tip", Kind::Node, false},
                            {"ImageBc", Kind::Image, true},
                            {"Btn_remind", Kind::ImageButton, true},
                            {"Btn_yhxy", Kind::ImageButton, true},
                            {"Btn_WithdrawWhate", Kind::ImageButton, true},
                            {"WithdrawExplain", Kind::Node, false},
                            {"Btn_CloseWhate", Kind::ImageButton, true},
                            {"Btn_ga", Kind::ImageButton, true},
                            {"Btn_ga2", Kind::ImageButton, true},
                        }};

const Page kProgress = {"Panel_Progress",
                        {
                            {"Btn_Close", Kind::ImageButton, true},
                            {"money_tip", Kind::Node, false},
                            {"tasksContent", Kind::Node, true},
                            {"taskItem", Kind::Node, false},
                            {"left_money", Kind::Text, true},
                            {"center_money", Kind::Text, true},
                            {"jindu_fg", Kind::Image, true},
                            {"goToClick", Kind::ImageButton, true},
                        }};

const Page* const kPages[] = {&kWithdraw, &kProgress};

zp::Node* Load(SkinRun& run, const Page& page) { return run.LoadPanel(std::string("Panel/") + page.skin); }

zp::Node* Only(zp::Node* skin, const char* name) {
    const std::vector<zp::Node*> found = NodesNamed(skin, name);
    return found.size() == 1 ? found[0] : nullptr;
}

TEST(WithdrawSkins, EveryNodeTheCodeLooksUpIsThereOnceWithItsWidget) {
    SkinRun run(1920);
    for (const Page* page : kPages) {
        SCOPED_TRACE(page->skin);
        zp::Node* skin = Load(run, *page);
        ASSERT_NE(skin, nullptr) << "the skin does not load";
        EXPECT_EQ(skin->Name(), std::string(page->skin) + "(Clone)");
        for (const Lookup& l : page->lookups) {
            SCOPED_TRACE(l.name);
            ASSERT_EQ(NodesNamed(skin, l.name).size(), 1u) << "a search by name must find exactly this node";
            zp::Node* n = Only(skin, l.name);
            EXPECT_EQ(n->ActiveSelf(), l.active);
            switch (l.kind) {
                case Kind::Node: break;
                case Kind::Text: EXPECT_NE(n->GetComponent<zp::Text>(), nullptr) << "the code writes into it"; break;
                case Kind::Image: EXPECT_NE(n->GetComponent<zp::Image>(), nullptr) << "the code tints or replaces it"; break;
                case Kind::Button: EXPECT_NE(n->GetComponent<zp::Button>(), nullptr); break;
                case Kind::ImageButton:
                    EXPECT_NE(n->GetComponent<zp::Button>(), nullptr);
                    EXPECT_NE(n->GetComponent<zp::Image>(), nullptr) << "the code tints it or taps land on it";
                    break;
                case Kind::Toggle: EXPECT_NE(n->GetComponent<zp::Toggle>(), nullptr); break;
                case Kind::Slider: EXPECT_NE(n->GetComponent<zp::Slider>(), nullptr); break;
            }
        }
        ExpectEveryButtonTakesTaps(skin);
        // A full page over the board: its first node is an opaque backdrop over the whole
        // canvas that takes the taps the page's buttons do not.
        ASSERT_FALSE(skin->Children().empty());
        zp::Node* back = skin->Children()[0];
        const Box b = RectBox(back);
        EXPECT_LE(b.left, -540);
        EXPECT_GE(b.right, 540);
        EXPECT_LE(b.bottom, -960);
        EXPECT_GE(b.top, 960);
        auto* backdrop = back->GetComponent<zp::Image>();
        ASSERT_NE(backdrop, nullptr);
        EXPECT_FLOAT_EQ(backdrop->color.a, 1.0f) << "the board must not show through";
        EXPECT_TRUE(backdrop->raycastTarget);
        // The tip box: its first child is the label the code writes, and it lets taps through
        // to the page while it shows.
        zp::Node* tip = Only(skin, "money_tip");
        ASSERT_FALSE(tip->Children().empty());
        EXPECT_NE(tip->Children()[0]->GetComponent<zp::Text>(), nullptr);
        Walk(tip, [](zp::Node* n) {
            for (auto* g : n->GetComponents<zp::Graphic>()) EXPECT_FALSE(g->raycastTarget) << n->Path();
        });
    }
}

TEST(WithdrawSkins, TheTiersAreOneToggleGroupWhoseAmountsTheCodeReadsBack) {
    SkinRun run(1920);
    zp::Node* skin = Load(run, kWithdraw);
    ASSERT_NE(skin, nullptr);
    zp::Node* grid = Only(skin, "center_top");
    ASSERT_NE(grid, nullptr);
    auto* group = grid->GetComponent<zp::ToggleGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->allowSwitchOff) << "one tier is always the chosen one";
    run.Runtime().RunFrames(1);
    for (const char* tier : kTiers) {
        SCOPED_TRACE(tier);
        zp::Node* n = Only(skin, tier);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Parent(), grid);
        auto* toggle = n->GetComponent<zp::Toggle>();
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->Group(), group);
        // The code takes the amount from the label less its last character.
        zp::Node* label = n->FindChild("Text");
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->GetComponent<zp::Text>(), nullptr);
        const std::string text = label->GetComponent<zp::Text>()->text;
        ASSERT_TRUE(text.ends_with("元")) << text;
        EXPECT_EQ(text.substr(0, text.size() - std::string("元").size()), tier);
        EXPECT_FLOAT_EQ(std::strtof(text.c_str(), nullptr), std::strtof(tier, nullptr));
        // The card the code tints and the checkmark that shows the chosen tier.
        zp::Node* background = n->FindChild("Background");
        ASSERT_NE(background, nullptr);
        ASSERT_NE(background->GetComponent<zp::Image>(), nullptr);
        EXPECT_EQ(background->GetComponent<zp::Image>()->color, zp::Color::White()) << "the code tints from white";
        ASSERT_NE(toggle->graphic.Get(), nullptr);
        EXPECT_TRUE(toggle->graphic->GetNode()->IsChildOf(n));
        EXPECT_NE(toggle->graphic->GetNode(), background) << "the card stays when the tier is not chosen";
        // The overlay over the whole card, drawn last so that it takes the card's taps.
        zp::Node* overlay = n->FindChild("tipsbuttt");
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(n->Children().back(), overlay);
        EXPECT_NE(overlay->GetComponent<zp::Button>(), nullptr);
        auto* clear = overlay->GetComponent<zp::Image>();
        ASSERT_NE(clear, nullptr);
        EXPECT_TRUE(clear->raycastTarget);
        EXPECT_FLOAT_EQ(clear->color.a, 0.0f) << "the overlay is not seen";
        const Box card = RectBox(background), over = RectBox(overlay);
        EXPECT_LE(over.left, card.left);
        EXPECT_GE(over.right, card.right);
        EXPECT_LE(over.bottom, card.bottom);
        EXPECT_GE(over.top, card.top);
    }
    // The first tier starts chosen, and choosing another leaves it alone in the group.
    EXPECT_TRUE(Only(skin, "0.3")->GetComponent<zp::Toggle>()->IsOn());
    Only(skin, "200")->GetComponent<zp::Toggle>()->SetIsOn(true);
    ASSERT_EQ(group->ActiveToggles().size(), 1u);
    EXPECT_EQ(group->ActiveToggles()[0]->GetNode()->Name(), "200");
    // The condition's slider shows progress only: the player cannot drag it.
    auto* slider = Only(skin, "Red_Slider")->GetComponent<zp::Slider>();
    EXPECT_FALSE(slider->interactable);
    EXPECT_NE(slider->fillRect.Get(), nullptr);
}

TEST(WithdrawSkins, TheHandLandsOnTheWithdrawButtonWhereTheCodeMovesIt) {
    for (int height : CanvasHeights()) {
        SCOPED_TRACE(height);
        SkinRun run(height);
        zp::Node* skin = Load(run, kWithdraw);
        ASSERT_NE(skin, nullptr);
        zp::Node* hand = Only(skin, "NewpeopHande");
        ASSERT_NE(hand, nullptr);
        EXPECT_EQ(hand->Parent(), skin);
        EXPECT_FALSE(hand->GetComponent<zp::Image>()->raycastTarget) << "the hand must not take the taps it points at";
        hand->SetLocalPosition({29, -814, 0});
        const Box finger = RectBox(hand), button = RectBox(Only(skin, "Btn_Withdraw"));
        // The finger's tip is the top of the picture: on the button or just under it.
        EXPECT_GT(finger.top, button.bottom - 40);
        EXPECT_LT(finger.top, button.top);
        EXPECT_GT(finger.Centre().x, button.left);
        EXPECT_LT(finger.Centre().x, button.right);
    }
}

TEST(WithdrawSkins, TheRowTemplateLiesOutsideTheListItIsCopiedInto) {
    SkinRun run(1920);
    zp::Node* skin = Load(run, kProgress);
    ASSERT_NE(skin, nullptr);
    zp::Node* content = Only(skin, "tasksContent");
    zp::Node* row = Only(skin, "taskItem");
    ASSERT_NE(content, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->IsChildOf(content)) << "rebuilding the list clears it; the template must survive";
    EXPECT_TRUE(content->Children().empty()) << "the list starts empty";
    for (const char* part : {"left_money", "center_money", "jindu_fg", "goToClick"}) {
        EXPECT_TRUE(Only(skin, part)->IsChildOf(row)) << part;
    }
    // The list scrolls vertically inside its viewport.
    auto* scroll = content->GetComponentInParent<zp::ScrollRect>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->content.Get(), content);
    EXPECT_TRUE(scroll->vertical);
    EXPECT_FALSE(scroll->horizontal);
    // The bar is a filled image: the code sets how much of it shows.
    auto* bar = Only(skin, "jindu_fg")->GetComponent<zp::Image>();
    EXPECT_EQ(bar->type, zp::Image::Type::Filled);
    EXPECT_EQ(bar->fillMethod, zp::Image::FillMethod::Horizontal);
    // Until the code unlocks a row its button is dimmed: the code tints it white.
    EXPECT_NE(Only(skin, "goToClick")->GetComponent<zp::Image>()->color, zp::Color::White());
    // A copy of the row in the list is found by its parts, once per row.
    const std::shared_ptr<const zp::NodeTemplate> rowTemplate = RowTemplate(run.Runtime(), "Panel/Panel_Progress", "taskItem");
    ASSERT_NE(rowTemplate, nullptr);
    zp::Node* copy = zp::Templates::Instantiate(*rowTemplate, content);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->Find("goToClick"), nullptr);
    EXPECT_EQ(NodesNamed(content, "goToClick").size(), 1u);
}

TEST(WithdrawSkins, TheLongestTextsTheCodeWritesFitTheirPlaces) {
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* withdraw = Load(run, kWithdraw);
    zp::Node* progress = Load(run, kProgress);
    ASSERT_NE(withdraw, nullptr);
    ASSERT_NE(progress, nullptr);
    struct Fit {
        zp::Node* skin;
        const char* label;
        const char* text;
        int lines;
    };
    // The condition of the largest tier with two-digit days and packets, the 0.3 yuan one, a
    // balance of hundreds, the amounts on the tiers and the rows, the longest refusal tip.
    const Fit fits[] = {
        {withdraw, "Condition_Red_Num",
         "满足<color=#DF6138>100</color>提现金额后，还需活跃<color=#DF6138>30</color>天即可提现，每天领取<color=#DF6138>10</color>个红包即为活跃。",
         2},
        {withdraw, "Condition_Red_Num", "满足100提现金额后，还需活跃30天即可提现，每天领取10个红包即为活跃。", 2},
        {withdraw, "Condition_Red_Num", "满足<color=#DF6138>0.3</color>提现金额后，进度需要达到100%", 1},
        {withdraw, "Condition_Day_Num", "已连续活跃<color=#DF6138>30</color>天,今天已领取<color=#DF6138>10</color>个红包", 1},
        {withdraw, "Condition_Day_Num", "当前进度<color=#DF6138>88.89</color>%", 1},
        {withdraw, "with_draw_money_value", "499.99", 1},
        {withdraw, "userId", "ID:1234567890", 1},
        {withdraw, "gotex", "已完成", 1},
        {withdraw, "money_tip", "提现失败，已提现过!", 1},
        {progress, "left_money", "10.5元", 1},
        {progress, "center_money", "10.5", 1},
        {progress, "money_tip", "还未达到解锁等级", 1},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        zp::Node* n = Only(f.skin, f.label);
        ASSERT_NE(n, nullptr);
        // The tip box's label is its first child.
        if (std::string(f.label) == "money_tip") n = n->Children()[0];
        auto* label = n->GetComponent<zp::Text>();
        ASSERT_NE(label, nullptr);
        label->text = f.text;
        if (f.lines == 1) {
            EXPECT_LE(label->PreferredWidth(), n->RectSize().x);
        } else {
            ASSERT_EQ(label->horizontalOverflow, zp::HorizontalWrapMode::Wrap);
            EXPECT_LE(label->LineCount(), f.lines);
            EXPECT_LE(label->PreferredHeight(), n->RectSize().y);
        }
    }
    // Every tier's amount fits its card.
    for (const char* tier : kTiers) {
        zp::Node* text = Only(withdraw, tier)->FindChild("Text");
        EXPECT_LE(text->GetComponent<zp::Text>()->PreferredWidth(), text->RectSize().x) << tier;
    }
    // The balance keeps clear of the pictures beside it.
    const Box value = RectBox(Only(withdraw, "with_draw_money_value"));
    for (const char* side : {"Btn_ga", "Btn_ga2"}) {
        const Box b = RectBox(Only(withdraw, side));
        EXPECT_TRUE(b.right <= value.left || b.left >= value.right) << side;
    }
}

struct Case {
    const Page* page;
    int canvasHeight;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.page->skin << " on a " << c.canvasHeight << "-unit canvas"; }

std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (const Page* page : kPages) {
        for (int height : CanvasHeights()) cases.push_back({page, height});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.page->skin;
    std::erase(name, '_');
    return name + "_H" + std::to_string(info.param.canvasHeight);
}

// The node that takes a tap in the middle of `where`: the first one up from the hit with a
// widget that takes clicks.
zp::Node* TapOwner(SkinRun& run, const Box& where) {
    zp::Node* owner = run.Ui().RaycastTop(run.Ui().CanvasToScreen(where.Centre()));
    while (owner && !owner->GetComponent<zp::Button>() && !owner->GetComponent<zp::Toggle>()) owner = owner->Parent();
    return owner;
}

class WithdrawPage : public ::testing::TestWithParam<Case> {};

TEST_P(WithdrawPage, ATapInTheMiddleOfEachButtonReachesIt) {
    const Case& c = GetParam();
    SkinRun run(c.canvasHeight);
    zp::Node* skin = Load(run, *c.page);
    ASSERT_NE(skin, nullptr);
    zp::Node* sheet = skin->Find("WithdrawExplain");
    // Everything the code may show over the page, the sheet aside: the hand, the tip, the row.
    Walk(skin, [](zp::Node* n) { n->SetActive(true); });
    if (sheet) sheet->SetActive(false);

    int tapped = 0;
    Walk(skin, [&](zp::Node* n) {
        if (!n->ActiveInHierarchy() || !n->GetComponent<zp::Button>()) return;
        SCOPED_TRACE(n->Path());
        ++tapped;
        EXPECT_EQ(TapOwner(run, RectBox(n)), n) << "the tap lands elsewhere";
    });
    EXPECT_GT(tapped, 0);

    if (c.page == &kWithdraw) {
        // Without its overlay a tier takes its own taps, on its card.
        for (const char* tier : kTiers) {
            zp::Node* n = Only(skin, tier);
            n->FindChild("tipsbuttt")->SetActive(false);
            EXPECT_EQ(TapOwner(run, RectBox(n->FindChild("Background"))), n) << tier;
        }
        // The explanation sheet takes the taps meant for the page under it; its own button
        // still takes its own.
        ASSERT_NE(sheet, nullptr);
        sheet->SetActive(true);
        zp::Node* close = Only(skin, "Btn_CloseWhate");
        EXPECT_EQ(TapOwner(run, RectBox(close)), close);
        for (const char* under : {"Btn_Withdraw", "Btn_Back", "Btn_WithdrawWhate"}) {
            zp::Node* n = Only(skin, under);
            EXPECT_EQ(run.Ui().RaycastTop(run.Ui().CanvasToScreen(RectBox(n).Centre())), sheet) << under;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, WithdrawPage, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace skinstest
