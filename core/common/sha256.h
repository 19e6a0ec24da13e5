#pragma once
// SHA-256 (FIPS 180-4): the digest that names a run's data file in the results store, so
// that a file changed after it was recorded shows, and that gives a sequence its stable
// key. Incremental, so a large file is hashed as it is read.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/atomic_file.h"

namespace marvane {

class Sha256 {
 public:
  Sha256();
  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);
  // The digest of everything given; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();
  // The digest as 64 lower-case hexadecimal digits.
  std::string FinishHex();

 private:
  void Block(const std::uint8_t* block);
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_{};
  std::size_t buffered_ = 0;
  std::uint64_t length_ = 0;  // bytes given
};

// The hexadecimal digest of text.
std::string Sha256Hex(std::string_view text);

// The hexadecimal digest of the regular file at path, read in pieces; fails with the
// reason as ReadWholeFile does.
FileResult Sha256OfFile(const std::filesystem::path& path, std::string& hex);

}  // namespace marvane
