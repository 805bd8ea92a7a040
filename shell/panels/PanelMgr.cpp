/*
 * Takes a dialog from request to destruction. Show builds the node and its panel, enters it in
 * panels and panelsDethList, adds the mask and starts the opening animation; HidePanel plays that
 * animation backwards, and its completion leads to DestroyPanel, which then takes the next request
 * from cachePanel. The panels map is the gate for all of this: while it holds a live panel, Show
 * only queues. The references held here turn empty when a panel is destroyed elsewhere, so they
 * are swept or tested before use.
 */
#include "shell/panels/PanelMgr.h"

#include "shell/base/ResourceMgr.h"
#include "shell/controls/ButtonEx.h"
#include "shell/controls/ComponentEx.h"
#include "shell/panels/PanelBase.h"
#include "shell/panels/PanelRegistry.h"
#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenScale.h"
#include "shell/views/LayerMgr.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Image.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

constexpr const char* kMaskPath = "PanelMask";

// A panel that is gone or on its way out takes no more animations.
bool Usable(const PanelBase* panel) {
    return panel && !panel->IsDestroying() && !panel->GetNode()->IsDestroying();
}

} // namespace

std::unique_ptr<PanelMgr>& PanelMgr::Slot() {
    static std::unique_ptr<PanelMgr> instance;
    return instance;
}

PanelMgr* PanelMgr::GetInstance() {
    auto& slot = Slot();
    if (!slot) slot = std::make_unique<PanelMgr>();
    return slot.get();
}

bool PanelMgr::hasInstance() { return static_cast<bool>(Slot()); }

void PanelMgr::ResetInstance() { Slot().reset(); }

// Darkness is separate from the tap behaviour in MaskTapCloses: Translucence and TranslucenceNone
// both give 0.9, but only Translucence closes on a tap.
float PanelMgr::MaskAlpha(PanelMaskSytle style) {
    switch (style) {
    case PanelMaskSytle::OpacityNone:
    case PanelMaskSytle::Opacity: return 1.0f;
    case PanelMaskSytle::TranslucenceNone:
    case PanelMaskSytle::Translucence: return 0.9f;
    case PanelMaskSytle::None:
    case PanelMaskSytle::LucencyNone:
    case PanelMaskSytle::Lucency: return 0.0f;
    }
    return 0.0f;
}

bool PanelMgr::MaskTapCloses(PanelMaskSytle style) {
    return style == PanelMaskSytle::Opacity || style == PanelMaskSytle::Translucence ||
           style == PanelMaskSytle::Lucency;
}

void PanelMgr::ShowPanel(PanelName panelName, std::vector<std::any> panelArgs) {
    // Goes first because the next line moves panelArgs away. Queued requests later go straight to
    // Show, so listeners hear each request once.
    Requested.Invoke(panelName, panelArgs);
    Show(panelName, std::move(panelArgs));
}

void PanelMgr::Show(PanelName panelName, std::vector<std::any> panelArgs) {
    // Panels destroyed behind our back (a scene torn down) must not hold the queue for ever.
    std::erase_if(panels, [](const auto& entry) { return !entry.second; });

    if (!panels.empty()) {
        // The name is already open or still closing, so the request is dropped, not queued.
        if (panels.contains(panelName)) return;
        for (const CacheClass& record : cachePanel) {
            if (record.panelName == panelName) return;  // the first arguments win
        }
        cachePanel.emplace_back(panelName, std::move(panelArgs));
        return;
    }

    const std::string name(PanelNameName(panelName));
    zp::Node* node = zp::Node::Create(name);
    PanelBase* panel = PanelRegistry::Create(name, node);
    if (!panel) {
        // A name this build has no class for yet: the request was heard (Requested), nothing opens.
        zp::Log::Warning("打开面板失败，没有继承PanelBase的面板类：" + name);
        node->GetRuntime().Destroy(node);  // no empty panel node left lying around
        return;
    }
    // The panel sets its own type while it initialises; the requested name stands until then.
    panel->_type = panelName;
    panel->OnInit(std::move(panelArgs));
    // Registered under the type left by OnInit, since HidePanel, DestroyPanel and AnimationDone
    // look panels up by it. This has to precede StartShowPanel: a Nomal panel runs OnShowed inside
    // that call, and a panel requested from there must find the map occupied and queue.
    panels[panel->type()] = panel;
    MaskStyle(panel);
    // ChangePanelDeth searches the list for the panel and returns early when it is already
    // current, so the panel is added before the call and current is set after it.
    panelsDethList.emplace_back(panel);
    ChangePanelDeth(panel);
    current = panel;
    panel->OnShowing();
    node->SetLocalPosition({0, 0, 0});
    node->SetLocalScale(zp::Vec3::One());
    node->SetLocalEulerAngles({0, 0, 0});
    StartShowPanel(panel, panel->_showStyle, true);
    if (ActionShow) ActionShow();
}

