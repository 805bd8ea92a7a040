/*
 * Turns a name and optional sub-folder into a path inside the current data folder, then tests,
 * writes or reads the file there. Every operation goes through FilePath first and gives up when it
 * yields no path.
 */
#include "state/IOperate.h"

#include "platform/store/DataFolder.h"
#include "platform/store/FileIO.h"

std::filesystem::path IOperate::path() const { return zp::DataFolder::Current(); }

std::optional<std::filesystem::path> IOperate::FilePath(std::string_view name, std::string_view _path) const {
    // The sub-folder is relative to the data folder whatever separators it starts with.
    while (!_path.empty() && (_path.front() == '/' || _path.front() == '\\')) _path.remove_prefix(1);
    std::string relative(_path);
    // Joins with exactly one slash: "/a" and "b.txt" give "a/b.txt", and an empty sub-folder
    // leaves just the name.
    if (!relative.empty() && relative.back() != '/') relative += '/';
    relative += name;
    return zp::DataFolder(path()).Resolve(relative);
}

bool IOperate::isExistsFile(std::string_view name) const {
    std::optional<std::filesystem::path> file = FilePath(name);
    return file && zp::FileExists(*file);
}

bool IOperate::CreateFile(std::string_view Data, std::string_view name, std::string_view _path) {
    std::optional<std::filesystem::path> file = FilePath(name, _path);
    if (!file) return false;
    // Must precede the write, which needs its folder to exist.
    if (!zp::CreateDirectories(file->parent_path())) return false;
    return zp::AtomicWriteFile(*file, Data);
}

std::optional<std::vector<std::string>> IOperate::ReadFile(std::string_view name, std::string_view _path) const {
    std::optional<std::filesystem::path> file = FilePath(name, _path);
    // A refused name looks the same to the caller as a failed read.
    if (!file) return std::nullopt;
    return zp::ReadLines(*file);
}
