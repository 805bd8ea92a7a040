// The board scene's skin "Scene/Scene_Main" at every canvas height the game lays out for:
// every node the scene looks up, the rules its code relies on (drag bar, ball container,
// walls, death line, bottom border, offline overlay), taps reaching every button, nothing of
// the HUD over the board, nothing tappable and no resting ball under the bottom banner ad,
// and balls of every size settling inside the container.
#include "tests/skins/SkinFixture.h"

#include "ads_analytics/TopBannerAd.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace skinstest {
namespace {

using zp::Vec2;
using zp::Vec3;

constexpr float kCentreHeight = 1260;  // "Center": the scene sizes the bottom border from it
// The banner ad across the bottom of the screen: the SDK draws it over the game and takes
// every tap inside it.
constexpr float kBannerHeight = TopBannerAd::kHeightUnits;
constexpr std::array<float, 11> kDiameters = {78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};

enum class Kind { Node, Text, Image, FilledImage, Slider, Particles };

struct Lookup {
    const char* name;
    Kind kind;
    bool active = true;
};

// Every name the scene finds by searching its skin, with what it expects there.
const Lookup kLookups[] = {
    {"Btn_WithDraw", Kind::Image},     {"broadcast", Kind::Image, false}, {"broadcast_Text", Kind::Text},
    {"RemoveObjTips", Kind::Node, false}, {"Finger", Kind::Image},     {"Btn_DragArea", Kind::Image},
    {"SphereParent", Kind::Node},      {"SphereResultParent", Kind::Node}, {"BorderDeath", Kind::Node},
    {"Center", Kind::Node},            {"DownBoder", Kind::Node},       {"Level", Kind::Image},
    {"Txt_LevelLeft", Kind::Text},     {"Txt_LevelRight", Kind::Text},  {"LevelSlider", Kind::Slider},
    {"Txt_MaxScore", Kind::Text},      {"Txt_Score", Kind::Text},       {"WithDraw_Text", Kind::Text},
    {"JinDuDi", Kind::Image},          {"CoinEffect", Kind::Particles}, {"AllRedEnvelope", Kind::Image},
    {"Btn_Phone", Kind::Image},        {"Btn_Egg", Kind::Image},        {"Btn_Newbie", Kind::Image},
    {"Btn_Rain", Kind::Image},         {"NONetwork", Kind::Image, false}, {"Hande_03", Kind::Image, false},
    {"m_WithDraw_Left", Kind::Node},   {"Btn_03", Kind::Image},         {"Btn_Retry", Kind::Image},
    {"zaizhuan", Kind::Text},          {"Text_Look_Tip", Kind::Text},   {"Retry_Num", Kind::Text},
    {"JinDu", Kind::FilledImage},      {"Left", Kind::Node},            {"Right", Kind::Node},
    {"Content", Kind::Node},           {"AllBatter", Kind::Node},       {"NewpeopHande", Kind::Node, false},
    {"Btn_Dialog_0.3", Kind::Image},   {"Btn_Sign", Kind::Image},       {"Btn_Setting", Kind::Image},
    {"Btn_FlyCart", Kind::Image, false}, {"Time_", Kind::Text},         {"Btn_level", Kind::Image},
    {"Btn_universal", Kind::Image},    {"Btn_gravity", Kind::Image},
};

class SceneMainSkin : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        run = std::make_unique<SkinRun>(GetParam());
        skin = run->LoadSkin("Scene/Scene_Main");
        ASSERT_NE(skin, nullptr) << "the skin does not load";
        ASSERT_FLOAT_EQ(run->CanvasHeight(), static_cast<float>(GetParam()));
    }

    zp::Node* Find(std::string_view name) {
        zp::Node* n = skin->Find(name);
        EXPECT_NE(n, nullptr) << name;
        return n;
    }
    // What the scene does at set-up: the bottom border spans the strip under the centre.
    void SizeBottomBorder() {
        Find("DownBoder")->SetRectSize({438, (run->CanvasHeight() - RectBox(Find("Center")).Height()) / 2});
    }

    float Top() const { return run->CanvasHeight() / 2; }
    float Bottom() const { return -run->CanvasHeight() / 2; }
    float BannerTop() const { return Bottom() + kBannerHeight; }
    float Y(std::string_view name) { return Find(name)->WorldPosition().y; }
    float DropY() { return Y("Btn_DragArea") - 100; }
    Box Collider(std::string_view name) {
        zp::Node* n = Find(name);
        auto* box = n->GetComponent<zp::BoxCollider2D>();
        EXPECT_NE(box, nullptr) << name;
        return box ? ColliderBox(n, *box) : Box{};
    }
    float FloorTop() { return Collider("Floor").top; }
    // The inner faces of the container's side walls.
    float InnerLeft() { return Collider("WallLeft").right; }
    float InnerRight() { return Collider("WallRight").left; }

    Vec2 Screen(Vec2 canvasPoint) { return run->Ui().CanvasToScreen(canvasPoint); }

    std::unique_ptr<SkinRun> run;
    zp::Node* skin = nullptr;
};

