#pragma once
// Files the program knows by a fixed name ("merkon.ini", "rtqdev.ini"), found in a folder
// whatever the case of their name: copied from an older system they are often in capitals
// ("MERKON.INI").

#include <filesystem>
#include <string_view>

namespace marvane {

// folder/name when that exists (as anything, also a link that leads nowhere); else the one
// entry of folder whose name equals name but for the case of its ASCII letters (of
// several, the first in byte order); else folder/name, where a new file is to be made. The
// file found is read and written back under its own name, so no second file appears.
std::filesystem::path FindFileAnyCase(const std::filesystem::path& folder, std::string_view name);

}  // namespace marvane
