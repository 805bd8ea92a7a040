// The location names the callers pass with every ad they show; impression events carry the
// last one as "rv_location".
#pragma once

#include <string>

class StatisticConstant {
public:
    // --- rewarded video ---
    static inline const std::string rv_location_1 = "其他";
    static inline const std::string rv_location_2 = "消除";
    static inline const std::string rv_location_3 = "红包";
    static inline const std::string rv_location_4 = "悬浮";
    static inline const std::string rv_location_5 = "0.3提现";

    // --- interstitials ---
    static inline const std::string inter_location_1 = "其他";
    static inline const std::string inter_location_2 = "红包展示";
    static inline const std::string inter_location_3 = "红包打开";
    static inline const std::string inter_location_4 = "提现页面";
    static inline const std::string inter_location_5 = "关闭红包";
};
