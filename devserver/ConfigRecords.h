// The remote configuration records the backend serves under "en/user/config": the game
// configuration, the progress-withdrawal switches and tasks, the update record, the newbie
// tasks and the withdrawal tiers. JSON keys are the field names (typos included), in order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

// Settings for one channel. Several of its fields have the same names as fields of ConfigInfo, but
// they are separate values and nothing here copies one into the other.
struct Channel {
    std::string channel;
    std::int32_t composite_ball_number = 0;
    std::int32_t version_code = 0;
    bool home_fragmnet_icon = false;
    bool home_daytask_icon = false;
    bool less_tixian = false;
    bool home_rain_game = false;
    bool home_egg_game = false;
    bool home_phone_game = false;
    // The records in this header all expose their members this way: the visitor is called with
    // each key and a reference to the member, so one visitor can serve every record. The
    // references are mutable, which lets a visitor fill a record as well as read it, but also
    // means a const record cannot be visited.
    template <class V>
    void Fields(V& v) {
        // The key is a literal of its own, so renaming the member leaves the JSON unchanged, while
        // editing the literal changes it. A member without such a line is never seen by the
        // visitor.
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

// The text member push_channel shares its name with the list in ConfigInfo that holds these
// records, so the same key stands for a list outside and a text inside.
struct push_Channel {
    std::string push_channel;
    std::int32_t push_composite_ball_number = 0;
    template <class V>
    void Fields(V& v) {
        v("push_channel", push_channel);
        v("push_composite_ball_number", push_composite_ball_number);
    }
};

struct section {
    // The maximum comes before the minimum, the reverse of Probability. Brace initialisation
    // follows this order: section{60, 10, 5} has max_time_slot 60 and min_time_slot 10.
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

struct Probability {
    // Minimum first here, unlike section. The amounts are whole numbers, whereas the money of
    // Withdrawal and TaskInfo is a double.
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

// Texts left out are absent on the wire (null), as the client expects of them.
struct ConfigInfo {
    // A text here, although the field of the same name in Channel is a number. An optional keeps
    // "not set" apart from an empty text, so a visitor has to handle both std::optional and plain
    // strings.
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
    // The lists are handed to the visitor as whole vectors; it has to walk the elements and call
    // their Fields itself.
    std::vector<Channel> app_channel;
    std::vector<push_Channel> push_channel;
    std::vector<section> time_section;
    std::int32_t push_composite_ball_number = 0;
    // One of the few members that do not start at zero, false or empty; the others are
    // red_inter_show, complete_inter_show and tixian_inter_show. A default-constructed record
    // therefore already carries these values.
    bool cash_out = true;
    bool taobao__icon_home = false;
    bool taobao__dialog = false;
    std::int32_t fragment_ball_number = 0;
    std::int32_t taobao_appear_time = 0;
    std::int32_t fragment_ball_number_show = 0;
    bool isOpenRedNativeBottom = false;
    // From here to home_phone_game the switches repeat those of Channel, so a change to the set
    // has to be made in both structs and in both Fields.
    bool home_fragmnet_icon = false;
    bool home_daytask_icon = false;
    bool less_tixian = false;
    bool home_rain_game = false;
    bool home_egg_game = false;
    bool home_phone_game = false;
    std::int32_t red_inter_show = 1;
    std::int32_t complete_inter_show = 1;
    std::int32_t tixian_inter_show = 30;
    bool cashpayal = false;
    std::vector<Probability> fragment_probability;
    template <class V>
    void Fields(V& v) {
        // The calls follow the order of declaration, and that order is the order of the keys in
        // the JSON. A new member belongs at the same place in both lists.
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

// These are integers rather than bools, so they reach the visitor as numbers, unlike the true and
// false switches of ConfigInfo.
struct ProgressInfo {
    std::int32_t LuckRed = 0;
    std::int32_t PictureInsertOpen = 0;
    std::int32_t PictureInsertRedX = 0;
    std::int32_t FloatRedFind = 0;
    std::int32_t ProcessRedOpen = 0;
    template <class V>
    void Fields(V& v) {
        v("LuckRed", LuckRed);
        v("PictureInsertOpen", PictureInsertOpen);
        v("PictureInsertRedX", PictureInsertRedX);
        v("FloatRedFind", FloatRedFind);
        v("ProcessRedOpen", ProcessRedOpen);
    }
};

struct TaskInfo {
    double money = 0;
    std::int32_t wd_type = 0;
    std::int32_t task = 0;
    double Coefficient = 0;
    double LargeAmount = 0;
    std::int32_t Unlocking = 0;
    // A bool here, while DayTaskCompletion has an integer under the same key; the two are not
    // interchangeable in the JSON.
    bool isFinish = false;
    // The only float among these records, next to doubles in the same struct, so a visitor needs
    // to accept both types.
    float progress = 0;
    template <class V>
    void Fields(V& v) {
        v("money", money);
        v("wd_type", wd_type);
        v("task", task);
        v("Coefficient", Coefficient);
        v("LargeAmount", LargeAmount);
        v("Unlocking", Unlocking);
        v("isFinish", isFinish);
        v("progress", progress);
    }
};

// Two levels deep: the visitor receives the tixiandang list and goes on into the Fields of each
// TaskInfo.
struct ProgressTaskInfo {
    std::string date;
    std::int32_t level = 0;
    std::vector<TaskInfo> tixiandang;
    template <class V>
    void Fields(V& v) {
        v("date", date);
        v("level", level);
        v("tixiandang", tixiandang);
    }
};

// One tier of the withdrawal ladder.
struct Withdrawal {
    // Zero in every field is only the starting state; the tiers themselves are filled in
    // elsewhere.
    double money = 0;
    std::int32_t wd_type = 0;
    std::int32_t day_rv = 0;
    std::int32_t sum_rv = 0;
    // Works together with activity_day: with 5 here and 3 there, the tier needs three days of at
    // least five red packets each.
    std::int32_t activity_rv = 0;   // red packets per day that make a day active
    std::int32_t frequency = 0;
    std::int32_t activity_day = 0;  // active days the tier needs
    template <class V>
    void Fields(V& v) {
        v("money", money);
        v("wd_type", wd_type);
        v("day_rv", day_rv);
        v("sum_rv", sum_rv);
        v("activity_rv", activity_rv);
        v("frequency", frequency);
        v("activity_day", activity_day);
    }
};

// The wrapper puts the tiers under the key "tixian", so the record is an object and not a bare
// array.
struct AppConfigDataInfo {
    std::vector<Withdrawal> tixian;
    template <class V>
    void Fields(V& v) {
        v("tixian", tixian);
    }
};

// Plain strings, so a text that was not set is visited as an empty one, not as a missing one as in
// ConfigInfo.
struct UpdateConfig {
    std::string latest_version;
    std::string force_version;
    std::string path;
    std::string title;
    std::string des;
    template <class V>
    void Fields(V& v) {
        v("latest_version", latest_version);
        v("force_version", force_version);
        v("path", path);
        v("title", title);
        v("des", des);
    }
};

struct DayTask {
    std::string name;
    std::int32_t taskNumber = 0;
    double reward = 0;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("taskNumber", taskNumber);
        v("reward", reward);
    }
};

// Refers to a task by its name only, so a name changed in DayTask has to be changed here as well.
struct DayTaskCompletion {
    std::string name;
    std::int32_t comNumber = 0;
    std::int32_t isFinish = 0;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("comNumber", comNumber);
        v("isFinish", isFinish);
    }
};

// Two independent lists: nothing in the type keeps them equally long or in the same order.
struct Tasks {
    std::vector<DayTask> task;
    std::vector<DayTaskCompletion> tasksCompletion;
    template <class V>
    void Fields(V& v) {
        v("task", task);
        v("tasksCompletion", tasksCompletion);
    }
};

// The key holds a list of Tasks, each with its own two lists, so even a single set of tasks is
// wrapped in an array.
struct EveryTask {
    std::vector<Tasks> newBieTasks;
    template <class V>
    void Fields(V& v) {
        v("newBieTasks", newBieTasks);
    }
};

} // namespace zp::devserver
