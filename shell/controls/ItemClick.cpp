/*
 * Connects a list row to one button's click and turns the row node's name into the index given to
 * the click action. Awake looks for the node's own button, Start looks again and warns if there is
 * none, and OnDestroy unhooks. All three go through SetButton, which drops the old listener before
 * adding a new one.
 */
#include "shell/controls/ItemClick.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"

#include <charconv>
#include <string>

void ItemClick::SetButton(zp::Button* button) {
    if (zp::Button* old = m_button.Get()) old->onClick.RemoveListener(m_listener);
    m_button = button;
    m_listener = 0;
    if (!button) return;
    // The button keeps this lambda, so it holds a Ref to check at click time instead of a bare
    // pointer.
    zp::Ref<ItemClick> self(this);
    m_listener = button->onClick.AddListener([self] {
        if (ItemClick* item = self.Get()) item->onItemClick();
    });
}

void ItemClick::Awake() {
    if (!m_button) {
        if (auto* own = GetComponent<zp::Button>()) SetButton(own);
    }
}

void ItemClick::Start() {
    if (m_button) return;
    if (auto* own = GetComponent<zp::Button>()) {
        SetButton(own);
    } else {
        zp::Log::Warning("ItemClick: '" + GetNode()->Path() + "' has no button to listen to");
    }
}

void ItemClick::OnDestroy() { SetButton(nullptr); }

void ItemClick::onItemClick() {
    if (!mClickAction) return;
    const std::string& name = GetNode()->Name();
    int index = 0;
    const char* end = name.data() + name.size();
    const auto [ptr, error] = std::from_chars(name.data(), end, index);
    // "12" gives 12; "12a" also parses 12 but leaves ptr before end, so it is refused.
    if (name.empty() || error != std::errc() || ptr != end) {
        zp::Log::Warning("ItemClick: the row name '" + name + "' is not a number; the tap is ignored");
        return;
    }
    // Copy: the action may replace itself (the list re-binds its rows).
    const std::function<void(int)> action = mClickAction;
    action(index);
}
