/*
 * Builds the backend's remote configuration from built-in values and an editable JSON file.
 * LoadOrCreate either writes the defaults to a missing file or parses the file and passes it to
 * FromJson, which lays its sections over a fresh set of defaults and then has Problem judge the
 * merged result. ToJson writes the section names that FromJson reads, so the reads, the writes and
 * kSections must stay in step. Failure comes back as an empty optional with a reason in the error
 * string, and half-read records are dropped.
 */
#include "devserver/RemoteRecords.h"

#include "platform/core/Log.h"
#include "platform/json/JsonRecord.h"
#include "platform/json/NumberFormat.h"
#include "platform/store/FileIO.h"

#include <cmath>
#include <set>
#include <system_error>
#include <utility>

namespace zp::devserver {
namespace {

namespace json = zp::json;

// Serves only to warn about unknown keys in FromJson; a section that is read but not listed here
// would work and still be reported as ignored.
constexpr const char* kSections[] = {"config", "xiaoetixian", "tixiandang", "update", "daytask",
                                     "tiers", "ip_regions", "default_region", "withdraw_daycap"};

// Returns false in every case, so that a caller can report and fail in one statement; a null error
// pointer just drops the message.
bool SetError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

template <class T>
bool ReadSection(const json::Json& root, const char* name, T& target, std::string* error) {
    auto it = root.find(name);
    if (it == root.end() || it->is_null()) return true;
    if (json::Result decoded = json::FromJson(*it, target); !decoded) {
        return SetError(error, std::string("section \"") + name + "\": " + decoded.error);
    }
    return true;
}

// In the five large default tiers sum_rv equals day_rv times activity_day, for example 10 * 7 = 70
// for 100 yuan; the caller passes all three, nothing here derives them. The wd_type of 1 sets
// tiers apart from the 5 that Task uses.
Withdrawal Tier(double money, int dayRv, int sumRv, int activityRv, int activityDay) {
    Withdrawal tier;
    tier.money = money;
    tier.wd_type = 1;
    tier.day_rv = dayRv;
    tier.sum_rv = sumRv;
    tier.activity_rv = activityRv;
    tier.frequency = 1;  // each tier once
    tier.activity_day = activityDay;
    return tier;
}

TaskInfo Task(int number, double money, int unlocking, double coefficient) {
    TaskInfo task;
    task.money = money;
    task.wd_type = 5;  // progress withdrawals
    task.task = number;
    task.Coefficient = coefficient;
    task.LargeAmount = coefficient / 2;
    task.Unlocking = unlocking;
    return task;
}

Ipdata Region(std::string region, std::string country, std::string city) {
    Ipdata data;
    data.Region = std::move(region);
    data.CountryLong = std::move(country);
    data.City = std::move(city);
    return data;
}

} // namespace

RemoteRecords RemoteRecords::Defaults() {
    RemoteRecords records;

    ConfigInfo& config = records.config;
    config.composite_ball_number = "5";
    config.hongbao_dialog_close_show_inter = "2";
    config.upgrade_dialog_close_show_inter = "4";
    config.lvmax = 50;
    config.cash_out = true;
    config.cashpayal = true;  // offer the 0.3 yuan first withdrawal
    config.red_inter_show = 1;
    config.complete_inter_show = 1;
    config.tixian_inter_show = 30;
    config.taobao_appear_time = 90;

    records.xiaoetixian.LuckRed = 1;
    records.xiaoetixian.PictureInsertOpen = 1;
    records.xiaoetixian.PictureInsertRedX = 3;
    records.xiaoetixian.FloatRedFind = 1;
    records.xiaoetixian.ProcessRedOpen = 1;

    records.tixiandang.level = 1;
    records.tixiandang.tixiandang = {Task(1, 0.5, 3, 1.0), Task(2, 1.0, 5, 0.8), Task(3, 2.0, 7, 0.6)};

    // A client at version code 19 is up to date and never forced.
    records.update.latest_version = "19";
    records.update.force_version = "0";
    // Raise latest_version to try an update: this backend serves the package below.
    records.update.path = "/packages/zephyra-update.pkg";
    records.update.title = "发现新版本";
    records.update.des = "新版本带来了更流畅的游戏体验，快来更新吧！";

    Tasks newbie;
    newbie.task = {{"观看视频", 3, 0.3}, {"合成小球", 20, 0.5}, {"打开红包", 5, 0.5}};
    // One completion entry per task, under the same name and with zeros for the rest. The loop
    // reads newbie, so it has to run before newbie is moved away below.
    for (const DayTask& task : newbie.task) newbie.tasksCompletion.push_back({task.name, 0, 0});
    records.daytask.newBieTasks = {std::move(newbie)};

    // The small first tier needs videos only; the large ones need active days, each an
    // active day once the day's red packets reach activity_rv.
    records.tiers = {
        Tier(0.3, 3, 3, 0, 0),        Tier(100, 10, 70, 10, 7),    Tier(150, 10, 140, 10, 14),
        Tier(200, 10, 210, 10, 21),   Tier(300, 10, 300, 10, 30),  Tier(500, 10, 600, 10, 60),
    };

    // A documentation address in one of the remote provinces, handy for trying the rule.
    records.ipRegions.emplace("203.0.113.7", Region("Xinjiang", "China", "Urumqi"));
    records.defaultRegion = Region("Guangdong", "China", "Shenzhen");
    records.withdrawDaycap = 1;
    return records;
}

std::optional<RemoteRecords> RemoteRecords::FromJson(const json::Json& root, std::string* error) {
    if (!root.is_object()) {
        SetError(error, std::string("the records must be a JSON object, found ") + json::detail::TypeName(root));
        return std::nullopt;
    }
    RemoteRecords records = Defaults();
    if (!ReadSection(root, "config", records.config, error) ||
        !ReadSection(root, "xiaoetixian", records.xiaoetixian, error) ||
        !ReadSection(root, "tixiandang", records.tixiandang, error) ||
        !ReadSection(root, "update", records.update, error) || !ReadSection(root, "daytask", records.daytask, error) ||
        !ReadSection(root, "tiers", records.tiers, error) ||
        !ReadSection(root, "default_region", records.defaultRegion, error) ||
        !ReadSection(root, "withdraw_daycap", records.withdrawDaycap, error)) {
        return std::nullopt;
    }
    if (auto it = root.find("ip_regions"); it != root.end() && !it->is_null()) {
        if (!it->is_object()) {
            SetError(error, std::string("section \"ip_regions\": expected an object of regions by IP, found ") +
                                json::detail::TypeName(*it));
            return std::nullopt;
        }
        // A table in the file replaces the default one as a whole: the sample address goes unless
        // the file lists it, and an empty object gives an empty table. Each region starts as a
        // blank Ipdata, so a key it lacks stays empty and is not taken from default_region.
        records.ipRegions.clear();
        for (const auto& [ip, value] : it->items()) {
            Ipdata region;
            if (json::Result decoded = json::FromJson(value, region); !decoded) {
                SetError(error, "section \"ip_regions\", entry \"" + ip + "\": " + decoded.error);
                return std::nullopt;
            }
            records.ipRegions.insert_or_assign(ip, std::move(region));
        }
    }
    // A misspelt section is not an error: with "tier" in place of "tiers", the default tiers stay
    // in force and only this warning tells.
    for (const auto& [key, value] : root.items()) {
        bool known = false;
        for (const char* section : kSections) known = known || key == section;
        if (!known) Log::Warning("backend records: unknown section \"" + key + "\" is ignored");
    }
    if (std::string problem = records.Problem(); !problem.empty()) {
        SetError(error, std::move(problem));
        return std::nullopt;
    }
    return records;
}

std::string RemoteRecords::Problem() const {
    std::set<long long> cents;
    std::set<std::string> keys;
    for (std::size_t i = 0; i < tiers.size(); ++i) {
        const double money = tiers[i].money;
        const std::string where = "section \"tiers\"[" + std::to_string(i) + "]: ";
        // Comes before the arithmetic, because llround gives no specified result for a NaN or for
        // a value beyond long long.
        if (!std::isfinite(money) || money <= 0 || money > 1e6) {
            return where + "the amount must be a positive number of yuan";
        }
        const double scaled = money * 100;
        const long long whole = std::llround(scaled);
        // The tolerance takes up binary rounding: 0.29 * 100 gives 28.999999999999996, which is
        // within 1e-6 of 29 and passes, while 0.305 gives about 30.5, half a cent away from a
        // whole number, and is refused.
        if (std::fabs(scaled - static_cast<double>(whole)) > 1e-6) return where + "the amount must be in whole cents";
        if (!cents.insert(whole).second) return where + "the amount " + FormatFixed(money, 2) + " is listed twice";
        // The client files tiers under their one-decimal text; two tiers there would clash.
        if (!keys.insert(FormatFixed(money, 1)).second) {
            // For example, 0.3 and 0.32 are 30 and 32 cents, so the set of cents takes both, but
            // each reads 0.3 with one decimal.
            return where + "the amount " + FormatFixed(money, 2) + " shares the key " + FormatFixed(money, 1) +
                   " with another tier";
        }
        if (tiers[i].activity_day < 0 || tiers[i].activity_rv < 0) {
            return where + "activity_day and activity_rv must not be negative";
        }
    }
    if (withdrawDaycap < 0) return "section \"withdraw_daycap\": must not be negative";
    return {};
}

json::Json RemoteRecords::ToJson() const {
    json::Json root = json::Json::object();
    root["config"] = json::ToJson(config);
    root["xiaoetixian"] = json::ToJson(xiaoetixian);
    root["tixiandang"] = json::ToJson(tixiandang);
    root["update"] = json::ToJson(update);
    root["daytask"] = json::ToJson(daytask);
    root["tiers"] = json::ToJson(tiers);
    // Must start as an object: an empty table is then written as {} and read back as empty. A
    // default Json is null, which FromJson would take for a missing section and answer with the
    // default table.
    json::Json regions = json::Json::object();
    for (const auto& [ip, region] : ipRegions) regions[ip] = json::ToJson(region);
    root["ip_regions"] = std::move(regions);
    root["default_region"] = json::ToJson(defaultRegion);
    root["withdraw_daycap"] = withdrawDaycap;
    return root;
}

std::optional<RemoteRecords> RemoteRecords::LoadOrCreate(const std::filesystem::path& file, std::string* error) {
    const std::string quoted = "'" + file.string() + "'";
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    // Tested before ec, since looking up a missing file may set ec as well, and that case must
    // lead to the defaults and not to an error.
    if (status.type() == std::filesystem::file_type::not_found) {
        RemoteRecords records = Defaults();
        if (const auto folder = file.parent_path(); !folder.empty() && !CreateDirectories(folder)) {
            SetError(error, "cannot create the folder of the records file " + quoted);
            return std::nullopt;
        }
        // Leaving non-ASCII unescaped keeps the Chinese texts legible for whoever edits the file;
        // the replace handler substitutes bytes that are not UTF-8, where dump would otherwise
        // throw.
        const std::string text = records.ToJson().dump(2, ' ', false, json::Json::error_handler_t::replace) + "\n";
        if (!AtomicWriteFile(file, text)) {
            SetError(error, "cannot write the default records to " + quoted);
            return std::nullopt;
        }
        Log::Info("backend records: wrote the defaults to " + quoted);
        return records;
    }
    if (ec) {
        SetError(error, "cannot look at the records file " + quoted + ": " + ec.message());
        return std::nullopt;
    }
    std::optional<std::string> text = ReadTextFile(file);
    if (!text) {
        SetError(error, "cannot read the records file " + quoted);
        return std::nullopt;
    }
    json::Json root;
    if (json::Result parsed = json::ParseJsonText(*text, root); !parsed) {
        SetError(error, "the records file " + quoted + " is not valid JSON: " + parsed.error);
        return std::nullopt;
    }
    // FromJson reports into a local string, because error may be null and the file name has to go
    // in front of the reason.
    std::string why;
    std::optional<RemoteRecords> records = FromJson(root, &why);
    if (!records) SetError(error, "the records file " + quoted + ": " + why);
    return records;
}

} // namespace zp::devserver
