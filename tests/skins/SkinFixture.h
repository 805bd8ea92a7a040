// A headless run for the board's templates: fixed step, a root canvas "Canvas" at a chosen
// canvas height (1080 wide) on a screen of a chosen pixel width, physics, and on request the
// offscreen renderer with the real pictures and font. Templates go under the canvas the way
// the game places them.
#pragma once

#include "board/BoardComponents.h"
#include "game/GameComponents.h"
#include "platform/core/Component.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skinstest {

// Holds the ball template's field list should the game's own ball component not be
// registered, so that the template still loads and its contract can be read.
class SphereFields : public zp::Component {
public:
    std::vector<std::string> SphereSprite;
};

inline void RegisterTemplateComponents() {
    // Every component of the game: the dialogs carry their own (the address picker, the
    // settings' removal dialog ...).
    RegisterGameComponents();
    auto& registry = zp::ComponentRegistry::Global();
    if (!registry.Has("ClassSphere")) {
        registry.Register<SphereFields>("ClassSphere", [](SphereFields& s, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "SphereSprite", s.SphereSprite);
        });
    }
}

// The canvas heights the game lays out for: the shortest (9:16), one between and the tallest
// (9:20); screens outside that range show one of the two ends between bars.
inline std::vector<int> CanvasHeights() {
    const int shortest = static_cast<int>(zp::UiSystem::kMinCanvasHeight);
    const int tallest = static_cast<int>(zp::UiSystem::kMaxCanvasHeight);
    return {shortest, (shortest + tallest) / 2, tallest};
}

// Every dialog skin there is, as resource paths ("Panel/Panel_LevelUp"), in the folder the
// game loads its skins from.
inline std::vector<std::string> PanelSkins() {
    const zp::Runtime runtime;
    std::vector<std::string> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(runtime.ResourceRoot() / "Panel", error)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            paths.push_back("Panel/" + entry.path().stem().string());
        }
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

class SkinRun {
public:
    // A screen `screenWidth` pixels wide showing the whole canvas (the rendered run draws at
    // 540 pixels, half a unit a pixel, whatever the width asked).
    explicit SkinRun(int canvasHeight, bool render = false, int screenWidth = 1080) : m_runtime(Options()) {
        RegisterTemplateComponents();
        zp::UiSystem& ui = zp::UiSystem::Of(m_runtime);
        zp::PhysicsWorld::Of(m_runtime);
        if (render) {
            zp::RenderOptions o;
            o.width = 540;
            o.height = canvasHeight / 2;
            m_render = &zp::RenderSystem::Install(m_runtime, o);
        } else {
            ui.SetScreenSize(screenWidth, canvasHeight * screenWidth / 1080);
        }
        canvas = m_runtime.CreateNode("Canvas");
        canvas->AddComponent<zp::Canvas>();
        canvas->AddComponent<zp::GraphicRaycaster>();
        ui.ApplyCanvasSize();
    }

    zp::Runtime& Runtime() { return m_runtime; }
    zp::UiSystem& Ui() { return zp::UiSystem::Of(m_runtime); }
    zp::RenderSystem* Render() { return m_render; }
    float CanvasHeight() const { return canvas->RectSize().y; }

    // A scene skin as the view framework places it: under a bare scene node on the canvas,
    // sized to the canvas.
    zp::Node* LoadSkin(std::string_view path) {
        zp::Node* scene = zp::Node::Create("Scene_Main", canvas);
        zp::Node* skin = zp::Templates::Instantiate(path, scene);
        if (skin) skin->SetRectSize(canvas->RectSize());
        return skin;
    }
    // A dialog's skin as the panel manager places it: under a node named after the dialog on
    // the canvas, sized to the canvas.
    zp::Node* LoadPanel(std::string_view path) {
        const std::string_view name = path.substr(path.find_last_of('/') + 1);
        zp::Node* panel = zp::Node::Create(std::string(name), canvas);
        zp::Node* skin = zp::Templates::Instantiate(path, panel);
        if (skin) skin->SetRectSize(canvas->RectSize());
        return skin;
    }
    // A prefab straight under the canvas.
    zp::Node* LoadPrefab(std::string_view path) { return zp::Templates::Instantiate(path, canvas); }

