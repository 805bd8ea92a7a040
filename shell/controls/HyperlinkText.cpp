#include "shell/controls/HyperlinkText.h"

#include "platform/core/Log.h"
#include "platform/core/Node.h"
#include "platform/core/Runtime.h"
#include "platform/sdk/OperatingSystem.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>

std::u32string HyperlinkText::s_TextBuilder;

namespace {

// White space as link markup knows it: ASCII and the Unicode spaces.
bool IsWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct LinkMatch {
    std::size_t begin = 0, end = 0;  // the whole markup
    std::u32string href, label;
};

// The first link markup at or after `from`, matched as s_HrefRegex does: "<a href=", an href
// of at least one character that is no '>', newline or white space, '>', then the shortest
// label without a newline that is followed by "</a>".
bool FindLink(const std::u32string& s, std::size_t from, LinkMatch& m) {
    static const std::u32string kOpen = U"<a href=", kClose = U"</a>";
    for (std::size_t p = s.find(kOpen, from); p != std::u32string::npos; p = s.find(kOpen, p + 1)) {
        const std::size_t hrefBegin = p + kOpen.size();
        std::size_t hrefEnd = hrefBegin;
        while (hrefEnd < s.size() && s[hrefEnd] != U'>' && s[hrefEnd] != U'\n' && !IsWhiteSpace(s[hrefEnd])) ++hrefEnd;
        if (hrefEnd == hrefBegin || hrefEnd >= s.size() || s[hrefEnd] != U'>') continue;
        const std::size_t labelBegin = hrefEnd + 1;
        const std::size_t close = s.find(kClose, labelBegin);
        if (close == std::u32string::npos) continue;
        const std::size_t newline = s.find(U'\n', labelBegin);
        if (newline < close) continue;
        m.begin = p;
        m.end = close + kClose.size();
        m.href = s.substr(hrefBegin, hrefEnd - hrefBegin);
        m.label = s.substr(labelBegin, close - labelBegin);
        return true;
    }
    return false;
}

} // namespace

std::string HyperlinkText::GetOutputText(const std::string& outputText) {
    s_TextBuilder.clear();
    m_HrefInfos.clear();
    const std::u32string source = zp::Utf8Decode(outputText);
    std::size_t index = 0;
    LinkMatch m;
    while (FindLink(source, index, m)) {
        s_TextBuilder.append(source, index, m.begin - index);
        s_TextBuilder += U"<color=blue>";
        HyperlinkInfo info;
        info.startIndex = static_cast<int>(s_TextBuilder.size() * 4);
        info.endIndex = static_cast<int>((s_TextBuilder.size() + m.label.size()) * 4) - 1;
        info.name = zp::Utf8Encode(m.href);
        m_HrefInfos.push_back(std::move(info));
        s_TextBuilder += m.label;
        s_TextBuilder += U"</color>";
        index = m.end;
    }
    s_TextBuilder.append(source, index, std::u32string::npos);
    m_OutputText = zp::Utf8Encode(s_TextBuilder);
    m_parsedFrom = outputText;
    m_parsed = true;
    m_boxesValid = false;
    return m_OutputText;
}

std::string HyperlinkText::GetHyperlinkInfo() { return LayoutSource(); }

std::string HyperlinkText::LayoutSource() const {
    // The output text is a cache of `text`; the label itself is never const.
    if (!m_parsed || m_parsedFrom != text) const_cast<HyperlinkText*>(this)->GetOutputText(text);
    return m_OutputText;
}

void HyperlinkText::OnLayoutRebuilt() { BuildBoxes(); }

void HyperlinkText::BuildBoxes() {
    const std::vector<zp::Vec2> vertices = SourceVertices();
    const int count = static_cast<int>(vertices.size());
    for (HyperlinkInfo& info : m_HrefInfos) {
        info.boxes.clear();
        if (info.startIndex >= count || info.endIndex < info.startIndex) continue;  // cut off, or no label
        zp::Vec2 lo = vertices[static_cast<std::size_t>(info.startIndex)], hi = lo;
        const int last = std::min(info.endIndex, count - 1);
        for (int i = info.startIndex + 1; i <= last; ++i) {
            const zp::Vec2 p = vertices[static_cast<std::size_t>(i)];
            if (p.x < lo.x) {
                // Left of the box: the link went on on the next line.
                info.boxes.push_back({lo, hi - lo});
                lo = hi = p;
            } else {
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
            }
        }
        info.boxes.push_back({lo, hi - lo});
    }
    m_boxesValid = true;
}

void HyperlinkText::OnPointerClick(zp::PointerEventData& e) {
    if (e.button != zp::PointerEventData::Left) return;
    zp::UiSystem* ui = GetRuntime().GetSystem<zp::UiSystem>();
    zp::Affine inverse;
    if (!ui || !GetNode()->WorldMatrix().Inverse(inverse)) return;
    const zp::Vec2 local = inverse.TransformPoint(zp::Vec3(ui->ScreenToCanvas(e.position), 0)).XY();
    CharacterQuads();  // lays out the current text, which brings the boxes with it
    if (!m_boxesValid) BuildBoxes();
    for (const HyperlinkInfo& info : m_HrefInfos) {
        for (const HyperlinkInfo::Box& box : info.boxes) {
            if (box.Contains(local)) {
                // Listeners may change the text (and the links): raise with a copy.
                const std::string name = info.name;
                m_OnHrefClick.Invoke(name);
                return;
            }
        }
    }
}

std::string& HyperlinkText::PrivacyPageUrl() {
    static std::string url;
    return url;
}

void HyperlinkText::OnEnable() {
    mHyperlinkText = this;
    zp::Ref<HyperlinkText> self(this);
    m_listener = m_OnHrefClick.AddListener([self](std::string name) {
        if (HyperlinkText* t = self.Get()) t->OnHyperlinkClick(name);
    });
}

void HyperlinkText::OnDisable() {
    m_OnHrefClick.RemoveListener(m_listener);
    m_listener = 0;
}

void HyperlinkText::OnHyperlinkClick(const std::string& name) {
    zp::Log::Info("超链接信息：" + name);
    if (name == "用户协议") zp::OperatingSystem::OpenUrl(PrivacyPageUrl());
}
