#include "audit/audit_chain.h"

#include <unordered_set>

#include "common/sha256.h"

namespace marvane {

namespace {

constexpr std::string_view kChainTag = "marvane audit 1";

void Int(std::string& out, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int shift = 56; shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xff);
}

void Text(std::string& out, std::string_view text) {
  const auto length = static_cast<std::uint32_t>(text.size());
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((length >> shift) & 0xff);
  out += text;
}

void Value(std::string& out, const std::optional<std::string>& value) {
  if (value) {
    Text(out, *value);
  } else {
    out.append(4, static_cast<char>(0xff));
  }
}

std::string Range(std::int64_t from, std::int64_t to) {
  return from == to ? "entry " + std::to_string(from) : "entries " + std::to_string(from) + " to " + std::to_string(to);
}

}  // namespace

std::string AuditHashInput(const AuditEntry& e, std::string_view previousHash) {
  std::string out;
  Text(out, kChainTag);
  Int(out, e.seq);
  Text(out, previousHash);
  Text(out, e.key);
  Int(out, e.time.utc);
  Int(out, e.time.offsetMinutes);
  Text(out, e.account);
  Text(out, e.authorName);
  Text(out, e.authorRole);
  Text(out, e.version);
  Text(out, AuditActionName(e.action));
  Text(out, AuditObjectName(e.object));
  Text(out, e.file);
  Text(out, e.item);
  Value(out, e.oldValue);
  Value(out, e.newValue);
  Text(out, e.reason);
  return out;
}

std::string AuditEntryHash(const AuditEntry& entry, std::string_view previousHash) {
  return Sha256Hex(AuditHashInput(entry, previousHash));
}

AuditVerdict VerifyAuditChain(std::span<const AuditEntry> entries, const AuditHead& head) {
  AuditVerdict out;
  out.entries = static_cast<std::int64_t>(entries.size());
  out.head = head;
  const auto fault = [&](AuditFault kind, std::int64_t entry, std::string message) {
    out.fault = kind;
    out.entry = entry;
    out.message = std::move(message);
    return out;
  };
  std::unordered_set<std::string> stored;
  std::int64_t last = 0;
  for (const AuditEntry& e : entries) {
    stored.insert(e.hash);
    last = std::max(last, e.seq);
  }
  const std::int64_t highest = std::max(last, head.seq) + 1;

  std::string previous(kAuditGenesisHash);
  std::int64_t expected = 1;
  for (const AuditEntry& e : entries) {
    if (e.seq != expected) {
      return fault(AuditFault::Deleted, expected,
                   Range(expected, e.seq - 1) + " of the audit trail " + (e.seq - expected == 1 ? "is" : "are") +
                       " missing: deleted after " + (e.seq - expected == 1 ? "it was" : "they were") + " written.");
    }
    const bool intact = AuditEntryHash(e, e.previousHash) == e.hash;
    if (intact && e.previousHash == previous) {
      previous = e.hash;
      ++expected;
      continue;
    }
    if (intact && e.seq == 1) {
      return fault(AuditFault::Edited, 1,
                   "Entry 1 of the audit trail was edited: it is not chained to the trail's start.");
    }
    if (intact) {
      // This entry is as written, but chained to a hash the entry before it no longer has.
      return fault(AuditFault::Edited, e.seq - 1,
                   "Entry " + std::to_string(e.seq - 1) +
                       " of the audit trail was edited: its hash was made anew, and entry " + std::to_string(e.seq) +
                       " was chained to the one it had.");
    }
    // An entry whose fields give its hash under another number was moved there.
    for (std::int64_t distance = 1; distance <= highest; ++distance) {
      for (const std::int64_t at : {e.seq - distance, e.seq + distance}) {
        if (at < 1 || at > highest) continue;
        AuditEntry moved = e;
        moved.seq = at;
        if (AuditEntryHash(moved, e.previousHash) != e.hash) continue;
        if (at > e.seq && e.previousHash != kAuditGenesisHash && !stored.contains(e.previousHash)) {
          // It follows an entry that is gone, and the later ones were numbered down.
          return fault(AuditFault::Deleted, e.seq,
                       "Entry " + std::to_string(e.seq) + " of the audit trail is the entry written as number " +
                           std::to_string(at) + ": " + Range(e.seq, at - 1) +
                           " as written were deleted and the later ones numbered anew.");
        }
        return fault(AuditFault::Reordered, e.seq,
                     "Entry " + std::to_string(e.seq) + " of the audit trail is out of its place: it was written as " +
                         "entry " + std::to_string(at) + ".");
      }
    }
    return fault(AuditFault::Edited, e.seq,
                 "Entry " + std::to_string(e.seq) + " of the audit trail was edited: its fields do not give its hash.");
  }
  const std::int64_t count = expected - 1;
  if (head.seq > count) {
    return fault(AuditFault::MissingAtEnd, count + 1,
                 Range(count + 1, head.seq) + " of the audit trail " + (head.seq - count == 1 ? "is" : "are") +
                     " missing at the end: its head is entry " + std::to_string(head.seq) + ", its last entry " +
                     std::to_string(count) + ".");
  }
  if (head.seq < count) {
    return fault(AuditFault::BeyondHead, head.seq + 1,
                 "The audit trail goes on past its head (entry " + std::to_string(head.seq) +
                     "): " + Range(head.seq + 1, count) + " were added behind the results store's back.");
  }
  if (head.hash != previous) {
    return fault(AuditFault::Edited, count,
                 "Entry " + std::to_string(count) +
                     " of the audit trail was edited: its hash is not the one the trail's head holds.");
  }
  out.message = "The audit trail is whole: " + std::to_string(count) + (count == 1 ? " entry" : " entries") +
                ", head " + std::to_string(head.seq) + " " + head.hash + ".";
  return out;
}

}  // namespace marvane
