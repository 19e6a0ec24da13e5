#include "results/store_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <nlohmann/json.hpp>

#include "results/sequence_record.h"

namespace marvane {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr int kQueueVersion = 1;
constexpr std::uintmax_t kQueueFileLimit = 64u << 20;

Json TimeJson(const StoreTime& t) { return Json{{"utc", t.utc}, {"offset", t.offsetMinutes}}; }

StoreTime TimeOf(const Json& j) { return StoreTime{j.at("utc").get<std::int64_t>(), j.at("offset").get<int>()}; }

}  // namespace

std::string EncodeStoreQueue(const StoreQueue& queue) {
  Json items = Json::array();
  for (const QueueItem& item : queue.items) {
    const RecordContext& c = item.context;
    items.push_back(Json{{"kind", item.kind == QueueItem::Kind::SequenceFolder ? "sequence" : "calibration"},
                         {"path", item.path},
                         {"host", c.instrument.host},
                         {"driver", c.instrument.driverFile},
                         {"modules", c.instrument.moduleInfo},
                         {"account", c.person.account},
                         {"full_name", c.person.fullName},
                         {"started", TimeJson(c.started)},
                         {"ended", TimeJson(c.ended)},
                         {"last_error", item.lastError}});
  }
  return Json{{"version", kQueueVersion}, {"items", items}}.dump(2) + "\n";
}

bool DecodeStoreQueue(std::string_view text, StoreQueue& queue, std::string& error) {
  try {
    const Json j = Json::parse(text);
    if (j.at("version").get<int>() != kQueueVersion) {
      error = "it is of another version";
      return false;
    }
    StoreQueue read;
    for (const Json& i : j.at("items")) {
      QueueItem item;
      const std::string kind = i.at("kind").get<std::string>();
      if (kind != "sequence" && kind != "calibration") {
        error = "an entry is neither a sequence nor a calibration";
        return false;
      }
      item.kind = kind == "sequence" ? QueueItem::Kind::SequenceFolder : QueueItem::Kind::CalibrationFile;
      item.path = i.at("path").get<std::string>();
      item.context.instrument = {i.at("host").get<std::string>(), i.at("driver").get<std::string>(),
                                 i.at("modules").get<std::string>()};
      item.context.person = {i.at("account").get<std::string>(), i.at("full_name").get<std::string>()};
      item.context.started = TimeOf(i.at("started"));
      item.context.ended = TimeOf(i.at("ended"));
      item.lastError = i.value("last_error", "");
      read.items.push_back(std::move(item));
    }
    queue = std::move(read);
    return true;
  } catch (const Json::exception& e) {
    error = e.what();
    return false;
  }
}

void AddToQueue(StoreQueue& queue, QueueItem item) {
  for (QueueItem& existing : queue.items) {
    if (existing.kind == item.kind && existing.path == item.path) {
      existing = std::move(item);
      return;
    }
  }
  queue.items.push_back(std::move(item));
}

FileLock::FileLock(const fs::path& lockFile) {
  std::error_code ec;
  fs::create_directories(lockFile.parent_path(), ec);
  fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    lock_ = SystemFailure("cannot open " + lockFile.string(), errno);
    return;
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      lock_ = SystemFailure("cannot lock " + lockFile.string(), errno);
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

FileResult SetAsideDamagedQueue(const fs::path& file, const std::string& reason, const std::string& what,
                                const std::string& remedy, std::string& note) {
  std::error_code ec;
  const fs::path aside = fs::path(file) += ".damaged";
  fs::rename(file, aside, ec);
  if (ec) return SystemFailure("cannot set aside " + file.string(), ec.value());
  note = "The " + what + " " + file.string() + " could not be read (" + reason + "); it is kept as " + aside.string() +
         ", and " + remedy + ".";
  return {};
}

QueueFile::QueueFile(fs::path file)
    : file_(std::move(file)), lock_(fs::path(file_).replace_filename("store-queue.lock")) {}

FileResult QueueFile::Load(StoreQueue& queue, std::string& note) {
  if (!Locked()) return Locked();
  std::error_code ec;
  queue = {};
  if (!fs::exists(file_, ec)) return {};
  std::vector<std::uint8_t> bytes;
  if (FileResult read = ReadWholeFile(file_, bytes, kQueueFileLimit); !read) return read;
  std::string error;
  if (!DecodeStoreQueue(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), queue, error))
    return SetAsideDamagedQueue(file_, error, "queue of the results store",
                                "its sequences can be sent with marvane-tool store import", note);
  return {};
}

FileResult QueueFile::Save(const StoreQueue& queue) {
  if (!Locked()) return Locked();
  return WriteFileAtomically(file_, EncodeStoreQueue(queue));
}

