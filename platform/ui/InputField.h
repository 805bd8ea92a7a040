// A one-line text entry: pressing it focuses it, and while focused it takes the typed text
// and editing keys of the frame; Enter, or a press elsewhere, ends the edit (Escape ends it
// and restores the text it had when focused). The text goes to textComponent, and the
// placeholder graphic shows while the text is empty. While focused a blinking caret (a
// thin image on a child node "Caret" of the text) marks the insertion point.
#pragma once

#include "platform/core/Object.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/UiEvent.h"

#include <string>

namespace zp {

class Graphic;
class Node;
class Text;

class InputField : public Selectable, public IPointerClickHandler {
public:
    enum class ContentType {
        Standard,
        IntegerNumber,  // an optional leading '-' and digits
        DecimalNumber,  // an optional leading '-', digits and one '.'
        Alphanumeric,   // ASCII letters and digits
        Pin,            // digits
        Password,       // anything, shown as '*'
    };

    Ref<zp::Text> textComponent;
    Ref<Graphic> placeholder;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0;  // characters (code points); 0 for no limit
    bool readOnly = false;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& Text() const { return m_text; }
    // Sets the text after validation and the character limit; fires onValueChanged when
    // the text changes.
    void SetText(const std::string& text) { Set(text, true); }
    void SetTextWithoutNotify(const std::string& text) { Set(text, false); }
    // Caret position in characters.
    int CaretPosition() const { return m_caret; }

    bool IsFocused() const { return m_focused; }
    void ActivateInputField();
    void DeactivateInputField();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnPointerClick(PointerEventData& eventData) override;

private:
    void Set(const std::string& text, bool notify);
    // Whether `c` may go in at `position` of `current`.
    bool Accepts(const std::u32string& current, std::size_t position, char32_t c) const;
    std::u32string Validate(const std::u32string& text) const;
    void UpdateDisplay();
    void UpdateCaret();
    void EndEdit(bool restore);

    std::string m_text;
    std::string m_textAtFocus;
    int m_caret = 0;
    bool m_focused = false;
    double m_blinkStart = 0;
    Ref<Node> m_caretNode;

public:
    // The caret's node while it exists (for tests and skins that restyle it).
    Node* CaretNode() const { return m_caretNode.Get(); }
};

} // namespace zp
