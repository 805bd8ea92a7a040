// A label with tappable links. The text holds link markup, <a href=NAME>label</a>; the label
// shows each link's label in blue without the markup, and a tap on a label raises
// onHrefClick with the link's NAME. While enabled the label answers its own links: every tap
// is logged, and "用户协议" opens the privacy-policy page in the browser. The control knows no
// address of its own: the game puts its page into PrivacyPageUrl() (empty: nothing opens).
#pragma once

#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/ui/EventData.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiEvent.h"

#include <string>
#include <string_view>
#include <vector>

class HyperlinkText : public zp::Text, public zp::IPointerClickHandler {
public:
    struct HyperlinkInfo {
        // A tap area in the label's local units.
        struct Box {
            zp::Vec2 min, size;
            bool Contains(zp::Vec2 p) const {
                return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
            }
        };
        int startIndex = 0;  // first vertex of the link's first character (4 per character)
        int endIndex = 0;    // last vertex of its last character
        std::string name;    // the href value
        std::vector<Box> boxes;  // one per line the link covers
    };

    // The link markup. The href runs up to a '>' or white space; the label up to the first
    // "</a>" on the same line.
    static constexpr std::string_view s_HrefRegex = "<a href=([^>\\n\\s]+)>(.*?)(</a>)";
    // Shared by every label while it turns markup into output text.
    static std::u32string s_TextBuilder;

    std::string m_OutputText;  // what is displayed (with colour markup for the links)
    std::vector<HyperlinkInfo> m_HrefInfos;
    zp::UiEvent<std::string> m_OnHrefClick;
    // The label whose link taps this component answers: itself while enabled.
    zp::Ref<HyperlinkText> mHyperlinkText;

    zp::UiEvent<std::string>& onHrefClick() { return m_OnHrefClick; }

    // The page "用户协议" opens, shared by every label; empty until the game sets it (a tap is
    // then refused by the operating system layer). Frame-loop thread only.
    static std::string& PrivacyPageUrl();

    // Turns link markup into displayed text and records the links (boxes come with the next
    // layout).
    std::string GetOutputText(const std::string& outputText);
    // The displayed text of the current `text`.
    std::string GetHyperlinkInfo();

    // The label lays out the output text; `text` keeps the markup.
    std::string LayoutSource() const override;

    void OnEnable() override;
    void OnDisable() override;
    void OnPointerClick(zp::PointerEventData& eventData) override;

protected:
    void OnLayoutRebuilt() override;

private:
    void BuildBoxes();
    void OnHyperlinkClick(const std::string& name);

    std::string m_parsedFrom;  // the markup m_OutputText and m_HrefInfos were made from
    bool m_parsed = false;
    bool m_boxesValid = false;
    int m_listener = 0;
};
