/*
 * Pins down which region names RegionRule::isRemoteAreas turns away: it answers false for the
 * remote provinces and true for the rest, so true means served.
 */
#include "device/RegionRule.h"

#include <gtest/gtest.h>

namespace {

TEST(RegionRuleTest, TheThreeRemoteProvincesInAnyCaseAreNotServed) {
    for (const char* region : {"Qinghai", "qinghai", "QINGHAI", "Xizang", "xiZANG", "Xinjiang",
                               "XINJIANG", "xinjiang uygur autonomous region", "Tibet Xizang",
                               "新疆 Xinjiang"}) {
        SCOPED_TRACE(region);
        EXPECT_FALSE(RegionRule::isRemoteAreas(region));
    }
}

TEST(RegionRuleTest, OtherRegionsAndAnEmptyRegionAreServed) {
    // Near misses count as other regions: a space inside "Qing hai" or the missing last letter of
    // "Xinjian" is enough.
    for (const char* region : {"", "Guangdong", "BEIJING", "Qing hai", "Xinjian", "Sichuan",
                               "Hainan", "广东"}) {
        SCOPED_TRACE(region);
        EXPECT_TRUE(RegionRule::isRemoteAreas(region));
    }
}

} // namespace
