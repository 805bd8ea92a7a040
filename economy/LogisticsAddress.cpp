/*
 * Loads the packaged address text and turns it into province records. GetCity fetches the asset
 * and hands its text to ParseList, which reports a reason instead of logging; GetCity logs it and
 * answers with an empty list. Nothing is cached here.
 */
#include "economy/LogisticsAddress.h"

#include "device/LogUtil.h"
#include "shell/base/ResourceMgr.h"

#include "platform/json/JsonRecord.h"

namespace {

constexpr const char* kTag = "LogisticsAddress";

} // namespace

std::optional<std::vector<CityInfo>> LogisticsAddress::ParseList(std::string_view text, std::string* error) {
    std::vector<CityInfo> list;
    if (const zp::json::Result parsed = zp::json::FromJsonText(text, list); !parsed) {
        if (error) *error = parsed.error;
        return std::nullopt;
    }
    // One nameless province rejects the whole list; the names of cities and districts are not
    // checked.
    for (const CityInfo& province : list) {
        if (province.name.empty()) {
            if (error) *error = "a province without a name";
            return std::nullopt;
        }
    }
    return list;
}

std::vector<CityInfo> LogisticsAddress::GetCity() {
    ResourceMgr* resources = ResourceMgr::GetInstance();
    // Without a resource manager the asset stays null and takes the same path as a failed load.
    std::shared_ptr<const TextAsset> asset = resources ? resources->Load<TextAsset>(kListPath, false) : nullptr;
    if (!asset) {
        LogUtil::Error(kTag, std::string("地址列表读取失败：") + kListPath);
        return {};
    }
    std::string error;
    std::optional<std::vector<CityInfo>> list = ParseList(asset->text, &error);
    if (!list) {
        LogUtil::Error(kTag, std::string("地址列表无法解析：") + error);
        return {};
    }
    return *list;
}
