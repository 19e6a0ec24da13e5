#pragma once
// A device of this project's own as a loadable driver: the C table of driver_abi.h over
// a SettingsDevice, so that every driver built here fills the table the same way. Only
// for the driver libraries themselves (each defines MarvaneDriver through this header).

#include <algorithm>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "device/device_library.h"
#include "device/settings_complaint.h"
#include "drivers/shared/claim_file.h"
#include "drivers/shared/driver_abi.h"

namespace marvane {

// A device library of this project: it reads a settings file and can say what it could
// not use there, and keeps the claim in a ClaimFile. It answers the texts: the owner name
// (the claim), the settings complaint and the modules' descriptions.
class SettingsDevice : public DeviceLibrary {
 public:
  SettingsDevice(std::filesystem::path claimFolder, ProcessMark self) : claim_(std::move(claimFolder), self) {}

  std::string DevGetInfo(std::uint16_t selector, double argument) final {
    if (selector == kOwnerSelector) return claim_.Owner();
    if (selector == kSettingsComplaintSelector) {
      const std::optional<SettingsComplaint> fault = SettingsFault();
      return fault ? SettingsComplaintText(*fault) : "";
    }
    if (selector == kModuleTextSelector && argument >= 0 && argument < 65536) {
      std::string text = ModuleText(static_cast<std::uint16_t>(argument + 0.5));
      if (text.size() > kDeviceTextLimit) text.resize(kDeviceTextLimit);
      return text;
    }
    return "";
  }
  std::string DevSetInfo(std::uint16_t selector, const std::string& text) final {
    return selector == kOwnerSelector ? claim_.Set(text) : "";
  }

  // The first fault of the settings as last read, nullopt when all was usable.
  virtual std::optional<SettingsComplaint> SettingsFault() const = 0;

 protected:
  // The description of a module (20, 24, 25), "" for another code.
  virtual std::string ModuleText(std::uint16_t module) const = 0;
  const ClaimFile& Claim() const { return claim_; }

 private:
  ClaimFile claim_;
};

// Writes text, cut to capacity - 1 bytes, NUL-terminated, into out; returns its length.
inline std::size_t CopyDriverText(const std::string& text, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return 0;
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return length;
}

}  // namespace marvane

struct MarvaneDriver {
  std::unique_ptr<marvane::SettingsDevice> device;
};

namespace marvane {

// A call of the C table never lets an exception out into the program, which is C to the
// driver: one that throws gives the call's "no answer" value, as a driver that does not
// answer does (queries 0, not ready; readings NaN; texts empty), and a call without an
// answer is as if it had not been made.
template <typename Result, typename Function>
Result Guarded(Result noAnswer, Function call) noexcept {
  try {
    return call();
  } catch (...) {
    return noAnswer;
  }
}
template <typename Function>
void Guarded(Function call) noexcept {
  try {
    call();
  } catch (...) {
  }
}

// The table of the driver that Make opens for a working folder (Make may throw; its
// message is the reason open gives).
template <std::unique_ptr<SettingsDevice> (*Make)(const std::filesystem::path&)>
const MarvaneDriverTable* DriverTableOf() {
  struct Calls {
    static MarvaneDriver* Open(const char* folder, char* error, std::size_t capacity) {
      try {
        return new MarvaneDriver{Make(folder ? folder : ".")};
      } catch (const std::exception& e) {
        CopyDriverText(e.what(), error, capacity);
        return nullptr;
      } catch (...) {
        CopyDriverText("the driver failed to open", error, capacity);
        return nullptr;
      }
    }
    static void Close(MarvaneDriver* d) { delete d; }
    static double Query(MarvaneDriver* d, uint16_t module, double request) {
      return Guarded(0.0, [&] { return d->device->DevQuery(module, request); });
    }
    static void SetParameter(MarvaneDriver* d, uint16_t parameter, double value) {
      Guarded([&] { d->device->DevSetParameter(parameter, value); });
    }
    static std::size_t GetInfo(MarvaneDriver* d, uint16_t selector, double argument, char* text, std::size_t capacity) {
      return CopyDriverText(Guarded(std::string(), [&] { return d->device->DevGetInfo(selector, argument); }), text,
                            capacity);
    }
    static std::size_t SetInfo(MarvaneDriver* d, uint16_t selector, const char* text, std::size_t length, char* answer,
                               std::size_t capacity) {
      return CopyDriverText(
          Guarded(std::string(),
                  [&] { return d->device->DevSetInfo(selector, std::string(text ? text : "", text ? length : 0)); }),
          answer, capacity);
    }
    static double ReadValue(MarvaneDriver* d, uint16_t module) {
      return Guarded(std::numeric_limits<double>::quiet_NaN(), [&] { return d->device->DevReadValue(module); });
    }
    static void WriteValue(MarvaneDriver* d, uint16_t module, uint8_t value) {
      Guarded([&] { d->device->DevWriteValue(module, value); });
    }
    static void Reload(MarvaneDriver* d) {
      Guarded([&] { d->device->DevReload(); });
    }
    static int Complaint(MarvaneDriver* d, MarvaneSettingsComplaint* out) {
      const std::optional<SettingsComplaint> fault =
          Guarded(std::optional<SettingsComplaint>(), [&] { return d->device->SettingsFault(); });
      if (!fault || !out) return 0;
      out->line = static_cast<uint32_t>(fault->line);
      out->more = static_cast<uint32_t>(fault->more);
      CopyDriverText(fault->key, out->key, sizeof out->key);
      CopyDriverText(fault->value, out->value, sizeof out->value);
      CopyDriverText(fault->reason, out->reason, sizeof out->reason);
      return 1;
    }
    static double ReadingRate(MarvaneDriver* d, uint16_t module) {
      return d->device->DevQuery(module, kReadingRateRequest);
    }
  };
  static const MarvaneDriverTable table = {
      MARVANE_DRIVER_VERSION, sizeof(MarvaneDriverTable), Calls::Open,    Calls::Close,
      Calls::Query,           Calls::SetParameter,        Calls::GetInfo, Calls::SetInfo,
      Calls::ReadValue,       Calls::WriteValue,          Calls::Reload,  Calls::Complaint,
      Calls::ReadingRate,
  };
  return &table;
}

}  // namespace marvane
