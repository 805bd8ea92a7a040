// Every record the game reads from outside, decoded from JSON with zp::json::FromJson. The
// first byte of the input picks the record, the rest is the JSON text. A record that decodes
// must write out and read back to the same text (the cache and the save rely on that), and a
// configuration wrapper's "value" text is decoded into its record as the client does.
#include "FuzzSupport.h"

#include "backend/BackendRecords.h"
#include "backend/ConfigInfo.h"
#include "backend/TaskRecords.h"
#include "backend/UpdateConfig.h"
#include "platform/json/JsonRecord.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

template <class T>
struct IsWrapper : std::false_type {};
template <class T>
struct IsWrapper<ConfigWrapper<T>> : std::true_type {};

// Decoded, written, read back and written again: both texts must agree.
template <class T>
void CheckRoundTrip(const T& record) {
    const std::string once = zp::json::ToJsonText(record);
    T again{};
    if (!zp::json::FromJsonText(once, again)) fuzz::Fail("a decoded record does not read back from its own text");
    if (zp::json::ToJsonText(again) != once) fuzz::Fail("a decoded record changes when written and read again");
}

template <class T>
void DecodeText(std::string_view text) {
    T record{};
    if (!zp::json::FromJsonText(text, record)) return;
    CheckRoundTrip(record);
    if constexpr (IsWrapper<T>::value) {
        decltype(record.data) inner{};
        if (zp::json::FromJsonText(record.value, inner)) CheckRoundTrip(inner);
    }
    if constexpr (std::is_same_v<T, ConfigModel>) {
        // "update" carries an UpdateConfig text, "daytask" an EveryTask text.
        DecodeText<UpdateConfig>(record.value);
        DecodeText<EveryTask>(record.value);
    }
}

using Decoder = void (*)(std::string_view);

// The seeds in corpus/fuzz_answer_records/ name their record by its place here: add new
// records at the end.
constexpr Decoder kDecoders[] = {
    // ConfigInfo.h: the remote configuration (also read back from its cache).
    &DecodeText<ConfigInfo>,
    &DecodeText<Channel>,
    &DecodeText<push_Channel>,
    &DecodeText<section>,
    &DecodeText<Probability>,
    // UpdateConfig.h
    &DecodeText<UpdateConfig>,
    // TaskRecords.h
    &DecodeText<TaskInfo>,
    &DecodeText<ProgressTaskInfo>,
    &DecodeText<WithDrawResponseData>,
    &DecodeText<Withdrawal>,
    // BackendRecords.h: the answers.
    &DecodeText<Servertime>,
    &DecodeText<LoginModel>,
    &DecodeText<ProgressInfo>,
    &DecodeText<ConfigDataInfo>,
    &DecodeText<ProgressDataInfo>,
    &DecodeText<ProgressTaskDataInfo>,
    &DecodeText<AppConfigDataInfo>,
    &DecodeText<AppConfigInfo>,
    &DecodeText<ConfigModel>,
    &DecodeText<Ipdata>,
    &DecodeText<ActivityDays>,
    &DecodeText<DayTask>,
    &DecodeText<DayTaskCompletion>,
    &DecodeText<Tasks>,
    &DecodeText<EveryTask>,
    &DecodeText<Amount>,
    &DecodeText<WithdrawInfo>,
    &DecodeText<WithDrawResponse>,
    &DecodeText<ActivityModel>,
    &DecodeText<UserDataModel<std::vector<GetUserDataModelKV>>>,
    &DecodeText<UploadWithdrawal>,
    &DecodeText<ResetUser>,
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    constexpr std::size_t kCount = sizeof kDecoders / sizeof kDecoders[0];
    kDecoders[data[0] % kCount](fuzz::Text(data + 1, size - 1));
    return 0;
}
