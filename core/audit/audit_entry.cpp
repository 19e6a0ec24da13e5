#include "audit/audit_entry.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <random>

#include "common/program_version.h"
#include "common/sha256.h"

namespace marvane {

namespace {

constexpr std::array kActionNames = {"created", "modified", "deleted",  "signed",    "started", "paused",  "resumed",
                                     "stopped", "aborted",  "exported", "recovered", "sent",    "imported"};
static_assert(kActionNames.size() == static_cast<std::size_t>(AuditAction::Imported) + 1);

constexpr std::array kObjectNames = {"file",        "method",   "settings", "device settings",
                                     "calibration", "sequence", "run",      "results store"};
static_assert(kObjectNames.size() == static_cast<std::size_t>(AuditObject::Store) + 1);

template <typename Enum, std::size_t N>
std::optional<Enum> Parse(const std::array<const char*, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (name == names[i]) return static_cast<Enum>(i);
  return std::nullopt;
}

}  // namespace

const char* AuditActionName(AuditAction action) { return kActionNames[static_cast<std::size_t>(action)]; }

std::optional<AuditAction> ParseAuditAction(std::string_view name) { return Parse<AuditAction>(kActionNames, name); }

const char* AnimlActionName(AuditAction action) {
  switch (action) {
    case AuditAction::Created:
    case AuditAction::Modified:
    case AuditAction::Deleted:
    case AuditAction::Signed:
      return AuditActionName(action);
    case AuditAction::Started:
    case AuditAction::Exported:
    case AuditAction::Recovered:
    case AuditAction::Sent:
    case AuditAction::Imported:
      return "created";
    case AuditAction::Paused:
    case AuditAction::Resumed:
    case AuditAction::Stopped:
    case AuditAction::Aborted:
      return "modified";
  }
  return "modified";
}

const char* AuditObjectName(AuditObject object) { return kObjectNames[static_cast<std::size_t>(object)]; }

std::optional<AuditObject> ParseAuditObject(std::string_view name) { return Parse<AuditObject>(kObjectNames, name); }

AuditEntry AuditChange(AuditAction action, AuditObject object, std::string file, std::string item,
                       std::optional<std::string> oldValue, std::optional<std::string> newValue, std::string reason) {
  AuditEntry entry;
  entry.action = action;
  entry.object = object;
  entry.file = std::move(file);
  entry.item = std::move(item);
  entry.oldValue = std::move(oldValue);
  entry.newValue = std::move(newValue);
  entry.reason = std::move(reason);
  return entry;
}

void StampAuditEntry(AuditEntry& entry, const AuditAuthor& author, const StoreTime& now) {
  if (entry.key.empty()) entry.key = NewAuditKey();
  if (entry.time == StoreTime{}) entry.time = now;
  if (entry.account.empty()) entry.account = author.account;
  if (entry.authorName.empty()) entry.authorName = author.name.empty() ? author.account : author.name;
  if (entry.authorRole.empty()) entry.authorRole = author.role;
  if (entry.version.empty()) entry.version = ProgramVersion();
}

std::string NewAuditKey() {
  std::random_device random;
  std::string key;
  for (int i = 0; i < 4; ++i) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(random()));
    key += digits;
  }
  return key;
}

std::string AuditFileDigest(const std::string& file) {
  std::string hex;
  if (const FileResult read = Sha256OfFile(file, hex); !read) return "not read back: " + read.error;
  return "SHA-256 " + hex;
}

std::string AuditEntrySummary(const AuditEntry& entry) {
  std::string out = std::string(AuditActionName(entry.action)) + " " + AuditObjectName(entry.object);
  if (!entry.item.empty()) out += " " + entry.item;
  if (!entry.file.empty()) {
    const std::string name = std::filesystem::path(entry.file).filename().string();
    out += entry.item.empty() ? " " + entry.file : " (" + (name.empty() ? entry.file : name) + ")";
  }
  return out;
}

}  // namespace marvane
