/*
 * Replays a list of timed steps as pointer and keyboard input. Loading checks the JSON step by
 * step and keeps the list when the whole of it is valid; steps can also be queued from code. Poll
 * then runs what is due from m_next onwards, stopping at the first step that is not due or whose
 * node is not available, so list order holds. Times and frames count from the first Poll after
 * loading. A tap spans two polls: the press goes out in one, and the release is kept in the
 * m_pending fields for the next.
 */
#include "platform/ui/ScriptedInput.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/UiSystem.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <sstream>

namespace zp {
namespace {

using nlohmann::json;

// The finite test comes after narrowing to float, because a huge JSON number can become infinite
// there. By then out has been written, so callers must not use it after a false result.
bool ReadPoint(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return std::isfinite(out.x) && std::isfinite(out.y);
}

// Names must match exactly, including case.
std::optional<Key> KeyNamed(const std::string& name) {
    static const std::pair<const char*, Key> kKeys[] = {
        {"Backspace", Key::Backspace}, {"Delete", Key::Delete}, {"Enter", Key::Enter}, {"Escape", Key::Escape},
        {"Left", Key::Left},           {"Right", Key::Right},   {"Home", Key::Home},   {"End", Key::End},
        {"Back", Key::Back},           {"F12", Key::F12},
    };
    for (const auto& [n, k] : kKeys) {
        if (name == n) return k;
    }
    return std::nullopt;
}

// One step, or an error text.
std::string ParseStep(const json& j, ScriptedInput::Step& step) {
    using Action = ScriptedInput::Step::Action;
    // The first broken rule returns its text, which LoadText puts after the step's number; an
    // empty text means success. The step may be partly filled on an error, so the caller must drop
    // it.
    if (!j.is_object()) return "is not an object";
    if (j.contains("t")) {
        if (!j["t"].is_number() || !std::isfinite(j["t"].get<double>()) || j["t"].get<double>() < 0) {
            return "\"t\" must be a number of seconds, 0 or more";
        }
        step.time = j["t"].get<double>();
    }
    if (j.contains("frame")) {
        if (!j["frame"].is_number_integer() || j["frame"].get<std::int64_t>() < 0) {
            return "\"frame\" must be a whole number, 0 or more";
        }
        step.frame = j["frame"].get<std::int64_t>();
    }
    if (j.contains("after")) {
        if (!j["after"].is_number() || !std::isfinite(j["after"].get<double>()) || j["after"].get<double>() < 0) {
            return "\"after\" must be a number of seconds, 0 or more";
        }
        step.after = j["after"].get<double>();
    }
    // Exactly one kind of timing is required, which lets Poll test the three in turn without
    // ranking them.
    const int whens = (step.time ? 1 : 0) + (step.frame ? 1 : 0) + (step.after ? 1 : 0);
    if (whens > 1) return "has more than one of \"t\", \"frame\" and \"after\"";
    if (whens == 0) return "needs \"t\", \"frame\" or \"after\"";
    if (j.contains("space")) {
        if (!j["space"].is_string()) return "\"space\" must be \"canvas\" or \"screen\"";
        const std::string s = j["space"].get<std::string>();
        if (s == "screen") {
            step.screenSpace = true;
        } else if (s != "canvas") {
            return "\"space\" must be \"canvas\" or \"screen\"";
        }
    }
    if (j.contains("button")) {
        if (!j["button"].is_number_integer() || j["button"].get<int>() < 0 || j["button"].get<int>() > 2) {
            return "\"button\" must be 0, 1 or 2";
        }
        step.button = j["button"].get<int>();
    }
    // Counts the pointer actions found. A second one overwrites step.action, but the count makes
    // the step fail below.
    int actions = 0;
    static const std::pair<const char*, Action> kPointer[] = {
        {"down", Action::Down}, {"up", Action::Up}, {"move", Action::Move}, {"tap", Action::Tap}, {"scroll", Action::Scroll}};
    for (const auto& [name, action] : kPointer) {
        if (!j.contains(name)) continue;
        ++actions;
        step.action = action;
        const json& v = j[name];
        // A scroll takes an amount rather than a target. Its place is optional, and hasPoint
        // records whether one was given.
        if (action == Action::Scroll) {
            if (!v.is_number()) return "\"scroll\" must be a number of wheel steps";
            step.scroll = v.get<float>();
            if (j.contains("at")) {
                if (!ReadPoint(j["at"], step.point)) return "\"at\" must be [x, y]";
                step.hasPoint = true;
            }
            continue;
        }
        if (v.is_string()) {
            step.node = v.get<std::string>();
            // An empty node name means "use the point" in Resolve, so an empty name here would
            // silently target the point (0, 0).
            if (step.node.empty()) return std::string("\"") + name + "\" names no node";
        } else if (!ReadPoint(v, step.point)) {
            return std::string("\"") + name + "\" must be [x, y] or a node name";
        }
    }
    const bool hasText = j.contains("text"), hasKey = j.contains("key");
    if (hasText) {
        if (!j["text"].is_string()) return "\"text\" must be a text";
        step.text = j["text"].get<std::string>();
    }
    if (hasKey) {
        if (!j["key"].is_string()) return "\"key\" must be a key name";
        auto key = KeyNamed(j["key"].get<std::string>());
        if (!key) return "unknown key \"" + j["key"].get<std::string>() + "\"";
        step.key = *key;
    }
    // Text and key may share a step, but neither may go with a pointer action.
    if (actions > 1 || (actions == 1 && (hasText || hasKey))) return "has more than one action";
    if (actions == 0) {
        if (!hasText && !hasKey) return "does nothing (needs down, up, move, tap, scroll, text or key)";
        // When both are given the action is Text; Poll still sends the key, since it looks at the
        // two fields rather than at the action.
        step.action = hasText ? Action::Text : Action::Key;
    }
    return {};
}

} // namespace

bool ScriptedInput::LoadText(std::string_view text, const std::string& source) {
    // Clearing comes before parsing, so a failed load leaves no steps from the former script.
    // Resetting m_started makes the next Poll set a new start time and frame.
    m_steps.clear();
    m_next = 0;
    m_started = false;
    m_pendingUp = false;
    m_waitingFor.clear();
    // The last argument turns exceptions off; bad JSON comes back as a discarded value instead.
    const json root = json::parse(text.begin(), text.end(), nullptr, false);
    if (root.is_discarded()) {
        Log::Error("input script '" + source + "': not valid JSON");
        return false;
    }
    if (!root.is_array()) {
        Log::Error("input script '" + source + "': must be a list of steps");
        return false;
    }
    // Steps gather in a local list, so an error in a later one does not leave the earlier ones
    // loaded.
    std::vector<Step> steps;
    for (std::size_t i = 0; i < root.size(); ++i) {
        Step step;
        const std::string err = ParseStep(root[i], step);
        if (!err.empty()) {
            Log::Error("input script '" + source + "': step " + std::to_string(i + 1) + " " + err);
            return false;
        }
        steps.push_back(std::move(step));
    }
    m_steps = std::move(steps);
    return true;
}

bool ScriptedInput::LoadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        m_steps.clear();
        m_next = 0;
        Log::Error("input script '" + file.string() + "': cannot be read");
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), file.string());
}

