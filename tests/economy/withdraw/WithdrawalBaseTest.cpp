// The withdrawal rules without a backend: the ladder's next tier, each tier's condition, the
// quotas of the next tier, the local refusals of a tier withdrawal, and today's red packets
// with the active-day report they trigger.
#include "economy/withdraw/WithdrawalBase.h"

#include "backend/HttpWithdrawal.h"
#include "economy/RemoteValues.h"
#include "economy/WithdrawalData.h"
#include "economy/WithdrawalTiers.h"
#include "platform/core/Template.h"
#include "state/DataManager.h"
#include "tests/state/StateFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using zp::PlayerPrefs;

WithDrawResponseData Record(double value, int status) {
    WithDrawResponseData record;
    record.wd_type = 1;
    record.withdraw_value = value;
    record.status = status;
    return record;
}

// The key is the amount as text with one decimal, such as "100.0" or "0.3". Setting a key again
// replaces its entry.
void SetTier(const std::string& key, int days, int reds) {
    Withdrawal tier;
    tier.activity_day = days;
    tier.activity_rv = reds;
    WithdrawalData::myConfigTask[key] = tier;
}

// The backend's remote values as the withdrawal state sees them: the active-day reports are
// held until the test answers (or drops) them.
class HeldReports : public RemoteValues {
public:
    void SetKeyValue(const std::string&, const std::string&, std::function<void()>) override {}
    void GetKeyValue(const std::string&, std::function<void(std::optional<std::string>)>) override {}
    std::function<void()> CountAsStartUpAnswer() override { return nullptr; }
    // Stores the callback without calling it, so the report stays open until a test calls it or
    // destroys it by clearing the list.
    void ReportActiveDay(std::function<void(bool)> done) override {
        ++sent;
        held.push_back(std::move(done));
    }

    // Goes on counting when the held callbacks are cleared, so it is the total of reports sent.
    int sent = 0;
    std::vector<std::function<void(bool)>> held;
};

class WithdrawalBaseTest : public state_test::StateFixture {
protected:
    WithdrawalBaseTest() {
        rules = zp::Node::Create("WithdrawalBase")->AddComponent<WithdrawalBase>();
        // A fixed date makes the stored day predictable, here "20260310".
        SetLocalTime(2026, 3, 10);
    }
    ~WithdrawalBaseTest() override {
        // Both hooks are static and would outlive the fixture. The report source also captures
        // this object, whose reports member is about to be destroyed.
        WithdrawalData::events().smallTierOffered = nullptr;
        // The backend client is the game's provider again.
        RemoteValues::SetSource([]() -> RemoteValues* { return HttpWithdrawal::Instance(); });
    }

    void UseHeldReports() {
        RemoteValues::SetSource([this]() -> RemoteValues* { return &reports; });
    }
    void OfferSmallTier(bool offered) {
        WithdrawalData::events().smallTierOffered = [offered] { return offered; };
    }

    WithdrawalBase* rules = nullptr;
    HeldReports reports;
};

TEST_F(WithdrawalBaseTest, NextTierFollowsTheLargestSucceededOrPendingWithdrawal) {
    struct Case {
        const char* name;
        std::vector<WithDrawResponseData> records;
        float start;
        float next;
    };
    // Status 2 is a withdrawal that succeeded and 1 one that is pending. The result is the tier
    // after the larger of the start and the largest such record: start 0.3 with records 100 and
    // 150 gives 150, so 200 is next, while start 200 beats a record of 100 and gives 300. A start
    // of 0 leaves the small tier in play, and 0.3 skips it. An amount that is not a tier is
    // returned unchanged.
    const std::vector<Case> cases = {
        {"no records, small tier offered", {}, 0.0f, 0.3f},
        {"no records, large tiers only", {}, 0.3f, 100.0f},
        {"0.3 done, start 0", {Record(0.3, 2)}, 0.0f, 100.0f},
        {"100 paid and 150 pending", {Record(100, 2), Record(150, 1)}, 0.3f, 200.0f},
        {"order of the list does not matter", {Record(150, 1), Record(100, 2)}, 0.3f, 200.0f},
        {"300 done", {Record(300, 2)}, 0.3f, 500.0f},
        {"ladder done", {Record(500, 2)}, 0.3f, WithdrawalTiers::kDone},
        {"a start above the records wins", {Record(100, 2)}, 200.0f, 300.0f},
        {"an amount off the ladder comes back", {}, 42.0f, 42.0f},
    };
    for (const Case& c : cases) {
        WithdrawalData::BigmySuccessAndIn = c.records;
        EXPECT_EQ(rules->GetWithdrawal(c.start), c.next) << c.name;
    }
}

