/*
 * Exercises LocalAnalyticsService through its public calls and checks what it leaves behind in
 * three places: the in-memory record, the JSON lines file in its data folder, and the captured
 * log. Tests that need files give the service a temporary folder; the others construct it without
 * one and look at memory only. Several tests destroy a service and open a second one on the same
 * folder, which stands for an app restart and shows what survives on disk. File checks mostly go
 * through ReadJsonLines, which also verifies that each line parses as one object.
 */
#include "platform/core/Log.h"
#include "platform/sdk/AnalyticsService.h"
#include "platform/store/FileIO.h"
#include "tests/store/TempFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <thread>
#include <vector>

using namespace zp::sdk;

namespace {

// The parser runs with exceptions off, so a broken line gives a discarded value, for which
// is_object() is false. That value is still pushed, so indexes and counts in the result match the
// lines of the file. An unreadable file is a test failure plus an empty result, not an abort, so
// callers assert on the size before indexing.
std::vector<nlohmann::json> ReadJsonLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    const auto lines = zp::ReadLines(file);
    if (!lines) {
        ADD_FAILURE() << "cannot read " << file;
        return out;
    }
    for (const std::string& line : *lines) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        EXPECT_TRUE(j.is_object()) << "not one JSON object: " << line;
        out.push_back(std::move(j));
    }
    return out;
}

// GoogleTest builds a new fixture object for each test, so log counts and folder contents do not
// carry over from one test to the next.
struct AnalyticsServiceTest : ::testing::Test {
    zp::LogCapture logs;
    zp::test::TempFolder folder;
};

TEST_F(AnalyticsServiceTest, EventsCarryTheSuperPropertiesAndTheirOwnWinOnARepeatedKey) {
    LocalAnalyticsService service;
    service.RegisterSuperProperties({{"channel", std::string("czc")}, {"Level_number", std::int32_t{3}}});
    service.RegisterSuperProperties({{"Level_number", std::int32_t{4}}});  // replaces, keeps "channel"
    service.Track("Start", {{"channel", std::string("own")}, {"x", 1.5}});

    const auto start = service.LastEvent("Start");
    ASSERT_TRUE(start);
    // The whole map is compared, so an extra or missing key fails too. The event's "own" beats the
    // registered "czc", while Level_number, absent from the event, comes through as the later 4.
    EXPECT_EQ(start->properties,
              (Properties{{"channel", std::string("own")}, {"Level_number", std::int32_t{4}}, {"x", 1.5}}));

    service.ClearSuperProperties();
    service.Track("after", {});
    EXPECT_TRUE(service.LastEvent("after")->properties.empty());
    // Only the two Track calls count as events; registering and clearing super properties do not.
    EXPECT_EQ(service.EventCount(), 2u);
}

TEST_F(AnalyticsServiceTest, IdsAreMadeOncePerInstallAndTheAccountIdIsKept) {
    std::string distinct, device;
    {
        LocalAnalyticsService first({.dataFolder = folder.Path()});
        distinct = first.DistinctId();
        device = first.DeviceId();
        first.Login("1234");
    }
    EXPECT_FALSE(distinct.empty());
    EXPECT_FALSE(device.empty());
    EXPECT_NE(distinct, device);

    LocalAnalyticsService again({.dataFolder = folder.Path()});
    EXPECT_EQ(again.DistinctId(), distinct);
    EXPECT_EQ(again.DeviceId(), device);
    EXPECT_EQ(again.AccountId(), "1234");

    // Another install (another folder, or none) has its own.
    zp::test::TempFolder other;
    EXPECT_NE(LocalAnalyticsService({.dataFolder = other.Path()}).DistinctId(), distinct);
    EXPECT_NE(LocalAnalyticsService().DeviceId(), device);
}

TEST_F(AnalyticsServiceTest, ADamagedIdFileIsReplacedWithFreshIds) {
    // Four kinds of damage: text that is not JSON, an id of the wrong type, an id that decodes to
    // a string with a line break in it, and valid JSON that is not an object. In the middle two
    // the device_id is a usable string, yet the file as a whole still counts as damaged.
    for (const char* content : {"not json", "{\"distinct_id\": 5, \"device_id\": \"abc\"}",
                                "{\"distinct_id\": \"a\\nb\", \"device_id\": \"abc\"}", "[]"}) {
        SCOPED_TRACE(content);
        zp::test::WriteRaw(folder / LocalAnalyticsService::kIdsFileName, content);
        LocalAnalyticsService service({.dataFolder = folder.Path()});
        EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "damaged"));
        // Cleared so that the last check of the loop sees only what the second start logs, not the
        // warning just verified.
        logs.Clear();
        const std::string distinct = service.DistinctId();
        // The length tells a fresh id from a kept one: the "a\nb" case would give 3 characters.
        EXPECT_EQ(distinct.size(), 36u);
        // The replacement is what the next start reads.
        EXPECT_EQ(LocalAnalyticsService({.dataFolder = folder.Path()}).DistinctId(), distinct);
        EXPECT_FALSE(logs.Contains("damaged"));
    }
}