// With an animated style the panel stays in panels until the animation completes, so requests made
// meanwhile wait. With Nomal, DestroyPanel runs, and the next queued panel is possibly shown,
// before StartShowPanel returns. ActionHide fires even when no such panel exists.
void PanelMgr::HidePanel(PanelName type) {
    auto it = panels.find(type);
    if (PanelBase* panel = it != panels.end() ? it->second.Get() : nullptr) {
        // If the panel is destroyed inside StartShowPanel, this reference reads as empty, and
        // RemoveFromDepth with null only sweeps out dead entries.
        zp::Ref<PanelBase> keep(panel);
        StartShowPanel(panel, panel->_showStyle, false);
        RemoveFromDepth(keep.Get());
    } else {
        zp::Log::Error("关闭的 " + std::string(PanelNameName(type)) + " 面板不存在!");
    }
    if (ActionHide) ActionHide();
}

void PanelMgr::DestroyPanel(PanelName type) {
    if (auto it = panels.find(type); it != panels.end()) {
        // A copy, because erasing the entry, or a change to the map in OnHideDone, would take the
        // map's own reference away.
        zp::Ref<PanelBase> panel = it->second;
        if (!panel) {
            panels.erase(it);
        } else if (!panel->_cache) {
            // OnHideDone runs while the node still exists. The panel may be gone when it returns,
            // hence the second test before Destroy.
            panel->OnHideDone();
            if (panel) panel->GetRuntime().Destroy(panel->GetNode());
            // OnHideDone may have touched the map; look the entry up again.
            if (auto again = panels.find(type); again != panels.end() && again->second == panel.Get()) {
                panels.erase(again);
            }
            RemoveFromDepth(panel.Get());
            if (current == panel.Get()) current.Reset();
        }
    }
    ShowNextQueued();
}

void PanelMgr::ShowNextQueued() {
    // Only once no panel is left: a stray destroy while another panel is open must not pull
    // the oldest record out of line. A record whose name has no panel class makes nothing,
    // so the next one follows at once rather than waiting for some later close.
    while (!cachePanel.empty()) {
        std::erase_if(panels, [](const auto& entry) { return !entry.second; });
        if (!panels.empty()) return;
        // Taken out of the queue before Show runs, because Show may come back here, for instance
        // when a Nomal panel is closed from its own OnShowed; the record would otherwise be shown
        // twice.
        CacheClass record = std::move(cachePanel.front());
        cachePanel.pop_front();
        // Say Panel_Over, which has no class, waits ahead of a registered panel: Show logs a
        // warning for the first and leaves panels empty, so the loop goes on; the second fills the
        // map and the next round returns.
        Show(record.panelName, std::move(record.objectValue));
    }
}

// Closes each panel in its own style and leaves cachePanel untouched, so waiting requests are
// still shown once no panel is left. ActionHide is not raised here.
void PanelMgr::CloseAllPanel() {
    // A Nomal panel is gone (and the next queued one possibly shown) inside its close, so
    // walk a copy, and keep whatever opened meanwhile in the depth list.
    std::vector<zp::Ref<PanelBase>> closing;
    for (const auto& [name, panel] : panels) {
        if (panel) closing.push_back(panel);
    }
    for (const zp::Ref<PanelBase>& panel : closing) {
        if (panel) StartShowPanel(panel.Get(), panel->_showStyle, false);
    }
    for (const zp::Ref<PanelBase>& panel : closing) RemoveFromDepth(panel.Get());
    std::erase_if(panelsDethList, [](const zp::Ref<PanelBase>& p) { return !p; });
}

