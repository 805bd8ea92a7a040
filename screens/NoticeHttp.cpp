/*
 * Connects messages from the native layer to panels, statistics and the board's icon. Awake
 * registers the message handlers and subscribes to red packet credits. setNoticeHttp only stores
 * an action; the next credit runs it through RunShowNotice, which opens the notice panel.
 * getNoticeHttp opens that panel at once.
 */
#include "screens/NoticeHttp.h"

#include "ads_analytics/StatisticUtil.h"
#include "device/AndroidSend.h"
#include "device/LogUtil.h"
#include "economy/redpacket/RedPacketRules.h"
#include "shell/panels/PanelMgr.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/core/Template.h"

namespace {
constexpr const char* kTag = "NoticeHttp";
}

void NoticeHttp::Awake() {
    SingletonGetMono<NoticeHttp>::Awake();
    // The native layer's calls carry a text; these entry points take none.
    RegisterMessage("getNoticeHttp", [this](const std::string&) { getNoticeHttp(); });
    RegisterMessage("setNoticeHttp", [this](const std::string&) { setNoticeHttp(); });
    RegisterMessage("BackCloseSkyCart", [this](const std::string&) { BackCloseSkyCart(); });
    RegisterMessage("CloseSkyCart", [this](const std::string&) { CloseSkyCart(); });
    // Id 0 means not subscribed, so a second Awake adds no second listener. The credited amount is
    // ignored; only the moment of payment matters.
    if (m_creditedId == 0) {
        const zp::Ref<NoticeHttp> self(this);
        m_creditedId = redpacket::Credited().Add([self](float) {
            if (self) self->RunShowNotice();
        });
    }
}

void NoticeHttp::OnDestroy() {
    redpacket::Credited().Remove(m_creditedId);
    m_creditedId = 0;
    SingletonGetMono<NoticeHttp>::OnDestroy();
}

void NoticeHttp::getNoticeHttp() {
    if (PanelMgr* panels = PanelMgr::GetInstance()) panels->ShowPanel(PanelName::Panel_Notice, {});
}

void NoticeHttp::setNoticeHttp() {
    StatisticUtil::UserSetOnce("notification", std::string("close"));
    const zp::Ref<NoticeHttp> self(this);
    // Replaces a pending action rather than queueing: two calls before one credit still give one
    // prompt, and the credit after that finds nothing to run.
    ShowNotice = [self] {
        if (self) self->getNoticeHttp();
    };
}

void NoticeHttp::BackCloseSkyCart() {
    StatisticUtil::sendEvent("taobao__icon_home_complate");
    // Looked up only after the event is sent, so the return is reported even when the icon is
    // absent.
    zp::Node* icon = GetRuntime().Find("Btn_FlyCart");
    if (!icon) {
        LogUtil::D(kTag, "no shopping icon on the screen to hide");
        return;
    }
    icon->SetActive(false);
}

void NoticeHttp::CloseSkyCart() { AndroidSend::GetInteractiveTask(); }

bool NoticeHttp::RunShowNotice() {
    if (!ShowNotice) return false;
    // Taken out first: the action may open a panel whose set-up asks again.
    const std::function<void()> action = std::move(ShowNotice);
    // A moved-from std::function has an unspecified state, so it is emptied explicitly. Doing this
    // before the call also keeps any new action set while this one runs.
    ShowNotice = nullptr;
    action();
    return true;
}

void RegisterNoticeHttpComponent() { zp::ComponentRegistry::Global().Register<NoticeHttp>("NoticeHttp"); }
