// The WeChat stand-in's avatar pictures: a coloured disc per openid with the initial of its
// nickname, drawn on request (nothing is stored). Safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zp::devserver {

inline constexpr std::string_view kAvatarPathPrefix = "/wx/avatar/";
inline constexpr int kAvatarSize = 96;  // pixels, square

// "/wx/avatar/<openid>.png".
std::string AvatarPath(std::string_view openid);
// The openid a request path names: "/wx/avatar/<name>.png" with a name of 1 to 64 letters,
// digits, '_' or '-'; nothing otherwise.
std::optional<std::string> AvatarOpenid(std::string_view path);
// The openid's picture as PNG; empty when it cannot be encoded.
std::string AvatarPng(std::string_view openid);

} // namespace zp::devserver