void PanelMgr::ChangePanelDeth(PanelBase* panel) {
    auto it = std::find_if(panelsDethList.begin(), panelsDethList.end(),
                           [panel](const zp::Ref<PanelBase>& p) { return panel && p == panel; });
    if (it == panelsDethList.end()) {
        zp::Log::Error("面板不存在");
        return;
    }
    if (current == panel) return;
    // Copied out before erase invalidates the iterator. Moving the first of three panels turns the
    // order 1, 2, 3 into 2, 3, 1, and the last is the topmost.
    zp::Ref<PanelBase> moved = *it;
    panelsDethList.erase(it);
    panelsDethList.push_back(moved);
    std::erase_if(panelsDethList, [](const zp::Ref<PanelBase>& p) { return !p; });
    std::vector<std::pair<zp::Node*, zp::Node*>> order;
    order.reserve(panelsDethList.size());
    for (const zp::Ref<PanelBase>& p : panelsDethList) order.emplace_back(p->GetNode(), p->skin());
    LayerMgr::GetInstance()->SetPanelsLayer(order);
}

void PanelMgr::RemoveFromDepth(const PanelBase* panel) {
    std::erase_if(panelsDethList, [panel](const zp::Ref<PanelBase>& p) { return !p || p == panel; });
}

void PanelMgr::StartShowPanel(PanelBase* panel, PanelShowStyle style, bool isOpen) {
    if (!Usable(panel)) return;
    switch (style) {
    case PanelShowStyle::Nomal: ShowNomal(panel, isOpen); break;
    case PanelShowStyle::CenterScaleBigNomal: CenterScaleBigNomal(panel, isOpen); break;
    case PanelShowStyle::UpToSlide: TopAndDownToSlide(panel, true, isOpen); break;
    case PanelShowStyle::DownToSlide: TopAndDownToSlide(panel, false, isOpen); break;
    case PanelShowStyle::LeftToSlide: LeftAndRightToSlide(panel, false, isOpen); break;
    case PanelShowStyle::RightToSlide: LeftAndRightToSlide(panel, true, isOpen); break;
    case PanelShowStyle::SomeplaceToSlide: SomeplaceToSlide(panel, isOpen); break;
    default:
        // An unknown style still opens or closes, just without animation; otherwise a closing
        // panel would stay in the map and block the queue.
        zp::Log::Error("未知的面板动画：" + std::to_string(static_cast<int>(style)));
        ShowNomal(panel, isOpen);
        break;
    }
}

// The type is read now because the panel may be gone when the tween ends; self then reads as
// empty. The manager is also fetched only then, so a tween that outlives ResetInstance finds a map
// without its panel and destroys nothing.
std::function<void()> PanelMgr::AnimationDone(PanelBase* panel, bool isOpen) {
    zp::Ref<PanelBase> self(panel);
    const PanelName type = panel->type();
    return [self, type, isOpen] {
        if (isOpen) {
            if (self.IsUsable()) self->OnShowed();
            return;
        }
        // Only the panel that played this close is destroyed, never a newer one of its name.
        PanelMgr* mgr = PanelMgr::GetInstance();
        auto it = mgr->panels.find(type);
        if (it != mgr->panels.end() && it->second == self.Get()) mgr->DestroyPanel(type);
    };
}

void PanelMgr::ShowNomal(PanelBase* panel, bool isOpen) {
    if (isOpen) {
        panel->GetNode()->SetActive(true);
        panel->OnShowed();
    } else {
        DestroyPanel(panel->type());
    }
}

// The ends are the same for both directions; Play(false) runs them backwards, so closing shrinks
// from 1 to 0 and then AnimationDone destroys the panel.
void PanelMgr::CenterScaleBigNomal(PanelBase* panel, bool isOpen) {
    zp::Node* node = panel->GetNode();
    auto* scale = ComponentEx::GetOrAddComponent<TweenScale>(node);
    if (isOpen) scale->Reset();
    scale->from = zp::Vec3{0, 0, 0};
    scale->to = zp::Vec3::One();
    scale->duration = panel->_openDuration;
    scale->ease = zp::Ease::InOutSine;
    scale->onFinished = AnimationDone(panel, isOpen);
    node->SetActive(true);
    scale->Play(isOpen);
}

void PanelMgr::TopAndDownToSlide(PanelBase* panel, bool isTop, bool isOpen) {
    zp::Node* node = panel->GetNode();
    auto* position = ComponentEx::GetOrAddComponent<TweenPosition>(node);
    if (isOpen) position->Reset();
    // UpToSlide passes isTop as true and starts at (0, 1000, 0), DownToSlide starts at (0, -1000,
    // 0); both come to rest at the origin.
    position->from = {0, isTop ? kSlideDistance : -kSlideDistance, 0};
    position->to = {0, 0, 0};
    position->duration = panel->_openDuration;
    position->ease = zp::Ease::InOutSine;
    position->onFinished = AnimationDone(panel, isOpen);
    node->SetActive(true);
    position->Play(isOpen);
}

