// The egg game's skin and what its code finds in it by name: every part once, with the
// widget the code drives and the state the game starts in; each egg's image under a wobbling
// holder that is its button, with three prize looks under it whose first child is the amount;
// in each state of a game, at every canvas height, a tap in the middle of each button that
// shows reaching that button; and the longest amounts fitting their places.
#include "tests/skins/SkinFixture.h"

#include "economy/egg/EggComponents.h"
#include "economy/egg/EggRules.h"
#include "economy/egg/EggYoyo.h"
#include "economy/egg/Panel_Egg.h"

#include "platform/render/SdlGraphics.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skinstest {
namespace {

constexpr const char* kSkin = "Panel/Panel_Egg";

// The components are registered first, so that the loaded nodes can carry types such as EggOptions
// and EggYoyo.
zp::Node* Load(SkinRun& run) {
    RegisterEggComponents();
    return run.LoadPanel(kSkin);
}

// A wrong count is reported without stopping the test. With several matches the first is returned,
// with none null, so callers that go on to use the node need a check of their own.
zp::Node* One(zp::Node* skin, const std::string& name) {
    const std::vector<zp::Node*> found = NodesNamed(skin, name);
    EXPECT_EQ(found.size(), 1u) << name << ": a search by name must find exactly this node";
    return found.empty() ? nullptr : found[0];
}

TEST(EggSkin, EveryPartTheCodeLooksUpIsThereOnceInTheStateAGameStartsIn) {
    SkinRun run(1920);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr) << "the skin does not load";
    auto* options = skin->GetComponent<EggOptions>();
    ASSERT_NE(options, nullptr) << "the game's settings sit on the skin's root";
    EXPECT_FALSE(options->showRV) << "playing again needs no video unless the skin says so";

    // The names count from 0, so the first egg is "Egg0" in "Btn_Egg_0" with "Halo0" beside it.
    for (int n = 0; n < egg::kEggs; ++n) {
        const std::string i = std::to_string(n);
        SCOPED_TRACE("egg " + i);
        zp::Node* eggNode = One(skin, "Egg" + i);
        ASSERT_NE(eggNode, nullptr);
        EXPECT_NE(eggNode->GetComponent<zp::Image>(), nullptr) << "the egg's picture is switched off when it breaks";
        zp::Node* holder = eggNode->Parent();
        EXPECT_EQ(holder->Name(), "Btn_Egg_" + i) << "the egg's holder is the button that smashes it";
        EXPECT_NE(holder->GetComponent<EggYoyo>(), nullptr) << "and it wobbles";
        // The number is exact because prizes are picked by child index: an extra child would shift
        // them or be taken for a prize.
        ASSERT_EQ(eggNode->ChildCount(), 3) << "three prize looks and nothing else";
        for (zp::Node* variant : eggNode->Children()) {
            SCOPED_TRACE(variant->Name());
            EXPECT_FALSE(variant->ActiveSelf()) << "prizes show once the egg is smashed";
            ASSERT_GT(variant->ChildCount(), 0);
            // The amount is found by its position and not by its name, so nothing may be put in
            // front of it.
            EXPECT_NE(variant->Child(0)->GetComponent<zp::Text>(), nullptr) << "its first child is the amount";
            EXPECT_NE(variant->GetComponent<zp::Image>(), nullptr);
        }
        zp::Node* halo = One(skin, "Halo" + i);
        zp::Node* shell = One(skin, "SuiOther" + i);
        zp::Node* glow = One(skin, "dan_glow" + i);
        zp::Node* sparks = One(skin, "Sparks" + i);
        // Stops here if one of the four is missing, because the checks below use them directly.
        ASSERT_TRUE(halo && shell && glow && sparks);
        EXPECT_FALSE(halo->ActiveSelf());
        EXPECT_FALSE(shell->ActiveSelf());
        EXPECT_TRUE(glow->ActiveSelf());
        // The shell lies under the holder and so moves with the wobble, unlike the halo.
        EXPECT_TRUE(shell->IsChildOf(holder)) << "the broken shell stands where the egg stood";
        EXPECT_FALSE(halo->IsChildOf(holder)) << "the halo does not wobble";
        auto* burst = sparks->GetComponent<zp::ParticleSystem>();
        ASSERT_NE(burst, nullptr);
        EXPECT_FALSE(burst->playOnAwake) << "the sparks fly when the shell breaks";
    }
    for (const char* name : {"PoolReward1", "PoolReward2", "PoolReward3", "normal_reward"}) {
        zp::Node* n = One(skin, name);
        ASSERT_NE(n, nullptr);
        EXPECT_NE(n->GetComponent<zp::Text>(), nullptr) << name << ": the code writes into it";
    }
    zp::Node* settlement = One(skin, "Settlement");
    ASSERT_NE(settlement, nullptr);
    EXPECT_FALSE(settlement->ActiveSelf());
    for (const char* name : {"normal_reward", "Btn_rv_open", "Btn_rv_close"}) {
        // A part inside Settlement is switched on and off with it, so the code needs to toggle
        // just the one node.
        EXPECT_TRUE(One(skin, name)->IsChildOf(settlement)) << name << " comes and goes with the result";
    }
    EXPECT_FALSE(One(skin, "Btn_again")->ActiveSelf());
    // It has to stay outside: as a child it would vanish together with Settlement, just when it is
    // needed.
    EXPECT_FALSE(One(skin, "Btn_again")->IsChildOf(settlement)) << "it shows once the result has gone";
    EXPECT_TRUE(One(skin, "Tips")->ActiveSelf());
    EXPECT_TRUE(One(skin, "Bg")->ActiveSelf());
    EXPECT_TRUE(One(skin, "Btn_Close")->ActiveSelf()) << "the game can be left at any time";
    zp::Node* tip = One(skin, "money_tip");
    ASSERT_NE(tip, nullptr);
    EXPECT_FALSE(tip->ActiveSelf());
    ASSERT_GT(tip->ChildCount(), 0);
    auto* tipLabel = tip->Child(0)->GetComponent<zp::Text>();
    ASSERT_NE(tipLabel, nullptr) << "the tip box's first child is its label";
    // Rich text is needed for markup in the tip to be shown as formatting and not as plain
    // characters.
    EXPECT_TRUE(tipLabel->richText);

