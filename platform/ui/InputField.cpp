/*
 * Runs the edit cycle of a text field whose text is stored as UTF-8 but edited and counted in code
 * points. Selection or a left click leads to ActivateInputField, which remembers the text; Update
 * then applies each frame's typed characters and keys, and EndEdit closes the edit, optionally
 * restoring what was remembered. Text set from code and typed text pass the same Accepts check.
 * UpdateDisplay must follow each change of m_text to keep the text component and placeholder in
 * step.
 */
#include "platform/ui/InputField.h"

#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichText.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace zp {

// Control characters are refused for every content type. In the number types nothing may go in
// front of a leading '-': with "-5", typing 3 at position 0 is refused, while at position 1 it
// gives "-35".
bool InputField::Accepts(const std::u32string& current, std::size_t position, char32_t c) const {
    if (c == U'\n' || c == U'\r' || c == U'\t' || c < 0x20 || c == 0x7F) return false;
    const bool digit = c >= U'0' && c <= U'9';
    switch (contentType) {
        case ContentType::Standard:
        case ContentType::Password: return true;
        case ContentType::Pin: return digit;
        case ContentType::Alphanumeric: return digit || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
        case ContentType::IntegerNumber:
            if (digit) return !(position == 0 && !current.empty() && current[0] == U'-');
            return c == U'-' && position == 0 && current.find(U'-') == std::u32string::npos;
        case ContentType::DecimalNumber:
            if (digit) return !(position == 0 && !current.empty() && current[0] == U'-');
            if (c == U'-') return position == 0 && current.find(U'-') == std::u32string::npos;
            if (c == U'.') {
                return current.find(U'.') == std::u32string::npos &&
                       !(position == 0 && !current.empty() && current[0] == U'-');
            }
            return false;
    }
    return false;
}

// Each character is judged as if typed at the end of what was accepted so far, and refused ones
// are skipped. As an IntegerNumber, "1-2" becomes "12". Only accepted characters count towards the
// limit.
std::u32string InputField::Validate(const std::u32string& text) const {
    std::u32string out;
    for (char32_t c : text) {
        if (characterLimit > 0 && static_cast<int>(out.size()) >= characterLimit) break;
        if (Accepts(out, out.size(), c)) out.push_back(c);
    }
    return out;
}

void InputField::Set(const std::string& text, bool notify) {
    const std::string valid = Utf8Encode(Validate(Utf8Decode(text)));
    const bool changed = valid != m_text;
    m_text = valid;
    // A focused field keeps its caret where it was, pulled back if the text got shorter; an
    // unfocused one moves it to the end.
    m_caret = std::min(m_caret, Utf8Length(m_text));
    if (!m_focused) m_caret = Utf8Length(m_text);
    UpdateDisplay();
    if (changed && notify) onValueChanged.Invoke(m_text);
}

void InputField::UpdateDisplay() {
    if (zp::Text* t = textComponent.Get()) {
        if (contentType == ContentType::Password) {
            // One '*' per code point, not per byte, keeps the caret index in line with the
            // characters on show.
            t->text = std::string(static_cast<std::size_t>(Utf8Length(m_text)), '*');
        } else {
            t->text = m_text;
        }
        t->richText = false;  // what the player types is shown as typed
    }
    if (Graphic* p = placeholder.Get()) p->SetEnabled(m_text.empty());
}

void InputField::ActivateInputField() {
    if (m_focused || readOnly || !IsActiveAndEnabled() || !IsInteractable()) return;
    // Set before the selection changes: OnSelect calls this method too, and such a nested call
    // then returns at the first check.
    m_focused = true;
    m_textAtFocus = m_text;
    m_caret = Utf8Length(m_text);
    m_blinkStart = GetRuntime().Time().unscaledTime;
    if (UiSystem* ui = GetRuntime().GetSystem<UiSystem>(); ui && ui->Selected() != GetNode()) {
        ui->SetSelected(GetNode());
    }
}

void InputField::DeactivateInputField() { EndEdit(false); }

