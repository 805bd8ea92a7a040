#include "platform/render/MessageBox.h"

#include "platform/core/Log.h"

#include <SDL.h>

namespace zp {

bool ShowErrorMessageBox(const std::string& title, const std::string& text) {
    // Works before SDL is set up and without a window of ours.
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0) return true;
    Log::Warning(std::string("MessageBox: the message could not be shown: ") + SDL_GetError());
    return false;
}

} // namespace zp
