#pragma once
// What a write of the settings file changes, field by field, in words: the methods (each
// known by its name: one found in both tables is compared field by field, one in the new
// table only was inserted, one in the old only deleted), which method is current, and
// the display, report and page settings. The run stamps of a method (its date and time
// lines) are no setting and are left out. The audit trail records these at Config write.

#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"

namespace marvane {

struct SettingChange {
  enum class Kind { MethodModified, MethodCreated, MethodDeleted, Setting };
  Kind kind = Kind::Setting;
  std::string item;  // "method \"Nitrate\" period", "current method", "peak width"
  std::optional<std::string> oldValue;
  std::optional<std::string> newValue;
  friend bool operator==(const SettingChange&, const SettingChange&) = default;
};

// The changes from before to after, methods first (in after's order from slot 0, then the
// deleted ones), then the other settings.
std::vector<SettingChange> SettingsChanges(const SettingsFile& before, const SettingsFile& after);

// The fields of one method as the changes name them: ("period", "1"), ("damping", "20"), ...
std::vector<std::pair<std::string, std::string>> MethodFields(const MethodRecord& method);

}  // namespace marvane
