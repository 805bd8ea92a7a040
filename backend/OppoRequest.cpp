/*
 * Fills the activation record, encrypts the device's IMEI for it and signs the finished body. A
 * failed encryption leaves its reason in m_problem instead of throwing, so a caller checks Ready()
 * before sending. The caller then writes the record as JSON and passes exactly that text to
 * getMd5, which adds the record's own timestamp and salt; changing the record in between would
 * make body and signature disagree.
 */
#include "backend/OppoRequest.h"

#include "backend/BuildConfig.h"
#include "backend/HttpConstant.h"
#include "device/LogUtil.h"
#include "device/TimeUtils.h"

namespace {

constexpr const char* kTag = "OppoRequest";

} // namespace

OppoRequest::OppoRequest(std::string_view deviceImei)
    : pkg(std::string(HttpConstant::APPLICATION_ID)),
      timestamp(TimeUtils::GetCurrentTimeUnix()),
      salt(BuildConfig::Current().Text(BuildConfig::Key::OppoSalt)) {
    zp::net::CryptoResult cipher = Encrypt(deviceImei, KEY());
    if (cipher) imei = *cipher;
    else m_problem = cipher.error;
}

std::string OppoRequest::KEY() { return BuildConfig::Current().Text(BuildConfig::Key::OppoKey); }

zp::net::CryptoResult OppoRequest::Encrypt(std::string_view content, std::string_view keyBase64) {
    const zp::net::CryptoResult key = zp::net::Crypto::Base64Decode(keyBase64);
    if (!key || key->size() != zp::net::Crypto::kAesKeySize) {
        return zp::net::CryptoResult::Failure("the OPPO key is not the Base64 text of 16 bytes");
    }
    zp::net::CryptoResult cipher = zp::net::Crypto::AesEcbEncrypt(content, *key);
    if (!cipher) return cipher;
    return zp::net::CryptoResult::Success(zp::net::Crypto::Base64Encode(*cipher));
}

std::string OppoRequest::Md5Sum(std::string_view text) {
    const zp::net::CryptoResult hex = zp::net::Crypto::Md5Hex(text);
    if (!hex) {
        LogUtil::Error(kTag, "no MD5: " + hex.error);
        return {};
    }
    std::string sum = *hex;
    // Restores leading zeros: 31 digits get one "0" in front.
    if (sum.size() < 32) sum.insert(0, 32 - sum.size(), '0');
    return sum;
}

std::string OppoRequest::getMd5(std::string_view body) const {
    std::string text;
    // 20 characters hold the longest 64-bit decimal, sign included.
    text.reserve(body.size() + 20 + (salt ? salt->size() : 0));
    text.append(body).append(std::to_string(timestamp));
    if (salt) text.append(*salt);
    return Md5Sum(text);
}
