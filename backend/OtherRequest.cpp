/*
 * Builds the START_APP report with a single action; the account and action set are read from the
 * build settings at construction, while action type and stay length keep their records' defaults.
 */
#include "backend/OtherRequest.h"

#include "backend/BuildConfig.h"
#include "backend/OppoRequest.h"

OtherRequest::OtherRequest(std::string_view deviceImei, std::int64_t actionTime)
    : account_id(BuildConfig::Current().Text(BuildConfig::Key::TencentAccountId)),
      user_action_set_id(BuildConfig::Current().Text(BuildConfig::Key::TencentActionSetId)) {
    ActionRequest action;
    action.action_time = actionTime;
    action.user_id.hash_imei = Md5Sum(deviceImei);
    actions.push_back(std::move(action));
}

// One digest text for both reports.
std::string OtherRequest::Md5Sum(std::string_view text) { return OppoRequest::Md5Sum(text); }
