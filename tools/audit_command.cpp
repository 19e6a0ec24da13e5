#include "audit_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "audit/audit_text.h"
#include "results/results_store.h"
#include "store_support.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kAuditUsage =
    "Usage: marvane-tool audit [--from DATE] [--to DATE] [--object TEXT] [--store URL]\n"
    "       marvane-tool audit verify [--store URL]\n"
    "\n"
    "audit   writes the audit trail of the results store as CSV, in the order of its\n"
    "        entries: seq,time,account,name,role,version,action,object,file,item,\n"
    "        old_value,new_value,reason,hash (times in ISO 8601 with the local offset).\n"
    "  --from DATE, --to DATE  from the start of DATE, to its end (YYYY-MM-DD, local time),\n"
    "                          or an instant as 2027-01-03T17:27:41+01:00\n"
    "  --object TEXT           entries whose object, file or item holds TEXT (letters of\n"
    "                          either case): \"method\", \"river.csv\", \"row 3\"\n"
    "verify  walks the chain of the audit trail and its head, and names the first entry\n"
    "        that was edited, deleted or moved, or the entries missing at its end.\n"
    "  --store URL             this store, not the one marvane.conf names\n"
    "\n"
    "Exit status: 0 done (verify: the trail is whole), 1 the store cannot be opened or read\n"
    "(verify: the trail is not whole), 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool audit", message, kAuditUsage);
}

int Verify(const std::string& url) {
  marvane::StoreLocation location;
  if (const int status = marvane::tool::StoreLocationOf(url, location)) return status;
  const std::unique_ptr<marvane::ResultsStore> store = marvane::tool::OpenToolStore(location);
  if (!store) return kExitFile;
  const auto verdict = marvane::VerifyAuditTrail(*store);
  if (!verdict) {
    std::fprintf(stderr, "marvane-tool: the audit trail of %s cannot be read: %s\n", store->Describe().c_str(),
                 verdict.outcome.error.c_str());
    return kExitFile;
  }
  if (!marvane::tool::WriteStdout(verdict.value.message + "\n")) return kExitFile;
  return verdict.value.whole() ? 0 : kExitFile;
}

}  // namespace

int RunAuditCommand(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool verify = !args.empty() && args[0] == "verify";
  if (verify) args.erase(args.begin());
  marvane::AuditFilter filter;
  std::string url;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      if (args.size() != 1 || verify) return UsageError("--help takes no other arguments");
      return marvane::tool::WriteStdout(kAuditUsage) ? 0 : kExitFile;
    }
    if (!arg.starts_with("--")) return UsageError("audit takes verify or options only, not '" + arg + "'");
    const bool known = arg == "--store" || (!verify && (arg == "--from" || arg == "--to" || arg == "--object"));
    if (!known) return UsageError("unknown option '" + arg + "'" + (verify ? " for verify" : ""));
    if (i + 1 == args.size()) return UsageError(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--from" || arg == "--to") {
      if (std::string error; !marvane::tool::TakeTimeOption(arg, value, filter.fromUtc, filter.toUtc, error))
        return UsageError(error);
    } else if (arg == "--object") {
      if (value.empty()) return UsageError("--object needs a text");
      filter.text = value;
    } else {
      url = value;
    }
  }
  if (verify) return Verify(url);

  marvane::StoreLocation location;
  if (const int status = marvane::tool::StoreLocationOf(url, location)) return status;
  const std::unique_ptr<marvane::ResultsStore> store = marvane::tool::OpenToolStore(location);
  if (!store) return kExitFile;
  const auto entries = store->AuditEntries(filter);
  if (!entries) {
    std::fprintf(stderr, "marvane-tool: the audit trail of %s cannot be read: %s\n", store->Describe().c_str(),
                 entries.outcome.error.c_str());
    return kExitFile;
  }
  return marvane::tool::WriteStdout(marvane::AuditCsv(entries.value)) ? 0 : kExitFile;
}
