#pragma once
// The one way the program writes a file: a temporary file in the target's folder,
// written whole, flushed to disk and renamed over the target. A failure at any step
// leaves an existing target as it was and removes the temporary file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace marvane {

struct FileResult {
  bool ok = true;
  std::string error;  // the system's reason, for the operator
  explicit operator bool() const { return ok; }
};

FileResult WriteFileAtomically(const std::filesystem::path& target, std::span<const std::uint8_t> data);
FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view data);

// Reads a whole file; fails with the system's reason. At most maxBytes are read (the
// rest makes the read fail), so a loader never takes an unbounded amount of memory.
FileResult ReadWholeFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out,
                         std::uintmax_t maxBytes = std::uintmax_t{1} << 30);

// Free bytes on the volume that holds path; nullopt when it cannot be told.
std::optional<std::uintmax_t> FreeSpaceAt(const std::filesystem::path& path);

}  // namespace marvane
