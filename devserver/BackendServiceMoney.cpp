// The money paths: asking for a withdrawal, the withdrawal history (paying what fell due
// first), and the active days the withdrawal rules count.
#include "devserver/BackendServiceInternal.h"

namespace zp::devserver {

using detail::Clamp32;
using detail::DecodeRecord;
using detail::Fit;
using detail::Yuan;

namespace {

// Turns a stored withdrawal into the client's record. Ids and times are clamped to 32 bits, and
// cents become yuan: 1050 goes out as 10.5. The current value is the balance after this
// withdrawal, not the user's balance today.
WithDrawResponseData ToResponseData(const WithdrawalRecord& record) {
    WithDrawResponseData data;
    data.id = Clamp32(record.id);
    data.created_at = Clamp32(record.createdAt);
    data.updated_at = Clamp32(record.updatedAt);
    data.uid = Clamp32(record.userId);
    data.app_id = record.appId;
    data.current_value = Yuan(record.balanceAfterCents);
    data.rv_count = record.rvCount;
    data.wd_type = record.wdType;
    data.withdraw_value = Yuan(record.amountCents);
    data.status = record.status;
    data.cheat_status = 0;
    return data;
}

} // namespace

// Checks the request, then the user and openid, and leaves the decision on the money to storage
// and the withdrawal rules. Nothing is recorded before RequestWithdrawal is called.
HttpReply BackendService::SetWithdraw(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<UploadWithdrawal> request = DecodeRecord<UploadWithdrawal>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->wd_type != WithdrawalRules::kTierType && request->wd_type != WithdrawalRules::kProgressType) {
        return Refuse(ctx, AnswerCode::BadRequest, "unknown withdrawal type " + std::to_string(request->wd_type));
    }
    // A missing amount and one that ToCents does not take both end as an empty optional, so one
    // test below covers them.
    std::optional<std::int64_t> cents =
        request->withdraw_value ? WithdrawalRules::ToCents(*request->withdraw_value) : std::nullopt;
    // The second half catches zero, which is a number but nothing to withdraw.
    if (!cents || *cents <= 0) return Refuse(ctx, AnswerCode::BadRequest, "the amount must be positive");
    if (!Fit({&request->openid})) return Refuse(ctx, AnswerCode::BadRequest, "the openid is too long");
    // Starts as NoSuchUser because an id of 0 or less skips the lookup and leaves this value in
    // place; the answer is then "unknown user" and not a storage failure.
    StoreStatus found = StoreStatus::NoSuchUser;
    std::optional<UserRecord> user =
        request->user_id > 0 ? m_storage.FindUser(request->user_id, ctx.appId, &found) : std::nullopt;
    if (!user) {
        return found == StoreStatus::Failed ? Refuse(ctx, AnswerCode::Failed, "storage failure")
                                            : Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    }
    // A request that names a WeChat account must name the user's own.
    if (!request->openid.empty() && request->openid != user->openid) {
        return Refuse(ctx, AnswerCode::Refused, "the openid is not the user's");
    }

    // The rules run as a callback, judging the context that storage hands them for this user. The
    // amount goes in as whole cents, so no rounding of doubles enters the check.
    WithdrawalResult result = m_storage.RequestWithdrawal(
        request->user_id, ctx.appId, request->wd_type, *cents, Now(),
        [this](const WithdrawalContext& context) { return m_rules.Check(context); });
    switch (result.status) {
    case StoreStatus::Ok:
        break;
    case StoreStatus::NoSuchUser:
        return Refuse(ctx, AnswerCode::UnknownUser, "unknown user");
    case StoreStatus::Refused:
        // The text of the refusal is passed on to the client as it is.
        return Refuse(ctx, AnswerCode::Conflict, result.refusal);
    case StoreStatus::Failed:
        return Refuse(ctx, AnswerCode::Failed, "storage failure");
    }
    // The answer echoes the request, but with the amount as recorded and the user's own openid,
    // which is filled in even when the request left it empty.
    UploadWithdrawal answer = *request;
    answer.withdraw_value = Yuan(result.record.amountCents);
    answer.openid = user->openid;
    return Sealed(AnswerCode::Ok, "success", answer);
}

// Lists a user's withdrawals of the requested type, whole or one page at a time.
HttpReply BackendService::GetWithdraw(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<WithDrawResponse> request = DecodeRecord<WithDrawResponse>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (request->wd_type < 0) return Refuse(ctx, AnswerCode::BadRequest, "the withdrawal type is negative");
    if (request->page < 0 || request->page_size < 0 || request->page_size > 1000) {
        return Refuse(ctx, AnswerCode::BadRequest, "page and page_size must be within 0 and 1000");
    }
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    // Must come before the history is read, or withdrawals that have just fallen due would still
    // be listed as unpaid.
    PayDueNow();
    std::optional<std::vector<WithdrawalRecord>> records = m_storage.Withdrawals(request->user_id, request->wd_type);
    if (!records) return Refuse(ctx, AnswerCode::Failed, "storage failure");

    // With a page size of 0 these bounds stay as they are and the whole list is returned.
    std::size_t first = 0;
    std::size_t end = records->size();
    if (request->page_size > 0) {
        // Pages count from 1; 0 asks for the first.
        const std::size_t size = static_cast<std::size_t>(request->page_size);
        // With 25 records and a page size of 10, page 3 gives first 20 and end 25, the last five.
        // Page 4 would start at 30, is cut to 25 and gives an empty list. Raising the page to at
        // least 1 before subtracting keeps page 0 from becoming a huge unsigned number.
        first = std::min(end, static_cast<std::size_t>(std::max(request->page, 1) - 1) * size);
        end = std::min(end, first + size);
    }
    WithDrawResponse answer = *request;
    // Request and answer share one record type, so entries the client may have sent are dropped
    // before the real ones are added.
    answer.GetUserWithdrawResp.clear();
    for (std::size_t i = first; i < end; ++i) answer.GetUserWithdrawResp.push_back(ToResponseData((*records)[i]));
    return Sealed(AnswerCode::Ok, "success", answer);
}

// Marks today as an active day of the user and answers with the resulting count. Only the user id
// is taken from the request.
HttpReply BackendService::SetActivity(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ActivityModel> request = DecodeRecord<ActivityModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    // The server's own date (as far as --advance-days moved it): the client's day count is
    // not trusted.
    std::optional<std::string> today = m_storage.Today(LocalDate(Now()));
    // Without a date no day is added; both failures end in the one answer below.
    std::optional<int> days = today ? m_storage.AddActiveDay(request->user_id, *today) : std::nullopt;
    if (!days) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    ActivityDays answer;
    answer.days = *days;
    return Sealed(AnswerCode::Ok, "success", answer);
}

// Reads the same count as SetActivity but adds no day, so asking for it does not make a user
// active.
HttpReply BackendService::GetActivity(const Context& ctx, const json::Json& root) {
    std::string why;
    std::optional<ActivityModel> request = DecodeRecord<ActivityModel>(root, &why);
    if (!request) return Refuse(ctx, AnswerCode::BadRequest, why);
    if (auto refused = CheckUser(ctx, request->user_id)) return *refused;
    std::optional<int> days = m_storage.ActiveDays(request->user_id);
    // The optional keeps a storage failure apart from a true count of 0 days.
    if (!days) return Refuse(ctx, AnswerCode::Failed, "storage failure");
    ActivityDays answer;
    answer.days = *days;
    return Sealed(AnswerCode::Ok, "success", answer);
}

} // namespace zp::devserver
