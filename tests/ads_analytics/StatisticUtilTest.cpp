/*
 * Checks what the StatisticUtil and AfStatisticUtil facades hand to the analytics and attribution
 * services: event names, property keys and types, super properties, call order and log lines. The
 * fixture puts known player values into preferences and DataManager; a test then calls a facade
 * and reads the recorded calls back through the analytics, attribution and logs members. The
 * facades read that shared state themselves, so a test that needs other values must set them
 * before it sends. Two plain tests cover the text conversions for revenue and date-times, and the
 * last test sends from several threads at once.
 */
#include "AnalyticsFixture.h"

#include "ads_analytics/AfStatisticUtil.h"
#include "ads_analytics/StatisticUtil.h"
#include "device/Consent.h"
#include "platform/core/Runtime.h"
#include "state/DataManager.h"

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

using analytics_test::AnalyticsFixture;
using analytics_test::kAppId;
using zp::sdk::AnalyticsCall;
using zp::sdk::DateTime;
using zp::sdk::FindProperty;
using zp::sdk::Properties;
using zp::sdk::PropertyValue;

namespace {

// The constructor runs before each test body, so expectations such as Score_number 420 or
// Dollar_number 12.5 come from here unless the test overwrites them. 12.5 has an exact float form,
// which lets the tests compare it with EXPECT_EQ.
struct StatisticUtilTest : AnalyticsFixture {
    StatisticUtilTest() {
        zp::PlayerPrefs::SetString(DataManager::KEY_CREATE_TIME, "2026-03-04 05:06:07");
        DataManager::setLevel(3);
        DataManager::setmaxlevel(5);
        DataManager::setScore(420);
        DataManager::setCurrentMoney(12.5f);
    }

    // A missing event fails the test but still yields an empty call, so the caller can go on
    // without dereferencing an empty optional. Property lookups on that empty call then report
    // their own failures.
    AnalyticsCall Last(const std::string& name) const {
        const auto event = analytics->LastEvent(name);
        EXPECT_TRUE(event) << "no event " << name;
        return event.value_or(AnalyticsCall{});
    }

    // The type is part of the check: a number stored as another alternative of the variant counts
    // as a failure, even when its value would compare equal. T{} is returned after a failure so
    // that the remaining expectations still run.
    template <class T>
    static T Get(const Properties& properties, const std::string& key) {
        const PropertyValue* value = FindProperty(properties, key);
        if (!value || !std::holds_alternative<T>(*value)) {
            ADD_FAILURE() << key << " missing or of another type";
            return T{};
        }
        return std::get<T>(*value);
    }

