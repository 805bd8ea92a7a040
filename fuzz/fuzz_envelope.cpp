// The backend's answer envelope: arbitrary answer bodies through DecodeAnswer, once as they
// come off the wire (Base64 cipher text) and once encrypted first, so that the fuzz input
// reaches the UTF-8 check, the JSON parser and the envelope records. The deciphered text
// also goes through the token redaction the request log applies.
#include "FuzzSupport.h"

#include "backend/AesCbcUtil.h"
#include "backend/BackendRecords.h"
#include "backend/BaseModelNew.h"
#include "backend/BuildConfig.h"
#include "backend/RequestText.h"
#include "backend/UpdateConfig.h"
#include "platform/json/JsonText.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Throwaway cipher settings of the shapes a build uses.
constexpr const char* kPayloadKey = "00112233445566ff";
constexpr const char* kIv = "1234567890123456";
constexpr const char* kFallbackKey = "Fuzz0Fallback0Ky";

using UserData = UserDataModel<std::vector<GetUserDataModelKV>>;

bool IsTokenKey(std::string_view key) {
    if (key.size() < 5) return false;
    std::string tail(key.substr(key.size() - 5));
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == "token";
}

void CheckNoTokenLeft(const zp::json::Json& value) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (IsTokenKey(it.key())) {
                if (it.value() != "***") fuzz::Fail("a token value survived the redaction");
            } else {
                CheckNoTokenLeft(it.value());
            }
        }
    } else if (value.is_array()) {
        for (const auto& element : value) CheckNoTokenLeft(element);
    }
}

// The request log shows answers only after this redaction. For JSON the result must still be
// JSON, with every value under a "...token" key replaced.
void Redact(std::string_view text) {
    const std::string redacted = RequestText::RedactTokens(text);
    zp::json::Json original;
    if (!zp::json::ParseJsonText(text, original)) return;
    zp::json::Json json;
    if (!zp::json::ParseJsonText(redacted, json)) fuzz::Fail("redacted JSON is no longer JSON");
    CheckNoTokenLeft(json);
}

// Every payload type the backend client decodes answers into.
void DecodeAsEveryAnswer(std::string_view body, const char* key) {
    DecodeAnswer<Servertime>(body, key);
    DecodeAnswer<ConfigDataInfo>(body, key);
    DecodeAnswer<ProgressDataInfo>(body, key);
    DecodeAnswer<ProgressTaskDataInfo>(body, key);
    DecodeAnswer<ConfigModel>(body, key);
    DecodeAnswer<AppConfigInfo>(body, key);
    DecodeAnswer<Ipdata>(body, key);
    DecodeAnswer<UploadWithdrawal>(body, key);
    DecodeAnswer<WithDrawResponse>(body, key);
    DecodeAnswer<ActivityDays>(body, key);
    DecodeAnswer<UserData>(body, key);
    DecodeAnswer<ResetUser>(body, key);
    DecodeAnswer<zp::json::Json>(body, key);
    DecodedAnswer<LoginModel> login = DecodeAnswer<LoginModel>(body, key);
    if (!login.plainText.empty()) Redact(login.plainText);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Prepare();
    BuildConfig settings = BuildConfig::Defaults();
    settings.Set(BuildConfig::Key::AesKey, kPayloadKey);
    settings.Set(BuildConfig::Key::AesIv, kIv);
    settings.Set(BuildConfig::Key::FallbackKey, kFallbackKey);
    BuildConfig::SetCurrent(settings);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);

    // As the wire delivers it.
    DecodeAsEveryAnswer(text, kPayloadKey);
    Redact(text);

    // Encrypted first, so the input itself is the deciphered text. The cipher must give back
    // exactly the UTF-8 texts and refuse everything else.
    for (const char* key : {kPayloadKey, static_cast<const char*>(nullptr)}) {
        const zp::net::CryptoResult cipher =
            key ? AesCbcUtil::Encrypt(text, std::string_view(key)) : AesCbcUtil::Encrypt(text);
        if (!cipher) fuzz::Fail("encrypting with a good key failed");
        const zp::net::CryptoResult plain =
            key ? AesCbcUtil::Decipher(*cipher, std::string_view(key)) : AesCbcUtil::Decipher(*cipher);
        if (AesCbcUtil::IsValidUtf8(text)) {
            if (!plain || *plain != text) fuzz::Fail("a UTF-8 text did not survive encrypt and decipher");
        } else if (plain) {
            fuzz::Fail("deciphering accepted text that is not UTF-8");
        }
        if (key) {
            DecodeAsEveryAnswer(*cipher, key);
        } else {
            DecodeAnswer<LoginModel>(*cipher);
        }
    }
    return 0;
}