// The step goes to the end of the list, so it still waits for those already queued. Frame 0 is due
// in whichever poll reaches it.
void ScriptedInput::TapNode(std::string name) {
    Step s;
    s.frame = 0;
    s.action = Step::Action::Tap;
    s.node = std::move(name);
    m_steps.push_back(std::move(s));
}

void ScriptedInput::TapAt(Vec2 canvasPoint) {
    Step s;
    s.frame = 0;
    s.action = Step::Action::Tap;
    s.point = canvasPoint;
    m_steps.push_back(std::move(s));
}

// Returns false just for a node that is missing or inactive; a step with a point succeeds at once.
// The node is looked up anew on each call, so its position is the current one. The screenSpace
// flag applies to points alone.
bool ScriptedInput::Resolve(const Step& step, Runtime& runtime, Vec2& screen) const {
    UiSystem& ui = UiSystem::Of(runtime);
    if (step.node.empty()) {
        screen = step.screenSpace ? step.point : ui.CanvasToScreen(step.point);
        return true;
    }
    Node* node = runtime.Find(step.node);
    if (!node || !node->ActiveInHierarchy()) return false;
    // The centre is in the node's own units: a rect from (-50, -20) of size (100, 40) gives (0,
    // 0), which is then transformed before the conversion to pixels.
    const Vec2 centre = node->RectMin() + node->RectSize() * 0.5f;
    screen = ui.CanvasToScreen(node->TransformPoint(Vec3(centre, 0)).XY());
    return true;
}

