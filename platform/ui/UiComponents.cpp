/*
 * Registers the UI component types under the names templates use, most with a loader that copies
 * JSON fields into the component. The helpers at the top handle colours, ranges, enums and
 * references to components on other nodes, and report bad values through ctx.Fail. LoadGraphic and
 * LoadSelectable read the fields shared by several types and run first in the loaders that use
 * them. Where a setter depends on earlier fields, the order of reads within a loader matters.
 */
#include "platform/ui/UiComponents.h"

#include "platform/core/Template.h"
#include "platform/ui/Button.h"
#include "platform/ui/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ParticleSystem.h"
#include "platform/ui/ScrollRect.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"
#include "platform/ui/Toggle.h"

namespace zp {
namespace {

using nlohmann::json;
using Names = std::vector<std::pair<std::string, int>>;

// Returns true only when out was written. A missing or null field is silently skipped, while a
// string that does not parse or a value of the wrong shape reaches the Fail at the end; in both
// cases out keeps its value.
bool ReadColor(TemplateContext& ctx, const json& j, std::string_view key, Color& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    if (it->is_string()) {
        if (auto c = Color::Parse(it->get<std::string>())) {
            out = *c;
            return true;
        }
    } else if (it->is_array() && (it->size() == 3 || it->size() == 4)) {
        // The values are gathered here first so that a bad element leaves out untouched. Alpha
        // starts at 1, so [1, 0.5, 0] is opaque. Numbers are neither scaled nor clamped: [255, 0,
        // 0] would give a red of 255, not 1.
        float v[4] = {1, 1, 1, 1};
        bool ok = true;
        for (std::size_t i = 0; i < it->size(); ++i) {
            if (!(*it)[i].is_number()) {
                ok = false;
                break;
            }
            v[i] = (*it)[i].get<float>();
        }
        if (ok) {
            out = {v[0], v[1], v[2], v[3]};
            return true;
        }
    }
    ctx.Fail("field '" + std::string(key) + "' must be a colour (\"#RRGGBB[AA]\", a name or [r, g, b, a])");
    return false;
}

// Follows the same contract as ReadColor. The two ends of an array are passed on in the order
// given, with no check here that the first is the smaller.
bool ReadRange(TemplateContext& ctx, const json& j, std::string_view key, FloatRange& out) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    if (it->is_number()) {
        out = FloatRange(it->get<float>());
        return true;
    }
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
        out = FloatRange((*it)[0].get<float>(), (*it)[1].get<float>());
        return true;
    }
    ctx.Fail("field '" + std::string(key) + "' must be a number or [min, max]");
    return false;
}

// The value passes through int, so the numbers in the name table must equal the enumerator values
// of E. Reordering an enum without its table would make a name select the wrong value.
template <class E>
void ReadEnum(TemplateContext& ctx, const json& j, std::string_view key, E& out, const Names& names) {
    int v = static_cast<int>(out);
    if (ctx.ReadEnum(j, key, v, names)) out = static_cast<E>(v);
}

// A component on a node given by path; a node without one is an error.
template <class T>
T* ReadComponentAt(TemplateContext& ctx, const json& j, std::string_view key, const char* what) {
    // Returns null both when the path gives no node and when the node lacks the component; only
    // the second case is reported here. The text in what serves the error message alone.
    Node* node = ctx.ReadNode(j, key);
    if (!node) return nullptr;
    T* c = node->GetComponent<T>();
    if (!c) ctx.Fail("field '" + std::string(key) + "': node '" + node->Name() + "' has no " + what);
    return c;
}

void LoadGraphic(Graphic& g, const json& j, TemplateContext& ctx) {
    ReadColor(ctx, j, "color", g.color);
    ctx.Read(j, "raycastTarget", g.raycastTarget);
}

