// Any bytes given to the settings decoder: it must refuse them with a reason and leave
// the image untouched, or take the first record byte for byte with valid method indexes.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const marvane::SettingsFile kDefaults = marvane::DefaultSettingsFile();
  marvane::SettingsFile image = kDefaults;
  std::string reason;
  if (!marvane::DecodeSettings(std::span<const std::uint8_t>(data, size), image, reason)) {
    if (reason.empty() || !(image == kDefaults)) std::abort();
    return 0;
  }
  if (size < sizeof(marvane::SettingsFile)) std::abort();
  if (std::memcmp(static_cast<const void*>(&image), data, sizeof(marvane::SettingsFile)) != 0) std::abort();
  if (image.table.methodCount > marvane::kMaxMethodCount || image.table.currentMethod > marvane::kMaxMethodCount) {
    std::abort();
  }
  const marvane::DampingFactors f = marvane::SetDampingFactors(image.table.records[image.table.currentMethod]);
  if (f.dampingFactor != f.dampingFactor) std::abort();  // NaN
  return 0;
}
