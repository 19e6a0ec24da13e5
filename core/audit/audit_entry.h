#pragma once
// One entry of the audit trail: who did what to which record, when, with which program,
// the old and the new value where a value changed, and the reason where one was given.
// The window's logic and marvane-tool make an entry with what happened (AuditChange); the
// trail it is recorded in adds who and when (StampAuditEntry) and keeps it until the
// results store holds it, where it gets its number in the chain (docs/RECORDS.md).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "units/store_time.h"

namespace marvane {

// What was done. The first four are AnIML's words; the others name what AnIML has no
// word for (a run's course, a file's way out of the program).
enum class AuditAction {
  Created,
  Modified,
  Deleted,
  Signed,
  Started,
  Paused,
  Resumed,
  Stopped,
  Aborted,
  Exported,
  Recovered,
  Sent,
  Imported,
};
// "created", "modified", ...: the word the store, the CSV and the tool use.
const char* AuditActionName(AuditAction action);
std::optional<AuditAction> ParseAuditAction(std::string_view name);
// The word of AnIML's ActionType for it: created, modified, deleted, signed as they
// stand; a run started, data exported, recovered, sent or imported is "created" (a new
// record came to be), a run paused, resumed, stopped or aborted "modified".
const char* AnimlActionName(AuditAction action);

// What the entry is about.
enum class AuditObject {
  File,              // a data file, an export, a sequence's results
  Method,            // a method slot of the settings file
  ProgramSettings,   // the settings file (Config write) and its other settings
  DeviceSettings,    // the measuring system's rtqdev.ini (Hardware calibration)
  CalibrationField,  // a calibration's settings or entries
  SequenceTable,     // a sequence's table or its course
  Run,               // a run of the measurement
  Store,             // the results store
};
const char* AuditObjectName(AuditObject object);  // "file", "method", "device settings", ...
std::optional<AuditObject> ParseAuditObject(std::string_view name);

inline constexpr const char* kOperatorRole = "operator";

struct AuditEntry {
  // Given by the results store: the entry's place in the chain (from 1, without a gap),
  // the hash of the entry before it and its own (docs/RECORDS.md). 0 and empty before.
  std::int64_t seq = 0;
  std::string previousHash;
  std::string hash;
  // Made when the entry is recorded; unique, so that an entry sent twice is kept once.
  std::string key;
  StoreTime time;          // UTC with the local offset in force
  std::string account;     // the user's account
  std::string authorName;  // the printed name (the full name of the account)
  std::string authorRole;  // kOperatorRole for what the program records
  std::string version;     // the program's version
  AuditAction action = AuditAction::Modified;
  AuditObject object = AuditObject::File;
  std::string file;  // the file the object is in, absolute; empty where there is none
  std::string item;  // what in it: "slot 2 \"Nitrate\" period", "row 3 name", "entry 2 concentration"
  std::optional<std::string> oldValue;
  std::optional<std::string> newValue;
  std::string reason;
  friend bool operator==(const AuditEntry&, const AuditEntry&) = default;
};

// The entry of a change, before it is stamped.
AuditEntry AuditChange(AuditAction action, AuditObject object, std::string file, std::string item,
                       std::optional<std::string> oldValue = std::nullopt,
                       std::optional<std::string> newValue = std::nullopt, std::string reason = {});

// Who records: the account, its printed name and role.
struct AuditAuthor {
  std::string account;
  std::string name;
  std::string role = kOperatorRole;
};

// Adds who, when and the program's version (and a new key, where it has none); what the
// entry already says of these stays.
void StampAuditEntry(AuditEntry& entry, const AuditAuthor& author, const StoreTime& now);

// A new key: 32 hexadecimal digits from the system's random source.
std::string NewAuditKey();

// "SHA-256 <64 hexadecimal digits>" of the file as it is on disk, or "not read back: WHY":
// the new value of a file's entry, which ties the entry to what was written.
std::string AuditFileDigest(const std::string& file);

// "deleted method slot 2 \"Nitrate\" (merkon.ini)": the entry in a few words, for
// messages and AnIML's Comment.
std::string AuditEntrySummary(const AuditEntry& entry);

}  // namespace marvane
