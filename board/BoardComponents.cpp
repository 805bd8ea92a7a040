/*
 * Teaches the global component registry to build the board's components by name, with readers that
 * copy template fields into them, and enters the board scene in SceneRegistry.
 */
#include "board/BoardComponents.h"

#include "board/ClassSphere.h"
#include "board/Config.h"
#include "board/MoneyLight.h"
#include "board/ObjectPool.h"
#include "board/Scene_Main.h"
#include "board/SkyCartTime.h"
#include "platform/core/Template.h"
#include "shell/views/SceneRegistry.h"

#include <algorithm>
#include <vector>

void RegisterBoardComponents() {
    auto& registry = zp::ComponentRegistry::Global();
    // Templates must spell the quoted keys; a field can be renamed freely while its key stays.
    registry.Register<Config>("Config", [](Config& c, const nlohmann::json& j, zp::TemplateContext& ctx) {
        ctx.Read(j, "red_inter_show", c.red_inter_show);
        ctx.Read(j, "complete_inter_show", c.complete_inter_show);
        ctx.Read(j, "m_Result", c.m_Result);
        ctx.Read(j, "isMerga", c.isMerga);
        ctx.Read(j, "isRefreshRedPacket", c.isRefreshRedPacket);
        ctx.Read(j, "isRangeResult", c.isRangeResult);
    });
    registry.Register<ClassSphere>("ClassSphere", [](ClassSphere& c, const nlohmann::json& j, zp::TemplateContext& ctx) {
        std::vector<std::string> sprites;
        if (ctx.Read(j, "SphereSprite", sprites)) {
            // A wrong count is reported, and the copy below stops at the shorter length: surplus
            // names cannot run past the array, and missing ones leave the last slots as they were.
            if (sprites.size() != c.SphereSprite.size()) {
                ctx.Fail("SphereSprite needs " + std::to_string(c.SphereSprite.size()) + " pictures");
            }
            std::copy_n(sprites.begin(), std::min(sprites.size(), c.SphereSprite.size()), c.SphereSprite.begin());
        }
    });
    // This reader ignores its JSON, so fields given for the pool have no effect.
    registry.Register<ObjectPool>("ObjectPool", [](ObjectPool&, const nlohmann::json&, zp::TemplateContext&) {});
    registry.Register<MoneyLight>("MoneyLight");
    registry.Register<SkyCartTime>("SkyCartTime");
    SceneRegistry::Register<Scene_Main>("Scene_Main");
}
