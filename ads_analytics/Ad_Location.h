// Where the last ad was asked for: the location name of the latest show request, which the
// impression events report as "rv_location". Frame-loop thread only.
#pragma once

#include <string>

class Ad_Location {
public:
    static inline std::string showType;
};
