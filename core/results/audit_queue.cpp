#include "results/audit_queue.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <unordered_set>

namespace marvane {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr int kAuditQueueVersion = 1;
constexpr std::uintmax_t kAuditQueueLimit = 256u << 20;

fs::path LockOf(const fs::path& file) { return fs::path(file).replace_filename("audit-queue.lock"); }

Json ValueJson(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

std::optional<std::string> ValueOf(const Json& j) {
  if (j.is_null()) return std::nullopt;
  return j.get<std::string>();
}

// The queue under its lock: read, changed by change, written when it changed.
FileResult Locked(const fs::path& file, std::string& note,
                  const std::function<bool(std::vector<AuditEntry>& entries)>& change) {
  FileLock lock(LockOf(file));
  if (!lock.Locked()) return lock.Locked();
  std::vector<AuditEntry> entries;
  if (FileResult read = ReadAuditQueue(file, entries, note); !read) return read;
  if (!change(entries)) return {};
  return WriteFileAtomically(file, EncodeAuditQueue(entries));
}

}  // namespace

fs::path AuditQueuePath(const fs::path& stateFolder) { return stateFolder / kAuditQueueFile; }

std::string EncodeAuditQueue(std::span<const AuditEntry> entries) {
  Json list = Json::array();
  for (const AuditEntry& e : entries) {
    list.push_back(Json{{"key", e.key},
                        {"time", Json{{"utc", e.time.utc}, {"offset", e.time.offsetMinutes}}},
                        {"account", e.account},
                        {"name", e.authorName},
                        {"role", e.authorRole},
                        {"version", e.version},
                        {"action", AuditActionName(e.action)},
                        {"object", AuditObjectName(e.object)},
                        {"file", e.file},
                        {"item", e.item},
                        {"old_value", ValueJson(e.oldValue)},
                        {"new_value", ValueJson(e.newValue)},
                        {"reason", e.reason}});
  }
  return Json{{"version", kAuditQueueVersion}, {"entries", list}}.dump(2) + "\n";
}

bool DecodeAuditQueue(std::string_view text, std::vector<AuditEntry>& entries, std::string& error) {
  try {
    const Json j = Json::parse(text);
    if (j.at("version").get<int>() != kAuditQueueVersion) {
      error = "it is of another version";
      return false;
    }
    std::vector<AuditEntry> read;
    for (const Json& i : j.at("entries")) {
      AuditEntry& e = read.emplace_back();
      e.key = i.at("key").get<std::string>();
      e.time = StoreTime{i.at("time").at("utc").get<std::int64_t>(), i.at("time").at("offset").get<int>()};
      e.account = i.at("account").get<std::string>();
      e.authorName = i.at("name").get<std::string>();
      e.authorRole = i.at("role").get<std::string>();
      e.version = i.at("version").get<std::string>();
      const std::optional<AuditAction> action = ParseAuditAction(i.at("action").get<std::string>());
      const std::optional<AuditObject> object = ParseAuditObject(i.at("object").get<std::string>());
      if (!action || !object || e.key.empty()) {
        error = "an entry has no key, or an action or object Marvane does not write";
        return false;
      }
      e.action = *action;
      e.object = *object;
      e.file = i.at("file").get<std::string>();
      e.item = i.at("item").get<std::string>();
      e.oldValue = ValueOf(i.at("old_value"));
      e.newValue = ValueOf(i.at("new_value"));
      e.reason = i.at("reason").get<std::string>();
    }
    entries = std::move(read);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
}

FileResult ReadAuditQueue(const fs::path& file, std::vector<AuditEntry>& entries, std::string& note) {
  entries.clear();
  std::error_code ec;
  if (!fs::exists(file, ec)) return {};
  std::vector<std::uint8_t> bytes;
  if (FileResult read = ReadWholeFile(file, bytes, kAuditQueueLimit); !read) return read;
  std::string error;
  if (!DecodeAuditQueue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), entries, error))
    return SetAsideDamagedQueue(file, error, "queue of the audit trail",
                                "the entries in it have not reached the results store", note);
  return {};
}

FileResult QueueAuditEntries(const fs::path& file, std::span<const AuditEntry> entries, std::string& note) {
  return Locked(file, note, [&](std::vector<AuditEntry>& queued) {
    queued.insert(queued.end(), entries.begin(), entries.end());
    return !entries.empty();
  });
}

std::string AuditNoAnswerMessage(const std::string& reason) {
  return "The results store does not answer: " + reason +
         "; the audit trail's entries are kept and will be sent when it answers";
}

namespace {

// What the queue held, sent; then the queue without what the store now holds.
AuditDelivery SendQueued(const fs::path& file, const std::function<ResultsStore*(AuditDelivery&)>& store) {
  AuditDelivery out;
  std::vector<AuditEntry> waiting;
  std::string note;
  {
    FileLock lock(LockOf(file));
    out.queueFile = lock.Locked() ? ReadAuditQueue(file, waiting, note) : lock.Locked();
  }
  const auto said = [&](const std::string& message) {
    if (!message.empty()) out.message += (out.message.empty() ? "" : "\n") + message;
  };
  said(note);
  if (!out.queueFile) {
    said(out.queueFile.error);
    return out;
  }
  out.kept = static_cast<int>(waiting.size());
  if (waiting.empty()) return out;
  ResultsStore* target = store(out);
  if (target == nullptr) return out;
  out.storeOpened = true;
  const AuditWrite written = target->AppendAudit(waiting);
  if (!written) {
    out.unreachable = written.unreachable;
    said(written.unreachable ? AuditNoAnswerMessage(written.error) : written.error);
    return out;
  }
  out.written = written.written;
  out.alreadyStored = written.alreadyStored;
  std::unordered_set<std::string> sent;
  for (const AuditEntry& e : waiting) sent.insert(e.key);
  std::string later;
  out.queueFile = Locked(file, later, [&](std::vector<AuditEntry>& queued) {
    const auto before = queued.size();
    std::erase_if(queued, [&](const AuditEntry& e) { return sent.contains(e.key); });
    out.kept = static_cast<int>(queued.size());
    return queued.size() != before;
  });
  said(later);
  if (!out.queueFile) said(out.queueFile.error);
  return out;
}

}  // namespace

AuditDelivery SendAuditQueue(const fs::path& file, ResultsStore& store) {
  return SendQueued(file, [&](AuditDelivery&) { return &store; });
}

AuditDelivery DeliverAuditQueue(const fs::path& file, const StoreOpener& open) {
  StoreOpenResult opened;
  return SendQueued(file, [&](AuditDelivery& out) -> ResultsStore* {
    opened = open();
    if (!opened) {
      out.unreachable = opened.unreachable;
      const std::string message = opened.unreachable ? AuditNoAnswerMessage(opened.error) : opened.error;
      out.message += (out.message.empty() ? "" : "\n") + message;
      return nullptr;
    }
    return opened.store.get();
  });
}

}  // namespace marvane