    zp::Node* canvas = nullptr;

private:
    static zp::RuntimeOptions Options() {
        zp::RuntimeOptions o;
        o.fixedStep = true;
        o.seed = 2048;
        o.clock = std::make_shared<zp::ManualClock>();
        return o;
    }

    zp::Runtime m_runtime;
    zp::RenderSystem* m_render = nullptr;
};

// A part of a skin as a template of its own: the row a list copies for each of its entries
// ("taskItem" of the progress-task page), found by node name anywhere in the skin.
inline std::shared_ptr<const zp::NodeTemplate> RowTemplate(zp::Runtime& runtime, std::string_view skin, std::string_view row) {
    const std::shared_ptr<const zp::NodeTemplate> whole = zp::Templates::Load(runtime, skin);
    if (!whole) return nullptr;
    std::function<const nlohmann::json*(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> const nlohmann::json* {
        if (n.value("name", std::string()) == row) return &n;
        if (auto it = n.find("children"); it != n.end()) {
            for (const nlohmann::json& child : *it) {
                if (const nlohmann::json* found = find(child)) return found;
            }
        }
        return nullptr;
    };
    const nlohmann::json* part = find(whole->root);
    return part ? zp::Templates::Parse(part->dump(), std::string(skin) + "/" + std::string(row)) : nullptr;
}

// Every node of a subtree, root first, in hierarchy order (inactive ones too).
inline void Walk(zp::Node* node, const std::function<void(zp::Node*)>& visit) {
    visit(node);
    for (zp::Node* child : node->Children()) Walk(child, visit);
}

// Every node of `skin` named as a button ("Btn...") is one, and takes taps on a picture of its
// own.
inline void ExpectEveryButtonTakesTaps(zp::Node* skin) {
    Walk(skin, [](zp::Node* n) {
        if (!n->Name().starts_with("Btn")) return;
        SCOPED_TRACE(n->Path());
        EXPECT_NE(n->GetComponent<zp::Button>(), nullptr);
        auto* img = n->GetComponent<zp::Image>();
        ASSERT_NE(img, nullptr);
        EXPECT_TRUE(img->raycastTarget);
    });
}

// Names the canvas-height instances of a parameterised test: "H1920", "H2160", "H2400".
inline std::string HeightName(const ::testing::TestParamInfo<int>& param) { return "H" + std::to_string(param.param); }

inline std::vector<zp::Node*> NodesNamed(zp::Node* root, std::string_view name) {
    std::vector<zp::Node*> found;
    Walk(root, [&](zp::Node* n) {
        if (n->Name() == name) found.push_back(n);
    });
    return found;
}

// A node's rect in canvas units (the canvas has no rotation or scale on the way down).
struct Box {
    float left, bottom, right, top;
    float Width() const { return right - left; }
    float Height() const { return top - bottom; }
    zp::Vec2 Centre() const { return {(left + right) * 0.5f, (bottom + top) * 0.5f}; }
};

inline Box WorldBox(const zp::Node* node, zp::Vec2 size) {
    const zp::Vec3 centre = node->TransformPoint(zp::Vec3(node->RectMin() + node->RectSize() * 0.5f, 0));
    const zp::Vec3 scale = node->LossyScale();
    const float w = size.x * scale.x, h = size.y * scale.y;
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, centre.x + w * 0.5f, centre.y + h * 0.5f};
}
inline Box RectBox(const zp::Node* node) { return WorldBox(node, node->RectSize()); }

} // namespace skinstest

namespace skinstest {

// A box collider's area in canvas units: its size around the node's origin plus its offset.
inline Box ColliderBox(const zp::Node* node, const zp::BoxCollider2D& box) {
    const zp::Vec3 centre = node->TransformPoint(zp::Vec3(box.Offset(), 0));
    const zp::Vec3 scale = node->LossyScale();
    const float w = box.Size().x * scale.x, h = box.Size().y * scale.y;
    return {centre.x - w * 0.5f, centre.y - h * 0.5f, centre.x + w * 0.5f, centre.y + h * 0.5f};
}

} // namespace skinstest