TEST_P(SceneMainSkin, EveryLookedUpNameIsThereOnceWithWhatTheSceneExpects) {
    for (const Lookup& l : kLookups) {
        SCOPED_TRACE(l.name);
        const std::vector<zp::Node*> found = NodesNamed(skin, l.name);
        ASSERT_EQ(found.size(), 1u) << "a search by name must find exactly this node";
        zp::Node* n = found[0];
        EXPECT_EQ(n->ActiveSelf(), l.active);
        switch (l.kind) {
            case Kind::Node: break;
            case Kind::Text: EXPECT_NE(n->GetComponent<zp::Text>(), nullptr); break;
            case Kind::Image: EXPECT_NE(n->GetComponent<zp::Image>(), nullptr); break;
            case Kind::Slider: EXPECT_NE(n->GetComponent<zp::Slider>(), nullptr); break;
            case Kind::Particles: EXPECT_NE(n->GetComponent<zp::ParticleSystem>(), nullptr); break;
            case Kind::FilledImage: {
                auto* img = n->GetComponent<zp::Image>();
                ASSERT_NE(img, nullptr);
                EXPECT_EQ(img->type, zp::Image::Type::Filled);
                EXPECT_EQ(img->fillMethod, zp::Image::FillMethod::Horizontal);
                break;
            }
        }
    }
    // The removal tip writes into the label of its first child.
    zp::Node* tips = Find("RemoveObjTips");
    ASSERT_GT(tips->ChildCount(), 0);
    EXPECT_NE(tips->Child(0)->GetComponent<zp::Text>(), nullptr);
    // The shopping icon's countdown label is its child.
    EXPECT_TRUE(Find("Time_")->IsChildOf(Find("Btn_FlyCart")));
    // The broadcast text is inside the broadcast bar, which the marquee switches on and off.
    EXPECT_TRUE(Find("broadcast_Text")->IsChildOf(Find("broadcast")));
    // A floating red envelope is spawned under the ornament only while it has no child.
    EXPECT_EQ(Find("AllRedEnvelope")->ChildCount(), 0);
}

TEST_P(SceneMainSkin, EveryButtonNodeHasAButtonAndTakesTapsOnItsOwnImage) {
    int buttons = 0;
    Walk(skin, [&](zp::Node* n) {
        if (!n->Name().starts_with("Btn")) return;
        ++buttons;
        SCOPED_TRACE(n->Name());
        EXPECT_NE(n->GetComponent<zp::Button>(), nullptr);
        auto* img = n->GetComponent<zp::Image>();
        ASSERT_NE(img, nullptr);
        EXPECT_TRUE(img->raycastTarget);
    });
    EXPECT_EQ(buttons, 17) << "the buttons of the lookup table, the drag bar and the two developer buttons";

    // A tap in the middle of each button reaches that button, not something drawn over it.
    Find("Btn_FlyCart")->SetActive(true);
    SizeBottomBorder();
    Walk(skin, [&](zp::Node* n) {
        if (!n->Name().starts_with("Btn") || !n->ActiveInHierarchy()) return;
        SCOPED_TRACE(n->Name());
        zp::Node* hit = run->Ui().RaycastTop(Screen(RectBox(n).Centre()));
        ASSERT_NE(hit, nullptr);
        // A nested button (the bubble on the 0.3 yuan button) takes its own taps.
        zp::Node* owner = hit;
        while (owner && !owner->GetComponent<zp::Button>()) owner = owner->Parent();
        EXPECT_EQ(owner, n) << "the tap lands on " << hit->Path();
    });
}

