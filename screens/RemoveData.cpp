/*
 * Walks the player through erasing their data as a chain of asynchronous steps: a DELETE request,
 * the backend's reset, the local wipe, then a delayed quit. Each step starts from the success
 * callback of the one before, so the local wipe comes last and an earlier failure ends in Failed
 * without it. m_busy is raised when the chain starts and lowered only by Failed; after a success
 * it stays up until the quit. The callbacks hold a zp::Ref to the component and test it first,
 * because the dialog may be gone when an answer arrives.
 */
#include "screens/RemoveData.h"

#include "backend/HttpDataManager.h"
#include "backend/HttpWithdrawal.h"
#include "board/Config.h"
#include "device/LogUtil.h"
#include "device/SdkAll.h"
#include "shell/views/LogicTips.h"
#include "state/DataManager.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/net/HttpSystem.h"
#include "platform/store/PlayerPrefs.h"
#include "platform/ui/Button.h"

namespace {

constexpr const char* kTag = "RemoveData";
constexpr const char* kFailedTip = "删除失败，请检查网络后重试";


// A null node and a node without a Button end the same way: the error is logged, and the caller
// can go on to wire the other button.
void WireButton(zp::Node* node, std::function<void()> action) {
    zp::Button* button = node ? node->GetComponent<zp::Button>() : nullptr;
    if (!button) {
        LogUtil::Error(kTag, "the dialog's button is missing");
        return;
    }
    button->onClick.AddListener(std::move(action));
}

} // namespace

void RemoveData::Awake() {
    // A second pass would add the listeners again and run each action twice per tap.
    if (m_wired) return;
    m_wired = true;
    zp::Node* node = GetNode();
    // References that are already set are kept; the path lookup fills only the empty ones.
    if (!Btn_RemoveYes) Btn_RemoveYes = node->FindChild("Image/Btn_RemoveYes");
    if (!Btn_RemoveNo) Btn_RemoveNo = node->FindChild("Image/Btn_RemoveNo");
    const zp::Ref<RemoveData> self(this);
    WireButton(Btn_RemoveYes.Get(), [self] {
        if (self) self->Confirm();
    });
    WireButton(Btn_RemoveNo.Get(), [self] {
        if (self && !self->m_busy) self->GetNode()->SetActive(false);
    });
}

void RemoveData::Confirm() {
    if (m_busy) return;
    GetDelete();
}

std::string RemoveData::checkUrl(std::string_view url, std::string_view base) {
    if (url.find("http") != std::string_view::npos) return std::string(url);
    // One slash is taken off the path and one is added to the base if it lacks it, so
    // "/lw/single-user/delete" joins cleanly to a base with or without a trailing slash. An empty
    // base yields "/lw/single-user/delete" again, which SendDelete refuses.
    if (!url.empty() && url.front() == '/') url.remove_prefix(1);
    std::string full(base);
    if (full.empty() || full.back() != '/') full += '/';
    return full + std::string(url);
}

std::string RemoveData::checkUrl(std::string_view url) const {
    const SdkAll* sdk = SdkAll::Instance();
    return checkUrl(url, sdk ? sdk->BaseUrl() : std::string());
}

void RemoveData::SendDelete(std::string url, std::function<void(bool ok, std::string body)> answered) {
    zp::net::HttpSystem* http = zp::net::HttpSystem::Find(GetRuntime());
    const std::string address = checkUrl(url);
    // rfind with position 0 matches only at the start, so this tests for a prefix. A path that
    // found no base still begins with "/" and stops here. The answer is then given before
    // SendDelete returns, not later from the network.
    if (!http || address.rfind("http", 0) != 0) {
        LogUtil::Error(kTag, "no network client or no tools address for the removal");
        answered(false, {});
        return;
    }
    zp::net::HttpRequest request = zp::net::HttpRequest::Delete(address);
    const std::string cookie = HttpDataManager::getCookie();
    // The tools service reads its session from this request header.
    if (!cookie.empty()) request.Header("Set-Cookie", cookie);
    const zp::Ref<RemoveData> self(this);
    http->Client().Start(std::move(request), [self, answered = std::move(answered)](zp::net::HttpResponse response) {
        if (!self) return;
        if (response.status != 200) {
            LogUtil::Error(kTag, "the tools service did not remove the account: " +
                                     (response.ErrorText().empty() ? std::to_string(response.status) : response.ErrorText()));
            answered(false, {});
            return;
        }
        // The session is stored before the callback runs, so a request started from there already
        // carries the new cookie. Answers with another status leave the stored one alone.
        if (std::optional<std::string> session = response.Header("Set-Cookie")) HttpDataManager::saveCookie(*session);
        answered(true, std::move(response.body));
    });
}

void RemoveData::GetDelete() {
    if (m_busy) return;
    // Must be set before the request: SendDelete can fail synchronously, and setting the flag
    // afterwards would overwrite the false from Failed and leave the dialog ignoring taps.
    m_busy = true;
    const zp::Ref<RemoveData> self(this);
    DELETE<std::string>(
        std::string(URL_DELETE),
        [self](bool ok, const std::string*) {
            if (!self) return;
            if (!ok) return self->Failed("the tools service's delete failed");
            HttpWithdrawal* backend = HttpWithdrawal::Instance();
            if (!backend) return self->Failed("no backend client");
            backend->RemoveUserData(
                [self] {
                    if (!self) return;
                    LogUtil::Error(kTag, "清空了");
                    WipeLocal();
                    self->Invoke("Quit", kQuitDelay, [self] {
                        if (self) self->GetRuntime().RequestQuit();
                    });
                },
                [self] {
                    if (self) self->Failed("the backend did not reset the user");
                });
        },
        nullptr, true);
}

void RemoveData::Failed(const std::string& why) {
    // Lowering the flag makes both buttons respond again; another confirmation starts the chain
    // from the DELETE request.
    m_busy = false;
    LogUtil::Error(kTag, why + "; nothing was removed");
    LogicTips::Show(kFailedTip);
}

void RemoveData::WipeLocal() {
    // The deletion goes first so that it cannot take the fresh record saved below with it.
    zp::PlayerPrefs::DeleteAll();
    ClassPlayerInfo fresh;
    fresh.level = 1;
    fresh.score = 0;
    fresh.maxScore = 0;
    fresh.listSphereInfo.clear();
    DataManager::saveInfo(fresh);
    if (Config* config = Config::Instance()) config->isOpenSave = true;
}
