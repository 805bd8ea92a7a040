/*
 * Makes the tween components loadable from JSON templates. RegisterTweenComponents gives the
 * registry one loader per component, and each loader first reads the shared settings through
 * LoadTweener and then its own two ends. The name tables let templates spell styles and eases as
 * words; they are built once and reused for each component loaded.
 */
#include "shell/tweens/TweenComponents.h"

#include "shell/tweens/TweenAlpha.h"
#include "shell/tweens/TweenPosition.h"
#include "shell/tweens/TweenRotation.h"
#include "shell/tweens/TweenScale.h"
#include "shell/tweens/TweenTransform.h"

#include "platform/core/Template.h"

#include <string>
#include <utility>
#include <vector>

namespace {

using json = nlohmann::json;
using Names = std::vector<std::pair<std::string, int>>;

const Names& StyleNames() {
    static const Names names = [] {
        Names n;
        // A style added to TweenStyle must be added to this list too, or templates cannot name it.
        for (TweenStyle s : {TweenStyle::Once, TweenStyle::Loop, TweenStyle::Repeatedly, TweenStyle::PingPong}) {
            n.emplace_back(TweenStyleName(s), static_cast<int>(s));
        }
        return n;
    }();
    return names;
}

const Names& EaseNames() {
    static const Names names = [] {
        Names n;
        // Walks the eases by number, so it relies on the values from Linear to InOutFlash having
        // no gaps; an ease outside that span is not in the table.
        for (int e = static_cast<int>(zp::Ease::Linear); e <= static_cast<int>(zp::Ease::InOutFlash); ++e) {
            n.emplace_back(zp::EaseName(static_cast<zp::Ease>(e)), e);
        }
        return n;
    }();
    return names;
}

void LoadTweener(UITweener& t, const json& j, zp::TemplateContext& ctx) {
    ctx.Read(j, "isEditorDisabled", t.isEditorDisabled);
    // The enum goes through an int because the name table holds ints. It starts from the current
    // value and is written back only when ReadEnum reports success, so otherwise the component
    // keeps its setting.
    int style = static_cast<int>(t.style);
    if (ctx.ReadEnum(j, "style", style, StyleNames())) t.style = static_cast<TweenStyle>(style);
    int ease = static_cast<int>(t.ease);
    if (ctx.ReadEnum(j, "ease", ease, EaseNames())) t.ease = static_cast<zp::Ease>(ease);
    ctx.Read(j, "delay", t.delay);
    ctx.Read(j, "duration", t.duration);
    ctx.Read(j, "IsStartRun", t.IsStartRun);
}

// A scale may be one number for all three axes.
void ReadScale(const json& j, const char* key, zp::Vec3& out, zp::TemplateContext& ctx) {
    // A plain number is spread over the axes: 0.5 becomes (0.5, 0.5, 0.5). Anything else, a
    // missing key included, is left to the ordinary vector read.
    if (auto it = j.find(key); it != j.end() && it->is_number()) {
        const float s = it->get<float>();
        out = {s, s, s};
        return;
    }
    ctx.Read(j, key, out);
}

} // namespace

void RegisterTweenComponents() {
    auto& registry = zp::ComponentRegistry::Global();
    registry.Register<TweenPosition>("TweenPosition", [](TweenPosition& t, const json& j, zp::TemplateContext& ctx) {
        LoadTweener(t, j, ctx);
        ctx.Read(j, "from", t.from);
        ctx.Read(j, "to", t.to);
    });
    registry.Register<TweenRotation>("TweenRotation", [](TweenRotation& t, const json& j, zp::TemplateContext& ctx) {
        LoadTweener(t, j, ctx);
        ctx.Read(j, "from", t.from);
        ctx.Read(j, "to", t.to);
    });
    registry.Register<TweenScale>("TweenScale", [](TweenScale& t, const json& j, zp::TemplateContext& ctx) {
        LoadTweener(t, j, ctx);
        ReadScale(j, "from", t.from, ctx);
        ReadScale(j, "to", t.to, ctx);
    });
    registry.Register<TweenAlpha>("TweenAlpha", [](TweenAlpha& t, const json& j, zp::TemplateContext& ctx) {
        LoadTweener(t, j, ctx);
        ctx.Read(j, "from", t.from);
        ctx.Read(j, "to", t.to);
        t.Group();  // inactive template nodes get their group now, not on first use
    });
    registry.Register<TweenTransform>("TweenTransform",
                                      [](TweenTransform& t, const json& j, zp::TemplateContext& ctx) {
                                          LoadTweener(t, j, ctx);
                                          // The ends of this tween are nodes, not values. Each is
                                          // looked up only when its key is present, so a missing
                                          // key leaves the field as it was.
                                          if (j.contains("from")) t.from = ctx.ReadNode(j, "from");
                                          if (j.contains("to")) t.to = ctx.ReadNode(j, "to");
                                      });
}
