// The backend client's start-up sequence: server time, login and the follow-up requests, each
// counted once, retried with a growing delay, and asked again at once by RetryNow.
#include "backend/HttpWithdrawal.h"
#include "backend/HttpWithdrawalSupport.h"

#include "device/LogUtil.h"

#include "platform/core/Log.h"

#include <algorithm>

using namespace http_withdrawal_detail;

// Doubles from one second and stops at thirty: failures 1 to 5 give 1000, 2000, 4000, 8000 and
// 16000 ms, and the sixth gives 32000, cut to 30000. The clamp keeps the shift between 0 and 5, so
// a count of 0 or a very large one is harmless.
std::chrono::milliseconds HttpWithdrawal::RetryDelay(int failedAttempts) {
    const int doublings = std::clamp(failedAttempts - 1, 0, 5);
    return std::min(std::chrono::milliseconds(1000) * (1 << doublings), std::chrono::milliseconds(30'000));
}

// The names also form the timer names, such as "RetryStartUp.config", so they must differ from
// each other; otherwise cancelling one step's retry would hit another's.
const char* HttpWithdrawal::StepName(StartUpStep step) {
    switch (step) {
    case StartUpStep::Login: return "login";
    case StartUpStep::Config: return "config";
    case StartUpStep::History: return "history";
    case StartUpStep::ActivityDays: return "activity days";
    case StartUpStep::DayTask: return "daytask";
    case StartUpStep::TierTable: return "tier table";
    }
    return "?";
}

bool HttpWithdrawal::StartUpComplete() const {
    return std::all_of(m_steps.begin(), m_steps.end(), [](const StepState& s) { return s.counted; });
}

// True only while a timer is running down, either for the whole sequence or for a single step. A
// request still in flight does not count as waiting.
bool HttpWithdrawal::StartUpWaitsForRetry() const {
    return m_sequenceRetryPending ||
           std::any_of(m_steps.begin(), m_steps.end(), [](const StepState& s) { return s.retryPending; });
}

// Runs server time, then login, then the follow-ups. A failure in either of the first two starts
// again from the server time, also when only the login failed.
void HttpWithdrawal::StartUpSequence() {
    if (m_startUpDone) return;
    // Cleared before the requests go out, so RetryNow leaves a running attempt alone.
    m_sequenceRetryPending = false;
    ++m_startUpAttempts;
    StartUpTime();
}

void HttpWithdrawal::StartUpTime() {
    zp::Ref<HttpWithdrawal> self(this);
    SendServertime(
        [self](std::int64_t) {
            if (self) self->StartUpLogin();
        },
        [self] {
            if (self) self->RetryStartUp("the server time");
        });
}

void HttpWithdrawal::StartUpLogin() {
    zp::Ref<HttpWithdrawal> self(this);
    SendLogin(
        0, std::nullopt, std::nullopt,
        [self](std::int32_t) {
            if (self) self->StartUpFollowUps();
        },
        [self] {
            if (self) self->RetryStartUp("the guest login");
        },
        [self] {
            // Counting goes through CountOnce, so a login repeated by a later attempt does not
            // raise HttpOK again.
            if (self) self->CountOnce(StartUpStep::Login);
        });
}

void HttpWithdrawal::StartUpFollowUps() {
    if (m_startUpDone) return;
    // Set before anything is sent: a second login answer then stops at the check above instead of
    // repeating the follow-ups. From here on each step retries by itself and the sequence does not
    // restart.
    m_startUpDone = true;
    m_failedStartUps = 0;
    SendStep(StartUpStep::Config);
    // This call, the update record and the activity day below are not steps: StartUpComplete does
    // not depend on them and StepAnswered does not retry them.
    GetIpinfo();
    // The update record for the board's update offer; the loading screen does not wait for
    // it, and without it no update is offered.
    getUpdateConfig();
    SendStep(StartUpStep::History);
    SendStep(StartUpStep::ActivityDays);
    SetUserActivityDay(-1);
    LogUtil::D("老接口的天数-》", "-1");
    SendStep(StartUpStep::DayTask);
    SendStep(StartUpStep::TierTable);
}

void HttpWithdrawal::RetryStartUp(const char* what) {
    ++m_failedStartUps;
    const std::chrono::milliseconds delay = RetryDelay(m_failedStartUps);
    zp::Log::Warning(std::string("HttpWithdrawal: ") + what + " failed; the start-up tries again in " +
                     std::to_string(delay.count()) + " ms");
    m_sequenceRetryPending = true;
    // Invoke takes seconds, so 2000 ms is passed as 2.0. RetryNow cancels the timer by this same
    // name.
    Invoke("RetryStartUp", static_cast<float>(delay.count()) / 1000.0f, [this] { StartUpSequence(); });
}

void HttpWithdrawal::CountOnce(StartUpStep step) {
    // The enum value is the index, so the values of StartUpStep must start at 0 and stay below the
    // size of m_steps.
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    // However many answers come for one request (a late one after its retry went out), the
    // loading screen hears of it once.
    if (state.counted) return;
    state.counted = true;
    ++HttpOK;
}

void HttpWithdrawal::SendStep(StartUpStep step) {
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    if (state.counted || state.inFlight) return;
    // Set before the request is made, so that an answer delivered during the call itself can clear
    // it in StepAnswered and is not overwritten afterwards.
    state.inFlight = true;
    state.retryPending = false;
    zp::Ref<HttpWithdrawal> self(this);
    auto answered = [self, step](bool ok) {
        if (self) self->StepAnswered(step, ok);
    };
    switch (step) {
    case StartUpStep::Login:
        // The login belongs to the sequence (server time first); it is never sent alone.
        state.inFlight = false;
        break;
    case StartUpStep::Config: RequestConfig(answered); break;
    case StartUpStep::History: RequestHistory(nullptr, answered); break;
    case StartUpStep::ActivityDays: RequestActivityDays(answered); break;
    case StartUpStep::DayTask: RequestDayTask(nullptr, answered); break;
    case StartUpStep::TierTable: RequestTierTable(answered); break;
    }
}

void HttpWithdrawal::StepAnswered(StartUpStep step, bool ok) {
    StepState& state = m_steps[static_cast<std::size_t>(step)];
    state.inFlight = false;
    if (ok) {
        state.failures = 0;
        CountOnce(step);
        return;
    }
    // A late failure after a success needs no retry, and a step that already has a timer must not
    // get a second one or have its delay doubled twice.
    if (state.counted || state.retryPending) return;
    ++state.failures;
    const std::chrono::milliseconds delay = RetryDelay(state.failures);
    zp::Log::Warning(std::string("HttpWithdrawal: the start-up's ") + StepName(step) +
                     " request failed; it is sent again in " + std::to_string(delay.count()) + " ms");
    state.retryPending = true;
    Invoke(std::string("RetryStartUp.") + StepName(step), static_cast<float>(delay.count()) / 1000.0f,
           [this, step] { SendStep(step); });
}

// Before the login has succeeded the whole sequence is restarted; afterwards only the steps with a
// pending timer are sent again. Requests in flight are left alone in both cases.
void HttpWithdrawal::RetryNow() {
    if (!m_startUpDone) {
        if (!m_sequenceRetryPending) return;
        // Without this the old timer would still fire and could start a second sequence beside
        // this one.
        CancelInvoke("RetryStartUp");
        m_failedStartUps = 0;
        StartUpSequence();
        return;
    }
    for (std::size_t i = 0; i < m_steps.size(); ++i) {
        StepState& state = m_steps[i];
        if (!state.retryPending) continue;
        const auto step = static_cast<StartUpStep>(i);
        CancelInvoke(std::string("RetryStartUp.") + StepName(step));
        // The next failure waits 1000 ms again instead of continuing the grown delay. SendStep
        // clears retryPending itself.
        state.failures = 0;
        SendStep(step);
    }
}
