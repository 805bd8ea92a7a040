/*
 * Obtains a WeChat authorisation code in two steps: AskPlayer settles consent, then FetchCode
 * sends the HTTP request and checks the answer. The asking thread sleeps on a PendingAnswer that
 * either the presenter's callback or Shutdown can complete. One mutex guards the presenter, the
 * open question and the changeable options, and it is released before the presenter or the network
 * is called. The shutdown flag is atomic, so a running request can test it without that mutex.
 */
#include "platform/sdk/DesktopWeChat.h"

#include "platform/core/Log.h"
#include "platform/net/BlockingHttp.h"
#include "platform/net/Crypto.h"
#include "platform/store/FileIO.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <utility>

namespace zp::sdk {
namespace {

constexpr std::size_t kKeyBytes = 16;
constexpr std::size_t kMaxCodeLength = 512;

// Accepts exactly 32 characters, two for each of the 16 key bytes, and only lower-case hex digits;
// "AB" in an otherwise good key makes it invalid.
bool IsHexKey(const std::string& text) {
    return text.size() == 2 * kKeyBytes &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) && !std::isupper(c); });
}

// A code goes into the game's next URL and log lines: only the characters a code is made of.
bool IsPlausibleCode(const std::string& code) {
    return !code.empty() && code.size() <= kMaxCodeLength && std::all_of(code.begin(), code.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

// Text from outside for one log line: no line breaks, not too long.
std::string ForLog(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    // At most 123 characters come out: the first 120 and the dots.
    if (text.size() > 120) text = text.substr(0, 120) + "...";
    return text;
}

} // namespace

// Shared by the waiting thread, the presenter's callback and Shutdown. Shared ownership keeps it
// alive for a callback that comes after the wait has ended.
struct DesktopWeChat::PendingAnswer {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<bool> approved;

    // The first answer counts.
    void Give(bool value) {
        {
            std::lock_guard lock(mutex);
            if (approved) return;
            approved = value;
        }
        changed.notify_all();
    }
};

DesktopWeChat::DesktopWeChat(Options options) : m_options(std::move(options)) {}

DesktopWeChat::~DesktopWeChat() { Shutdown(); }

void DesktopWeChat::SetPresenter(std::shared_ptr<WxAuthPresenter> presenter) {
    std::lock_guard lock(m_mutex);
    m_presenter = std::move(presenter);
}

void DesktopWeChat::SetApiUrl(std::string apiUrl) {
    std::lock_guard lock(m_mutex);
    m_options.apiUrl = std::move(apiUrl);
}

void DesktopWeChat::Shutdown() {
    std::shared_ptr<PendingAnswer> pending;
    {
        std::lock_guard lock(m_mutex);
        // The flag is set and the open question read under the mutex AskPlayer uses to test the
        // flag and register its question. So either AskPlayer sees the shutdown, or this sees the
        // question and can wake it.
        m_shutdown = true;
        pending = m_pending;
    }
    // Given after m_mutex is released, so the two mutexes are never held together.
    if (pending) pending->Give(false);
}

std::optional<std::string> DesktopWeChat::Authorize() {
    if (m_shutdown) return std::nullopt;
    if (!AskPlayer()) {
        Log::Info("WeChat: the player did not allow the game their WeChat identity");
        return std::nullopt;
    }
    return FetchCode();
}

bool DesktopWeChat::AskPlayer() {
    std::shared_ptr<WxAuthPresenter> presenter;
    auto pending = std::make_shared<PendingAnswer>();
    {
        std::lock_guard lock(m_mutex);
        if (m_shutdown) return false;
        presenter = m_presenter;
        if (!presenter) return m_options.unattended == Decision::Approve;
        m_pending = pending;
    }
    // Called without m_mutex held. The presenter may even answer before this returns: the wait
    // below tests for an answer before it sleeps. The callback captures only the shared answer,
    // not this object.
    presenter->PresentWxAuthorization(m_options.request, [pending](bool approved) { pending->Give(approved); });
    bool approved = false;
    {
        std::unique_lock lock(pending->mutex);
        pending->changed.wait(lock, [&] { return pending->approved.has_value(); });
        approved = *pending->approved;
    }
    std::lock_guard lock(m_mutex);
    // A second Authorize may have put its own question here meanwhile; that one must stay
    // reachable for Shutdown.
    if (m_pending == pending) m_pending.reset();
    // An approval that comes in just as the game ends still counts as a refusal.
    return approved && !m_shutdown;
}

std::optional<std::string> DesktopWeChat::FetchCode() {
    std::string url, user;
    {
        std::lock_guard lock(m_mutex);
        url = m_options.apiUrl;
        // The key is loaded on first need and then kept in the options, so later calls use the
        // same user even if the file could not be written. If no key could be made it stays empty,
        // and the next call tries again.
        if (m_options.userKey.empty() && !m_options.userFile.empty()) {
            m_options.userKey = LoadOrCreateUserKey(m_options.userFile);
        }
        user = m_options.userKey;
    }
    if (user.empty()) {
        Log::Warning("WeChat: this desktop has no WeChat user; no authorisation code");
        return std::nullopt;
    }
    if (url.empty()) {
        Log::Warning("WeChat: no WeChat API address is set; no authorisation code");
        return std::nullopt;
    }
    if (url.back() != '/') url += '/';
    url += "sns/desktop/authorize?appid=" + EscapeQueryValue(m_options.appId) + "&user=" + EscapeQueryValue(user);

    net::HttpRequest request = net::HttpRequest::Get(std::move(url));
    request.connectTimeout = m_options.timeout;
    request.totalTimeout = m_options.timeout;
    net::HttpClientOptions http;
    http.caBundlePath = m_options.caBundlePath;
    // An answer of a few dozen bytes; anything large is not the stand-in speaking.
    http.maxResponseBytes = 64 * 1024;
    // Counted before sending, so failed and abandoned requests are included.
    ++m_requestsSent;
    const net::HttpResponse response = net::FetchBlocking(std::move(request), http, [this] { return m_shutdown.load(); });
    // Tested before the response, so a request cut off by the shutdown is not logged as a failure.
    if (m_shutdown) return std::nullopt;
    if (!response.Completed() || response.status != 200) {
        Log::Warning("WeChat: the authorisation code could not be had: " +
                     (response.Completed() ? ForLog(response.ErrorText()) + " (status " + std::to_string(response.status) + ")"
                                           : ForLog(response.ErrorText())));
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object
    // and so ends in the branch below.
    const nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    if (!answer.is_object()) {
        Log::Warning("WeChat: the authorisation answer is not a JSON object; no code");
        return std::nullopt;
    }
    if (const auto it = answer.find("code"); it != answer.end() && it->is_string()) {
        std::string code = it->get<std::string>();
        if (!IsPlausibleCode(code)) {
            Log::Warning("WeChat: the authorisation answer holds a code that cannot be one; no code");
            return std::nullopt;
        }
        // Shows at most half of the code: 4 characters of a 32-character one, 3 of a 6-character
        // one, none of a single character.
        Log::Info("WeChat: authorisation code " + code.substr(0, std::min<std::size_t>(4, code.size() / 2)) + "... issued");
        return code;
    }
    // The message is used only beside an integer errcode: errcode 5 with errmsg "no" is logged as
    // "errcode 5 (no)".
    std::string why = "no code in the answer";
    if (const auto it = answer.find("errcode"); it != answer.end() && it->is_number_integer()) {
        why = "errcode " + std::to_string(it->get<long long>());
        if (const auto msg = answer.find("errmsg"); msg != answer.end() && msg->is_string()) {
            why += " (" + ForLog(msg->get<std::string>()) + ")";
        }
    }
    Log::Warning("WeChat: the authorisation was refused: " + why);
    return std::nullopt;
}

std::string DesktopWeChat::EscapeQueryValue(const std::string& value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Bytes are taken as unsigned so that those from 0x80 up give valid indexes into kHex. For
    // example '/' is 0x2F, whose halves 2 and 15 give "%2F".
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string DesktopWeChat::LoadOrCreateUserKey(const std::filesystem::path& file) {
    if (FileExists(file)) {
        if (const std::optional<std::string> text = ReadTextFile(file)) {
            // The file is written with a line end, which has to come off before the length check.
            std::string key = *text;
            while (!key.empty() && std::isspace(static_cast<unsigned char>(key.back()))) key.pop_back();
            if (IsHexKey(key)) return key;
        }
        // Reached for an unreadable file as well as for one with a malformed key; the new key is
        // then written to the same path.
        Log::Warning("WeChat: the WeChat user file " + file.filename().string() +
                     " holds no user; this desktop gets a new WeChat user");
    }
    const net::CryptoResult bytes = net::Crypto::RandomBytes(kKeyBytes);
    if (!bytes) {
        Log::Error("WeChat: no secure random source for the WeChat user: " + bytes.error);
        return {};
    }
    const std::string key = net::Crypto::ToHex(*bytes.value);
    if (!AtomicWriteFile(file, key + "\n")) {
        Log::Warning("WeChat: the WeChat user could not be kept in " + file.filename().string() +
                     "; it lasts for this run only");
    }
    return key;
}

} // namespace zp::sdk