TEST_P(SceneMainSkin, EverythingShownStaysOnTheScreen) {
    Find("Btn_FlyCart")->SetActive(true);
    SizeBottomBorder();
    const Box screen{-540, Bottom(), 540, Top()};
    Walk(skin, [&](zp::Node* n) {
        const bool shown = n->Name().starts_with("Btn") || n->GetComponent<zp::Text>() != nullptr;
        if (!shown || !n->ActiveInHierarchy()) return;
        SCOPED_TRACE(n->Path());
        const Box b = RectBox(n);
        EXPECT_GE(b.left, screen.left - 0.5f);
        EXPECT_LE(b.right, screen.right + 0.5f);
        EXPECT_GE(b.bottom, screen.bottom - 0.5f);
        EXPECT_LE(b.top, screen.top + 0.5f);
    });
    // The HUD hangs from the top edge whatever the height, the bottom border stands on the bottom edge.
    EXPECT_NEAR(RectBox(Find("Btn_WithDraw")).top, Top() - 14, 1);
    EXPECT_NEAR(RectBox(Find("DownBoder")).bottom, Bottom(), 0.5f);
}

TEST_P(SceneMainSkin, DragBarAndBallContainerAreEmptyAndCentred) {
    for (const char* name : {"Btn_DragArea", "SphereParent"}) {
        SCOPED_TRACE(name);
        zp::Node* n = Find(name);
        EXPECT_EQ(n->ChildCount(), 0) << "the scene takes every child of it for a ball";
        EXPECT_EQ(n->Rect().anchorMin, Vec2(0.5f, 0.5f));
        EXPECT_EQ(n->Rect().anchorMax, Vec2(0.5f, 0.5f));
        EXPECT_EQ(n->Rect().pivot, Vec2(0.5f, 0.5f));
    }
    // The container's rect covers the playfield between the walls.
    const Box field = RectBox(Find("SphereParent"));
    EXPECT_NEAR(field.left, InnerLeft(), 1);
    EXPECT_NEAR(field.right, InnerRight(), 1);
    EXPECT_NEAR(field.bottom, FloorTop(), 1);
    // The drag bar is at the top of the board, over the container.
    const Box bar = RectBox(Find("Btn_DragArea"));
    EXPECT_GE(bar.left, InnerLeft() - 1);
    EXPECT_LE(bar.right, InnerRight() + 1);
    EXPECT_GT(bar.bottom, Y("BorderDeath"));
}

TEST_P(SceneMainSkin, WallsAreThickStaticBordersOutsideTheBallContainer) {
    zp::Node* balls = Find("SphereParent");
    std::vector<zp::Node*> borders;
    Walk(skin, [&](zp::Node* n) {
        if (n->CompareTag("Border")) borders.push_back(n);
    });
    ASSERT_EQ(borders.size(), 4u) << "two side walls, the floor and the lid";
    for (zp::Node* n : borders) {
        SCOPED_TRACE(n->Name());
        EXPECT_FALSE(n->IsChildOf(balls));
        auto* body = n->GetComponent<zp::Rigidbody2D>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->BodyType(), zp::RigidbodyType2D::Static);
        auto* box = n->GetComponent<zp::BoxCollider2D>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->IsTrigger());
        const Box b = ColliderBox(n, *box);
        EXPECT_GE(std::min(b.Width(), b.Height()), 60) << "heavy balls must not get through";
    }
    // About 1000 units inside, tall walls reaching past the top of the screen, the floor
    // closing the bottom without gaps at the corners.
    EXPECT_NEAR(InnerRight() - InnerLeft(), 1000, 20);
    EXPECT_NEAR(InnerLeft() + InnerRight(), 0, 1);
    for (const char* wall : {"WallLeft", "WallRight"}) {
        SCOPED_TRACE(wall);
        EXPECT_GT(Collider(wall).top, Top() + 300);
        EXPECT_LE(Collider(wall).bottom, FloorTop());
    }
    const Box floor = Collider("Floor");
    EXPECT_LE(floor.left, Collider("WallLeft").left);
    EXPECT_GE(floor.right, Collider("WallRight").right);
    // The lid closes the top above the screen, from wall to wall without gaps, so nothing
    // shot up can fly over a wall.
    const Box lid = Collider("Lid");
    EXPECT_GT(lid.bottom, Top() + 300);
    EXPECT_LE(lid.bottom, std::min(Collider("WallLeft").top, Collider("WallRight").top));
    EXPECT_LE(lid.left, Collider("WallLeft").left);
    EXPECT_GE(lid.right, Collider("WallRight").right);
}

