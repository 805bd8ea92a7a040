/*
 * Connects the dialog's name and the rain's JSON fields to the code that builds them.
 */
#include "economy/redrain/RedRainComponents.h"

#include "economy/redrain/Panel_Red.h"
#include "economy/redrain/RainBag.h"

#include "shell/panels/PanelRegistry.h"

#include "platform/core/Template.h"

void RegisterRedRainComponents() {
    PanelRegistry::Register<Panel_Red>("Panel_Red");
    zp::ComponentRegistry::Global().Register<RainBag>(
        "RainBag", [](RainBag& rain, const nlohmann::json& j, zp::TemplateContext& ctx) {
            // BuildBag later loads this path again to find the bag's own description.
            rain.templateSource = ctx.Source();
            auto node = [&](const char* key, zp::Ref<zp::Node>& out) {
                // A missing key leaves the reference unset; without mTop3, a bag that draws point
                // 3 logs an error.
                if (j.contains(key)) out = ctx.ReadNode(j, key);
            };
            node("mItem", rain.mItem);
            node("mTop1", rain.mTop1);
            node("mTop2", rain.mTop2);
            node("mTop3", rain.mTop3);
            node("mTop4", rain.mTop4);
            node("mTop5", rain.mTop5);
            node("bottom", rain.bottom);
            node("left", rain.left);
            node("right", rain.right);
            ctx.Read(j, "everyNum", rain.everyNum);
            // Zero passes and gives empty batches.
            if (rain.everyNum < 0) ctx.Fail("field 'everyNum' must not be negative");
        });
}
