// What asks the desktop's player whether the game may have their WeChat identity, as the
// WeChat app does on a phone. The window installs one (an overlay above the game); without
// one the desktop WeChat stand-in answers by its own setting.
//
// Calls come from any thread (the native layer's own); `answer` is called exactly once,
// true for "同意" and false for "取消", from any thread, never while the caller's lock is held.
#pragma once

#include <functional>
#include <string>

namespace zp::sdk {

struct WxAuthRequest {
    std::string appName;      // the game's name as the player knows it ("合成数字球")
    std::string productName;  // the build's product name ("Zephyra"); may be empty
};

class WxAuthPresenter {
public:
    virtual ~WxAuthPresenter() = default;
    virtual void PresentWxAuthorization(const WxAuthRequest& request, std::function<void(bool approved)> answer) = 0;
};

} // namespace zp::sdk