    // The user-property calls of `kind` since the last ClearCalls.
    std::vector<AnalyticsCall> UserCalls(AnalyticsCall::Kind kind) const {
        // The calls keep the order in which they were recorded, which the tests rely on when they
        // compare by index.
        std::vector<AnalyticsCall> out;
        for (const auto& call : analytics->Calls()) {
            if (call.kind == kind) out.push_back(call);
        }
        return out;
    }
};

// Runs six different send functions through the same checks, so a function that skips the common
// properties shows up by its name in the trace.
TEST_F(StatisticUtilTest, EveryEventCarriesTheSuperPropertiesOfItsMoment) {
    using Send = std::function<void()>;
    // The first member is the event name to look up afterwards, which for the channel, tabao, ad
    // and money functions is fixed inside the function and not passed in.
    const std::vector<std::pair<std::string, Send>> sends = {
        {"Start", [] { StatisticUtil::sendEvent("Start"); }},
        {"pass_succeed_dialog_show", [] { StatisticUtil::sendEventWithLevel("pass_succeed_dialog_show"); }},
        {"channel", [] { StatisticUtil::sendEventWithChannel("huawei"); }},
        {"tabao", [] { StatisticUtil::sendEventWithTabao("1"); }},
        {"ad_count", [] { StatisticUtil::adAdd(); }},
        {"money_number", [] { StatisticUtil::moneyAdd(0.5f); }},
    };
    // The level rises before each send, from 4 for the first event to 9 for the sixth. Super
    // properties kept from an earlier event would therefore carry a wrong Level_number.
    int level = 3;
    for (const auto& [name, send] : sends) {
        SCOPED_TRACE(name);
        DataManager::setLevel(++level);
        send();
        const Properties p = Last(name).properties;
        EXPECT_EQ(Get<std::string>(p, "distinct_id"), analytics->DistinctId());
        EXPECT_EQ(Get<std::string>(p, "device_id"), analytics->DeviceId());
        // This also holds after moneyAdd(0.5f): that call reports a credit but leaves the balance
        // alone. Crediting is the job of DataManager::addMoney.
        EXPECT_EQ(Get<float>(p, "Dollar_number"), 12.5f);
        EXPECT_EQ(Get<std::int32_t>(p, "Event_maxlevel"), 5);
        EXPECT_EQ(Get<std::int32_t>(p, "Level_number"), level);
        EXPECT_EQ(Get<std::int32_t>(p, "Score_number"), 420);
        EXPECT_EQ(Get<std::string>(p, "channel"), "huawei");
        EXPECT_EQ(Get<DateTime>(p, "regtime_new").text, "2026-03-04 05:06:07");
        EXPECT_FALSE(FindProperty(p, "Active_days_100"));
    }
    // Each event's own properties.
    EXPECT_EQ(Get<std::int32_t>(Last("pass_succeed_dialog_show").properties, "level"), 5);
    EXPECT_EQ(Get<std::string>(Last("tabao").properties, "tabao"), "1");
    EXPECT_EQ(Get<float>(Last("money_number").properties, "money_number"), 0.5f);
}

// The limit is inclusive, and the steps cross it in both directions: 99.99 leaves the property
// out, 100 and 150 carry it, 99 drops it, 100 brings it back. The step down to 99 matters most,
// because a registered super property stays until it is removed, so merely not setting it again
// would not be enough.
TEST_F(StatisticUtilTest, ActiveDaysAppearFromABalanceOf100AndGoAgainBelowIt) {
    // The day count is held as a number but reported as text, hence the comparison with the string
    // "12" below.
    WithdrawalData::ActivityDayNumber = 12;
    struct Step {
        float balance;
        bool present;
    };
    for (const Step& step : {Step{99.99f, false}, Step{100.0f, true}, Step{150.0f, true}, Step{99.0f, false},
                             Step{100.0f, true}}) {
        SCOPED_TRACE(step.balance);
        DataManager::setCurrentMoney(step.balance);
        StatisticUtil::sendEvent("home_show");
        const Properties p = Last("home_show").properties;
        EXPECT_EQ(FindProperty(p, "Active_days_100") != nullptr, step.present);
        if (step.present) {
            EXPECT_EQ(Get<std::string>(p, "Active_days_100"), "12");
        }
        // What stays registered with the service matches too.
        EXPECT_EQ(FindProperty(analytics->SuperProperties(), "Active_days_100") != nullptr, step.present);
    }
}

TEST_F(StatisticUtilTest, AnUnreadableCreationTimeLeavesRegtimeOutAndSaysSo) {
    // Replaces the readable time that the fixture's constructor stored.
    zp::PlayerPrefs::SetString(DataManager::KEY_CREATE_TIME, "yesterday");
    StatisticUtil::sendEvent("Start");
    // Last also fails if no event exists, so this shows that the event is still sent and lacks
    // only the one property.
    EXPECT_FALSE(FindProperty(Last("Start").properties, "regtime_new"));
    EXPECT_TRUE(logs.Contains(zp::LogLevel::Warning, "regtime_new"));
}

// Covers the plain and the level variant, since both have to write the same prefix followed by the
// event name.
TEST_F(StatisticUtilTest, EventsWriteTheirNameToTheDebugLog) {
    StatisticUtil::sendEvent("home_show_first");
    StatisticUtil::sendEventWithLevel("pass_fail_dialog_show");
    EXPECT_TRUE(logs.Contains("kestrel>>>>home_show_first"));
    EXPECT_TRUE(logs.Contains("kestrel>>>>pass_fail_dialog_show"));
}

TEST_F(StatisticUtilTest, MoneyAddSendsTheCreditThenTheBalanceAfterIt) {
    // The balance is set before ClearCalls, so nothing that this setup might report can mix with
    // the calls under test. 1.25 + 0.5 gives 1.75 exactly in binary, so the float comparisons need
    // no tolerance.
    DataManager::setCurrentMoney(1.25f);
    analytics->ClearCalls();
    DataManager::addMoney(0.5f);  // credits, then reports through moneyAdd(0.5)

    const auto calls = analytics->Calls();
    std::vector<std::string> order;
    // Only events and user_set calls enter the order; other kinds, such as the registration of
    // super properties, are passed over.
    for (const auto& call : calls) {
        if (call.kind == AnalyticsCall::Kind::Track) order.push_back("event " + call.name);
        if (call.kind == AnalyticsCall::Kind::UserSet) order.push_back("user_set");
    }
    EXPECT_EQ(order, (std::vector<std::string>{"event money_number", "user_set"}));
    EXPECT_EQ(Get<float>(Last("money_number").properties, "money_number"), 0.5f);
    // The event already carries the new balance, 1.75 and not 1.25, which proves that the credit
    // is applied before the report goes out.
    EXPECT_EQ(Get<float>(Last("money_number").properties, "Dollar_number"), 1.75f);
    EXPECT_EQ(std::get<float>(*analytics->UserProperty("user_dollar_number")), 1.75f);
}

// Pins the key behind each function, because the function names do not reveal it: levelAdd writes
// grade_number while gradeAdd writes grade_time, and maxLevelSet writes high_jifen while
// maxLevelAdd writes User_maxlevel. Renaming a key to match its function would split the stored
// data of existing users.
TEST_F(StatisticUtilTest, UserPropertyOperationsUseTheirFixedKeys) {
    analytics->ClearCalls();
    StatisticUtil::levelAdd();
    StatisticUtil::gradeAdd();
    StatisticUtil::failAdd();
    StatisticUtil::addDebris(0.3f);
    StatisticUtil::adAdd();
    StatisticUtil::userAdd({{"withdraw_type", 100.0f}});
    const auto adds = UserCalls(AnalyticsCall::Kind::UserAdd);
    // Listed in the order of the calls above. The explicit std::int32_t matters, since an int 1
    // and a float 1 are different alternatives of PropertyValue and do not compare equal.
    const std::vector<std::pair<std::string, PropertyValue>> expectedAdds = {
        {"grade_number", std::int32_t{1}}, {"grade_time", std::int32_t{1}}, {"fail_time", std::int32_t{1}},
        {"phone_number", 0.3f},            {"ad_count", std::int32_t{1}},   {"withdraw_type", 100.0f}};
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(adds.size(), expectedAdds.size());
    for (std::size_t i = 0; i < adds.size(); ++i) {
        // Comparing with a set of exactly one property also shows that a user call carries no
        // super properties or other extras.
        EXPECT_EQ(adds[i].properties, (Properties{expectedAdds[i]}));
        EXPECT_EQ(adds[i].appId, kAppId);  // user add names the project
    }

    analytics->ClearCalls();
    StatisticUtil::scoreSet(11);
    StatisticUtil::maxScoreSet(22);
    StatisticUtil::maxLevelSet(33);
    StatisticUtil::maxLevelAdd(44);
    // Although maxLevelAdd is named like an addition, it is expected here among the UserSet calls:
    // it replaces the value with 44.
    const auto sets = UserCalls(AnalyticsCall::Kind::UserSet);
    const std::vector<std::pair<std::string, PropertyValue>> expectedSets = {{"jifen_time", std::int32_t{11}},
                                                                            {"high_grade", std::int32_t{22}},
                                                                            {"high_jifen", std::int32_t{33}},
                                                                            {"User_maxlevel", std::int32_t{44}}};
    ASSERT_EQ(sets.size(), expectedSets.size());
    for (std::size_t i = 0; i < sets.size(); ++i) EXPECT_EQ(sets[i].properties, (Properties{expectedSets[i]}));

    // The first write wins: after "open" the later "close" has no effect on the stored property.
    StatisticUtil::UserSetOnce("notification", std::string("open"));
    StatisticUtil::UserSetOnce("notification", std::string("close"));
    EXPECT_EQ(std::get<std::string>(*analytics->UserProperty("notification")), "open");
    EXPECT_EQ(StatisticUtil::APP_ID(), kAppId);
}

// Both times are read from preferences as text and must arrive as DateTime, not as string. A plain
// string would be another alternative of the variant and fail the comparison.
TEST_F(StatisticUtilTest, CreationAndLoginTimesGoAsDateTimes) {
    analytics->ClearCalls();
    StatisticUtil::sendCreateTime();
    const auto once = UserCalls(AnalyticsCall::Kind::UserSetOnce);
    ASSERT_EQ(once.size(), 1u);
    // The channel goes along in the same call, so one set-once call records both facts about a new
    // user.
    EXPECT_EQ(once[0].properties, (Properties{{"create_time_new", DateTime{"2026-03-04 05:06:07"}},
                                              {"channel", std::string("huawei")}}));

    zp::PlayerPrefs::SetString(DataManager::KEY_LOGIN_TIME, "2026-03-05 21:00:00");
    StatisticUtil::sendLoginTime();
    // The calls were not cleared after sendCreateTime, so a size of 1 also shows that sending the
    // creation time makes no UserSet call.
    const auto sets = UserCalls(AnalyticsCall::Kind::UserSet);
    ASSERT_EQ(sets.size(), 1u);
    // The same time is written under two keys, and both have to be kept in step.
    EXPECT_EQ(sets[0].properties, (Properties{{"last_login_time_new", DateTime{"2026-03-05 21:00:00"}},
                                              {"last_login_time", DateTime{"2026-03-05 21:00:00"}}}));
    EXPECT_TRUE(logs.Contains("time<<<>>>>2026-03-05 21:00:00"));
}

// One impression becomes two events whose names differ in the case of the first letter. Analytics
// receives typed numbers, while attribution receives text for everything.
TEST_F(StatisticUtilTest, AdRevenueGoesToBothServicesWithTheRevenueAsPlainText) {
    // The ad unit name, ad group name and ad group type are left unset on purpose: they must be
    // sent as empty strings and not be dropped.
    ImpressionInfo info;
    info.adunitId = "b1f2";
    info.adunitFormat = "RewardedVideo";
    info.currency = "CNY";
    info.publisherRevenue = 0.00123;
    info.networkFirmId = 100050;
    info.networkPlacementId = "945";
    info.adsourceIndex = 2;
    info.precision = "publisher_defined";
    info.adsourceId = "77";
    info.id = "imp-9";
    info.segmentId = 3;
    StatisticUtil::sendILRD(info);

    const Properties p = Last("vexel_ilrd").properties;
    EXPECT_EQ(Get<double>(p, "publisher_revenue"), 0.00123);
    // The key says name, but the value is the numeric networkFirmId.
    EXPECT_EQ(Get<std::int32_t>(p, "network_name"), 100050);
    EXPECT_EQ(Get<std::int32_t>(p, "adgroup_priority"), 2);
    EXPECT_EQ(Get<std::int32_t>(p, "segment_id"), 3);
    EXPECT_EQ(Get<std::string>(p, "adgroup_id"), "77");
    EXPECT_EQ(Get<std::string>(p, "adunit_name"), "");
    EXPECT_EQ(Get<std::string>(p, "adgroup_type"), "");

    const auto af = attribution->LastEvent("Vexel_ilrd");
    ASSERT_TRUE(af);
    // The whole map is compared, so a missing or an additional key fails too. The revenue appears
    // twice, as publisher_revenue and af_revenue, with the same text.
    const zp::sdk::TextValues expected = {
        {"adunit_id", "b1f2"},           {"adunit_name", ""},
        {"adunit_format", "RewardedVideo"}, {"currency", "CNY"},
        {"publisher_revenue", "0.00123"}, {"network_name", "100050"},
        {"network_placement_id", "945"}, {"adgroup_name", ""},
        {"adgroup_type", ""},            {"adgroup_priority", "2"},
        {"precision", "publisher_defined"}, {"adgroup_id", "77"},
        {"id", "imp-9"},                 {"segment_id", "3"},
        {"af_revenue", "0.00123"}};
    EXPECT_EQ(af->values, expected);
}

// RevenueText must give plain decimal text for any double, since the revenue travels to
// attribution as a string.
TEST(RevenueTextTest, FifteenSignificantDigitsWithoutAnExponent) {
    struct Case {
        double value;
        const char* text;
    };
    // 0.1 + 0.2 is stored as 0.30000000000000004; cut to 15 significant digits it becomes
    // 0.300000000000000, and dropping the trailing zeros leaves 0.3. The 18-digit value is rounded
    // to 123456789012346 and filled up with three zeros. 0.0009999999999999999 rounds up into the
    // next decade, so the digit count has to be handled after rounding. Negative zero loses its
    // sign, and NaN and infinity become 0.
    for (const Case& c : {Case{0.00123, "0.00123"}, Case{12.5, "12.5"}, Case{0, "0"}, Case{-0.0, "0"},
                          Case{0.1 + 0.2, "0.3"}, Case{1.0 / 3, "0.333333333333333"},
                          Case{2.0 / 3, "0.666666666666667"},
                          Case{1e-7, "0.0000001"}, Case{2.5e-5, "0.000025"}, Case{100, "100"},
                          Case{123456789012345678.0, "123456789012346000"}, Case{-0.5, "-0.5"},
                          Case{0.0009999999999999999, "0.001"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "0"},
                          Case{std::numeric_limits<double>::infinity(), "0"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StatisticUtil::RevenueText(c.value), c.text);
    }
}

// Accepted texts come back in one form, with dashes, two-digit fields and whole seconds; anything
// else gives an empty result.
TEST(ParseDateTimeTest, StoredTextsAndWhatIsNotADate) {
    struct Case {
        const char* text;
        const char* expected;  // null: not a date-time
    };
    // 2026/1/2 3:04:05 is padded to 2026-01-02 03:04:05, a fraction of a second is dropped, and
    // missing seconds or a missing time count as zero. Fields are checked against the calendar: 29
    // February exists in 2024 but not in 2026, and hour 24 and minute 60 are refused. A two-digit
    // year or text after the time is refused as well.
    for (const Case& c : {Case{"2026-12-22 23:43:30", "2026-12-22 23:43:30"},
                          Case{"2026/12/22 23:43:30", "2026-12-22 23:43:30"},
                          Case{"2026/1/2 3:04:05", "2026-01-02 03:04:05"},
                          Case{"2026-12-22T23:43:30.125", "2026-12-22 23:43:30"},
                          Case{" 2026-12-22 23:43 ", "2026-12-22 23:43:00"}, Case{"2026-12-22", "2026-12-22 00:00:00"},
                          Case{"2024-02-29 00:00:00", "2024-02-29 00:00:00"}, Case{"2026-02-29 00:00:00", nullptr},
                          Case{"2026-13-01 00:00:00", nullptr}, Case{"2026-12-22 24:00:00", nullptr},
                          Case{"2026-12-22 23:60:00", nullptr}, Case{"26-12-22 23:43:30", nullptr},
                          Case{"2026-12-22 23:43:30 extra", nullptr}, Case{"", nullptr}, Case{"yesterday", nullptr}}) {
        SCOPED_TRACE(c.text);
        const auto parsed = StatisticUtil::ParseDateTime(c.text);
        if (c.expected) {
            // Guards the dereference on the next line; as an ASSERT it ends the whole test, so
            // later cases do not run.
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->text, c.expected);
        } else {
            EXPECT_FALSE(parsed);
        }
    }
}

TEST_F(StatisticUtilTest, AttributionEventsAndIdsGoThroughTheFacades) {
    AfStatisticUtil::senEvent("first_open_app");
    AfStatisticUtil::setCustomerUserId("1001");
    StatisticUtil::login("1001");
    // The flags are combined bits, 1 | 2 = 3, and have to reach the service unchanged.
    StatisticUtil::enableAutoTrack(1 | 2);
    ASSERT_TRUE(attribution->LastEvent("first_open_app"));
    EXPECT_TRUE(attribution->LastEvent("first_open_app")->values.empty());
    EXPECT_EQ(attribution->CustomerUserId(), "1001");
    EXPECT_EQ(analytics->AccountId(), "1001");
    EXPECT_EQ(analytics->AutoTrackFlags(), 3);
    EXPECT_EQ(StatisticUtil::getDistinctId(), analytics->DistinctId());
    EXPECT_EQ(StatisticUtil::getDeviceId(), analytics->DeviceId());
}

// The first launch before the answer: every facade call waits, and on the answer reaches its
// service in the order it was made, each event with the super properties of its sending.
TEST_F(StatisticUtilTest, BeforeTheConsentNothingReachesEitherServiceAndTheAnswerSendsItInOrder) {
    // Removes the stored answer before the runtime and its Consent are created, so that they start
    // out unanswered.
    zp::PlayerPrefs::DeleteKey(Consent::KEY_YES);
    zp::Runtime runtime;
    Consent& consent = Consent::Of(runtime);
    StatisticUtil::enableAutoTrack(3);
    StatisticUtil::sendCreateTime();
    StatisticUtil::sendEvent("Start");
    StatisticUtil::userAdd({{"withdraw_type", 0.3f}});
    StatisticUtil::login("77");
    AfStatisticUtil::senEvent("first_open_app");
    AfStatisticUtil::setCustomerUserId("77");
    // Not even super properties may be registered at this point, since this checks calls of every
    // kind.
    EXPECT_TRUE(analytics->Calls().empty());
    EXPECT_TRUE(attribution->Calls().empty());
    // Waiting for an answer is a normal state and must not be logged as an error.
    EXPECT_EQ(logs.Count(zp::LogLevel::Error), 0);

    // The score changes from 420 to 500 between the event call and the answer. The later check
    // expects 500, so a waiting event must not take a snapshot of its super properties when it is
    // queued.
    DataManager::setScore(500);
    consent.Give();
    // Super property calls are left out because they accompany the event sending; what remains has
    // to match the order of the five analytics calls made above.
    std::vector<AnalyticsCall::Kind> kinds;
    for (const auto& call : analytics->Calls()) {
        if (call.kind != AnalyticsCall::Kind::RegisterSuperProperties &&
            call.kind != AnalyticsCall::Kind::ClearSuperProperties) {
            kinds.push_back(call.kind);
        }
    }
    using K = AnalyticsCall::Kind;
    EXPECT_EQ(kinds, (std::vector<K>{K::EnableAutoTrack, K::UserSetOnce, K::Track, K::UserAdd, K::Login}));
    EXPECT_EQ(analytics->AutoTrackFlags(), 3);
    EXPECT_EQ(Get<std::int32_t>(Last("Start").properties, "Score_number"), 500) << "as it is when sent";
    EXPECT_EQ(analytics->AccountId(), "77");
    ASSERT_TRUE(attribution->LastEvent("first_open_app"));
    EXPECT_EQ(attribution->CustomerUserId(), "77");
}

// Four threads and the test's own thread send 40 events each, 200 in all. A lost event changes the
// count, and an event caught while another thread rebuilds the super properties would lack a key.
TEST_F(StatisticUtilTest, EventsFromTheAdThreadAndTheFrameLoopAllArriveWhole) {
    constexpr int kThreads = 4;
    constexpr int kEach = 40;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run.
        threads.emplace_back([t] {
            for (int i = 0; i < kEach; ++i) {
                StatisticUtil::sendEvent("ad_rv_show", {{"rv_location", std::to_string(t)}});
            }
        });
    }
    for (int i = 0; i < kEach; ++i) StatisticUtil::sendEvent("home_show");
    // All threads must be joined before the results are read; besides, destroying a std::thread
    // that is still joinable ends the process.
    for (auto& thread : threads) thread.join();

    const auto events = analytics->Events();
    ASSERT_EQ(events.size(), static_cast<std::size_t>((kThreads + 1) * kEach));
    for (const auto& event : events) {
        for (const char* key : {"distinct_id", "device_id", "Dollar_number", "Event_maxlevel", "Level_number",
                                "Score_number", "channel", "regtime_new"}) {
            EXPECT_TRUE(FindProperty(event.properties, key)) << event.name << " without " << key;
        }
    }
    // And the file holds one JSON object per call.
    const auto lines = zp::ReadLines(folder / zp::sdk::LocalAnalyticsService::kCallsFileName);
    ASSERT_TRUE(lines);
    std::size_t tracked = 0;
    for (const auto& line : *lines) {
        // With exceptions switched off, a broken line yields a discarded value that is not an
        // object, so the next check can print the line. Two writes running into each other would
        // show up here.
        const auto j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        // The file also holds other kinds of calls, so only the tracked ones are compared with the
        // event count.
        if (j["call"] == "track") ++tracked;
    }
    EXPECT_EQ(tracked, events.size());
}

} // namespace
