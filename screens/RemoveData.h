// The "remove all my data" confirmation of the settings panel, and the two ways data goes:
//   the local wipe  every stored preference deleted and a fresh board record saved, so that
//                   the next start is a first launch;
//   GetDelete       the account removed on the backend too: a DELETE to the tools service,
//                   then the backend's user reset, then the local wipe and quit.
// "Btn_RemoveYes" runs GetDelete: a player who removes their data expects it gone from the
// backend as well. When the backend cannot be reached the player is told and nothing is
// wiped, so that they can try again; "Btn_RemoveNo" hides the dialog.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Object.h"
#include "platform/json/JsonRecord.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace zp {
class Node;
}

// The tools service's answer envelope.
template <class T>
struct BaseModel {
    std::string msg;
    std::int32_t code = 0;
    T data{};

    template <class V>
    void Fields(V& v) {
        v("msg", msg);
        v("code", code);
        v("data", data);
    }
};

class RemoveData : public zp::Component {
public:
    static constexpr std::string_view URL_DELETE = "/lw/single-user/delete";
    // Seconds between the wipe and the quit, once the backend has removed the account.
    static constexpr float kQuitDelay = 0.5f;

    // "Image/Btn_RemoveYes" and "Image/Btn_RemoveNo" under the dialog node; wired when the
    // node first becomes active.
    zp::Ref<zp::Node> Btn_RemoveYes, Btn_RemoveNo;

    template <class T>
    using DeleteBack = std::function<void(bool ok, const T* answer)>;
    using Decrypt = std::function<std::optional<std::string>(const std::string&)>;

    void Awake() override;

    // The account removed on the backend, then the local wipe and quit. A failure on the way
    // tells the player and keeps every piece of data.
    void GetDelete();
    // Whether a removal is under way (the confirmation ignores further taps meanwhile).
    bool Busy() const { return m_busy; }

    // The tools service's full address of a path (an address with "http" in it stays).
    std::string checkUrl(std::string_view url) const;
    static std::string checkUrl(std::string_view url, std::string_view base);

    // A DELETE to checkUrl(url) with the stored cookie; an answer's Set-Cookie becomes the
    // stored cookie. T is the answer's text (std::string) or a record, read from the body
    // (after `decryptFunc`, when given) as it stands or inside BaseModel<T> (`needWrap`,
    // code 200 for success). Anything else, a status other than 200 among it, calls back
    // (false, null). The callback runs on the frame loop, unless the component is gone.
    template <class T>
    void DELETE(std::string url, DeleteBack<T> callBack, Decrypt decryptFunc, bool needWrap);

    // Every stored preference deleted, a fresh board record saved (level 1, no balls, no
    // score), and the board told that its save is not to be written over.
    static void WipeLocal();

private:
    void Confirm();
    void Failed(const std::string& why);
    void SendDelete(std::string url, std::function<void(bool ok, std::string body)> answered);

    bool m_wired = false;
    bool m_busy = false;
};

template <class T>
void RemoveData::DELETE(std::string url, DeleteBack<T> callBack, Decrypt decryptFunc, bool needWrap) {
    SendDelete(std::move(url), [callBack = std::move(callBack), decryptFunc = std::move(decryptFunc),
                                needWrap](bool ok, std::string body) {
        if (!callBack) return;
        if (!ok) return callBack(false, nullptr);
        if (decryptFunc) {
            std::optional<std::string> plain = decryptFunc(body);
            if (!plain) return callBack(false, nullptr);
            body = std::move(*plain);
        }
        if constexpr (std::is_same_v<T, std::string>) {
            callBack(true, &body);
        } else if (!needWrap) {
            T record{};
            if (!zp::json::FromJsonText(body, record)) return callBack(false, nullptr);
            callBack(true, &record);
        } else {
            BaseModel<T> envelope;
            if (!zp::json::FromJsonText(body, envelope) || envelope.code != 200) return callBack(false, nullptr);
            callBack(true, &envelope.data);
        }
    });
}
