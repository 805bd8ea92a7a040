/*
 * Drives LocalAttributionService through its public calls and compares two views of the same
 * facts: the calls file, read back line by line and parsed as JSON, and what the service answers
 * from memory. Each test works in a temporary folder of its own, so line counts start from
 * nothing. Order matters where a customer id is involved, because a line carries the id only once
 * it has been set.
 */
#include "platform/core/Log.h"
#include "platform/sdk/AttributionService.h"
#include "platform/store/FileIO.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>
#include <vector>

using namespace zp::sdk;

namespace {

TEST(AttributionServiceTest, EventsAndTheCustomerIdGoToTheFileAsOneObjectPerLine) {
    zp::LogCapture logs;
    zp::test::TempFolder folder;
    LocalAttributionService service({.dataFolder = folder.Path()});
    service.Event("first_open_app", {});
    service.SetCustomerUserId("1001");
    service.Event("Vexel_ilrd", {{"publisher_revenue", "0.00123"}, {"af_revenue", "0.00123"}});

    const auto lines = zp::ReadLines(folder / LocalAttributionService::kCallsFileName);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    const auto first = nlohmann::json::parse((*lines)[0]);
    EXPECT_EQ(first["call"], "event");
    EXPECT_EQ(first["event"], "first_open_app");
    EXPECT_TRUE(first["values"].is_object() && first["values"].empty());
    // This event came before the id was set, so its line has no such key at all, while both later
    // lines carry "1001".
    EXPECT_FALSE(first.contains("customer_user_id"));
    EXPECT_EQ(nlohmann::json::parse((*lines)[1])["customer_user_id"], "1001");
    const auto revenue = nlohmann::json::parse((*lines)[2]);
    EXPECT_EQ(revenue["values"]["af_revenue"], "0.00123");
    EXPECT_EQ(revenue["customer_user_id"], "1001");

    EXPECT_EQ(service.CustomerUserId(), "1001");
    ASSERT_TRUE(service.LastEvent("Vexel_ilrd"));
    EXPECT_EQ(*FindValue(service.LastEvent("Vexel_ilrd")->values, "publisher_revenue"), "0.00123");
    // The file has three lines but this list has two entries: setting the customer id is a
    // recorded call, not an event.
    EXPECT_EQ(service.Events().size(), 2u);
}

TEST(AttributionServiceTest, EventsFromManyThreadsAreAllKept) {
    zp::test::TempFolder folder;
    LocalAttributionService service({.dataFolder = folder.Path()});
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&service] {
            for (int i = 0; i < 150; ++i) service.Event("ad_rv_show", {{"i", std::to_string(i)}});
        });
    }
    for (auto& thread : threads) thread.join();
    // 6 threads with 150 events each make 900. The count in memory and the count in the file are
    // checked apart, so a write lost on either side shows.
    EXPECT_EQ(service.EventCount(), 900u);
    const auto lines = zp::ReadLines(folder / LocalAttributionService::kCallsFileName);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 900u);
    // With exceptions turned off, parse() returns a discarded value for a broken line, and
    // is_object() is false for it. Two writes mixed into one line therefore fail here with the
    // text shown.
    for (const auto& line : *lines) EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
}

// "attribution.jsonl" is rotated like the analytics file: one older file, each within the limit.
TEST(AttributionServiceTest, TheCallsFileIsRotatedAtTheLimitItsOptionsSet) {
    zp::test::TempFolder folder;
    constexpr std::uint64_t kLimit = 1500;
    {
        LocalAttributionService service({.dataFolder = folder.Path(), .fileLimitBytes = kLimit});
        // A line with these keys takes at least 60 bytes, so 120 of them come to 7200 or more and
        // pass 1500 several times. That is what makes the absence of a ".2" file below meaningful.
        for (int i = 0; i < 120; ++i) service.Event("adRVshow_over" + std::to_string(i), {{"i", std::to_string(i)}});
    }
    const auto current = folder / LocalAttributionService::kCallsFileName;
    const auto older = folder / (std::string(LocalAttributionService::kCallsFileName) + ".1");
    ASSERT_TRUE(std::filesystem::exists(older));
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(LocalAttributionService::kCallsFileName) + ".2")));
    for (const auto& file : {current, older}) {
        EXPECT_LE(std::filesystem::file_size(file), kLimit) << file;
        const auto lines = zp::ReadLines(file);
        ASSERT_TRUE(lines);
        for (const auto& line : *lines) EXPECT_TRUE(nlohmann::json::parse(line, nullptr, false).is_object()) << line;
    }
    const auto last = zp::ReadLines(current);
    ASSERT_TRUE(last && !last->empty());
    // Older lines may be lost to rotation, but the newest may not: counting from 0, the last of
    // 120 events is number 119.
    EXPECT_EQ(nlohmann::json::parse(last->back())["event"], "adRVshow_over119");
}

} // namespace