TEST_F(WithdrawalBaseTest, EachTierHasItsOwnCondition) {
    // The two tiers ask for different days, 3 and 5, so 4 active days must fail for 150. There is
    // no entry for 200, which makes its condition fail even with 99 days.
    SetTier("100.0", 3, 5);
    SetTier("150.0", 5, 5);
    struct Case {
        const char* name;
        float amount;
        int quota03;
        int watched;
        int activeDays;
        bool holds;
    };
    const std::vector<Case> cases = {
        {"0.3: quota 3, 3 watched", 0.3f, 3, 3, 0, true},
        {"0.3: quota 3, 2 watched", 0.3f, 3, 2, 0, false},
        {"0.3: days do not count", 0.3f, 3, 0, 99, false},
        {"100: days reached", 100.0f, 1, 0, 3, true},
        {"100: a day short", 100.0f, 1, 0, 2, false},
        {"150: needs its own days", 150.0f, 1, 0, 4, false},
        {"200: not in the tier table", 200.0f, 1, 0, 99, false},
        {"an amount off the ladder", 50.0f, 1, 99, 99, false},
    };
    for (const Case& c : cases) {
        // Written straight to the preferences because Set03RvNum keeps the first value, and the
        // quota has to change from case to case.
        PlayerPrefs::SetInt(WithdrawalData::USER_03_RV_NUM, c.quota03);
        PlayerPrefs::SetInt(WithdrawalData::LOOKRV_NUMBER, c.watched);
        WithdrawalData::ActivityDayNumber = c.activeDays;
        EXPECT_EQ(rules->ContinuityBigRedTask(c.amount), c.holds) << c.name;
    }
}

TEST_F(WithdrawalBaseTest, QuotasAreThoseOfThePlayersNextTierOrMinusOne) {
    // No tier table yet: nothing is known.
    EXPECT_EQ(rules->GetWithdrawalTaskDay(), -1);
    EXPECT_EQ(rules->GetWithdrawalTaskRed(), -1);

    // Days and red packets differ between the entries, so each number below shows which tier was
    // looked up.
    SetTier("0.3", 0, 1);
    SetTier("100.0", 3, 5);
    SetTier("150.0", 4, 6);
    EXPECT_EQ(rules->GetWithdrawalTaskDay(), 3) << "without the small tier the ladder starts at 100";
    EXPECT_EQ(rules->GetWithdrawalTaskRed(), 5);
    OfferSmallTier(true);
    EXPECT_EQ(rules->GetWithdrawalTaskRed(), 1) << "with it the next tier is 0.3";
    // The pending 100 counts like a paid one, so the next tier is 150 with 4 days and 6 red
    // packets.
    WithdrawalData::BigmySuccessAndIn = {Record(0.3, 2), Record(100, 1)};
    EXPECT_EQ(rules->GetWithdrawalTaskDay(), 4);
    EXPECT_EQ(rules->GetWithdrawalTaskRed(), 6);
    // After 500 there is no next tier, and both quotas fall back to -1 although the table is still
    // filled.
    WithdrawalData::BigmySuccessAndIn = {Record(500, 2)};
    EXPECT_EQ(rules->GetWithdrawalTaskDay(), -1) << "the ladder is done";
    EXPECT_EQ(rules->GetWithdrawalTaskRed(), -1);
}

