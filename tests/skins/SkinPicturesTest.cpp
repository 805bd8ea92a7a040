// The templates drawn with the build's pictures and font: every picture they name exists,
// the ball's label fits its smallest size, and headless screenshots of the board scene at
// both canvas heights, written next to the test program: scene_main_<height>.png as the
// skin loads, _play.png with balls on the board, _banner.png with the bottom banner ad over
// it, _marquee.png with the marquee running, _extras.png with the other occasional parts shown
// and _offline.png under the offline overlay; and each dialog over the board with its native ad
// (the withdraw pages and the egg game with the banner they keep clear of).
#include "tests/skins/SkinFixture.h"

#include "ads_analytics/AdWrap.h"
#include "ads_analytics/TopBannerAd.h"
#include "ads_analytics/TopNativeAd.h"
#include "platform/render/AdOverlay.h"
#include "platform/render/Bitmap.h"
#include "platform/ui/Image.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace skinstest {
namespace {

constexpr std::array<int, 11> kDiameters = {78, 116, 162, 178, 226, 272, 296, 378, 456, 546, 602};

bool HaveFont() { return !zp::SdlGraphics::FindDefaultFont().empty(); }

// Every picture path a subtree names: images and particles.
std::vector<std::string> PicturesOf(zp::Node* root) {
    std::vector<std::string> paths;
    Walk(root, [&](zp::Node* n) {
        for (auto* img : n->GetComponents<zp::Image>()) {
            if (!img->Sprite().empty()) paths.push_back(img->Sprite());
        }
        for (auto* p : n->GetComponents<zp::ParticleSystem>()) {
            if (!p->sprite.empty()) paths.push_back(p->sprite);
        }
    });
    return paths;
}

TEST(SkinPictures, EveryPictureTheTemplatesNameExists) {
    // The board, the prefabs and every dialog.
    std::vector<std::string> templates = {"Scene/Scene_Main", "Prefabs/m_Sphere", "Prefabs/FlyNumber"};
    for (const std::string& dialog : PanelSkins()) templates.push_back(dialog);
    SkinRun run(1920, true);
    zp::GraphicsServices* graphics = run.Ui().Graphics();
    ASSERT_NE(graphics, nullptr);
    for (const std::string& path : templates) {
        SCOPED_TRACE(path);
        zp::Node* root = path.starts_with("Scene/")   ? run.LoadSkin(path)
                         : path.starts_with("Panel/") ? run.LoadPanel(path)
                                                      : run.LoadPrefab(path);
        ASSERT_NE(root, nullptr);
        const std::vector<std::string> pictures = PicturesOf(root);
        EXPECT_GT(pictures.size(), 3u);
        for (const std::string& picture : pictures) EXPECT_TRUE(graphics->Sprite(picture).Valid()) << picture;
    }
    // The ball's pictures of the values, and the special kinds' pictures the code loads.
    for (int v = 2; v <= 2048; v *= 2) EXPECT_TRUE(graphics->Sprite("Sprites/Ball/" + std::to_string(v)).Valid()) << v;
    for (const char* picture : {"universal", "gravity", "ic_home_bt_nowithdraw"}) {
        EXPECT_TRUE(graphics->Sprite(picture).Valid()) << picture;
    }
}

TEST(SkinPictures, TheBallLabelFitsTheLargestValueOnTheSmallestBall) {
    if (!HaveFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    SkinRun run(1920, true);
    zp::Node* ball = run.LoadPrefab("Prefabs/m_Sphere");
    ASSERT_NE(ball, nullptr);
    auto* label = ball->FindChild("InfoNum")->GetComponent<zp::Text>();
    label->text = "2048";
    EXPECT_LE(label->PreferredWidth(), 78 - 8);
    EXPECT_GE(label->PreferredWidth(), 78 * 0.5f) << "still readable";
}

// Where the pictures go: next to the test program.
std::filesystem::path Output(const std::string& name) { return std::filesystem::path(ZEPHYRA_TEST_OUTPUT_DIR) / name; }

class SceneMainShot : public ::testing::TestWithParam<int> {
protected:
    // The pixel under a canvas point of a frame drawn at 0.5 pixels per unit.
    static zp::Rgba8 At(const zp::Bitmap& frame, float x, float y, float canvasHeight) {
        const int px = static_cast<int>((x + 540) * 0.5f);
        const int py = static_cast<int>((canvasHeight / 2 - y) * 0.5f);
        return frame.At(px, py);
    }
};

TEST_P(SceneMainShot, DrawsTheBoardScene) {
    if (!HaveFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    const int height = GetParam();
    SkinRun run(height, true);
    zp::Node* skin = run.LoadSkin("Scene/Scene_Main");
    ASSERT_NE(skin, nullptr);
    // As the scene does at set-up.
    const float centre = skin->Find("Center")->RectSize().y;
    skin->Find("DownBoder")->SetRectSize({438, (static_cast<float>(height) - centre) / 2});
    run.Runtime().RunFrames(10);
    const zp::Bitmap frame = run.Render()->CaptureFrame();
    ASSERT_EQ(frame.width, 540);
    ASSERT_EQ(frame.height, height / 2);
    EXPECT_TRUE(zp::SavePng(frame, Output("scene_main_" + std::to_string(height) + ".png")));

    const float h = static_cast<float>(height);
    // The orange header at the top, the light glass in the middle, the wooden stand under the floor.
    const zp::Rgba8 header = At(frame, 130, h / 2 - 6, h);
    EXPECT_GT(header.r, 220);
    EXPECT_GT(header.g, 110);
    EXPECT_LT(header.b, 110);
    const zp::Rgba8 glass = At(frame, -200, -300, h);
    EXPECT_GT(glass.r, 230);
    EXPECT_GT(glass.g, 215);
    EXPECT_GT(glass.b, 190);
    const zp::Rgba8 stand = At(frame, -260, -h / 2 + 20, h);
    EXPECT_GT(stand.r, 180);
    EXPECT_LT(stand.b, 130);
    EXPECT_GT(stand.r - stand.b, 60);

    // The same board with balls on it and one waiting under the drag bar, for looking at.
    zp::Node* field = skin->Find("SphereParent");
    const std::array<std::pair<zp::Vec2, int>, 9> balls = {{{{-300, -450}, 10}, {{255, -524}, 8}, {{-20, -680}, 3},
                                                             {{330, -225}, 5}, {{-395, -95}, 2}, {{130, -620}, 1},
                                                             {{60, -250}, 4}, {{-150, -135}, 0}, {{440, -665}, 0}}};
    // Balls from the ball template, showing a value the way the ball component does.
    auto addBall = [](zp::Node* parent, zp::Vec2 at, int index) {
        const float d = static_cast<float>(kDiameters[static_cast<std::size_t>(index)]);
        zp::Node* n = zp::Templates::Instantiate("Prefabs/m_Sphere", parent);
        ASSERT_NE(n, nullptr);
        n->SetRectSize({d, d});
        n->SetAnchoredPosition(at);
        n->GetComponent<zp::Rigidbody2D>()->SetSimulated(false);
        n->FindChild("BG")->GetComponent<zp::Image>()->SetSprite("Sprites/Ball/" + std::to_string(2 << index));
        n->FindChild("InfoNum")->GetComponent<zp::Text>()->text = std::to_string(2 << index);
    };
    for (const auto& [at, index] : balls) addBall(field, at, index);
    addBall(skin->Find("Btn_DragArea"), {0, -100}, 2);
    run.Runtime().RunFrames(2);
    EXPECT_TRUE(run.Render()->SaveScreenshot(Output("scene_main_" + std::to_string(height) + "_play.png")));

    // The banner ad as the ad stand-in draws it in the window, at the size the game asks
    // for: every button stays above it, on the screen's pixels.
    std::shared_ptr<zp::AdOverlay> ads = zp::AdOverlay::Install(*run.Render());
    const TopBannerAd::Size size = TopBannerAd::SizeFor(frame.width, 1080.0f / static_cast<float>(frame.width));
    ads->PresentBanner("banner", size.widthPx, size.heightPx);
    run.Runtime().RunFrames(2);
    const std::optional<zp::PixelRect> banner = ads->BannerRect("banner");
    ASSERT_TRUE(banner.has_value());
    EXPECT_NEAR(banner->height, 75, 0.5f) << "150 canvas units";
    Walk(skin, [&](zp::Node* n) {
        if (!n->Name().starts_with("Btn") || !n->ActiveInHierarchy()) return;
        // The rect's lowest edge in overlay pixels (origin top-left, y down).
        const zp::Vec2 low = run.Ui().CanvasToScreen({0, RectBox(n).bottom});
        EXPECT_LE(static_cast<float>(frame.height) - low.y, banner->y + 0.5f) << n->Path();
    });
    EXPECT_TRUE(run.Render()->SaveScreenshot(Output("scene_main_" + std::to_string(height) + "_banner.png")));
    ads->RemoveBanner("banner");
    run.Runtime().RunFrames(1);

    // What the code switches on now and then: the marquee over the next-withdrawal box, then
    // the removal tip in the same place, the shopping icon, the hands, an ad badge instead of
    // a count; then the offline overlay over all.
    skin->Find("broadcast")->SetActive(true);
    run.Runtime().RunFrames(2);
    EXPECT_TRUE(run.Render()->SaveScreenshot(Output("scene_main_" + std::to_string(height) + "_marquee.png")));
    for (const char* name : {"RemoveObjTips", "Btn_FlyCart", "Hande_03", "NewpeopHande"}) {
        skin->Find(name)->SetActive(true);
    }
    skin->FindChild("DownBoder/Btn_gravity/Num")->SetActive(false);
    skin->FindChild("DownBoder/Btn_gravity/Video")->SetActive(true);
    run.Runtime().RunFrames(2);
    EXPECT_TRUE(run.Render()->SaveScreenshot(Output("scene_main_" + std::to_string(height) + "_extras.png")));
    skin->Find("NONetwork")->SetActive(true);
    run.Runtime().RunFrames(2);
    EXPECT_TRUE(run.Render()->SaveScreenshot(Output("scene_main_" + std::to_string(height) + "_offline.png")));
}

INSTANTIATE_TEST_SUITE_P(CanvasHeights, SceneMainShot, ::testing::Values(1920, 2400), HeightName);

// The dialogs over the board under their mask, with the native ad they show drawn as the ad
// stand-in draws it in the window, at the size and place the native placement asks for:
// panel_<name>_<height>.png (and _win.png for the result dialog's win view); a dialog made of
// pages that start hidden gets one picture a page, panel_<name>_<height>_<page>.png, with
// every part the code switches on there (close buttons, tips, the hand) shown. Every button
// stays above the ad on the screen's pixels. The full withdraw pages show no native ad: the
// withdraw page is drawn over the board's banner, the progress-task page without one (it
// hides the banner), each as it opens and then once a view with what the code fills in or
// switches on, panel_<name>_<height>_<view>.png.
enum class Ad { Native, Banner, None };

struct View {
    std::string suffix;
    // Switches on, fills in or adds what the code would at that moment.
    std::function<void(zp::Node* skin)> show;
};

struct Dialog {
    const char* name;
    // The panel manager's mask behind it: black at 0.9, or clear for the dialogs shown without one.
    float maskAlpha;
    // The page roots the code switches between; "" for a dialog of one page whose hidden
    // parts are to be shown.
    std::vector<std::string> pages;
    Ad ad = Ad::Native;
    // Pictures after the first one, each view over the one before.
    std::vector<View> views = {};
};

void SetText(zp::Node* skin, const char* name, const std::string& text) { skin->Find(name)->GetComponent<zp::Text>()->text = text; }

// The withdraw page of a bound player at the 100 yuan tier, the day's red packets under way:
// the hand over the withdraw button and a tip showing.
void ShowWithdrawBound(zp::Node* skin) {
    skin->Find("Btn_WeChat")->SetActive(false);
    SetText(skin, "name", "合成小能手");
    SetText(skin, "userId", "ID:10086");
    SetText(skin, "with_draw_money_value", "123.45");
    for (const char* tier : {"0.3", "150", "200", "300", "500"}) skin->Find(tier)->GetComponent<zp::Toggle>()->SetIsOn(false);
    skin->Find("100")->GetComponent<zp::Toggle>()->SetIsOn(true);
    skin->Find("100")->FindChild("tipsbuttt")->SetActive(false);
    skin->Find("0.3")->FindChild("Background")->GetComponent<zp::Image>()->color = zp::Color(0, 1, 1, 1);
    SetText(skin, "Condition_Red_Num", "满足<color=#DF6138>100</color>提现金额后，还需活跃30天即可提现，每天领取10个红包即为活跃。");
    SetText(skin, "Condition_Day_Num", "已连续活跃<color=#DF6138>12</color>天,今天已领取<color=#DF6138>6</color>个红包");
    skin->Find("Red_Slider")->GetComponent<zp::Slider>()->maxValue = 10;
    skin->Find("Red_Slider")->GetComponent<zp::Slider>()->SetValue(6);
    skin->Find("NewpeopHande")->SetActive(true);
    zp::Node* tip = skin->Find("money_tip");
    tip->SetActive(true);
    tip->Children()[0]->GetComponent<zp::Text>()->text = "请按顺序提现";
}

// Rows of the progress-task page, laid out down the list the way the code adds them: one
// withdrawn, one under way, one locked.
void ShowProgressRows(zp::Node* skin) {
    zp::Node* content = skin->Find("tasksContent");
    zp::Node* row = skin->Find("taskItem");
    const std::shared_ptr<const zp::NodeTemplate> rowTemplate = RowTemplate(skin->GetRuntime(), "Panel/Panel_Progress", "taskItem");
    ASSERT_NE(rowTemplate, nullptr);
    const struct {
        const char* money;
        float fill;
        bool unlocked;
    } rows[] = {{"0.5", 1, true}, {"1", 0.45f, true}, {"2", 0, false}};
    float y = -20;
    for (const auto& r : rows) {
        zp::Node* n = zp::Templates::Instantiate(*rowTemplate, content);
        ASSERT_NE(n, nullptr);
        n->SetActive(true);
        n->SetAnchors({0.5f, 1}, {0.5f, 1});
        n->SetAnchoredPosition({0, y - row->RectSize().y * 0.5f});
        y -= row->RectSize().y + 20;
        n->Find("left_money")->GetComponent<zp::Text>()->text = std::string(r.money) + "元";
        n->Find("center_money")->GetComponent<zp::Text>()->text = r.money;
        n->Find("jindu_fg")->GetComponent<zp::Image>()->fillAmount = r.fill;
        if (r.unlocked) n->Find("goToClick")->GetComponent<zp::Image>()->color = zp::Color::White();
    }
    zp::Node* tip = skin->Find("money_tip");
    tip->SetActive(true);
    tip->Children()[0]->GetComponent<zp::Text>()->text = "进度没完成";
}

// The egg game after a smash of the middle egg: its prize at full size under the halo, the
// decoys smaller in the two other looks, the result below.
void ShowEggResult(zp::Node* skin) {
    const char* pools[] = {"0.30元", "0.60元", "1.20元"};
    for (int i = 0; i < 3; ++i) SetText(skin, ("PoolReward" + std::to_string(i + 1)).c_str(), pools[i]);
    for (int n = 0; n < 3; ++n) {
        const std::string i = std::to_string(n);
        skin->Find("SuiOther" + i)->SetActive(true);
        skin->Find("dan_glow" + i)->SetActive(false);
        zp::Node* egg = skin->Find("Egg" + i);
        egg->GetComponent<zp::Image>()->SetEnabled(false);
        zp::Node* prize = egg->Child(n == 1 ? 0 : n == 0 ? 2 : 1);
        prize->SetActive(true);
        prize->SetLocalScale(n == 1 ? zp::Vec3{1, 1, 1} : zp::Vec3{0.6f, 0.6f, 1});
        prize->Child(0)->GetComponent<zp::Text>()->text = n == 1 ? "0.30元" : "0.88元";
    }
    skin->Find("Halo1")->SetActive(true);
    skin->Find("Bg")->SetActive(false);
    skin->Find("Settlement")->SetActive(true);
    SetText(skin, "normal_reward", "0.30元");
}

void ShowEggFinished(zp::Node* skin) {
    skin->Find("Settlement")->SetActive(false);
    skin->Find("Tips")->SetActive(false);
    skin->Find("Btn_again")->SetActive(true);
}

class DialogShot : public ::testing::TestWithParam<int> {};

TEST_P(DialogShot, DrawsEachDialogAboveItsNativeAd) {
    if (!HaveFont()) GTEST_SKIP() << "the CJK font is not installed (fonts-wqy-microhei)";
    const int height = GetParam();
    const Dialog dialogs[] = {
        {"Panel_PassCheckpoint", 0.9f, {}},
        {"Panel_Restart", 0.9f, {}},
        {"Panel_LevelUp", 0.9f, {}},
        {"Panel_red_bag", 0, {"Btn_Lock", "open", "fly"}},
        {"Panel_red_bag_new", 0, {"Btn_Lock", "Btn_Open"}},
        {"Panel_Red", 0, {"Lock", "Open", "RainResult"}},
        {"Panel_Red", 0, {"Countdown", "Rain"}, Ad::None},
        {"Panel_03", 0, {""}},
        {"Panel_03_tips", 0, {""}},
        {"Panel_Lottery", 0.9f, {"Luck", "Result"}},
        {"Panel_Withdraw", 0.9f, {}, Ad::Banner,
         {{"bound", ShowWithdrawBound}, {"explain", [](zp::Node* skin) {
              skin->Find("money_tip")->SetActive(false);
              skin->Find("WithdrawExplain")->SetActive(true);
          }}}},
        {"Panel_Progress", 0, {}, Ad::None, {{"rows", ShowProgressRows}}},
        {"Panel_Version", 0.9f, {}, Ad::None},
        {"Panel_GameSite", 0, {}, Ad::Banner, {{"remove", [](zp::Node* skin) { skin->Find("RemoveData")->SetActive(true); }}}},
        {"Panel_Phone", 0.9f, {}, Ad::Banner,
         {{"prize", [](zp::Node* skin) { skin->Find("Prize_Image")->SetActive(true); }},
          {"address", [](zp::Node* skin) {
              skin->Find("Prize_Image")->SetActive(false);
              skin->Find("AddressSheet")->SetActive(true);
          }},
          {"picker", [](zp::Node* skin) { skin->Find("AddressPicker")->SetActive(true); }}}},
        {"Panel_Egg", 0, {}, Ad::Banner, {{"result", ShowEggResult}, {"finished", ShowEggFinished}}},
        {"Panel_Notice", 1.0f, {}, Ad::None},
        {"Panel_SkyCart", 0.9f, {""}, Ad::None},
        {"Panel_FirstTree", 0, {}},
        {"Panel_Gold", 0.9f, {}, Ad::None},
    };
    for (const Dialog& dialog : dialogs) {
        const std::string name = dialog.name;
        SCOPED_TRACE(name);
        SkinRun run(height, true);
        zp::Node* board = run.LoadSkin("Scene/Scene_Main");
        ASSERT_NE(board, nullptr);
        // The panel manager's mask over the whole canvas.
        zp::Node* mask = zp::Node::Create("PanelMask", run.canvas);
        mask->SetAnchors({0, 0}, {1, 1});
        mask->SetSizeDelta({0, 0});
        auto* shade = mask->AddComponent<zp::Image>();
        shade->color = zp::Color(0, 0, 0, dialog.maskAlpha);
        zp::Node* skin = run.LoadPanel("Panel/" + name);
        ASSERT_NE(skin, nullptr);

        std::shared_ptr<zp::AdOverlay> ads = zp::AdOverlay::Install(*run.Render());
        const ad_detail::ScreenMetrics screen = ad_detail::CurrentScreen("DialogShot");
        // The highest ad edge on the screen's pixels (origin top-left, y down).
        float adTop = 0;
        if (dialog.ad == Ad::Native) {
            const TopNativeAd::Size size = TopNativeAd::SizeFor(screen.unitsPerPixel);
            ads->PresentNative("native", TopNativeAd::LayoutFor(size.widthPx, size.heightPx, screen.widthPx, screen.heightPx));
            run.Runtime().RunFrames(2);
            const std::optional<zp::PixelRect> ad = ads->NativeFrame("native");
            ASSERT_TRUE(ad.has_value());
            EXPECT_NEAR(ad->height, 406, 0.5f) << "812 canvas units";
            adTop = ad->y;
        } else {
            const TopBannerAd::Size size = TopBannerAd::SizeFor(screen.widthPx, screen.unitsPerPixel);
            adTop = static_cast<float>(screen.heightPx - size.heightPx);
            if (dialog.ad == Ad::Banner) {
                ads->PresentBanner("banner", size.widthPx, size.heightPx);
                run.Runtime().RunFrames(2);
                const std::optional<zp::PixelRect> banner = ads->BannerRect("banner");
                ASSERT_TRUE(banner.has_value());
                EXPECT_NEAR(banner->height, 75, 0.5f) << "150 canvas units";
                adTop = banner->y;
            }
        }

        auto shoot = [&](const std::string& file) {
            Walk(skin, [&](zp::Node* n) {
                if (!n->Name().starts_with("Btn") || !n->ActiveInHierarchy()) return;
                // The rect's lowest edge in overlay pixels (origin top-left, y down).
                const zp::Vec2 low = run.Ui().CanvasToScreen({0, RectBox(n).bottom});
                EXPECT_LE(static_cast<float>(screen.heightPx) - low.y, adTop + 0.5f) << n->Path();
            });
            EXPECT_TRUE(run.Render()->SaveScreenshot(Output(file)));
        };
        const std::string stem = "panel_" + name + "_" + std::to_string(height);
        if (dialog.pages.empty()) {
            shoot(stem + ".png");
            for (const View& view : dialog.views) {
                SCOPED_TRACE(view.suffix);
                view.show(skin);
                run.Runtime().RunFrames(2);
                shoot(stem + "_" + view.suffix + ".png");
            }
            if (zp::Node* win = skin->Find("Win")) {
                win->SetActive(true);
                skin->Find("Lose")->SetActive(false);
                run.Runtime().RunFrames(2);
                shoot(stem + "_win.png");
            }
            continue;
        }
        for (const std::string& page : dialog.pages) {
            SCOPED_TRACE(page);
            zp::Node* shown = page.empty() ? skin : skin->FindChild(page);
            ASSERT_NE(shown, nullptr) << "a page root is a child of the skin's root";
            for (const std::string& other : dialog.pages) {
                if (!other.empty()) skin->FindChild(other)->SetActive(other == page);
            }
            Walk(shown, [](zp::Node* n) { n->SetActive(true); });
            run.Runtime().RunFrames(2);
            shoot(page.empty() ? stem + ".png" : stem + "_" + page + ".png");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CanvasHeights, DialogShot, ::testing::Values(1920, 2400), HeightName);

} // namespace
} // namespace skinstest
