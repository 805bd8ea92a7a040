// The start scene's keeper of the shipping-address data: the packaged list of China's
// provinces, cities and districts that the address picker offers.
#pragma once

#include "economy/AddressRecords.h"
#include "shell/base/Singleton.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class LogisticsAddress : public SingletonGetMono<LogisticsAddress> {
public:
    static constexpr const char* kListPath = "City/CityConfig";

    // The list, read and parsed from "City/CityConfig" on every call; empty, with an error
    // logged, when the resource is missing or not such a list.
    static std::vector<CityInfo> GetCity();
    // Parses a list text; nothing, with the reason in `error`, when it is not a JSON array of
    // provinces with names and their cities.
    static std::optional<std::vector<CityInfo>> ParseList(std::string_view text, std::string* error = nullptr);
};