TEST_P(SceneMainSkin, DeathLineLiesAcrossTheContainerBetweenTheDropPointAndTheFill) {
    zp::Node* line = Find("BorderDeath");
    EXPECT_TRUE(line->CompareTag("Death"));
    EXPECT_FALSE(line->IsChildOf(Find("SphereParent")));
    auto* body = line->GetComponent<zp::Rigidbody2D>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->BodyType(), zp::RigidbodyType2D::Static);
    auto* box = line->GetComponent<zp::BoxCollider2D>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->IsTrigger()) << "the balls learn of it from a contact";
    const Box b = Collider("BorderDeath");
    EXPECT_LE(b.Height(), 20) << "a thin line";
    EXPECT_GE(b.left, InnerLeft() - 0.5f);
    EXPECT_LE(b.right, InnerRight() + 0.5f);
    EXPECT_GT(b.Width(), (InnerRight() - InnerLeft()) * 0.95f) << "across the whole container";

    const float underBar = Y("Btn_DragArea") - Y("BorderDeath");
    EXPECT_GE(underBar, 250);
    EXPECT_LE(underBar, 350);
    // The largest waiting ball the spawner offers (a 32) hangs clear of the line...
    EXPECT_GT(DropY() - kDiameters[4] / 2, b.top);
    // ...and the container holds over one and a half 2048 balls' height below it (602
    // across), even on the shortest canvas where the banner takes the bottom strip.
    EXPECT_GE(b.bottom - FloorTop(), 950);
    // It is drawn as a dashed line at the same height.
    zp::Node* look = Find("DeathLine");
    EXPECT_NEAR(look->WorldPosition().y, line->WorldPosition().y, 0.5f);
    EXPECT_EQ(look->GetComponent<zp::Image>()->Sprite(), "Sprites/Board/deathline");
}

TEST_P(SceneMainSkin, BottomBorderSizedByTheSceneFillsTheStripUnderTheCentre) {
    zp::Node* down = Find("DownBoder");
    EXPECT_EQ(down->Parent(), skin) << "a direct child of the skin";
    EXPECT_EQ(down->Rect().anchorMin, Vec2(0.5f, 0));
    EXPECT_EQ(down->Rect().anchorMax, Vec2(0.5f, 0));
    EXPECT_FLOAT_EQ(RectBox(Find("Center")).Height(), kCentreHeight);
    SizeBottomBorder();
    const Box strip = RectBox(down);
    EXPECT_NEAR(strip.Width(), 438, 0.01f);
    EXPECT_NEAR(strip.bottom, Bottom(), 0.5f);
    EXPECT_NEAR(strip.top, FloorTop(), 0.5f) << "the strip ends where the container's floor begins";

    // What the banner leaves of the strip; the bottom row sits in its middle at every height.
    const float rowMiddle = (BannerTop() + strip.top) / 2;
    for (const char* name : {"Btn_universal", "Btn_gravity"}) {
        SCOPED_TRACE(name);
        zp::Node* button = down->FindChild(name);
        ASSERT_NE(button, nullptr) << "a direct child of the bottom border";
        const Box b = RectBox(button);
        EXPECT_GE(b.left, strip.left - 0.5f);
        EXPECT_LE(b.right, strip.right + 0.5f);
        EXPECT_GE(b.bottom, BannerTop() + 6) << "clear of the banner";
        EXPECT_LE(b.top, strip.top - 6) << "clear of the floor's edge";
        EXPECT_NEAR(b.Centre().y, rowMiddle, 0.5f);
        EXPECT_GE(b.Height(), 150) << "the special balls' pads stay big";
        // The count display finds these by path.
        zp::Node* num = skin->FindChild(std::string("DownBoder/") + name + "/Num");
        zp::Node* video = skin->FindChild(std::string("DownBoder/") + name + "/Video");
        ASSERT_NE(num, nullptr);
        ASSERT_NE(video, nullptr);
        EXPECT_NE(num->GetComponent<zp::Text>(), nullptr);
        EXPECT_NE(video->GetComponent<zp::Image>(), nullptr);
        EXPECT_TRUE(num->ActiveSelf());
        EXPECT_FALSE(video->ActiveSelf());
    }
    // The removal button and the red envelope close the row at the screen's sides.
    for (const char* name : {"Btn_Retry", "AllRedEnvelope"}) {
        SCOPED_TRACE(name);
        const Box b = RectBox(Find(name));
        EXPECT_NEAR(b.Centre().y, rowMiddle, 0.5f);
        EXPECT_GT(std::fabs(b.Centre().x), strip.right) << "beside the special balls' pads";
    }
}