TEST_F(AnalyticsServiceTest, EveryCallIsOneJsonLineWithItsTypes) {
    LocalAnalyticsService service({.dataFolder = folder.Path()});
    service.EnableAutoTrack(AnalyticsService::kAutoTrackAppStart | AnalyticsService::kAutoTrackAppEnd);
    service.RegisterSuperProperties({{"Dollar_number", 0.3f}});
    service.Track("money_number", {{"money_number", 0.5f}, {"when", DateTime{"2026-12-22 23:43:30"}}});
    service.UserSet({{"jifen_time", std::int32_t{7}}});
    service.UserSetOnce({{"notification", std::string("open")}});
    service.UserAdd({{"ad_count", std::int32_t{1}}}, "0123456789abcdef0123456789abcdef");
    service.Login("42");
    service.ClearSuperProperties();
    // Bytes that are not UTF-8 must not cost the line.
    service.Track("bad\xff", {{"text", std::string("\xc3")}});

    const auto lines = ReadJsonLines(folder / LocalAnalyticsService::kCallsFileName);
    // Nine calls were made above, so nine lines also means that opening the service adds no line
    // of its own. This must be an ASSERT because the fixed indexes below rely on it.
    ASSERT_EQ(lines.size(), 9u);
    std::vector<std::string> calls;
    for (const auto& line : lines) calls.push_back(line.value("call", ""));
    EXPECT_EQ(calls, (std::vector<std::string>{"enable_auto_track", "register_super_properties", "track", "user_set",
                                               "user_set_once", "user_add", "login", "clear_super_properties",
                                               "track"}));
    // Auto-track flags are stored as the plain number that results from OR-ing the two constants.
    EXPECT_EQ(lines[0]["flags"], 3);
    const auto& track = lines[2];
    EXPECT_EQ(track["event"], "money_number");
    EXPECT_EQ(track["distinct_id"], service.DistinctId());
    // The key was registered as a super property, so finding it here shows that the line holds the
    // merged set. The comparison is exact: 0.3f widened to double would not equal 0.3, so the
    // float has to be written in its short decimal form.
    EXPECT_EQ(track["properties"]["Dollar_number"].get<double>(), 0.3);  // not 0.30000001192...
    EXPECT_EQ(track["properties"]["money_number"].get<double>(), 0.5);
    EXPECT_EQ(track["properties"]["when"], "2026-12-22 23:43:30");
    // In JSON a date is just a string, so the separate "types" object is what distinguishes it
    // from text.
    EXPECT_EQ(track["types"]["when"], "datetime");
    EXPECT_EQ(track["types"]["Dollar_number"], "float");
    EXPECT_EQ(lines[5]["app_id"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(lines[5]["types"]["ad_count"], "int");
    EXPECT_EQ(lines[6]["account_id"], "42");
    EXPECT_EQ(lines[8]["account_id"], "42");  // events after login carry the account
}

TEST_F(AnalyticsServiceTest, APartialLastLineFromACrashStaysOnItsOwnLine) {
    // The second line has no closing newline. Appending straight after it would glue the new
    // record onto "ca" and lose both.
    zp::test::WriteRaw(folder / LocalAnalyticsService::kCallsFileName,
                       "{\"seq\":1,\"call\":\"track\"}\n{\"seq\":2,\"ca");
    {
        LocalAnalyticsService service({.dataFolder = folder.Path()});
        service.Track("next", {});
    }
    // Read as raw lines because the torn second line is kept as it was and would fail the JSON
    // check in ReadJsonLines.
    const auto lines = zp::ReadLines(folder / LocalAnalyticsService::kCallsFileName);
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[1], "{\"seq\":2,\"ca");
    EXPECT_EQ(nlohmann::json::parse((*lines)[2])["event"], "next");
}

// A long-lived data folder: at the size limit the calls file becomes "analytics.jsonl.1" (the
// one older file kept) and a new one begins, in this run and the next. Every line stays whole,
// and what is kept is the newest calls, without a gap.
TEST_F(AnalyticsServiceTest, TheCallsFileIsRotatedAtItsLimitKeepingOneOlderFile) {
    constexpr std::uint64_t kLimit = 2000;
    const auto current = folder / LocalAnalyticsService::kCallsFileName;
    const auto older = folder / (std::string(LocalAnalyticsService::kCallsFileName) + ".1");
    // The second run opens the files the first one left, so the limit has to take their existing
    // size into account. Numbering continues across runs: run 1 with i = 0 is event_100, following
    // event_99.
    for (int run = 0; run < 2; ++run) {
        LocalAnalyticsService service({.dataFolder = folder.Path(), .fileLimitBytes = kLimit});
        for (int i = 0; i < 100; ++i) service.Track("event_" + std::to_string(run * 100 + i), {{"n", std::int32_t{i}}});
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) names.push_back(entry.path().filename());
    // Directory iteration order is unspecified, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"analytics.jsonl", "analytics.jsonl.1", "analytics_ids.json"}));
    EXPECT_LE(std::filesystem::file_size(current), kLimit);
    EXPECT_LE(std::filesystem::file_size(older), kLimit);
    // Guards against rotating too early, for example at each start, which would leave a nearly
    // empty older file and throw away history.
    EXPECT_GT(std::filesystem::file_size(older), kLimit / 2);

    // Older file first, then the current one, gives the calls from oldest to newest, as the gap
    // check below needs.
    std::vector<nlohmann::json> kept = ReadJsonLines(older);
    for (nlohmann::json& line : ReadJsonLines(current)) kept.push_back(std::move(line));
    ASSERT_FALSE(kept.empty());
    EXPECT_LT(kept.size(), 200u) << "the oldest calls went with the file before";
    EXPECT_EQ(kept.back()["event"], "event_199");
    for (std::size_t i = 1; i < kept.size(); ++i) {
        const std::string before = kept[i - 1]["event"], now = kept[i]["event"];
        // "event_" is 6 characters, so substr(6) leaves the number: "event_199" gives 199. Each
        // must be one more than its predecessor, including where the older file ends and the
        // current one begins.
        EXPECT_EQ(std::stoi(now.substr(6)), std::stoi(before.substr(6)) + 1) << before << " then " << now;
    }
}

// The disk fills up: the calls made meanwhile are lost to the file (counted, logged once),
// those after it is back are written again, each on a line of its own.
TEST_F(AnalyticsServiceTest, CallsAreWrittenAgainOnceTheDiskIsBack) {
    LocalAnalyticsService service({.dataFolder = folder.Path()});
    service.Track("before", {});
    zp::WriteFault::Set(folder.Path());
    for (int i = 0; i < 5; ++i) service.Track("during", {});
    zp::WriteFault::Clear();
    service.Track("after", {});
    // Five writes failed but only one warning is expected; the count of lost lines comes in a
    // separate message at the Log level once writing works again.
    EXPECT_EQ(logs.Count(zp::LogLevel::Warning), 1) << "one line for the trouble";
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Log, "5 lines were lost"));
    std::vector<std::string> events;
    // The service is still open here, so its lines must reach the file without waiting for the
    // destructor.
    for (const nlohmann::json& line : ReadJsonLines(service.CallsFile())) events.push_back(line["event"]);
    EXPECT_EQ(events, (std::vector<std::string>{"before", "after"}));
    EXPECT_EQ(service.Events().size(), 7u) << "memory keeps them all";
}

