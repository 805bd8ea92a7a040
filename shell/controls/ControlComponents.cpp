/*
 * Registers the extended controls by chaining loaders: each derived widget first runs the loader
 * of the widget it extends, then its own for added fields. Base loaders are looked up while
 * registering, so the UI and physics registrations have to come first. ItemClick has no base
 * loader and only resolves its button.
 */
#include "shell/controls/ControlComponents.h"

#include "platform/core/Template.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "shell/controls/ButtonEx.h"
#include "shell/controls/HyperlinkText.h"
#include "shell/controls/ItemClick.h"
#include "shell/controls/PolygonImage.h"
#include "shell/controls/ScrollRectEx.h"
#include "shell/controls/ToggleEx.h"

#include <string>

namespace {

using nlohmann::json;

// The loader of a registered base widget, run on a derived one.
zp::ComponentRegistry::Loader BaseLoader(const std::string& typeName) {
    const zp::ComponentRegistry::Loader* loader = zp::ComponentRegistry::Global().FindLoader(typeName);
    // An unregistered name gives an empty loader, which RegisterExtended skips, so the base fields
    // would go unread without an error.
    return loader ? *loader : zp::ComponentRegistry::Loader{};
}

template <class T>
void RegisterExtended(const std::string& typeName, const std::string& baseName,
                      std::function<void(T&, const json&, zp::TemplateContext&)> own = {}) {
    zp::ComponentRegistry::Loader base = BaseLoader(baseName);
    zp::ComponentRegistry::Global().Register<T>(
        typeName, [base, own](T& c, const json& j, zp::TemplateContext& ctx) {
            // Both loaders are captured by value because this lambda outlives the call that made
            // it.
            if (base) base(c, j, ctx);
            // Runs second, so it can override what the base loader set.
            if (own) own(c, j, ctx);
        });
}

} // namespace

void RegisterControlComponents() {
    zp::RegisterUiComponents();
    zp::RegisterPhysicsComponents();

    RegisterExtended<ButtonEx>("ButtonEx", "Button");
    RegisterExtended<ScrollRectEx>("ScrollRectEx", "ScrollRect");
    RegisterExtended<ToggleEx>("ToggleEx", "Toggle", [](ToggleEx& t, const json& j, zp::TemplateContext& ctx) {
        ctx.Read(j, "CheckItemShow", t.CheckItemShow);
    });
    RegisterExtended<PolygonImage>("PolygonImage", "Image");
    RegisterExtended<HyperlinkText>("HyperlinkText", "Text");
    zp::ComponentRegistry::Global().Register<ItemClick>(
        "ItemClick", [](ItemClick& item, const json& j, zp::TemplateContext& ctx) {
            if (!j.contains("button")) return;
            zp::Node* node = ctx.ReadNode(j, "button");
            if (!node) return;
            zp::Button* b = node->GetComponent<zp::Button>();
            if (!b) {
                // Reported through the context; SetButton is not called, so the item keeps its
                // previous state.
                ctx.Fail("field 'button': node '" + node->Name() + "' has no Button");
                return;
            }
            item.SetButton(b);
        });
}
