// zephyra-rewardgen: writes the reward table "File/number" as JSON.
//
//   zephyra-rewardgen --out FILE
//
// The output depends on nothing but this program, so every build writes the same table.
#include "tools/rewardgen/RewardTable.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Usage(const std::string& problem) {
    std::cerr << "zephyra-rewardgen: " << problem << "\n"
              << "usage: zephyra-rewardgen --out FILE\n";
    std::exit(2);
}

} // namespace

int main(int argc, char** argv) {
    fs::path out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out") {
            if (i + 1 >= argc) Usage("--out needs a value");
            out = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            Usage("help");
        } else {
            Usage("unknown option " + arg);
        }
    }
    if (out.empty()) Usage("--out is required");

    const std::string text = rewardgen::ToJson(rewardgen::BuildTable());

    // Written beside the target and renamed over it, so an interrupted build never leaves a
    // half table for the game to read.
    std::error_code ec;
    if (out.has_parent_path()) fs::create_directories(out.parent_path(), ec);
    fs::path temp = out;
    temp += ".tmp";
    {
        std::ofstream file(temp, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        if (!file) {
            std::cerr << "zephyra-rewardgen: cannot write " << temp << "\n";
            fs::remove(temp, ec);
            return 1;
        }
    }
    fs::rename(temp, out, ec);
    if (ec) {
        std::cerr << "zephyra-rewardgen: cannot replace " << out << ": " << ec.message() << "\n";
        fs::remove(temp, ec);
        return 1;
    }
    return 0;
}