// The order is money, then the tier's condition, then its place on the ladder. A request that
// fails several checks gets the text of the first, which is why each case is arranged around the
// check it aims at.
TEST_F(WithdrawalBaseTest, ATierWithdrawalIsRefusedLocallyInTheOrderOfItsChecks) {
    SetTier("100.0", 2, 5);
    SetTier("150.0", 2, 5);
    SetTier("500.0", 2, 5);
    // Two days satisfy each tier set above, so the condition can refuse only the 200, which has no
    // entry.
    WithdrawalData::ActivityDayNumber = 2;
    struct Case {
        const char* name;
        float balance;
        std::vector<WithDrawResponseData> records;
        float amount;
        std::string text;  // the refusal, said once
    };
    // In the second case 10 is too little for 200 and the tier entry is missing as well; the money
    // text shows which check came first. In the third, 150 is done, so 200 is the right next tier
    // and only its condition fails.
    const std::vector<Case> cases = {
        {"a cent short, the days are there", 99.99f, {}, 100.0f, WithdrawalBase::kNotEnoughMoney},
        {"money first, then the condition", 10.0f, {}, 200.0f, WithdrawalBase::kNotEnoughMoney},
        {"200 has no tier entry", 1000.0f, {Record(150, 2)}, 200.0f, WithdrawalBase::kConditionNotMet},
        {"150 while 100 is next", 1000.0f, {}, 150.0f, WithdrawalBase::kOutOfOrder},
        {"100 again while it is pending", 1000.0f, {Record(100, 1)}, 100.0f, WithdrawalBase::kOutOfOrder},
        {"the ladder is done", 1000.0f, {Record(500, 2)}, 500.0f, WithdrawalBase::kLadderDone},
    };
    for (const Case& c : cases) {
        DataManager::setCurrentMoney(c.balance);
        WithdrawalData::BigmySuccessAndIn = c.records;
        std::vector<std::pair<bool, std::string>> heard;
        rules->StratWithdrawal(c.amount, [&](bool ok, const std::string& text) { heard.emplace_back(ok, text); });
        // One answer, and already there when the call returns, since no frame is run. It also
        // guards the access to the first element below.
        ASSERT_EQ(heard.size(), 1u) << c.name;
        EXPECT_FALSE(heard[0].first) << c.name;
        EXPECT_EQ(heard[0].second, c.text) << c.name;
        // A refusal must not leave this key behind.
        EXPECT_FALSE(PlayerPrefs::HasKey(WithdrawalData::UESR_MONEY)) << c.name;
    }
    // None got as far as a request (no backend client here: a request would fail).
    for (const auto& call : analytics->Events()) EXPECT_NE(call.name, "withdraw_fail");
}

TEST_F(WithdrawalBaseTest, WithoutABackendClientARequestFailsWithTheFailureText) {
    std::vector<std::pair<bool, std::string>> heard;
    rules->StratWithdrawalProgress(0.5f, [&](bool ok, const std::string& text) { heard.emplace_back(ok, text); });
    // The failure is reported within the call too; the callback is not left waiting for a client.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_FALSE(heard[0].first);
    EXPECT_EQ(heard[0].second, WithdrawalBase::kFailed);
}

TEST_F(WithdrawalBaseTest, TheStartSceneComponentIsRegisteredByName) {
    RegisterWithdrawComponents();
    auto component = zp::ComponentRegistry::Global().Create("WithdrawalBase");
    ASSERT_NE(component, nullptr);
    EXPECT_NE(dynamic_cast<WithdrawalBase*>(component.get()), nullptr);
    // The component made by the registry above sits on no node and does not replace the fixture's
    // as the instance.
    EXPECT_EQ(WithdrawalBase::Instance(), rules);
}

// --- today's red packets and the active day ---

TEST_F(WithdrawalBaseTest, RedPacketsCountForTheirOwnServerDayOnly) {
    WithdrawalData::AddContinuityRed();
    WithdrawalData::AddContinuityRed();
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(WithdrawalData::CONTINUITY_RED), 2) << "the key stays";
    // The day is stored next to the count, and the pair decides whether the count still holds.
    EXPECT_EQ(PlayerPrefs::GetString(WithdrawalData::CONTINUITY_RED_DAY), "20260310");

    // One second past midnight is enough: the stored day no longer matches, so the count reads 0
    // while its key still holds 2.
    SetLocalTime(2026, 3, 11, 0, 0, 1);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 0) << "a new day starts with none";
    // Adding starts from today's 0, not from the stored 2, so the result is 1 and not 3.
    WithdrawalData::AddContinuityRed();
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 1) << "yesterday's two are not added to";
    EXPECT_EQ(WithdrawalData::GetAllRed(), 0) << "the all-time count is a key of its own";

    // A count stored before the day was kept belongs to no day we know.
    PlayerPrefs::DeleteKey(WithdrawalData::CONTINUITY_RED_DAY);
    PlayerPrefs::SetInt(WithdrawalData::CONTINUITY_RED, 40);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 0);
    // Setting a count also stores the current day, which makes it valid again after the key was
    // deleted above.
    WithdrawalData::SetContinuityRed(4);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 4) << "a set count is today's";
}

