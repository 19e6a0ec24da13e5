#pragma once
// Files the program knows by a fixed name ("merkon.ini", "rtqdev.ini"), found in a folder
// whatever the case of their name: copied from an older system they are often in capitals
// ("MERKON.INI").

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace marvane {

// folder/name when that exists (as anything, also a link that leads nowhere); else the one
// entry of folder whose name equals name but for the case of its ASCII letters (of
// several, the first in byte order); else folder/name, where a new file is to be made. The
// file found is read and written back under its own name, so no second file appears.
std::filesystem::path FindFileAnyCase(const std::filesystem::path& folder, std::string_view name);

// The longest name of one file the system takes: 255 bytes on the usual file systems
// (the folder's own limit where it tells one).
std::size_t LongestFileName(const std::filesystem::path& folder);
// A sentence for the operator when the last part of path is longer than its folder takes
// ("The file name … is too long: …"); nullopt when it is short enough.
std::optional<std::string> FileNameTooLong(const std::filesystem::path& path);

}  // namespace marvane
