// Text settings of the game: page addresses and channel names. The addresses are build
// settings: empty here, filled in from the program's configuration at start-up.
#pragma once

#include <string>

class Constant {
public:
    // The privacy-policy page.
    static std::string YsxyUrl;
};
