#pragma once
// AnIML's audit trail entry (ASTM E1947, core schema 0.90): who did what to a record,
// when, with which program and why. The results document carries the entries of its
// sequence in its AuditTrailEntrySet, and each signature one of its own (Action "signed")
// in its signed properties; both are written here, in one form.

#include <optional>
#include <string>
#include <string_view>

#include "common/program_version.h"

namespace marvane {

inline constexpr const char* kAnimlNamespace = "urn:org:astm:animl:schema:core:draft:0.90";

// AnIML's actions, by its words.
enum class AnimlAction { Created, Modified, Converted, Read, Signed, Deleted };
const char* AnimlActionWord(AnimlAction action);  // "created", "modified", ...
std::optional<AnimlAction> ParseAnimlAction(std::string_view name);

struct AnimlAuditEntry {
  std::string timestamp;   // TimestampText: local time with its offset from UTC
  std::string authorName;  // the printed name
  std::string authorRole;  // empty: none given
  std::string softwareName = kSoftwareName;
  std::string softwareVersion = ProgramVersion();
  AnimlAction action = AnimlAction::Modified;
  std::string reason;   // empty: none given
  std::string comment;  // empty: none; a signature's meaning ("Reviewed by")
  friend bool operator==(const AnimlAuditEntry&, const AnimlAuditEntry&) = default;
};

// The entry as one line of AnIML, without a namespace declaration (it stands where the
// AnIML namespace is the default one): Timestamp, Author (userType "human", Name, Role),
// Software (Name, Version), Action, Reason and Comment in the schema's order, an empty
// text left out. (Diff, the old and the new value of a change, names the changed element
// by its id; it comes with the audit trail of changes.)
std::string AnimlAuditEntryXml(const AnimlAuditEntry& entry);

}  // namespace marvane