void PanelMgr::LeftAndRightToSlide(PanelBase* panel, bool isRight, bool isOpen) {
    zp::Node* node = panel->GetNode();
    auto* position = ComponentEx::GetOrAddComponent<TweenPosition>(node);
    auto* alpha = ComponentEx::GetOrAddComponent<TweenAlpha>(node);
    if (isOpen) {
        position->Reset();
        alpha->Reset();
    }
    position->from = {isRight ? kSlideDistance : -kSlideDistance, 0, 0};
    position->to = {0, 0, 0};
    position->duration = panel->_openDuration;
    position->ease = zp::Ease::InOutSine;
    // Only the position tween reports completion; the fade has the same duration. A second
    // callback would run OnShowed twice.
    position->onFinished = AnimationDone(panel, isOpen);
    alpha->from = 0;
    alpha->to = 1;
    alpha->duration = panel->_openDuration;
    node->SetActive(true);
    position->Play(isOpen);
    alpha->Play(isOpen);
}

void PanelMgr::SomeplaceToSlide(PanelBase* panel, bool isOpen) {
    zp::Node* node = panel->GetNode();
    auto* position = ComponentEx::GetOrAddComponent<TweenPosition>(node);
    auto* scale = ComponentEx::GetOrAddComponent<TweenScale>(node);
    if (isOpen) {
        position->Reset();
        scale->Reset();
    }
    zp::Random& random = node->GetRuntime().GetRandom();
    // Drawn anew on each call, so a panel usually leaves toward another point than it came from.
    // Both tweens are linear and equally long: opening from (800, 400), the panel is at (400, 200)
    // and half size midway.
    const int x = random.Range(0, kSomeplaceWidth);
    const int y = random.Range(0, kSomeplaceHeight);
    position->from = {static_cast<float>(x), static_cast<float>(y), 0};
    position->to = {0, 0, 0};
    position->duration = panel->_openDuration;
    position->ease = zp::Ease::Linear;
    position->onFinished = AnimationDone(panel, isOpen);
    scale->from = zp::Vec3{0, 0, 0};
    scale->to = zp::Vec3::One();
    scale->duration = panel->_openDuration;
    scale->ease = zp::Ease::Linear;
    node->SetActive(true);
    position->Play(isOpen);
    scale->Play(isOpen);
}

void PanelMgr::MaskStyle(PanelBase* panel) {
    zp::Node* panelNode = panel->GetNode();
    ResourceMgr* resources = ResourceMgr::GetInstance();
    zp::Node* mask = resources ? resources->Instantiate(kMaskPath, true) : nullptr;
    if (mask) {
        // Centred on the panel and as large as the screen, whatever size the panel's own
        // rect has.
        if (zp::Node* canvas = panel->M_Canvas() ? panel->M_Canvas() : panelNode->GetRuntime().Find("Canvas")) {
            mask->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
            mask->SetSizeDelta(canvas->RectSize());
        }
        // The template should carry both; a mask without them would let taps through.
        auto* image = ComponentEx::GetOrAddComponent<zp::Image>(mask);
        auto* button = ComponentEx::GetOrAddComponent<ButtonEx>(mask);
        if (MaskTapCloses(panel->_maskStyle)) {
            // Captures nothing: the panel is found through the mask's parent, whose name is the
            // panel name given in Show, so the handler holds no reference that could go stale.
            button->onLeftClick = [](zp::Node* tapped) {
                zp::Node* owner = tapped ? tapped->Parent() : nullptr;
                const auto name = owner ? ParsePanelName(owner->Name()) : std::nullopt;
                if (!name) {
                    zp::Log::Error("面板遮罩不在面板下：" + (owner ? owner->Name() : std::string("(none)")));
                    return;
                }
                PanelMgr::GetInstance()->HidePanel(*name);
            };
        } else {
            button->onLeftClick = [](zp::Node*) {};
        }
        image->color = zp::Color(0, 0, 0, MaskAlpha(panel->_maskStyle));
        mask->SetParent(panelNode, false);
        mask->SetLocalPosition({0, 0, 0});
        mask->SetLocalEulerAngles({0, 0, 0});
        mask->SetLocalScale(zp::Vec3::One());
    }
    LayerMgr::GetInstance()->SetLayer(panelNode, LayerType::Panel);
}
