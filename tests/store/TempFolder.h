// A fresh folder under the system temp folder, removed with everything in it at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace zp::test {

class TempFolder {
public:
    TempFolder() {
        // mkdtemp swaps the six X's for a unique suffix inside this string's own buffer, so the
        // string must be writable and m_path is taken from it afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "zephyra-store-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        // With ec, a failed removal is not thrown out of the destructor.
        std::filesystem::remove_all(m_path, ec);
    }
    // A copy would hold the same path, and the first of the two to go would remove the other's
    // folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void WriteRaw(const std::filesystem::path& path, std::string_view content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadRaw(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string, just like an empty one.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace zp::test
