// Something that feeds pointer and keyboard input into the frame: the window, a script of
// timed taps, a test.
#pragma once

namespace zp {

class PointerInput;
class Runtime;

class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame, in the input stage, after the pointer's per-frame state was reset.
    virtual void Poll(PointerInput& pointer, Runtime& runtime) = 0;
};

} // namespace zp
