// The remote game configuration the backend sends in its "config" answer, with its nested
// records. Keys are the backend's own (typos included); texts the backend may leave out are
// optional. Decoding keeps the defaults below for every key an answer lacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Per-channel overrides of the main scene.
struct Channel {
    std::string channel;
    // A number here, while the field of the same name in ConfigInfo is an optional text, so the
    // two cannot be compared directly.
    std::int32_t composite_ball_number = 0;
    std::int32_t version_code = 0;
    // These plain flags cannot tell a key the backend left out from one sent as false: both read
    // false.
    bool home_fragmnet_icon = false;
    bool home_daytask_icon = false;
    bool less_tixian = false;
    bool home_rain_game = false;
    bool home_egg_game = false;
    bool home_phone_game = false;

    // Hands each key with a reference to its member to the visitor `v`, so one list serves any
    // visitor, including one that writes. A member missing from this list would keep its default
    // whatever the answer holds.
    template <class V>
    void Fields(V& v) {
        v("channel", channel);
        v("composite_ball_number", composite_ball_number);
        v("version_code", version_code);
        v("home_fragmnet_icon", home_fragmnet_icon);
        v("home_daytask_icon", home_daytask_icon);
        v("less_tixian", less_tixian);
        v("home_rain_game", home_rain_game);
        v("home_egg_game", home_egg_game);
        v("home_phone_game", home_phone_game);
    }
};

// Per-channel merge count before the red packet dialog offers its push.
struct push_Channel {
    std::string push_channel;
    // Zero both when the backend sends 0 and when it leaves the key out.
    std::int32_t push_composite_ball_number = 0;

    template <class V>
    void Fields(V& v) {
        v("push_channel", push_channel);
        v("push_composite_ball_number", push_composite_ball_number);
    }
};

// The numbers are kept as decoded: nothing here orders the two slots or bounds the probability,
// and an entry without keys is 0, 0, 0.
struct section {
    std::int32_t max_time_slot = 0;
    std::int32_t min_time_slot = 0;
    std::int32_t probability = 0;

    template <class V>
    void Fields(V& v) {
        v("max_time_slot", max_time_slot);
        v("min_time_slot", min_time_slot);
        v("probability", probability);
    }
};

// The type and its `probability` member differ only in the case of the first letter. As in
// `section`, the minimum and maximum are not compared here.
struct Probability {
    std::int32_t min_money = 0;
    std::int32_t max_money = 0;
    std::int32_t probability = 0;

    template <class V>
    void Fields(V& v) {
        v("min_money", min_money);
        v("max_money", max_money);
        v("probability", probability);
    }
};

struct ConfigInfo {
    // Being optional, these texts keep three cases apart: left out (no value), sent empty, and
    // sent with content such as "0". Test for a value before reading one.
    std::optional<std::string> composite_ball_number;
    std::optional<std::string> fly_hongbao;
    std::optional<std::string> upgrade_dialog_close_show_inter;
    std::optional<std::string> fly_hongbao_show_time;
    std::optional<std::string> fly_hongbao_close_time;
    std::optional<std::string> hongbao_dialog_close_show_inter;
    std::int32_t lvmax = 0;
    std::int32_t active_Day = 0;
    std::int32_t active_Red = 0;
    std::int32_t tixian_ad_time_100 = 0;
    std::int32_t tixian_everyday_time_100 = 0;
    std::int32_t tixian_ad_time_200 = 0;
    std::int32_t tixian_everyday_time_200 = 0;
    // A list the answer lacks stays empty, so code searching for its own channel must expect to
    // find no entry.
    std::vector<Channel> app_channel;
    std::vector<push_Channel> push_channel;
    std::vector<section> time_section;
    std::int32_t push_composite_ball_number = 0;
    // The only flag that starts true: an answer without this key leaves it on, and the backend
    // must send false to turn it off.
    bool cash_out = true;
    // The double underscore is part of the backend's key and has to match in Fields.
    bool taobao__icon_home = false;
    bool taobao__dialog = false;
    std::int32_t fragment_ball_number = 0;
    std::int32_t taobao_appear_time = 0;
    std::int32_t fragment_ball_number_show = 0;
    bool isOpenRedNativeBottom = false;
    // These six flags share their names with those in Channel. Both sets are stored side by side,
    // and nothing here merges them or decides which one wins.
    bool home_fragmnet_icon = false;
    bool home_daytask_icon = false;
    bool less_tixian = false;
    bool home_rain_game = false;
    bool home_egg_game = false;
    bool home_phone_game = false;
    // This and the next two counts start above zero (1, 1 and 30), so a reader sees those numbers,
    // not 0, when the answer lacks the keys.
    std::int32_t red_inter_show = 1;
    std::int32_t complete_inter_show = 1;
    std::int32_t tixian_inter_show = 30;
    bool cashpayal = false;
    std::vector<Probability> fragment_probability;

    // The visitor must accept optional texts, 32-bit integers, flags and vectors of the four
    // record types above. Each vector is passed whole, so it is up to the visitor to go through
    // the elements and call their own Fields.
    template <class V>
    void Fields(V& v) {
        v("composite_ball_number", composite_ball_number);
        v("fly_hongbao", fly_hongbao);
        v("upgrade_dialog_close_show_inter", upgrade_dialog_close_show_inter);
        v("fly_hongbao_show_time", fly_hongbao_show_time);
        v("fly_hongbao_close_time", fly_hongbao_close_time);
        v("hongbao_dialog_close_show_inter", hongbao_dialog_close_show_inter);
        v("lvmax", lvmax);
        v("active_Day", active_Day);
        v("active_Red", active_Red);
        v("tixian_ad_time_100", tixian_ad_time_100);
        v("tixian_everyday_time_100", tixian_everyday_time_100);
        v("tixian_ad_time_200", tixian_ad_time_200);
        v("tixian_everyday_time_200", tixian_everyday_time_200);
        v("app_channel", app_channel);
        v("push_channel", push_channel);
        v("time_section", time_section);
        v("push_composite_ball_number", push_composite_ball_number);
        v("cash_out", cash_out);
        v("taobao__icon_home", taobao__icon_home);
        v("taobao__dialog", taobao__dialog);
        v("fragment_ball_number", fragment_ball_number);
        v("taobao_appear_time", taobao_appear_time);
        v("fragment_ball_number_show", fragment_ball_number_show);
        v("isOpenRedNativeBottom", isOpenRedNativeBottom);
        v("home_fragmnet_icon", home_fragmnet_icon);
        v("home_daytask_icon", home_daytask_icon);
        v("less_tixian", less_tixian);
        v("home_rain_game", home_rain_game);
        v("home_egg_game", home_egg_game);
        v("home_phone_game", home_phone_game);
        v("red_inter_show", red_inter_show);
        v("complete_inter_show", complete_inter_show);
        v("tixian_inter_show", tixian_inter_show);
        v("cashpayal", cashpayal);
        v("fragment_probability", fragment_probability);
    }
};