// m_next is the first step that has not run, so the number shown is one higher. A node name in
// m_waitingFor means that step was due but had no target.
std::string ScriptedInput::Problem() const {
    if (m_next >= m_steps.size()) return {};
    const std::string step = "step " + std::to_string(m_next + 1) + " of " + std::to_string(m_steps.size());
    if (!m_waitingFor.empty()) return step + " never ran: no active node named '" + m_waitingFor + "' appeared";
    return step + " never ran: the run ended before it was due";
}

void ScriptedInput::Poll(PointerInput& pointer, Runtime& runtime) {
    const TimeState& time = runtime.Time();
    if (!m_started) {
        m_started = true;
        m_startTime = time.unscaledTime;
        m_startFrame = time.frameCount;
        m_lastStepTime = time.unscaledTime;
    }
    // The release goes out before any new step, so a following step can press again in this same
    // frame without overlapping the tap.
    if (m_pendingUp) {
        pointer.Up(m_pendingUpAt, m_pendingButton);
        m_pendingUp = false;
    }
    // The small allowance absorbs rounding: ten frames of 0.1 s add up to slightly less than 1.0,
    // and a step at 1.0 should still run on the tenth.
    const double elapsed = time.unscaledTime - m_startTime + 1e-9;
    const std::int64_t frames = time.frameCount - m_startFrame;
    while (m_next < m_steps.size()) {
        const Step& step = m_steps[m_next];
        // "after" counts from when the previous step really ran, so a wait for a node pushes it
        // back too. For the first step it counts from the start.
        const bool due = step.time    ? *step.time <= elapsed
                         : step.frame ? *step.frame <= frames
                         : step.after ? *step.after <= time.unscaledTime - m_lastStepTime + 1e-9
                                      : true;
        if (!due) break;
        using Action = Step::Action;
        Vec2 at;
        const bool pointerStep = step.action != Action::Text && step.action != Action::Key;
        // A scroll without a point skips Resolve, as it takes the pointer's position further down.
        if (pointerStep && !(step.action == Action::Scroll && !step.hasPoint) && !Resolve(step, runtime, at)) {
            // The node is not there (yet): this step and those below wait for it.
            if (m_waitingFor != step.node) {
                // Remembering the name logs the wait once rather than on each poll, and gives
                // Problem the node to report.
                m_waitingFor = step.node;
                Log::Info("input script: step " + std::to_string(m_next + 1) + " waits for the node '" + step.node + "'");
            }
            break;
        }
        m_waitingFor.clear();
        // Advancing before the action matters for a tap, which returns early and would otherwise
        // be pressed again on the next poll.
        ++m_next;
        m_lastStepTime = time.unscaledTime;
        if (!pointerStep) {
            if (!step.text.empty()) pointer.TypeText(step.text);
            if (step.key != Key::None) pointer.PressKey(step.key);
            continue;
        }
        // Push updates the position at once, so a move earlier in this frame already counts here.
        if (step.action == Action::Scroll && !step.hasPoint) at = pointer.Position();
        switch (step.action) {
            case Action::Down: pointer.Down(at, step.button); break;
            case Action::Up: pointer.Up(at, step.button); break;
            case Action::Move: pointer.Move(at); break;
            case Action::Tap:
                pointer.Down(at, step.button);
                m_pendingUp = true;
                // Place and button are stored because the node may have moved or gone by the next
                // poll; the release lands where the press did.
                m_pendingUpAt = at;
                m_pendingButton = step.button;
                // The release comes next frame; later steps wait for it.
                return;
            case Action::Scroll: pointer.Push({PointerEvent::Type::Scroll, at, 0, step.scroll}); break;
            default: break;
        }
    }
}

} // namespace zp
