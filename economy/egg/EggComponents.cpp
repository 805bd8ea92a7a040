/*
 * Makes the egg game's components and panel available by name, with a reader that fills
 * EggOptions::showRV from the component's JSON.
 */
#include "economy/egg/EggComponents.h"

#include "economy/egg/EggYoyo.h"
#include "economy/egg/Panel_Egg.h"

#include "shell/panels/PanelRegistry.h"

#include "platform/core/Template.h"

void RegisterEggComponents() {
    auto& registry = zp::ComponentRegistry::Global();
    registry.Register<EggYoyo>("EggYoyo");
    registry.Register<EggOptions>("EggOptions", [](EggOptions& o, const nlohmann::json& j, zp::TemplateContext& ctx) {
        ctx.Read(j, "showRV", o.showRV);
    });
    PanelRegistry::Register<Panel_Egg>("Panel_Egg");
}
