/*
 * Shows short texts in a screen's tip box and hides them by timer. Bind must come first, since
 * Display does nothing without screen, box and label.
 */
#include "economy/withdrawscreens/WithdrawTip.h"

#include "device/AndroidSend.h"
#include "shell/panels/DialogSupport.h"
#include "shell/panels/PanelBase.h"

#include "platform/core/Node.h"
#include "platform/ui/Text.h"

void WithdrawTip::Bind(PanelBase& screen) {
    m_screen = &screen;
    m_box = dialogs::FindPart<zp::Node>(screen, "money_tip");
    zp::Node* first = m_box && m_box->ChildCount() > 0 ? m_box->Child(0) : nullptr;
    m_label = first ? first->GetComponent<zp::Text>() : nullptr;
    if (m_box && !m_label) dialogs::ReportMissing(screen, "money_tip/<label>");
}

bool WithdrawTip::Showing() const { return m_box && m_box->ActiveSelf(); }

void WithdrawTip::Show(const std::string& text) {
    if (Showing()) return;
    Display(text);
}

void WithdrawTip::Replace(const std::string& text) { Display(text); }

void WithdrawTip::Display(const std::string& text) {
    PanelBase* screen = m_screen.Get();
    if (!screen || !m_box || !m_label) return;
    m_label->text = text;
    m_box->SetActive(true);
    // The latest tip owns the hiding: an earlier one's timer must not cut it short.
    const int shown = ++m_shown;
    const zp::Ref<zp::Node> box = m_box;
    // If Replace follows a first tip after 1 s, call 1 fires at 2 s, finds m_shown at 2 and leaves
    // the box; call 2 hides it at 3 s.
    screen->Invoke("HideTip" + std::to_string(shown), kSeconds, [this, box, shown] {
        if (box && shown == m_shown) box->SetActive(false);
    });
}

void WithdrawTip::StartWeChatLogin() {
    const zp::Ref<PanelBase> screen = m_screen;
    AndroidSend::WxLogin([this, screen](const std::string& text) {
        // Testing screen also guards this, as the tip is a member of its screen.
        if (screen) Show(text);
    });
}
