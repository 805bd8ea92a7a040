// The game's front to the attribution service.
#pragma once

#include <string_view>

class AfStatisticUtil {
public:
    // Attribution event `name` with an empty value map.
    static void senEvent(std::string_view name);
};
