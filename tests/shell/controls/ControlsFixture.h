// Test helpers for the extended controls: the UI test runtime (540x960 screen, 0.5 pixels
// per canvas unit, pointer fed by the test) and a log of the system's open calls.
#pragma once

#include "tests/ui/UiFixture.h"

#include "platform/sdk/OperatingSystem.h"

#include <string>
#include <vector>

namespace controls_test {

struct ControlsTest : zp::test::UiTest {
    void SetUp() override {
        UiTest::SetUp();
        zp::OperatingSystem::ClearCalls();
        zp::OperatingSystem::SetLaunchEnabled(false);
    }

    // Entries of a capture whose message contains `text`.
    static int CountLogs(const zp::LogCapture& capture, const std::string& text) {
        int n = 0;
        for (const zp::LogEntry& e : capture.Entries()) n += e.message.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
};

} // namespace controls_test
