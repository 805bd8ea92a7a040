// The SDK set-up calls of the native layer (static methods of "sdkall.Constant"). A failing
// bridge is logged; the game goes on without the SDK concerned.
#pragma once

#include <string_view>

class SdkAllAndroid {
public:
    static void setWxAppId(std::string_view id);
    static void setUmengId(std::string_view key);
    static void setChannel(std::string_view channel);
    static void setIsChannel(std::string_view isChannel);
    static void setApplicationId(std::string_view packageName);
    static void setVersionCode(std::string_view code);
    static void setVersionName(std::string_view name);
    static void initAllSdk();
};
