// The board save "Config.txt": arbitrary file contents read through DataManager::getInfo in
// a throwaway data folder. Whatever it returns (the saved record, or the fresh one written in
// place of a damaged file) must survive a save and a second read unchanged.
#include "FuzzSupport.h"

#include "platform/json/JsonRecord.h"
#include "state/ClassPlayerInfo.h"
#include "state/DataManager.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

void EmptyFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::filesystem::remove_all(entry.path(), ec);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Prepare();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path& folder = fuzz::UseTempDataFolder();
    // Damaged files are kept aside with a new name each time; start every input afresh.
    EmptyFolder(folder);
    {
        std::ofstream out(folder / "Config.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // The record is kept in memory once read: read this input's file.
    DataManager::reload();
    const ClassPlayerInfo first = DataManager::getInfo();
    DataManager::saveInfo(first);
    const ClassPlayerInfo second = DataManager::getInfo();
    if (zp::json::ToJsonText(first) != zp::json::ToJsonText(second)) {
        fuzz::Fail("the record read from the save file changed when saved and read again");
    }
    return 0;
}