void LoadSelectable(Selectable& s, const json& j, TemplateContext& ctx) {
    ctx.Read(j, "interactable", s.interactable);
    ReadEnum(ctx, j, "transition", s.transition, {{"None", 0}, {"ColorTint", 1}});
    // The contains check matters because ReadComponentAt returns null for a field it cannot
    // resolve: a template without the field keeps the current target, while one naming a node
    // without a graphic ends up with null.
    if (j.contains("targetGraphic")) s.targetGraphic = ReadComponentAt<Graphic>(ctx, j, "targetGraphic", "graphic");
    // Each colour inside is optional and keeps its current value when left out. Unlike a single
    // colour, an explicit null for the whole object is an error.
    if (auto it = j.find("colors"); it != j.end()) {
        if (!it->is_object()) {
            ctx.Fail("field 'colors' must be an object");
            return;
        }
        ReadColor(ctx, *it, "normalColor", s.colors.normalColor);
        ReadColor(ctx, *it, "highlightedColor", s.colors.highlightedColor);
        ReadColor(ctx, *it, "pressedColor", s.colors.pressedColor);
        ReadColor(ctx, *it, "selectedColor", s.colors.selectedColor);
        ReadColor(ctx, *it, "disabledColor", s.colors.disabledColor);
        ctx.Read(*it, "colorMultiplier", s.colors.colorMultiplier);
    }
}

// Shared by Slider and Scrollbar, so the direction enums of both must keep these values. The table
// is built during static initialisation; neither loader may run from another file's static
// initialiser before that.
const Names kDirections = {{"LeftToRight", 0}, {"RightToLeft", 1}, {"BottomToTop", 2}, {"TopToBottom", 3}};

} // namespace

