// Any bytes as "rtqdev.ini": the text shown is valid UTF-8 within the dialog's buffer, and
// saving it unchanged gives the file back byte for byte, or, for a file longer than the
// buffer, exactly the start of it that was shown. Any bytes as an edit are stored or
// refused, never more.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/latin1.h"
#include "device/device_settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const marvane::DeviceSettingsText file = marvane::DecodeDeviceSettings(bytes);
  if (!marvane::IsValidUtf8(file.shown)) std::abort();
  if (marvane::DeviceSettingsTextLength(file.shown) > marvane::kDeviceSettingsTextLimit) std::abort();

  const marvane::EncodedSettings same = marvane::EncodeDeviceSettings(file, file.shown);
  if (!same.bytes) std::abort();
  if (file.cut) {
    if (same.bytes->size() >= size || !bytes.starts_with(*same.bytes)) std::abort();
  } else if (*same.bytes != bytes) {
    std::abort();
  }

  const marvane::EncodedSettings edited = marvane::EncodeDeviceSettings(file, bytes.substr(size / 2));
  if (edited.bytes.has_value() == (edited.badLine != 0)) std::abort();
  return 0;
}