    ExpectEveryButtonTakesTaps(skin);
}

TEST(EggSkin, TheLongestAmountsFitTheirPlaces) {
    // The widths below come from the font's glyphs, so without the font there is nothing
    // meaningful to measure and the test is skipped, not failed.
    if (zp::SdlGraphics::FindDefaultFont().empty()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    // A red packet of 8.88 yuan is far above the table's largest; its pools four times that,
    // and the entry past the table with its three decimals.
    const Decimal large(888, 2);
    // One text to try: the name of the node that shows it and the string the game's own formatting
    // makes.
    struct Fit {
        const char* label;
        std::string text;
    };
    // 888 with 2 decimals is 8.88, so the pools show 8.88, 17.76 and 35.52. 10 with 3 decimals is
    // 0.010, whose fourfold 0.040 tries a longer fraction in the third pool. The last entry is the
    // largest prize, 4 x 8.88 = 35.52.
    const std::vector<Fit> fits = {
        {"PoolReward1", egg::PoolText(large, 1)},
        {"PoolReward2", egg::PoolText(large, 2)},
        {"PoolReward3", egg::PoolText(large, 4)},
        {"PoolReward3", egg::PoolText(Decimal(10, 3), 4)},
        {"normal_reward", egg::PrizeText(35.52)},
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(std::string(f.label) + " = " + f.text);
        zp::Node* n = One(skin, f.label);
        ASSERT_NE(n, nullptr);
        auto* label = n->GetComponent<zp::Text>();
        // The text is set first, because PreferredWidth measures what the label holds at that
        // moment.
        label->text = f.text;
        EXPECT_LE(label->PreferredWidth(), n->RectSize().x);
    }
    // Each prize look's amount, at the size it shows on the chosen egg.
    for (int n = 0; n < egg::kEggs; ++n) {
        for (zp::Node* variant : One(skin, "Egg" + std::to_string(n))->Children()) {
            SCOPED_TRACE(variant->Path());
            zp::Node* amount = variant->Child(0);
            auto* label = amount->GetComponent<zp::Text>();
            label->text = egg::PrizeText(8.88);
            EXPECT_LE(label->PreferredWidth(), amount->RectSize().x);
            // Together with the check above this keeps the text on the prize: the text fits its
            // box, and the box is no wider than the prize.
            EXPECT_LE(amount->RectSize().x, variant->RectSize().x) << "the amount stays on its prize";
        }
    }
    zp::Node* tip = One(skin, "money_tip");
    auto* tipLabel = tip->Child(0)->GetComponent<zp::Text>();
    // Uses the panel's own constant, so a longer wording of the tip is measured here without a
    // change to the test.
    tipLabel->text = Panel_Egg::kNoVideoTip;
    // The 40 units are kept free in total: a box 500 wide leaves 460 for the text.
    EXPECT_LE(tipLabel->PreferredWidth(), tip->RectSize().x - 40) << "the tip stays inside its box";
}

// The three states a game shows buttons in.
enum class State { Ready, Result, Finished };

// One parameter of the tap test. The canvas height is part of it because a button that is free on
// one height may be covered on another.
struct Case {
    State state;
    int canvasHeight;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << (c.state == State::Ready ? "ready" : c.state == State::Result ? "result" : "finished") << " on a "
         << c.canvasHeight << "-unit canvas";
}

// Pairs each state with each canvas height, so two heights would give six cases. The list is built
// when the tests are registered, before a test body runs, and so it cannot depend on a loaded
// skin.
std::vector<Case> Cases() {
    std::vector<Case> cases;
    for (State s : {State::Ready, State::Result, State::Finished}) {
        for (int height : CanvasHeights()) cases.push_back({s, height});
    }
    return cases;
}

// GoogleTest accepts letters, digits and underscores in these names and wants each to be unique,
// so "Finished" on 1920 becomes "Finished_H1920". PrintTo's text with its spaces would not do.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    const char* state = info.param.state == State::Ready ? "Ready" : info.param.state == State::Result ? "Result" : "Finished";
    return std::string(state) + "_H" + std::to_string(info.param.canvasHeight);
}

