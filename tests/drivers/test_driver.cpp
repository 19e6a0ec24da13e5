// Drivers for the loader's tests, built in three variants (see tests/CMakeLists.txt).
//   TEST_DRIVER_ECHO           answers so that the test can tell what arrived
//   TEST_DRIVER_WRONG_VERSION  gives a table of another interface version
//   TEST_DRIVER_NO_ENTRY       exports no entry point

#include <cstring>
#include <string>

#include "drivers/shared/driver_abi.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

#if defined(TEST_DRIVER_NO_ENTRY)

EXPORT int some_other_function(void) { return 1; }

#else

struct MarvaneDriver {
  std::string folder;
  int lastWritten = -1;
  int reloads = 0;
  int complaintsAsked = 0;
};

namespace {

std::size_t Copy(const std::string& text, char* out, std::size_t capacity) {
  const std::size_t n = text.size() < capacity ? text.size() : capacity - 1;
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return n;
}

MarvaneDriver* Open(const char* folder, char* error, std::size_t capacity) {
  const std::string f = folder;
  if (f.size() >= 6 && f.compare(f.size() - 6, 6, "refuse") == 0) {
    Copy("refused by the test driver", error, capacity);
    return nullptr;
  }
  return new MarvaneDriver{f};
}
void Close(MarvaneDriver* d) { delete d; }
// module 99 tells the last value written, 98 the number of reloads, 97 how often the
// optional members (the settings complaint, the reading rate) were called; else
// 2 × request + module.
double Query(MarvaneDriver* d, uint16_t module, double request) {
  if (module == 99) return d->lastWritten;
  if (module == 97) return d->complaintsAsked;
  if (module == 98) return d->reloads;
  return 2 * request + module;
}
void SetParameter(MarvaneDriver* d, uint16_t parameter, double value) { d->lastWritten = int(parameter + value); }
// Selector 7: the working folder; 8: "short" with a length that claims more; 9: 300 x's.
std::size_t GetInfo(MarvaneDriver* d, uint16_t selector, double argument, char* text, std::size_t capacity) {
  if (selector == 7) return Copy(d->folder, text, capacity);
  if (selector == 8) return Copy("short", text, capacity) + 500;
  if (selector == 9) return Copy(std::string(300, 'x'), text, capacity);
  return Copy("info " + std::to_string(selector) + " " + std::to_string(int(argument)), text, capacity);
}
std::size_t SetInfo(MarvaneDriver*, uint16_t selector, const char* text, std::size_t length, char* answer,
                    std::size_t capacity) {
  return Copy(std::to_string(selector) + ":" + std::string(text, length), answer, capacity);
}
double ReadValue(MarvaneDriver*, uint16_t module) { return module / 100.0; }
void WriteValue(MarvaneDriver* d, uint16_t module, uint8_t value) { d->lastWritten = module * 1000 + value; }
void Reload(MarvaneDriver* d) { ++d->reloads; }
// Present in the table but beyond the size the table gives: a driver built before the
// member was added, which must not be asked.
int Complaint(MarvaneDriver* d, MarvaneSettingsComplaint* complaint) {
  ++d->complaintsAsked;
  complaint->line = 1;
  Copy("asked", complaint->reason, sizeof complaint->reason);
  return 1;
}
// The same: beyond the size the table gives, never to be called.
double ReadingRate(MarvaneDriver* d, uint16_t) {
  ++d->complaintsAsked;
  return 1234.0;
}

#if defined(TEST_DRIVER_WRONG_VERSION)
constexpr uint32_t kVersion = MARVANE_DRIVER_VERSION + 1;
#else
constexpr uint32_t kVersion = MARVANE_DRIVER_VERSION;
#endif

const MarvaneDriverTable kTable = {kVersion,   MARVANE_DRIVER_TABLE_BASE_SIZE,
                                   Open,       Close,
                                   Query,      SetParameter,
                                   GetInfo,    SetInfo,
                                   ReadValue,  WriteValue,
                                   Reload,     Complaint,
                                   ReadingRate};

}  // namespace

EXPORT const MarvaneDriverTable* marvane_driver_entry(uint32_t) { return &kTable; }

#endif
