// File helpers for the data folder: atomic whole-file saves and tolerant text reading.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zp {

// Replaces the file with `content` so that readers see either the old or the new content,
// never a mix: writes a temporary file in the same folder, flushes it to disk, renames it
// over the target and syncs the folder. The folder must exist. A file that is replaced keeps
// its permission bits; a new one is private to the user. On failure (logged) the previous
// file stays as it was and no temporary file is left behind.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view content);

// The whole file as text, a leading UTF-8 byte-order mark removed. Nothing when the file
// is missing or unreadable (unreadable is logged).
std::optional<std::string> ReadTextFile(const std::filesystem::path& path);

// The file's lines without their line ends, read like ReadTextFile. "\n", "\r\n" and a lone
// "\r" end a line; a last line without a line end counts, a final line end adds no empty
// line, so an empty file has no lines and "\n" has one empty line.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path);

// Whether a regular file (or a link to one) exists at `path`.
bool FileExists(const std::filesystem::path& path);

// Creates the folder and its parents; true when it exists afterwards. Logged on failure.
bool CreateDirectories(const std::filesystem::path& path);

} // namespace zp