void InputField::UpdateCaret() {
    zp::Text* t = textComponent.Get();
    const double now = GetRuntime().Time().unscaledTime;
    // The caret shows for the first half of each second since m_blinkStart. Unscaled time keeps it
    // blinking whatever the time scale is.
    const bool show = m_focused && t && t->IsActiveAndEnabled() && std::fmod(now - m_blinkStart, 1.0) < 0.5;
    Node* caret = m_caretNode.Get();
    if (!show) {
        if (caret && caret->ActiveSelf()) caret->SetActive(false);
        return;
    }
    if (!caret) {
        // Made on the first showing and then reused. As a child of the text's node it shares the
        // space of the character quads, and it takes no taps so that it doesn't cover the field.
        caret = GetRuntime().CreateNode("Caret", t->GetNode());
        auto* image = caret->AddComponent<Image>();
        image->raycastTarget = false;
        m_caretNode = caret;
    }
    if (auto* image = caret->GetComponent<Image>()) image->color = t->color;
    caret->SetActive(true);
    // Right after the character before the caret, or where the first one would start.
    const auto& quads = t->CharacterQuads();
    const Vec2 min = t->GetNode()->RectMin(), size = t->GetNode()->RectSize();
    const float height = static_cast<float>(std::max(1, t->fontSize));
    float x = min.x, y = min.y + size.y * 0.5f;
    // Reads the alignment as rows of three, with the remainder giving left, centre or right. This
    // position only stands when there are no character quads to measure from.
    const int column = static_cast<int>(t->alignment) % 3;
    if (column == 1) x = min.x + size.x * 0.5f;
    if (column == 2) x = min.x + size.x;
    // Corner 1 is the bottom-right of the quad before the caret. A caret at 0, or one beyond the
    // available quads, falls through to the left edge of the first quad.
    if (m_caret > 0 && m_caret <= static_cast<int>(quads.size())) {
        const auto& q = quads[static_cast<std::size_t>(m_caret - 1)];
        x = q.corners[1].x;
        y = (q.corners[0].y + q.corners[2].y) * 0.5f;
    } else if (!quads.empty()) {
        x = quads.front().corners[0].x;
        y = (quads.front().corners[0].y + quads.front().corners[2].y) * 0.5f;
    }
    // The width is a twelfth of the font size but at least 2, so size 36 gives 3.
    caret->SetSizeDelta({std::max(2.0f, height / 12), height});
    caret->SetLocalPosition({x, y, 0});
}

// Clearing m_focused first makes a repeated call a no-op, so onEndEdit fires once per edit. On
// restore, onValueChanged comes before onEndEdit, and only if the text differs.
void InputField::EndEdit(bool restore) {
    if (!m_focused) return;
    m_focused = false;
    UpdateCaret();
    if (restore) Set(m_textAtFocus, true);
    onEndEdit.Invoke(m_text);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateDisplay();
}

void InputField::OnDisable() {
    EndEdit(false);
    Selectable::OnDisable();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    EndEdit(false);
    Selectable::OnDeselect();
}

void InputField::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::Left) return;
    ActivateInputField();
}

void InputField::Update() {
    if (!m_focused) {
        UpdateCaret();
        return;
    }
    UiSystem* ui = GetRuntime().GetSystem<UiSystem>();
    if (!ui) return;
    const PointerInput& input = ui->Pointer();
    std::u32string text = Utf8Decode(m_text);
    std::size_t caret = std::min(static_cast<std::size_t>(std::max(m_caret, 0)), text.size());
    const std::u32string before = text;
    // Typed text is applied before the editing keys, whatever their order within the frame. A
    // refused character is skipped, while reaching the limit drops the rest.
    for (char32_t c : Utf8Decode(input.Text())) {
        if (characterLimit > 0 && static_cast<int>(text.size()) >= characterLimit) break;
        if (!Accepts(text, caret, c)) continue;
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(caret), c);
        ++caret;
    }
    bool end = false, cancel = false;
    for (Key key : input.Keys()) {
        switch (key) {
            case Key::Backspace:
                if (caret > 0) {
                    text.erase(caret - 1, 1);
                    --caret;
                }
                break;
            case Key::Delete:
                if (caret < text.size()) text.erase(caret, 1);
                break;
            case Key::Left: caret = caret > 0 ? caret - 1 : 0; break;
            case Key::Right: caret = std::min(caret + 1, text.size()); break;
            case Key::Home: caret = 0; break;
            case Key::End: caret = text.size(); break;
            case Key::Enter: end = true; break;
            case Key::Escape:
            case Key::Back: cancel = true; break;
            case Key::None:
            case Key::F12: break;  // not for a text field
        }
        // Keys that follow Enter or Escape in the same frame are ignored.
        if (end || cancel) break;
    }
    // Compares with the old m_caret, so it has to run before the assignment below. Restarting the
    // blink keeps the caret visible while the player types or moves it.
    if (text != before || static_cast<int>(caret) != m_caret) m_blinkStart = GetRuntime().Time().unscaledTime;
    m_caret = static_cast<int>(caret);
    if (text != before) {
        m_text = Utf8Encode(text);
        UpdateDisplay();
        onValueChanged.Invoke(m_text);
    }
    if (end || cancel) {
        // The edit must end before the selection is cleared: OnDeselect calls EndEdit(false),
        // which would close the edit without restoring the text on Escape.
        EndEdit(cancel);
        if (ui->Selected() == GetNode()) ui->SetSelected(nullptr);
    }
    UpdateCaret();
}

} // namespace zp