TEST_F(AnalyticsServiceTest, TheCallsFileIsPrivateWhateverTheUmask) {
    // With a umask of 0 the system removes no permission bits, so the 0600 checked below can only
    // come from the service itself. The umask belongs to the whole process, hence it is restored,
    // but only after both files have been created.
    const mode_t previous = ::umask(0);
    {
        LocalAnalyticsService service({.dataFolder = folder.Path()});
        service.Track("Start", {});
    }
    ::umask(previous);
    for (const char* name : {LocalAnalyticsService::kCallsFileName, LocalAnalyticsService::kIdsFileName}) {
        struct stat info {};
        ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
        // The 0777 mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(AnalyticsServiceTest, WithoutAFolderNothingIsWritten) {
    LocalAnalyticsService service;
    service.Track("Start", {});
    EXPECT_TRUE(service.CallsFile().empty());
    EXPECT_EQ(service.Events().size(), 1u);
}

TEST_F(AnalyticsServiceTest, CallsFromManyThreadsAreAllRecordedAndWritten) {
    LocalAnalyticsService service({.dataFolder = folder.Path()});
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while threads are running. The
        // service is captured by reference, which holds because the threads are joined before it
        // is destroyed.
        threads.emplace_back([&service, t] {
            for (int i = 0; i < kEach; ++i) {
                service.RegisterSuperProperties({{"thread", std::int32_t{t}}});
                service.Track("ad_rv_show", {{"i", std::int32_t{i}}});
                service.UserAdd({{"ad_count", std::int32_t{1}}}, "app");
            }
        });
    }
    for (auto& thread : threads) thread.join();

    EXPECT_EQ(service.EventCount(), static_cast<std::uint64_t>(kThreads * kEach));
    EXPECT_EQ(service.Events().size(), static_cast<std::size_t>(kThreads * kEach));
    // 8 threads adding 1 for 200 rounds make 1600. An unguarded read and write of the sum would
    // lose some additions and end lower.
    EXPECT_EQ(std::get<std::int32_t>(*service.UserProperty("ad_count")), kThreads * kEach);
    const auto lines = ReadJsonLines(folder / LocalAnalyticsService::kCallsFileName);
    // Each round makes three calls with a line each: 3 * 8 * 200 = 4800.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(3 * kThreads * kEach));
    // One slot more than there are lines, so numbering may start at 0 or 1. The ASSERT_LT below
    // keeps the index in range, and file order is not checked, only that no number repeats.
    std::vector<bool> seen(lines.size() + 1, false);
    for (const auto& line : lines) {
        const auto seq = line["seq"].get<std::size_t>();
        ASSERT_LT(seq, seen.size());
        EXPECT_FALSE(seen[seq]) << "sequence number twice: " << seq;
        seen[seq] = true;
    }
}

