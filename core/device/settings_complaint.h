#pragma once
// What a device library could not use in its settings file, told whole: the line, the
// key, the value as written and why. The simulation and the bench driver make one when
// they read "rtqdev.ini"; DevGetInfo(kSettingsComplaintSelector) carries its text.

#include <cstddef>
#include <string>

namespace marvane {

struct SettingsComplaint {
  std::size_t line = 0;  // 1 for the first line; 0: the file as a whole
  std::string key;       // "concentration", "[section]" or ""
  std::string value;     // as written
  std::string reason;    // "a number is written with a decimal point, not a comma"
  std::size_t more = 0;  // further faults found after this one

  friend bool operator==(const SettingsComplaint&, const SettingsComplaint&) = default;
};

// "line 7, concentration = 0,00005: a number is written with a decimal point, not a
// comma (and 2 more faults)", within kDeviceTextLimit bytes: a long key or value is cut
// with "..." so that the reason is always there.
std::string SettingsComplaintText(const SettingsComplaint& complaint);

}  // namespace marvane