// Carries no state of its own; each case loads a fresh skin, so what one case switches on does not
// reach the next.
class EggState : public ::testing::TestWithParam<Case> {};

TEST_P(EggState, ATapInTheMiddleOfEachButtonThatShowsReachesIt) {
    const Case& c = GetParam();
    SkinRun run(c.canvasHeight);
    zp::Node* skin = Load(run);
    ASSERT_NE(skin, nullptr);
    // Whatever the game shows in that state: the halos, shells and prizes of a smash, the tip.
    std::vector<std::string> expected = {"Btn_Close"};
    // Ready is the state the skin loads in, so nothing is switched here and the eggs themselves
    // are the buttons to reach.
    if (c.state == State::Ready) {
        for (int n = 0; n < egg::kEggs; ++n) expected.push_back("Btn_Egg_" + std::to_string(n));
    } else {
        // All the eggs get their effects at once, which is the most that could lie over a button.
        // The eggs are not expected to take taps any more, so they are left out of the list.
        for (int n = 0; n < egg::kEggs; ++n) {
            const std::string i = std::to_string(n);
            skin->Find("Halo" + i)->SetActive(true);
            skin->Find("SuiOther" + i)->SetActive(true);
            // Each egg shows a different prize look: egg 0 its child 0, egg 1 its child 1, and so
            // on. The index stays valid while there are no more eggs than the three looks.
            skin->Find("Egg" + i)->Child(n == 0 ? 0 : n)->SetActive(true);
        }
        // The tip is switched on in both states after a smash, so a tip box that covered a button
        // and took its taps would be caught.
        skin->Find("money_tip")->SetActive(true);
        if (c.state == State::Result) {
            skin->Find("Settlement")->SetActive(true);
            // Btn_Close stays in the list, so it has to remain reachable beside the two buttons of
            // the result.
            expected.insert(expected.end(), {"Btn_rv_open", "Btn_rv_close"});
        } else {
            // Settlement is left as loaded, switched off, because this button appears after the
            // result has gone.
            skin->Find("Btn_again")->SetActive(true);
            skin->Find("Tips")->SetActive(false);
            expected.push_back("Btn_again");
        }
    }
    for (const std::string& name : expected) {
        SCOPED_TRACE(name);
        zp::Node* n = skin->Find(name);
        ASSERT_NE(n, nullptr);
        // Looks at the parents too: a button inside Settlement counts as showing when Settlement
        // is on as well.
        ASSERT_TRUE(n->ActiveInHierarchy());
        // The box is in canvas units while the raycast wants a screen point, hence the conversion.
        // The answer is the topmost node that takes the tap, which may be a picture lying over the
        // button.
        zp::Node* hit = run.Ui().RaycastTop(run.Ui().CanvasToScreen(RectBox(n).Centre()));
        ASSERT_NE(hit, nullptr) << "nothing takes the tap";
        // The hit may be a child of the button, such as the egg's picture inside its holder, so
        // the climb goes up to the nearest node with a Button. If there is none, owner ends as
        // null and the comparison below fails.
        zp::Node* owner = hit;
        while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
        // The message names the node that was hit, not its owner, because that is the one to move
        // or to stop from taking taps.
        EXPECT_EQ(owner, n) << "the tap lands on " << hit->Path();
    }
}

// A single case can be picked by its full name, such as
// States/EggState.ATapInTheMiddleOfEachButtonThatShowsReachesIt/Ready_H1920 where 1920 is among
// the heights.
INSTANTIATE_TEST_SUITE_P(States, EggState, ::testing::ValuesIn(Cases()), CaseName);

} // namespace
} // namespace skinstest
