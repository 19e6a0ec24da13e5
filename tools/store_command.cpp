#include "store_command.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/user_folders.h"
#include "results/audit_queue.h"
#include "results/sequence_record.h"
#include "results/store_queue.h"
#include "store/open_store.h"
#include "store_support.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kStoreUsage =
    "Usage: marvane-tool store send [--store URL]\n"
    "       marvane-tool store import DIR... [--store URL]\n"
    "\n"
    "send    sends the sequences and calibrations that wait in this user's queue\n"
    "        ($XDG_STATE_HOME/marvane/store-queue.json) to the results store, and takes\n"
    "        off the queue what the store now holds.\n"
    "import  takes sequence folders written before the store (results.csv, calibration.cal,\n"
    "        the NN-NAME.wvd runs and, where there is one, sequence.csv) into the store,\n"
    "        through the same queue: the instrument is this computer, the operator this\n"
    "        account, the start the first run's file time less its length and the end\n"
    "        results.csv's file time. A folder the store already holds is left as it is.\n"
    "\n"
    "Both also send the audit trail's entries that wait in this user's queue\n"
    "($XDG_STATE_HOME/marvane/audit-queue.json); each folder imported and each record\n"
    "written to the store gets an entry of its own.\n"
    "\n"
    "The store is the one --store URL names, else the [store] url of\n"
    "$XDG_CONFIG_HOME/marvane/marvane.conf or /etc/marvane/marvane.conf, else\n"
    "$XDG_DATA_HOME/marvane/results.sqlite. Writes one line: how many were written, how\n"
    "many the store held already and how many are still queued.\n"
    "\n"
    "Exit status: 0 everything is in the store, 1 something (a record or an audit entry)\n"
    "is still queued or a folder\n"
    "cannot be read, 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool store", message, kStoreUsage);
}

}  // namespace

int RunStoreCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    return marvane::tool::WriteStdout(kStoreUsage) ? 0 : kExitFile;
  }
  if (args.empty()) return UsageError("store takes send or import");
  const std::string& verb = args[0];
  if (verb != "send" && verb != "import") return UsageError("store takes send or import, not '" + verb + "'");
  std::string url;
  std::vector<std::string> folders;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--store") {
      if (i + 1 == args.size()) return UsageError("--store needs a value");
      url = args[++i];
      continue;
    }
    if (args[i].starts_with("-")) return UsageError("unknown option '" + args[i] + "'");
    if (verb == "send") return UsageError("send takes no folders");
    folders.push_back(args[i]);
  }
  if (verb == "import" && folders.empty()) return UsageError("import takes one sequence folder at least");

  marvane::StoreLocation location;
  if (const int status = marvane::tool::StoreLocationOf(url, location)) return status;

  // Folders that do not make a record are refused here, so that the queue only ever holds
  // what can be sent.
  bool unreadable = false;
  std::vector<marvane::QueueItem> items;
  const marvane::AuditSender sender = marvane::UserAuditSender();
  std::vector<marvane::AuditEntry> imported;
  for (const std::string& folder : folders) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder, ec), ec);
    const marvane::RecordContext context =
        marvane::ContextOfFolder(path, marvane::ThisInstrument(), marvane::ThisOperator());
    const auto record = marvane::BuildSequenceRecord(path, context);
    if (!record) {
      std::fprintf(stderr, "marvane-tool: %s\n", record.error.c_str());
      unreadable = true;
      continue;
    }
    items.push_back(marvane::QueueItem{marvane::QueueItem::Kind::SequenceFolder, path.string(), context, {}});
    imported.push_back(marvane::AuditChange(marvane::AuditAction::Imported, marvane::AuditObject::SequenceTable,
                                            path.string(), "sequence folder written before the store", std::nullopt,
                                            record.record.key));
    marvane::StampAuditEntry(imported.back(), sender.author, sender.clock->Now());
  }

  const marvane::StoreOpener open = marvane::StoreOpenerFor(location, marvane::SystemStoreClock());
  const std::filesystem::path queueFile = marvane::tool::ToolQueueFile();
  if (verb == "import" && items.empty()) return kExitFile;
  const std::filesystem::path auditFile = marvane::AuditQueuePath(marvane::UserStateFolder());
  std::string note;
  const marvane::FileResult auditQueued = marvane::QueueAuditEntries(auditFile, imported, note);
  if (!note.empty()) std::fprintf(stderr, "marvane-tool: %s\n", note.c_str());
  if (!auditQueued) std::fprintf(stderr, "marvane-tool: %s\n", auditQueued.error.c_str());
  // The entries first, so that a folder's import stands before its sending in the trail.
  const marvane::AuditDelivery audit = marvane::DeliverAuditQueue(auditFile, open);
  if (!audit.message.empty()) std::fprintf(stderr, "marvane-tool: %s\n", audit.message.c_str());
  const marvane::Delivery delivery = marvane::DeliverToStore(items, queueFile, open, &sender);
  if (!delivery.message.empty()) std::fprintf(stderr, "marvane-tool: %s\n", delivery.message.c_str());
  const std::string line = std::to_string(delivery.report.written) + " written, " +
                           std::to_string(delivery.report.alreadyStored) + " already in the store, " +
                           std::to_string(delivery.report.kept) + " queued\n";
  if (!marvane::tool::WriteStdout(line)) return kExitFile;
  return unreadable || delivery.report.kept > 0 || !delivery.queueWrite || audit.kept > 0 || !audit.queueFile ||
                 !auditQueued
             ? kExitFile
             : 0;
}
