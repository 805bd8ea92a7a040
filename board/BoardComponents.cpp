#include "board/BoardComponents.h"

#include "board/Config.h"
#include "platform/core/Template.h"

void RegisterBoardComponents() {
    zp::ComponentRegistry::Global().Register<Config>(
        "Config", [](Config& c, const nlohmann::json& j, zp::TemplateContext& ctx) {
            ctx.Read(j, "red_inter_show", c.red_inter_show);
            ctx.Read(j, "complete_inter_show", c.complete_inter_show);
            ctx.Read(j, "m_Result", c.m_Result);
            ctx.Read(j, "isMerga", c.isMerga);
            ctx.Read(j, "isRefreshRedPacket", c.isRefreshRedPacket);
            ctx.Read(j, "isRangeResult", c.isRangeResult);
        });
}