TEST_P(SceneMainSkin, NothingTappableAndNoRestingBallLiesUnderTheBanner) {
    Find("Btn_FlyCart")->SetActive(true);
    SizeBottomBorder();
    int checked = 0;
    Walk(skin, [&](zp::Node* n) {
        // Every button, and every other picture that takes taps, except the offline overlay
        // that only blocks the whole screen.
        auto* img = n->GetComponent<zp::Image>();
        const bool tappable = n->Name().starts_with("Btn") || n->GetComponent<zp::Button>() || (img && img->raycastTarget);
        if (!tappable || n == Find("NONetwork")) return;
        ++checked;
        SCOPED_TRACE(n->Path());
        EXPECT_GE(RectBox(n).bottom, BannerTop());
    });
    EXPECT_GE(checked, 15);
    // The floating red envelope, a button, is spawned on the ornament at its local zero.
    const Box ornament = RectBox(Find("AllRedEnvelope"));
    EXPECT_GE(ornament.bottom, BannerTop());
    // A tap on each bottom button's lowest edge still reaches it.
    for (const char* name : {"Btn_universal", "Btn_gravity", "Btn_Retry"}) {
        const Box b = RectBox(Find(name));
        zp::Node* hit = run->Ui().RaycastTop(Screen({b.Centre().x, b.bottom + 2}));
        ASSERT_NE(hit, nullptr) << name;
        EXPECT_TRUE(hit == Find(name) || hit->IsChildOf(Find(name))) << name << ": " << hit->Path();
    }
    // Balls lie on the floor: it stands above the banner with the bottom row between them,
    // and so does the bottom of the glass the balls are seen through.
    EXPECT_GE(FloorTop(), BannerTop() + 150);
    EXPECT_GE(RectBox(Find("Glass")).bottom, BannerTop());
}

// The board the player watches and drags over, box by box: the container between its walls
// up to the drag bar's top edge (its rect reaches higher, past the top of the board: the
// rect's centre is what the saved balls' places count from, so it stays put), the drag bar,
// the place under it where the waiting ball hangs across the whole width it can be dragged
// to, and the death line with its dashes.
struct BoardPart {
    const char* what;
    Box box;
};

bool Overlap(const Box& a, const Box& b) {
    constexpr float kSlack = 0.5f;  // boxes that only touch do not cover each other
    return a.left < b.right - kSlack && b.left < a.right - kSlack && a.bottom < b.top - kSlack && b.bottom < a.top - kSlack;
}

