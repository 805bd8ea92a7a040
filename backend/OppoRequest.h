// The activation report for the OPPO ad platform: the record sent as the JSON body (keys in
// field order, absent texts as null), the IMEI cipher and the MD5 signature of the body.
#pragma once

#include "platform/net/Crypto.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct OppoRequest {
    std::int32_t appType = 0;
    std::int32_t dataType = 1;
    std::int32_t channerl = 1;
    std::optional<std::string> imei;  // encrypted with KEY, Base64
    std::optional<std::string> android;
    std::optional<std::string> oaid;
    std::optional<std::string> pkg;
    std::int64_t timestamp = 0;  // UTC milliseconds
    std::optional<std::string> salt;

    template <class V>
    void Fields(V& v) {
        v("appType", appType);
        v("dataType", dataType);
        v("channerl", channerl);
        v("imei", imei);
        v("android", android);
        v("oaid", oaid);
        v("pkg", pkg);
        v("timestamp", timestamp);
        v("salt", salt);
    }

    // An empty record, for reading one back.
    OppoRequest() = default;
    // The report of this device: the package name, the signing salt of the build settings,
    // the current time (the running runtime's clock) and `deviceImei` encrypted with KEY.
    // When the key is unusable `imei` stays null and Ready() is false.
    explicit OppoRequest(std::string_view deviceImei);

    // Whether the IMEI could be encrypted; Problem() says why not (never quoting the key).
    bool Ready() const { return m_problem.empty(); }
    const std::string& Problem() const { return m_problem; }

    // The IMEI key of the build settings: Base64 text of 16 bytes.
    static std::string KEY();

    // AES-128-ECB with PKCS#7 over the UTF-8 bytes of `content`, key = the Base64-decoded
    // `keyBase64` (which must give exactly 16 bytes); the result as standard Base64.
    static zp::net::CryptoResult Encrypt(std::string_view content, std::string_view keyBase64);

    // MD5 of the bytes as 32 lower-case hex digits; empty (logged) when MD5 is unavailable.
    static std::string Md5Sum(std::string_view text);

    // The signature header: Md5Sum of the body, the timestamp in decimal and the salt.
    std::string getMd5(std::string_view body) const;

private:
    std::string m_problem;
};