TEST_F(WithdrawalBaseTest, ADayIsReportedActiveOnlyWhenItsOwnRedPacketsReachTheQuota) {
    UseHeldReports();
    // The small tier is not offered and nothing was withdrawn, so 100 is next and its 5 red
    // packets are the quota.
    SetTier("100.0", 3, 5);
    struct Case {
        const char* name;
        int today;
        int yesterday;
        bool reported;
    };
    const std::vector<Case> cases = {
        {"none yet", 0, 0, false},
        {"one short", 4, 0, false},
        {"quota reached", 5, 0, true},
        {"over the quota", 9, 0, true},
        {"yesterday reached it, today not", 1, 20, false},
    };
    for (const Case& c : cases) {
        reports = HeldReports{};
        // The clock goes back to store yesterday's count under its own day, then forward again. In
        // the last case 20 would be over the quota, but today's 1 is what counts.
        SetLocalTime(2026, 3, 9);
        WithdrawalData::SetContinuityRed(c.yesterday);
        SetLocalTime(2026, 3, 10);
        if (c.today > 0) WithdrawalData::SetContinuityRed(c.today);
        // The count is read before the reports are checked because reading it is what sends one.
        EXPECT_EQ(WithdrawalData::GetContinuityRed(), c.today) << c.name;
        EXPECT_EQ(reports.sent, c.reported ? 1 : 0) << c.name;
        // Answered here, so the next case starts with no report open.
        for (auto& done : reports.held) done(true);
    }
}

TEST_F(WithdrawalBaseTest, OneActiveDayReportIsOnItsWayAtATime) {
    UseHeldReports();
    SetTier("100.0", 3, 5);
    WithdrawalData::SetContinuityRed(5);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WithdrawalData::GetContinuityRed(), 5);
    EXPECT_EQ(reports.sent, 1) << "reads while a report is on its way send none";

    // A copy of the answered call that goes later does not end the next report.
    auto lateCopy = std::make_unique<std::function<void(bool)>>(reports.held.front());
    reports.held.front()(true);
    // Removes the answered callback, so that front() below is the next report's.
    reports.held.clear();
    WithdrawalData::GetContinuityRed();
    EXPECT_EQ(reports.sent, 2) << "an answered report lets the next read report (the backend counts the day)";
    // The copy is kept on the heap so that the test picks the moment it is destroyed, which is
    // after the second report went out. Its end must not be taken for the second report being
    // dropped, or the next read would send a third.
    lateCopy.reset();
    WithdrawalData::GetContinuityRed();
    EXPECT_EQ(reports.sent, 2) << "the second report is still on its way";

    // A failed answer ends the report just as a successful one does, so the next read is free to
    // send again.
    reports.held.front()(false);
    reports.held.clear();
    WithdrawalData::GetContinuityRed();
    EXPECT_EQ(reports.sent, 3) << "a failed report is sent again on a later read";

    // The client went: the report is dropped unanswered, and does not block the next one.
    reports.held.clear();
    // Clearing the list destroyed the callback without a call. That alone has to end the open
    // report, or this read would send nothing and no later one could either.
    WithdrawalData::GetContinuityRed();
    EXPECT_EQ(reports.sent, 4);
}

TEST_F(WithdrawalBaseTest, WithoutATierTableNoCountIsAnActiveDay) {
    UseHeldReports();
    // With no tier table the quota is -1. Compared as a plain number, 50 would be above it and
    // count as an active day, so -1 has to mean that no quota is known.
    WithdrawalData::SetContinuityRed(50);
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 50);
    // One red packet would be enough for this tier, but with 500 already withdrawn the ladder has
    // no next tier and the entry is not used.
    SetTier("500.0", 3, 1);
    WithdrawalData::BigmySuccessAndIn = {Record(500, 2)};
    EXPECT_EQ(WithdrawalData::GetContinuityRed(), 50) << "nor after the last tier";
    EXPECT_EQ(reports.sent, 0);
}

} // namespace