TEST_P(SceneMainSkin, NothingOfTheHudCoversTheBoard) {
    // What the scene switches on now and then is checked as well: the marquee, the removal
    // tip, the shopping icon and the hands.
    for (const char* name : {"broadcast", "RemoveObjTips", "Btn_FlyCart", "Hande_03", "NewpeopHande"}) {
        Find(name)->SetActive(true);
    }
    SizeBottomBorder();

    const Box bar = RectBox(Find("Btn_DragArea"));
    const Box container = RectBox(Find("SphereParent"));
    ASSERT_GE(container.top, bar.top) << "the container reaches up to the drag bar";
    // The largest ball that waits: a 32 from the spawner, or a gravity ball (160 across).
    const float hanging = std::max(kDiameters[4], 160.0f) / 2;
    const std::vector<BoardPart> board = {
        {"the container", {container.left, container.bottom, container.right, bar.top}},
        {"the drag bar", bar},
        {"the waiting ball", {InnerLeft(), DropY() - hanging, InnerRight(), DropY() + hanging}},
        {"the death line", Collider("BorderDeath")},
        {"the death line's dashes", RectBox(Find("DeathLine"))},
    };

    // The board's own parts are not HUD: the backdrop, the central area with the glass, the
    // stand, the walls and the balls, and the drop zone with the drag bar, the death line
    // and the hint finger that glides along the bar.
    zp::Node* dropZone = Find("Btn_DragArea")->Parent();
    ASSERT_NE(dropZone, skin);
    const std::vector<zp::Node*> boardRoots = {Find("Background"), Find("Center"), dropZone};
    int checked = 0;
    Walk(skin, [&](zp::Node* n) {
        if (!n->ActiveInHierarchy() || n == skin) return;
        for (zp::Node* root : boardRoots) {
            if (n == root || n->IsChildOf(root)) return;
        }
        // The offline overlay blocks the whole screen on purpose.
        zp::Node* offline = Find("NONetwork");
        if (n == offline || n->IsChildOf(offline)) return;
        const bool shown = n->GetComponent<zp::Image>() || n->GetComponent<zp::Button>() || n->GetComponent<zp::Text>();
        if (!shown) return;
        ++checked;
        const Box b = RectBox(n);
        for (const BoardPart& part : board) {
            EXPECT_FALSE(Overlap(b, part.box)) << n->Path() << " covers " << part.what << ": (" << b.left << ", " << b.bottom
                                               << ")-(" << b.right << ", " << b.top << ") against (" << part.box.left << ", "
                                               << part.box.bottom << ")-(" << part.box.right << ", " << part.box.top << ")";
        }
    });
    EXPECT_GE(checked, 40) << "the header, the feature buttons, the bottom row";

    // The feature buttons keep their pictures at a size a thumb finds.
    for (const char* name : {"Btn_Sign", "Btn_Egg", "Btn_Rain", "Btn_Phone", "Btn_Newbie", "Btn_FlyCart"}) {
        SCOPED_TRACE(name);
        zp::Node* button = Find(name);
        const Box b = RectBox(button);
        EXPECT_GE(b.Width(), 100);
        EXPECT_GE(b.Height(), 115);
        EXPECT_NEAR(b.Width() / b.Height(), 128.0f / 150.0f, 0.01f) << "the icon is not squeezed";
        const std::string picture = button->GetComponent<zp::Image>()->Sprite();
        EXPECT_TRUE(picture.starts_with("Sprites/Board/icon_")) << picture;
    }
}

TEST_P(SceneMainSkin, OfflineOverlayCoversTheWholeScreenAndTakesEveryTap) {
    zp::Node* overlay = Find("NONetwork");
    EXPECT_EQ(overlay->Parent(), skin);
    EXPECT_EQ(overlay->SiblingIndex(), skin->ChildCount() - 1) << "drawn over everything else";
    EXPECT_FALSE(overlay->ActiveSelf());
    std::vector<std::string> texts;
    Walk(overlay, [&](zp::Node* n) {
        if (auto* t = n->GetComponent<zp::Text>()) texts.push_back(t->text);
    });
    EXPECT_NE(std::find(texts.begin(), texts.end(), "网络连接失败，请检查网络设置"), texts.end());

    const zp::Node* tapped = run->Ui().RaycastTop(Screen(RectBox(Find("Btn_WithDraw")).Centre()));
    EXPECT_EQ(tapped, Find("Btn_WithDraw"));
    overlay->SetActive(true);
    const Box b = RectBox(overlay);
    EXPECT_NEAR(b.Width(), 1080, 0.5f);
    EXPECT_NEAR(b.Height(), run->CanvasHeight(), 0.5f);
    for (const char* name : {"Btn_WithDraw", "Btn_DragArea", "Btn_universal"}) {
        const zp::Node* hit = run->Ui().RaycastTop(Screen(RectBox(Find(name)).Centre()));
        ASSERT_NE(hit, nullptr);
        EXPECT_TRUE(hit == overlay || hit->IsChildOf(overlay)) << name;
    }
}

// --- physics ------------------------------------------------------------------------------

struct Ball {
    zp::Node* node;
    float radius;
};

class SceneMainPhysics : public SceneMainSkin {
protected:
    // A plain ball as the game drops one: the table's radius, mass and gravity scale, the
    // drop speed of its size, released at the drop point under the container.
    Ball Drop(float x, int index, float mass = 0) {
        const float d = kDiameters[static_cast<std::size_t>(index)];
        zp::Node* parent = Find("SphereParent");
        zp::Node* n = zp::Node::Create("Ball" + std::to_string(balls.size()), parent);
        n->SetTag("m_Sphere");
        n->SetRectSize({d, d});
        n->SetLocalPosition(parent->InverseTransformPoint(Vec3(x, DropY(), 0)));
        auto* rb = n->AddComponent<zp::Rigidbody2D>();
        n->AddComponent<zp::CircleCollider2D>()->SetRadius(d / 2 - 1);
        rb->SetMass(mass > 0 ? mass : 2.0f * static_cast<float>(index + 1) + 3);
        rb->SetGravityScale(1 + static_cast<float>(index) * 0.27272728f);
        rb->SetVelocity({0, -8 + static_cast<float>(index) * 0.72727275f});
        balls.push_back({n, d / 2 - 1});
        return balls.back();
    }

