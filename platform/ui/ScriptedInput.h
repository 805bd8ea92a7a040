// Pointer input from a script of timed steps, for tests and demo runs (--script FILE).
//
// A script file is a JSON list of steps, run in list order:
//
//   [ {"t": 1.0, "tap": "Btn_Play"},             tap the centre of the node named Btn_Play
//     {"t": 2.0, "down": [0, -300]},            press at a canvas point
//     {"t": 2.5, "move": [200, -300]},          move there (dragging while pressed)
//     {"t": 3.0, "up": [200, -300]},            release
//     {"frame": 400, "tap": [540, 960], "space": "screen"},   screen pixels instead
//     {"t": 4.0, "text": "12", "key": "Enter"} ] type text, press a key
//
// - When: "t" is seconds of unscaled time since the script's first frame, "frame" counts
//   frames from it (0 is that frame), "after" is seconds since the step above ran. A step
//   runs in the first frame at or after its time and never before the step above it;
//   several steps may run in one frame.
// - What: "down", "up", "move" or "tap" with a point [x, y] or a node name (the centre of
//   the node's rect; the first node of that name). A step on a node that is missing or
//   inactive when it falls due waits for it, and the steps below wait too; a node that never
//   comes while the run lasts leaves the script unfinished (see Problem). A tap presses in
//   its frame and releases in the next, so the pointer reads as held for one frame.
//   "text" types UTF-8 text, "key" presses one of Backspace, Delete, Enter, Escape, Left,
//   Right, Home, End, Back. "scroll" turns the wheel by that many steps (positive away from
//   the user) where the pointer is, or at "at": [x, y].
// - "space": "canvas" (default: canvas units, origin at the centre, y up) or "screen"
//   (pixels, origin bottom-left). "button": 0 left (default), 1 right, 2 middle.
//
// A file that cannot be read or does not follow this format is logged as an error and
// gives no steps.
#pragma once

#include "platform/core/Math.h"
#include "platform/ui/InputSource.h"
#include "platform/ui/PointerInput.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

class ScriptedInput : public InputSource {
public:
    struct Step {
        enum class Action { Down, Up, Move, Tap, Text, Key, Scroll, None };
        std::optional<double> time;        // seconds since start
        std::optional<std::int64_t> frame; // frames since start (neither: due at once)
        std::optional<double> after;       // seconds since the step above ran
        Action action = Action::None;
        std::string node;   // target node name, or empty for `point`
        Vec2 point;
        bool hasPoint = false;  // scroll: at `point` rather than where the pointer is
        bool screenSpace = false;
        int button = 0;
        std::string text;
        zp::Key key = zp::Key::None;
        float scroll = 0;
    };

    ScriptedInput() = default;
    // Replaces the steps with those of the file / text; false (logged) when malformed.
    bool LoadFile(const std::filesystem::path& file);
    bool LoadText(std::string_view json, const std::string& source = "script");
    void AddStep(Step step) { m_steps.push_back(std::move(step)); }
    // Steps queued from code, due at once.
    void TapNode(std::string name);
    void TapAt(Vec2 canvasPoint);

    bool Finished() const { return m_next >= m_steps.size() && !m_pendingUp; }
    std::size_t StepCount() const { return m_steps.size(); }
    std::size_t StepsRun() const { return m_next; }
    // Why the script has not run to its end, naming the step (and the node it waits for);
    // empty once every step ran.
    std::string Problem() const;

    void Poll(PointerInput& pointer, Runtime& runtime) override;

private:
    bool Resolve(const Step& step, Runtime& runtime, Vec2& screen) const;

    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_started = false;
    double m_startTime = 0;
    std::int64_t m_startFrame = 0;
    bool m_pendingUp = false;
    Vec2 m_pendingUpAt;
    int m_pendingButton = 0;
    double m_lastStepTime = 0;       // unscaled time the step above ran
    std::string m_waitingFor;        // the node the next step waits for, when it does
};

} // namespace zp
