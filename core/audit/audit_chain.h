#pragma once
// The audit trail as a chain: every entry carries the SHA-256 of the entry before it
// (its hash) and of its own fields, in a fixed byte order, so that an entry edited,
// deleted or moved after it was written breaks the chain where it stands, and the trail's
// head (the number and hash of its last entry, kept beside it) shows entries cut off at
// the end. The results store makes the chain (store side: results/schema.cpp keeps it on
// PostgreSQL with a trigger, in the same byte order); VerifyAuditChain walks it.
//
// The bytes hashed, in this order (docs/RECORDS.md):
//   text "marvane audit 1", seq (int), the previous entry's hash (text; 64 zeros before
//   the first), key, time UTC (int), local offset in minutes (int), account, printed name,
//   role, the program's version, action, object, file, item, old value, new value, reason
// where an int is 8 bytes, big-endian two's complement, and a text is its length in bytes
// as 4 bytes big-endian followed by its UTF-8 bytes; a value that does not exist (no old
// value) is the 4 bytes FF FF FF FF alone.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "audit/audit_entry.h"

namespace marvane {

// The hash the first entry is chained to.
inline constexpr std::string_view kAuditGenesisHash =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The bytes AuditEntryHash takes, for entry at entry.seq after previousHash.
std::string AuditHashInput(const AuditEntry& entry, std::string_view previousHash);
// Their SHA-256 as 64 lower-case hexadecimal digits.
std::string AuditEntryHash(const AuditEntry& entry, std::string_view previousHash);

// The last entry of a trail: its number and hash (0 and kAuditGenesisHash when empty).
// A signed record carries the head it was signed at.
struct AuditHead {
  std::int64_t seq = 0;
  std::string hash = std::string(kAuditGenesisHash);
  friend bool operator==(const AuditHead&, const AuditHead&) = default;
};

enum class AuditFault {
  None,
  Edited,        // an entry's fields do not give its hash, or its hash is not the one chained to
  Deleted,       // numbers missing inside the trail
  Reordered,     // an intact entry stands at another number than it was given
  MissingAtEnd,  // the head names entries the trail no longer has
  BeyondHead,    // the trail goes on past its head: entries added behind the store's back
};

struct AuditVerdict {
  AuditFault fault = AuditFault::None;
  std::int64_t entry = 0;    // the first entry that is wrong (the first missing one)
  std::int64_t entries = 0;  // how many the trail holds
  AuditHead head;            // the head as the store keeps it
  std::string message;       // one sentence: what is whole, or the first fault
  bool whole() const { return fault == AuditFault::None; }
};

// Walks entries (the whole trail, in the order of their numbers) and compares its end
// with head; names the first fault.
AuditVerdict VerifyAuditChain(std::span<const AuditEntry> entries, const AuditHead& head);

}  // namespace marvane
