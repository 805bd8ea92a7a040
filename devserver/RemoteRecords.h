// The remote configuration the backend serves, kept in an editable JSON file: the game
// configuration, progress switches and tasks, update record, newbie tasks, withdrawal tiers,
// the region table for IP lookups and the daily withdrawal cap.
#pragma once

#include "devserver/ConfigRecords.h"
#include "devserver/Records.h"
#include "platform/json/JsonText.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zp::devserver {

struct RemoteRecords {
    ConfigInfo config;              // "config"
    ProgressInfo xiaoetixian;       // "xiaoetixian"
    ProgressTaskInfo tixiandang;    // "tixiandang"
    UpdateConfig update;            // "update"
    EveryTask daytask;              // "daytask"
    std::vector<Withdrawal> tiers;  // "tiers", served under the tier-table key
    std::map<std::string, Ipdata, std::less<>> ipRegions;  // "ip_regions": IP text -> region
    Ipdata defaultRegion;           // "default_region"
    std::int32_t withdrawDaycap = 0;  // "withdraw_daycap"

    // Values a client at version code 19 plays with out of the box: no update asked, the
    // 0.3 yuan tier offered, the ladder 0.3, 100, 150, 200, 300, 500.
    static RemoteRecords Defaults();

    // Sections the object lacks keep the defaults; keys a section lacks keep the record's
    // defaults. Nothing and a reason (section and field named) when a section does not fit
    // its record or the values make no sense (see Problem).
    static std::optional<RemoteRecords> FromJson(const zp::json::Json& json, std::string* error);
    // Reads `file`. A missing file is first written with the defaults, atomically, so that
    // people can edit it. A damaged file is an error and stays as it is.
    static std::optional<RemoteRecords> LoadOrCreate(const std::filesystem::path& file, std::string* error);

    zp::json::Json ToJson() const;

    // What is wrong with the values, or empty: tiers need distinct positive amounts in whole
    // cents whose one-decimal texts differ (the client keys its tier table by them), the cap
    // must not be negative.
    std::string Problem() const;
};

} // namespace zp::devserver
