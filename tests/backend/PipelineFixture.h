// Build settings with known cipher texts for the request pipeline's tests, restored after each.
#pragma once

#include "backend/BuildConfig.h"

#include <gtest/gtest.h>

namespace pipeline_test {

inline constexpr const char* kPayloadKey = "0123456789abcdef";
inline constexpr const char* kIv = "1234567890123456";
inline constexpr const char* kFallbackKey = "F4llbackKey0001Z";

class CipherSettings : public ::testing::Test {
protected:
    void SetUp() override {
        BuildConfig config = BuildConfig::Defaults();
        config.Set(BuildConfig::Key::AesKey, kPayloadKey);
        config.Set(BuildConfig::Key::AesIv, kIv);
        config.Set(BuildConfig::Key::FallbackKey, kFallbackKey);
        BuildConfig::SetCurrent(config);
    }
    void TearDown() override { BuildConfig::SetCurrent(BuildConfig::Defaults()); }
};

} // namespace pipeline_test
