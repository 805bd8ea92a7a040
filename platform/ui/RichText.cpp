/*
 * Converts between UTF-8 and code points, and turns label markup into a flat list of characters
 * that carry their own style. Parsing works on code points in three passes: ReadTag collects
 * candidate tags, a stack pairs closing tags with opening ones, and a last walk drops the paired
 * tags and stamps the style in force on the characters between them. Tags left without a partner
 * come out as ordinary characters. Stripping markup runs the same parse between a decode and an
 * encode, so it agrees with what a label displays.
 */
#include "platform/ui/RichText.h"

#include <algorithm>
#include <optional>

namespace zp {

// The lead byte gives the number of continuation bytes and the top bits; each continuation byte
// then shifts in six more. For example E2 82 AC starts at 2, becomes 0x82, then 0x20AC.
std::u32string Utf8Decode(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        int extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // For an ASCII byte extra is 0, so this test cannot fire. It guards the reads at i + k
        // below.
        if (i + static_cast<std::size_t>(extra) >= s.size()) {  // cut short
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // On failure just one byte is skipped, so decoding picks up again at the next possible
        // lead byte. The overlong pair C0 80 therefore gives two U+FFFD: one for the value 0,
        // which is below kMin[1], and one for the stray 80.
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string Utf8Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t cp : text) {
        // Surrogates and values past the Unicode range have no valid UTF-8 form, so they are
        // replaced before the length is chosen.
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Counts by a full decode, so malformed bytes count just as they do in the decoded text that
// RichChar::sourceIndex refers to.
int Utf8Length(std::string_view utf8) { return static_cast<int>(Utf8Decode(utf8).size()); }

namespace {

enum class TagName { Color, Size, Bold, Italic };

// A candidate tag found in the text. The partner is an index into the list of tags and stays -1
// while unpaired; color and size are filled in for opening tags of that kind.
struct Tag {
    std::size_t begin = 0, end = 0;  // code point range, end exclusive
    TagName name = TagName::Color;
    bool closing = false;
    Color color;
    int size = 0;
    int partner = -1;
};

// The match is exact and case-sensitive, so <B> stays plain text.
std::optional<TagName> NameOf(std::string_view n) {
    if (n == "color") return TagName::Color;
    if (n == "size") return TagName::Size;
    if (n == "b") return TagName::Bold;
    if (n == "i") return TagName::Italic;
    return std::nullopt;
}

// Reads the tag whose '<' is at `at`; nothing when it is not a known, well-formed tag.
std::optional<Tag> ReadTag(std::u32string_view text, std::size_t at) {
    const std::size_t close = text.find(U'>', at + 1);
    if (close == std::u32string_view::npos) return std::nullopt;
    const std::u32string_view inner32 = text.substr(at + 1, close - at - 1);
    // Rejecting an inner '<' lets the later one start its own tag: in "a < b <b>x</b>" the first
    // '<' fails here and <b> is still found.
    if (inner32.find(U'<') != std::u32string_view::npos || inner32.empty() || inner32.size() > 64) return std::nullopt;
    std::string inner;
    for (char32_t c : inner32) {
        if (c >= 0x80) return std::nullopt;
        inner.push_back(static_cast<char>(c));
    }
    Tag tag;
    tag.begin = at;
    tag.end = close + 1;
    // The whole rest must be a name, so a closing tag with a value such as </color=red> is not a
    // tag.
    if (inner.front() == '/') {
        auto name = NameOf(std::string_view(inner).substr(1));
        if (!name) return std::nullopt;
        tag.closing = true;
        tag.name = *name;
        return tag;
    }
    const std::size_t eq = inner.find('=');
    // Without '=' eq is npos, and substr then takes the whole text as the name.
    auto name = NameOf(std::string_view(inner).substr(0, eq));
    if (!name) return std::nullopt;
    tag.name = *name;
    std::string value = eq == std::string::npos ? std::string() : inner.substr(eq + 1);
    // Quotes are removed when both ends carry the same one; a lone quote character is left in the
    // value and fails the checks below.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    switch (tag.name) {
        case TagName::Color: {
            if (eq == std::string::npos) return std::nullopt;
            auto c = Color::Parse(value);
            if (!c) return std::nullopt;
            tag.color = *c;
            return tag;
        }
        case TagName::Size: {
            // Up to four digits keeps std::stoi from throwing or overflowing, so sizes run from 1
            // to 9999. The empty test also catches <size> without a value.
            if (value.empty() || value.size() > 4 ||
                !std::all_of(value.begin(), value.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
                return std::nullopt;
            }
            tag.size = std::stoi(value);
            if (tag.size <= 0) return std::nullopt;
            return tag;
        }
        case TagName::Bold:
        case TagName::Italic:
            if (eq != std::string::npos) return std::nullopt;
            return tag;
    }
    return std::nullopt;
}

} // namespace

// The result is in text order. With markup on, sourceIndex skips over the removed tags, so it
// still points into the marked-up text.
std::vector<RichChar> ParseRichText(std::u32string_view text, bool richText) {
    std::vector<RichChar> out;
    out.reserve(text.size());
    if (!richText) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            RichChar rc;
            rc.code = text[i];
            rc.sourceIndex = static_cast<int>(i);
            out.push_back(rc);
        }
        return out;
    }
    // Find the candidate tags, then pair them; only paired tags are markup.
    std::vector<Tag> tags;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != U'<') continue;
        if (auto tag = ReadTag(text, i)) {
            tags.push_back(*tag);
            // Leaves i on the '>' so that the loop's own increment lands just after the tag.
            i = tag->end - 1;
        }
    }
    // Holds indices of opening tags still waiting for a partner, innermost last. In
    // "<b><i>x</b></i>" the </b> pairs with <b> and drops <i> from the stack, so </i> finds
    // nothing and both italic tags are shown as text.
    std::vector<int> open;
    for (int t = 0; t < static_cast<int>(tags.size()); ++t) {
        if (!tags[static_cast<std::size_t>(t)].closing) {
            open.push_back(t);
            continue;
        }
        for (int k = static_cast<int>(open.size()) - 1; k >= 0; --k) {
            if (tags[static_cast<std::size_t>(open[static_cast<std::size_t>(k)])].name ==
                tags[static_cast<std::size_t>(t)].name) {
                const int partner = open[static_cast<std::size_t>(k)];
                tags[static_cast<std::size_t>(partner)].partner = t;
                tags[static_cast<std::size_t>(t)].partner = partner;
                open.resize(static_cast<std::size_t>(k));  // tags opened inside stay unpaired
                break;
            }
        }
    }

    // These point into the tags vector, which must not grow from here on. Paired tags nest
    // properly, so a closing tag pops the entry its own partner pushed. Bold and italic need no
    // value, so a depth count is enough.
    std::vector<const Tag*> colorStack, sizeStack;
    int bold = 0, italic = 0;
    std::size_t next = 0;  // next tag to consider
    for (std::size_t i = 0; i < text.size();) {
        while (next < tags.size() && tags[next].begin < i) ++next;
        // An unpaired tag falls through and is emitted one character at a time, starting with its
        // '<'.
        if (next < tags.size() && tags[next].begin == i && tags[next].partner >= 0) {
            const Tag& tag = tags[next];
            auto pop = [&](std::vector<const Tag*>& stack) {
                if (!stack.empty()) stack.pop_back();
            };
            switch (tag.name) {
                case TagName::Color: tag.closing ? pop(colorStack) : colorStack.push_back(&tag); break;
                case TagName::Size: tag.closing ? pop(sizeStack) : sizeStack.push_back(&tag); break;
                case TagName::Bold: bold += tag.closing ? -1 : 1; break;
                case TagName::Italic: italic += tag.closing ? -1 : 1; break;
            }
            i = tag.end;
            continue;
        }
        RichChar rc;
        rc.code = text[i];
        rc.sourceIndex = static_cast<int>(i);
        if (!colorStack.empty()) {
            rc.hasColor = true;
            rc.color = colorStack.back()->color;
        }
        // With no size tag open the size stays 0, which selects the label's own size.
        if (!sizeStack.empty()) rc.size = sizeStack.back()->size;
        rc.bold = bold > 0;
        rc.italic = italic > 0;
        out.push_back(rc);
        ++i;
    }
    return out;
}

std::string StripRichText(std::string_view utf8) {
    const std::u32string text = Utf8Decode(utf8);
    std::u32string plain;
    for (const RichChar& c : ParseRichText(text, true)) plain.push_back(c.code);
    return Utf8Encode(plain);
}

} // namespace zp
