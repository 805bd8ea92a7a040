// The game's calls into the app's native layer (the current activity object). Every call
// survives a failing bridge: the failure is logged and the documented default comes back.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class AndroidSend {
public:
    // A native value by key ("channel", "is_channel", "Code", "imei"); "" on failure.
    static std::string getNative(std::string_view key);
    // Whether the shopping app is installed; false on failure.
    static bool isTaoBao();
    // Whether the shopping app can be offered; asked twice, the second answer counts; false
    // on failure.
    static bool IsAliRead();
    // Opens the shopping app (shopping dialog's "Btn_Open").
    static void OpenAli();

    // A message for the native layer ("user_login", "open_time", ...).
    static void send(std::string_view msg);
    // A message tagged with the analytics distinct id (the device id when there is none).
    static void sendWithUserId(std::string_view msg);
    // The day-2 / level report to the native layer ("Levelup", level).
    static void sendToutiao(std::string_view name, int n);

    // Starts WeChat authorisation. `back` is called only when the hand-over fails, with
    // "没有安装微信！".
    static void WxLogin(std::function<void(const std::string&)> back);
    static void sendQX();
    static void Getauthority();
    static void setNotice();
    static void GetInteractiveTask();
    static void startSplash();
    // Hands a downloaded package to the system installer.
    static void InstallApk(std::string_view path);
};
