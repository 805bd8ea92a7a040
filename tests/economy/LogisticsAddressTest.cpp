// The address picker's list: the packaged one is China's provinces, cities and districts in
// their order; a list that is missing or damaged is empty and says why.
#include "economy/LogisticsAddress.h"

#include "platform/core/Log.h"
#include "platform/core/Runtime.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

TEST(LogisticsAddress, ThePackagedListIsEveryProvinceWithItsCitiesAndDistricts) {
    // Kept in a named variable so that it lives until the end of the test; GetCity finds its file
    // through it.
    const zp::Runtime runtime;  // the packaged resources
    const std::vector<CityInfo> list = LogisticsAddress::GetCity();
    ASSERT_EQ(list.size(), 31u) << "the provinces, municipalities and autonomous regions";
    EXPECT_EQ(list.front().name, "北京市");
    ASSERT_FALSE(list.front().city.empty());
    EXPECT_EQ(list.front().city.front().name, "市辖区");
    EXPECT_EQ(list.front().city.front().districtAndCounty.front(), "东城区");
    // A set drops repeated names, so a size equal to the list's proves that no province occurs
    // twice.
    std::set<std::string> names;
    int districts = 0;
    for (const CityInfo& province : list) {
        names.insert(province.name);
        EXPECT_FALSE(province.city.empty()) << province.name;
        for (const City& city : province.city) {
            EXPECT_FALSE(city.name.empty()) << province.name;
            districts += static_cast<int>(city.districtAndCounty.size());
        }
    }
    EXPECT_EQ(names.size(), list.size()) << "each province once";
    EXPECT_TRUE(names.contains("广东省"));
    EXPECT_TRUE(names.contains("新疆维吾尔自治区"));
    // A lower bound instead of an exact count: a slightly changed list still passes, one that lost
    // a large part of its districts doesn't.
    EXPECT_GT(districts, 2800);
}

TEST(LogisticsAddress, AMissingOrDamagedListIsEmptyAndSaysWhy) {
    zp::LogCapture logs;
    // Empty at first, so the first GetCity call meets a missing file. It is declared before the
    // runtime that points at it and is therefore removed after the runtime is gone.
    zp::test::TempFolder resources;
    zp::RuntimeOptions options;
    options.resourceRoot = resources.Path();
    const zp::Runtime runtime(options);
    EXPECT_TRUE(LogisticsAddress::GetCity().empty());
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "City/CityConfig"));

    std::filesystem::create_directories(resources / "City");
    // In turn: no JSON at all, an object where the list belongs, a text in place of the city list,
    // and a province without a name.
    for (const char* text : {"not json", R"({"name":"北京市"})", R"([{"name":"北京市","city":"海淀区"}])", R"([{"city":[]}])"}) {
        SCOPED_TRACE(text);
        // Without this, an error logged for an earlier case would satisfy the check for this one.
        logs.Clear();
        zp::test::WriteRaw(resources / "City/CityConfig.json", text);
        EXPECT_TRUE(LogisticsAddress::GetCity().empty());
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Error, "LogisticsAddress"));
    }
    // Read afresh on every call: a repaired list is there at once.
    zp::test::WriteRaw(resources / "City/CityConfig.json", R"([{"name":"北京市","city":[{"name":"市辖区","districtAndCounty":["东城区"]}]}])");
    ASSERT_EQ(LogisticsAddress::GetCity().size(), 1u);
}

} // namespace