    // Inside the walls and on or above the floor, with a pixel of contact slop.
    ::testing::AssertionResult Inside(const Ball& b) {
        const Vec3 p = b.node->WorldPosition();
        if (std::fabs(p.x) <= InnerRight() - b.radius + 1.5f && p.y >= FloorTop() + b.radius - 1.5f) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << b.node->Name() << " (radius " << b.radius << ") at (" << p.x << ", "
                                             << p.y << ") is outside the container";
    }
    static bool AtRest(const Ball& b) {
        const auto* rb = b.node->GetComponent<zp::Rigidbody2D>();
        return !rb->IsAwake() || rb->Velocity().Length() < 0.05f;
    }

    std::vector<Ball> balls;
};

TEST_P(SceneMainPhysics, BallsOfEveryGameSizeComeToRestInsideTheWalls) {
    // The death line is off while a dropped ball falls; here it stays off so that only the
    // container holds the balls.
    Find("BorderDeath")->SetActive(false);
    // Dropped where the player lets go, the screen's edges included: the drag bar does not
    // keep the waiting ball inside the container.
    const std::vector<std::pair<float, int>> drops = {{540, 10}, {-540, 0}, {0, 2}, {300, 4},
                                                      {-250, 7}, {-540, 3}, {540, 1}, {120, 0}};
    for (const auto& [x, index] : drops) {
        Drop(x, index);
        run->Runtime().RunFrames(60);
    }
    run->Runtime().RunFrames(900);
    int onFloor = 0;
    for (const Ball& b : balls) {
        EXPECT_TRUE(Inside(b));
        EXPECT_TRUE(AtRest(b)) << b.node->Name();
        EXPECT_LT(b.node->WorldPosition().y, Y("BorderDeath")) << b.node->Name() << " should lie under the death line";
        // Those lying on the floor are seen whole above the banner.
        const float lowest = b.node->WorldPosition().y - b.radius;
        if (lowest > FloorTop() + 3) continue;
        ++onFloor;
        EXPECT_GE(lowest, BannerTop()) << b.node->Name();
    }
    EXPECT_GE(onFloor, 2);
}

TEST_P(SceneMainPhysics, AGravityBallDoesNotPushBallsThroughTheContainer) {
    Find("BorderDeath")->SetActive(false);
    for (int i = 0; i < 12; ++i) {
        Drop(-420 + static_cast<float>(i % 6) * 168, i % 4);
        run->Runtime().RunFrames(30);
    }
    run->Runtime().RunFrames(240);
    // The gravity ball: 160 across, mass 100000, dropped from the same point.
    Ball heavy = Drop(0, 3, 100000);
    heavy.node->GetComponent<zp::CircleCollider2D>()->SetRadius(80);
    heavy.radius = 80;
    balls.back() = heavy;
    for (int frame = 0; frame < 600; ++frame) {
        run->Runtime().RunFrame();
        for (const Ball& b : balls) ASSERT_TRUE(Inside(b)) << "frame " << frame;
    }
}

TEST_P(SceneMainPhysics, TheDeathLineStopsABallWhereItIsDrawn) {
    const Ball b = Drop(-200, 0);
    run->Runtime().RunFrames(120);
    const float lineTop = Collider("BorderDeath").top;
    EXPECT_NEAR(b.node->WorldPosition().y, lineTop + b.radius, 2.0f);
    EXPECT_NEAR(b.node->WorldPosition().y - b.radius, Find("DeathLine")->WorldPosition().y, 6.0f);
}

INSTANTIATE_TEST_SUITE_P(CanvasHeights, SceneMainSkin, ::testing::ValuesIn(CanvasHeights()), HeightName);
INSTANTIATE_TEST_SUITE_P(CanvasHeights, SceneMainPhysics, ::testing::ValuesIn(CanvasHeights()), HeightName);

} // namespace
} // namespace skinstest
