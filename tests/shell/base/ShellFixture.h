// A headless runtime on a manual clock with fixed 1/60 s frames, a silent audio device and
// a preference store of its own, so each test starts from nothing.
#pragma once

#include "platform/audio/AudioSystem.h"
#include "platform/core/Clock.h"
#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/store/PreferenceStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace shelltest {

inline zp::RuntimeOptions HeadlessOptions(const std::filesystem::path& resourceRoot = {}) {
    zp::RuntimeOptions o;
    o.fixedStep = true;
    o.clock = std::make_shared<zp::ManualClock>();
    o.resourceRoot = resourceRoot;
    return o;
}

struct ShellTest : ::testing::Test {
    zp::PreferenceStore store;  // in memory: never opened
    std::unique_ptr<zp::ScopedPlayerPrefs> prefs;
    std::unique_ptr<zp::Runtime> rt;

    void SetUp() override {
        prefs = std::make_unique<zp::ScopedPlayerPrefs>(store);
        rt = std::make_unique<zp::Runtime>(HeadlessOptions(ResourceRoot()));
        zp::AudioSystem::Install(*rt, {zp::AudioSystem::Device::Silent});
    }
    void TearDown() override {
        rt.reset();
        prefs.reset();
    }
    virtual std::filesystem::path ResourceRoot() { return {}; }
    zp::AudioSystem& Audio() { return zp::AudioSystem::Of(*rt); }
};

// A fresh folder under the temp directory, removed with the object.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zp_shell_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace shelltest
