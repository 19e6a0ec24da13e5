#pragma once
// The audit trail as others read it: CSV for a spreadsheet (marvane-tool audit), and
// AnIML's AuditTrailEntry for the results document (core schema 0.90: Timestamp, Author
// with Name and Role, Software, Action, Reason, Comment, Diff with OldValue and NewValue).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "audit/audit_entry.h"

namespace marvane {

// "seq,time,account,name,role,version,action,object,file,item,old_value,new_value,reason,hash"
inline constexpr const char* kAuditCsvHeader =
    "seq,time,account,name,role,version,action,object,file,item,old_value,new_value,reason,hash";

// The header and one line an entry (CR LF line ends, RFC 4180), every text guarded for
// spreadsheets (SpreadsheetText); a value that does not exist is an empty field.
std::string AuditCsv(std::span<const AuditEntry> entries);

// The entry as one AnIML AuditTrailEntry element, without a namespace declaration (it
// stands where AnIML's namespace is the default one). Its Action is AnIML's word for the
// entry's (AnimlActionName), its Comment the entry in words. A value that changed goes
// into a Diff where changedItem names the id of the document's element it belongs to;
// without one, the values are told in the Comment.
std::string AuditTrailEntryElement(const AuditEntry& entry, std::string_view changedItem = {});

// A line of a text that a change took away, added or changed.
struct LineChange {
  std::string item;  // "line 4": its number in the new text (in the old one for a line taken away)
  std::optional<std::string> oldValue;
  std::optional<std::string> newValue;
  friend bool operator==(const LineChange&, const LineChange&) = default;
};

// The lines that differ between two texts (lines end with LF or CR LF), found as the
// longest run of lines both keep: the lines between are changed pairwise, the rest taken
// away or added. For texts of a few thousand lines, such as a settings file.
std::vector<LineChange> TextLineChanges(std::string_view before, std::string_view after);

}  // namespace marvane