TEST_F(AnalyticsServiceTest, UserProfileFollowsSetSetOnceAndAdd) {
    LocalAnalyticsService service;
    service.UserSetOnce({{"create_time_new", DateTime{"2026-01-01 08:00:00"}}});
    service.UserSetOnce({{"create_time_new", DateTime{"2027-01-01 08:00:00"}}});
    // The first value stays, as set-once ignores a key that already has one; UserSet below
    // overwrites instead.
    EXPECT_EQ(std::get<DateTime>(*service.UserProperty("create_time_new")).text, "2026-01-01 08:00:00");

    service.UserSet({{"high_grade", std::int32_t{10}}});
    service.UserSet({{"high_grade", std::int32_t{20}}});
    EXPECT_EQ(std::get<std::int32_t>(*service.UserProperty("high_grade")), 20);

    service.UserAdd({{"phone_number", 0.5f}}, "app");
    service.UserAdd({{"phone_number", 0.25f}}, "app");
    // Floats are summed into a double, and std::get<double> would throw if the property held
    // another type.
    EXPECT_DOUBLE_EQ(std::get<double>(*service.UserProperty("phone_number")), 0.75);

    // Only numbers can be added; a text is dropped with a warning and nothing is sent.
    service.ClearCalls();
    service.UserAdd({{"withdraw_type", std::string("100")}}, "app");
    EXPECT_TRUE(service.Calls().empty());
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "withdraw_type"));
    EXPECT_FALSE(service.UserProperty("withdraw_type"));
}

TEST_F(AnalyticsServiceTest, MemoryKeepsTheNewestCallsButCountsEveryEvent) {
    LocalAnalyticsService::Options options;
    options.memoryLimit = 3;
    LocalAnalyticsService service(options);
    for (int i = 0; i < 5; ++i) service.Track("e" + std::to_string(i), {});
    const auto events = service.Events();
    ASSERT_EQ(events.size(), 3u);
    // With a limit of 3, e0 and e1 are pushed out and e2 to e4 remain, while EventCount still
    // reports 5.
    EXPECT_EQ(events.front().name, "e2");
    EXPECT_EQ(service.EventCount(), 5u);
    service.Track("", {});  // no name: dropped
    EXPECT_EQ(service.EventCount(), 5u);
}

TEST_F(AnalyticsServiceTest, TheCurrentServiceCanBeReplacedAndPutBack) {
    auto mine = std::make_shared<LocalAnalyticsService>();
    AnalyticsService::SetCurrent(mine);
    EXPECT_EQ(AnalyticsService::Current(), mine);
    // Null does not leave the program without a service: Current() then returns a fallback, and
    // the same one on repeated calls. It also stops later tests in this process from seeing the
    // one set here.
    AnalyticsService::SetCurrent(nullptr);
    const auto fallback = AnalyticsService::Current();
    ASSERT_TRUE(fallback);
    EXPECT_NE(fallback, mine);
    EXPECT_EQ(AnalyticsService::Current(), fallback);
}

} // namespace
