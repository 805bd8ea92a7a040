// The address picker's records: the packaged list of provinces, their cities and districts
// ("City/CityConfig"), and a chosen address.
#pragma once

#include <string>
#include <vector>

struct City {
    std::string name;
    std::vector<std::string> districtAndCounty;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("districtAndCounty", districtAndCounty);
    }
};

struct CityInfo {
    std::string name;  // the province
    std::vector<City> city;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("city", city);
    }
};

// What the player chose: the indices into the list and their names; -1 and empty while
// nothing is chosen.
struct AddressInfo {
    int provinceId = -1;
    std::string provinceName;
    int cityId = -1;
    std::string cityName;
    int areaId = -1;
    std::string areaName;

    AddressInfo Clone() const { return *this; }
};
