// The tip box of the withdraw screens ("money_tip": a box whose first child is the label) and
// the start of a WeChat binding whose answer is shown there.
#pragma once

#include "platform/core/Object.h"

#include <string>

class PanelBase;

namespace zp {
class Node;
class Text;
}

class WithdrawTip {
public:
    static constexpr float kSeconds = 2.0f;

    // The box of `screen`'s skin; a screen without one shows no tips (logged once).
    void Bind(PanelBase& screen);
    // Shows `text` for 2 s; a tip asked for while one is showing is dropped.
    void Show(const std::string& text);
    // Shows `text` for 2 s even over a tip that is showing (its text is replaced).
    void Replace(const std::string& text);
    bool Showing() const;

    // Starts the WeChat binding in the native layer; what it answers is shown as a tip.
    void StartWeChatLogin();

private:
    void Display(const std::string& text);

    zp::Ref<PanelBase> m_screen;
    zp::Ref<zp::Node> m_box;
    zp::Ref<zp::Text> m_label;
    int m_shown = 0;  // which tip the hiding call belongs to
};