fs::path StoreQueuePath(const fs::path& stateFolder) { return stateFolder / kStoreQueueFile; }

std::string StoreNoAnswerMessage(const std::string& reason) {
  return "The results store does not answer: " + reason +
         "; the results are kept in the sequence folder and will be sent when it answers";
}

AuditEntry SentEntry(const QueueItem& item, const std::string& key, const ResultsStore& store) {
  return AuditChange(
      AuditAction::Sent,
      item.kind == QueueItem::Kind::SequenceFolder ? AuditObject::SequenceTable : AuditObject::CalibrationField,
      item.path, "to the results store " + store.Describe(), std::nullopt, key);
}

SendReport SendQueue(StoreQueue& queue, ResultsStore& store, const AuditSender* sender) {
  SendReport report;
  std::vector<QueueItem> kept;
  for (std::size_t i = 0; i < queue.items.size(); ++i) {
    QueueItem& item = queue.items[i];
    if (report.unreachable) {
      kept.push_back(std::move(item));
      continue;
    }
    // The item's record made afresh from its folder or file, and written.
    StoreWrite write;
    std::string unbuilt;
    // The audit entry that says so goes into the record's own transaction.
    const auto sent = [&](const std::string& key) {
      std::vector<AuditEntry> entries;
      if (sender != nullptr) {
        entries.push_back(SentEntry(item, key, store));
        StampAuditEntry(entries.back(), sender->author, sender->clock->Now());
      }
      return entries;
    };
    if (item.kind == QueueItem::Kind::SequenceFolder) {
      if (const RecordBuild<SequenceRecord> built = BuildSequenceRecord(item.path, item.context); built)
        write = store.WriteSequence(built.record, sent(built.record.key));
      else
        unbuilt = built.error;
    } else {
      if (const RecordBuild<CalibrationFileRecord> built = BuildCalibrationRecord(item.path, item.context); built)
        write = store.WriteCalibration(built.record, sent(built.record.calibration.key));
      else
        unbuilt = built.error;
    }
    if (!unbuilt.empty()) {
      item.lastError = unbuilt;
      report.messages.push_back(unbuilt);
      kept.push_back(std::move(item));
      continue;
    }
    if (write.status == WriteStatus::Written) {
      ++report.written;
    } else if (write.status == WriteStatus::AlreadyStored) {
      ++report.alreadyStored;
    } else {
      report.unreachable = write.unreachable;
      item.lastError = write.error;
      report.messages.push_back(write.unreachable ? StoreNoAnswerMessage(write.error) : write.error);
      kept.push_back(std::move(item));
    }
  }
  queue.items = std::move(kept);
  report.kept = static_cast<int>(queue.items.size());
  return report;
}

FileResult AddToQueueFile(std::span<const QueueItem> items, const fs::path& queueFile) {
  if (items.empty()) return {};
  QueueFile file(queueFile);
  StoreQueue queue;
  std::string note;
  if (FileResult loaded = file.Load(queue, note); !loaded) return loaded;
  for (const QueueItem& item : items) AddToQueue(queue, item);
  return file.Save(queue);
}

Delivery DeliverToStore(std::span<const QueueItem> items, const fs::path& queueFile, const StoreOpener& open,
                        const AuditSender* sender) {
  Delivery out;
  QueueFile file(queueFile);
  StoreQueue queue;
  std::string note;
  if (out.queueWrite = file.Load(queue, note); !out.queueWrite) {
    out.message = out.queueWrite.error;
    return out;
  }
  if (!items.empty()) {
    for (const QueueItem& item : items) AddToQueue(queue, item);
    if (out.queueWrite = file.Save(queue); !out.queueWrite) {
      // The queue cannot keep it: try the store at once all the same.
      out.message = out.queueWrite.error;
    }
  }
  if (queue.items.empty()) {
    out.message = note;
    return out;
  }
  StoreOpenResult opened = open();
  if (!opened) {
    out.report.kept = static_cast<int>(queue.items.size());
    out.report.unreachable = opened.unreachable;
    const std::string said = opened.unreachable ? StoreNoAnswerMessage(opened.error) : opened.error;
    out.message = note.empty() ? said : note + "\n" + said;
    return out;
  }
  out.storeOpened = true;
  out.report = SendQueue(queue, *opened.store, sender);
  if (FileResult saved = file.Save(queue); !saved) {
    out.queueWrite = saved;
    out.report.messages.push_back(saved.error);
  }
  std::string message = note;
  for (const std::string& m : out.report.messages) message += (message.empty() ? "" : "\n") + m;
  out.message = message;
  return out;
}

}  // namespace marvane