// The loaders capture nothing and work only on the component, the JSON object and the context they
// are handed, so they can be run for any number of components.
void RegisterUiComponents() {
    auto& r = ComponentRegistry::Global();

    r.Register<Canvas>("Canvas", [](Canvas& c, const json& j, TemplateContext& ctx) {
        ctx.Read(j, "overrideSorting", c.overrideSorting);
        ctx.Read(j, "sortingOrder", c.sortingOrder);
    });
    // Registered without a loader, so no fields are read for it here.
    r.Register<GraphicRaycaster>("GraphicRaycaster");
    r.Register<CanvasGroup>("CanvasGroup", [](CanvasGroup& g, const json& j, TemplateContext& ctx) {
        ctx.Read(j, "alpha", g.alpha);
        ctx.Read(j, "interactable", g.interactable);
        ctx.Read(j, "blocksRaycasts", g.blocksRaycasts);
        ctx.Read(j, "ignoreParentGroups", g.ignoreParentGroups);
    });

    r.Register<Image>("Image", [](Image& img, const json& j, TemplateContext& ctx) {
        LoadGraphic(img, j, ctx);
        std::string sprite;
        // Reading into a local first means SetSprite is called only when the field was read;
        // otherwise the image keeps its current sprite.
        if (ctx.Read(j, "sprite", sprite)) img.SetSprite(sprite);
        // "type" names the component itself, so the image type goes by "imageType".
        ReadEnum(ctx, j, "imageType", img.type, {{"Simple", 0}, {"Sliced", 1}, {"Filled", 2}});
        ReadEnum(ctx, j, "fillMethod", img.fillMethod, {{"Horizontal", 0}, {"Vertical", 1}, {"Radial360", 2}});
        ctx.Read(j, "fillOrigin", img.fillOrigin);
        ctx.Read(j, "fillClockwise", img.fillClockwise);
        ctx.Read(j, "fillAmount", img.fillAmount);
        ctx.Read(j, "fillCenter", img.fillCenter);
        ctx.Read(j, "preserveAspect", img.preserveAspect);
        bool native = false;
        // Acts once during loading and is not stored in a field here. It comes last so that the
        // sprite is already set; false does the same as leaving it out.
        if (ctx.Read(j, "nativeSize", native) && native) img.SetNativeSize();
    });

    r.Register<Text>("Text", [](Text& t, const json& j, TemplateContext& ctx) {
        LoadGraphic(t, j, ctx);
        ctx.Read(j, "text", t.text);
        ctx.Read(j, "fontSize", t.fontSize);
        // These numbers follow the order of TextAnchor, which Text::Build splits into a row and a
        // column: LowerCenter is 7, so row 2 and column 1.
        ReadEnum(ctx, j, "alignment", t.alignment,
                 {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3}, {"MiddleCenter", 4},
                  {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7}, {"LowerRight", 8}});
        ReadEnum(ctx, j, "horizontalOverflow", t.horizontalOverflow, {{"Wrap", 0}, {"Overflow", 1}});
        ReadEnum(ctx, j, "verticalOverflow", t.verticalOverflow, {{"Truncate", 0}, {"Overflow", 1}});
        ctx.Read(j, "lineSpacing", t.lineSpacing);
        ctx.Read(j, "richText", t.richText);
    });

    // Takes the shared selectable fields and adds none of its own.
    r.Register<Button>("Button", [](Button& b, const json& j, TemplateContext& ctx) { LoadSelectable(b, j, ctx); });

    r.Register<Toggle>("Toggle", [](Toggle& t, const json& j, TemplateContext& ctx) {
        LoadSelectable(t, j, ctx);
        if (j.contains("graphic")) t.graphic = ReadComponentAt<Graphic>(ctx, j, "graphic", "graphic");
        // SetGroup also removes the toggle from a previous group and, if the toggle is already
        // active, registers it with the new one. Assigning the state afterwards lets Set apply the
        // group's rule at once.
        if (j.contains("group")) t.SetGroup(ReadComponentAt<ToggleGroup>(ctx, j, "group", "ToggleGroup"));
        bool on = false;
        // Loading the initial state does not call onValueChanged. On a toggle that is not active
        // yet, Set just stores the value and updates the checkmark, and OnEnable tells the group
        // later.
        if (ctx.Read(j, "isOn", on)) t.SetIsOnWithoutNotify(on);
    });
    // Members are not listed here: each toggle names its group in its own "group" field. Start
    // then brings the group into a valid state, based on allowSwitchOff.
    r.Register<ToggleGroup>("ToggleGroup", [](ToggleGroup& g, const json& j, TemplateContext& ctx) {
        ctx.Read(j, "allowSwitchOff", g.allowSwitchOff);
    });

    r.Register<Slider>("Slider", [](Slider& s, const json& j, TemplateContext& ctx) {
        LoadSelectable(s, j, ctx);
        ctx.Read(j, "minValue", s.minValue);
        ctx.Read(j, "maxValue", s.maxValue);
        ctx.Read(j, "wholeNumbers", s.wholeNumbers);
        ReadEnum(ctx, j, "direction", s.direction, kDirections);
        if (j.contains("fillRect")) s.fillRect = ctx.ReadNode(j, "fillRect");
        if (j.contains("handleRect")) s.handleRect = ctx.ReadNode(j, "handleRect");
        // The value goes through the setter even when the field is missing, after the limits and
        // wholeNumbers have been read, so the current value is applied again under the new
        // settings.
        float value = s.Value();
        ctx.Read(j, "value", value);
        s.SetValueWithoutNotify(value);
    });

    r.Register<Scrollbar>("Scrollbar", [](Scrollbar& s, const json& j, TemplateContext& ctx) {
        LoadSelectable(s, j, ctx);
        if (j.contains("handleRect")) s.handleRect = ctx.ReadNode(j, "handleRect");
        ReadEnum(ctx, j, "direction", s.direction, kDirections);
        ctx.Read(j, "numberOfSteps", s.numberOfSteps);
        // Unlike in Slider, size and value are set only if their fields were read. Both come after
        // the handle, direction and step count, so the setters find those in place.
        float size = s.Size();
        if (ctx.Read(j, "size", size)) s.SetSize(size);
        float value = s.Value();
        if (ctx.Read(j, "value", value)) s.SetValueWithoutNotify(value);
    });

    r.Register<ScrollRect>("ScrollRect", [](ScrollRect& s, const json& j, TemplateContext& ctx) {
        if (j.contains("content")) s.content = ctx.ReadNode(j, "content");
        if (j.contains("viewport")) s.viewport = ctx.ReadNode(j, "viewport");
        // The content and viewport are plain nodes, but a bar must be a node that carries a
        // Scrollbar. If it does not, the error is reported and the bar becomes null.
        if (j.contains("horizontalScrollbar")) {
            s.horizontalScrollbar = ReadComponentAt<Scrollbar>(ctx, j, "horizontalScrollbar", "Scrollbar");
        }
        if (j.contains("verticalScrollbar")) {
            s.verticalScrollbar = ReadComponentAt<Scrollbar>(ctx, j, "verticalScrollbar", "Scrollbar");
        }
        ctx.Read(j, "horizontal", s.horizontal);
        ctx.Read(j, "vertical", s.vertical);
        ReadEnum(ctx, j, "movementType", s.movementType, {{"Unrestricted", 0}, {"Elastic", 1}, {"Clamped", 2}});
        ctx.Read(j, "elasticity", s.elasticity);
        ctx.Read(j, "inertia", s.inertia);
        ctx.Read(j, "decelerationRate", s.decelerationRate);
        ctx.Read(j, "scrollSensitivity", s.scrollSensitivity);
    });

    r.Register<InputField>("InputField", [](InputField& f, const json& j, TemplateContext& ctx) {
        LoadSelectable(f, j, ctx);
        if (j.contains("textComponent")) f.textComponent = ReadComponentAt<Text>(ctx, j, "textComponent", "Text");
        if (j.contains("placeholder")) f.placeholder = ReadComponentAt<Graphic>(ctx, j, "placeholder", "graphic");
        ReadEnum(ctx, j, "contentType", f.contentType,
                 {{"Standard", 0}, {"IntegerNumber", 1}, {"DecimalNumber", 2}, {"Alphanumeric", 3}, {"Pin", 4},
                  {"Password", 5}});
        ctx.Read(j, "characterLimit", f.characterLimit);
        ctx.Read(j, "readOnly", f.readOnly);
        // Starts empty and is assigned whether or not the field is there, so a template without
        // "text" clears the input. It comes last so that the text component, content type and
        // character limit are set beforehand.
        std::string text;
        ctx.Read(j, "text", text);
        f.SetTextWithoutNotify(text);
    });

    r.Register<Camera>("Camera", [](Camera& c, const json& j, TemplateContext& ctx) {
        ctx.Read(j, "orthographic", c.orthographic);
        ctx.Read(j, "orthographicSize", c.orthographicSize);
        ReadColor(ctx, j, "backgroundColor", c.backgroundColor);
    });

    r.Register<ParticleSystem>("ParticleSystem", [](ParticleSystem& p, const json& j, TemplateContext& ctx) {
        ctx.Read(j, "duration", p.duration);
        ctx.Read(j, "loop", p.loop);
        ctx.Read(j, "playOnAwake", p.playOnAwake);
        ctx.Read(j, "useUnscaledTime", p.useUnscaledTime);
        ctx.Read(j, "burstCount", p.burstCount);
        ctx.Read(j, "emissionRate", p.emissionRate);
        ctx.Read(j, "maxParticles", p.maxParticles);
        // These four accept a fixed number such as 2 or a pair such as [1, 3].
        ReadRange(ctx, j, "startLifetime", p.startLifetime);
        ReadRange(ctx, j, "startSpeed", p.startSpeed);
        ReadRange(ctx, j, "startSize", p.startSize);
        ReadRange(ctx, j, "startRotation", p.startRotation);
        ReadColor(ctx, j, "startColor", p.startColor);
        ctx.Read(j, "colorOverLifetime", p.colorOverLifetime);
        ReadColor(ctx, j, "endColor", p.endColor);
        ctx.Read(j, "gravity", p.gravity);
        ctx.Read(j, "shapeRadius", p.shapeRadius);
        ctx.Read(j, "shapeAngle", p.shapeAngle);
        ctx.Read(j, "shapeDirection", p.shapeDirection);
        // Written straight to the field, whereas Image goes through SetSprite.
        ctx.Read(j, "sprite", p.sprite);
        ctx.Read(j, "sortingOrder", p.sortingOrder);
        // This table takes its numbers from the enumerators themselves, so it stays correct if
        // SimulationSpace is reordered, unlike the tables with literal numbers above.
        int space = static_cast<int>(p.simulationSpace);
        if (ctx.ReadEnum(j, "simulationSpace", space,
                         {{"Local", static_cast<int>(ParticleSystem::SimulationSpace::Local)},
                          {"World", static_cast<int>(ParticleSystem::SimulationSpace::World)}})) {
            p.simulationSpace = static_cast<ParticleSystem::SimulationSpace>(space);
        }
    });
}

} // namespace zp
