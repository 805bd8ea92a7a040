// UTF-8 helpers and the rich-text markup of labels.
//
// Markup: <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name> (optionally quoted) ...
// </color>, <size=N>...</size>, <b>...</b>, <i>...</i>. Tags nest. A tag that is unknown,
// has a bad value, or has no partner (an opening tag never closed, a closing tag that
// closes nothing) is shown as plain text; a closing tag also closes any tags opened after
// its partner that are still open, and those become plain text.
#pragma once

#include "platform/ui/Color.h"

#include <string>
#include <string_view>
#include <vector>

namespace zp {

// Code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::u32string Utf8Decode(std::string_view utf8);
std::string Utf8Encode(std::u32string_view text);
// Number of code points (what character indices of texts count).
int Utf8Length(std::string_view utf8);

struct RichChar {
    char32_t code = 0;
    int sourceIndex = 0;  // code point index in the marked-up text
    bool hasColor = false;
    Color color;
    int size = 0;  // 0: the label's own font size
    bool bold = false;
    bool italic = false;
};

// The displayed characters of `text`. Without `richText` every character is displayed.
std::vector<RichChar> ParseRichText(std::u32string_view text, bool richText = true);
// The displayed text of UTF-8 markup.
std::string StripRichText(std::string_view utf8);

} // namespace zp
