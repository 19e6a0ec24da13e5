// The simulated line as a loadable driver: the same table a maker's driver fills, so the
// loader is tested with it (marvane-simulated-device.so).

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>

#include "drivers/shared/driver_abi.h"
#include "drivers/simulated/simulated_device.h"

struct MarvaneDriver {
  std::unique_ptr<marvane::DeviceLibrary> device;
};

namespace {

std::size_t CopyText(const std::string& text, char* out, std::size_t capacity) {
  if (!out || capacity == 0) return 0;
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
  return length;
}

MarvaneDriver* Open(const char* workingFolder, char* error, std::size_t capacity) {
  try {
    return new MarvaneDriver{marvane::MakeSimulatedDevice(workingFolder ? workingFolder : ".")};
  } catch (const std::exception& e) {
    CopyText(e.what(), error, capacity);
    return nullptr;
  }
}

void Close(MarvaneDriver* d) { delete d; }
double Query(MarvaneDriver* d, uint16_t module, double request) { return d->device->DevQuery(module, request); }
void SetParameter(MarvaneDriver* d, uint16_t parameter, double value) { d->device->DevSetParameter(parameter, value); }
std::size_t GetInfo(MarvaneDriver* d, uint16_t selector, double argument, char* text, std::size_t capacity) {
  return CopyText(d->device->DevGetInfo(selector, argument), text, capacity);
}
std::size_t SetInfo(MarvaneDriver* d, uint16_t selector, const char* text, std::size_t length, char* answer,
                    std::size_t capacity) {
  return CopyText(d->device->DevSetInfo(selector, std::string(text ? text : "", text ? length : 0)), answer, capacity);
}
double ReadValue(MarvaneDriver* d, uint16_t module) { return d->device->DevReadValue(module); }
void WriteValue(MarvaneDriver* d, uint16_t module, uint8_t value) { d->device->DevWriteValue(module, value); }
void Reload(MarvaneDriver* d) { d->device->DevReload(); }

const MarvaneDriverTable kTable = {
    MARVANE_DRIVER_VERSION,
    sizeof(MarvaneDriverTable),
    Open,
    Close,
    Query,
    SetParameter,
    GetInfo,
    SetInfo,
    ReadValue,
    WriteValue,
    Reload,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const MarvaneDriverTable* marvane_driver_entry(uint32_t hostVersion) {
  return hostVersion == MARVANE_DRIVER_VERSION ? &kTable : nullptr;
}
