// The window system's message box, for what the player must read before the program ends
// when there is no game window to show it in. Blocks until the player closes it.
#pragma once

#include <string>

namespace zp {

// An error box with `title` and `text` (UTF-8); false when no window system could show it
// (no display), which the caller reports otherwise.
bool ShowErrorMessageBox(const std::string& title, const std::string& text);

} // namespace zp
