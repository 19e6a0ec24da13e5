#include "results_command.h"

#include <cstdio>
#include <string>
#include <vector>

#include "results/judged_results.h"
#include "results/results_store.h"
#include "store_support.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kResultsUsage =
    "Usage: marvane-tool results [--from DATE] [--to DATE] [--name TEXT] [--role ROLE]\n"
    "                            [--flag FLAG] [--instrument HOST] [--store URL]\n"
    "\n"
    "Writes the results of the results store that match, oldest first, as CSV: the header\n"
    "of results.csv with sequence,instrument,time after it, then a record a result (the\n"
    "sequence's name, the host it was measured on, the time its results were made, in\n"
    "ISO 8601 with the local offset). A check that breaks a rejecting Westgard rule on its\n"
    "control chart carries the flag qc_reject.\n"
    "  --from DATE, --to DATE  from the start of DATE, to its end (YYYY-MM-DD, local time),\n"
    "                          or an instant as 2027-01-03T17:27:41+01:00\n"
    "  --name TEXT             names that hold TEXT (letters of either case)\n"
    "  --role ROLE             blank, standard, check or sample\n"
    "  --flag FLAG             rows that carry the flag (no_peaks, below_lod, qc_reject, ...)\n"
    "  --instrument HOST       measured on the computer HOST\n"
    "  --store URL             this store, not the one marvane.conf names\n"
    "\n"
    "Exit status: 0 done, 1 the store cannot be opened or read, 2 wrong arguments.\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool results", message, kResultsUsage);
}

constexpr std::int64_t kPage = 10000;

}  // namespace

int RunResultsCommand(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  marvane::ResultFilter filter;
  std::string url;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      if (args.size() != 1) return UsageError("--help takes no other arguments");
      return marvane::tool::WriteStdout(kResultsUsage) ? 0 : kExitFile;
    }
    if (!arg.starts_with("--")) return UsageError("results takes no file, only options ('" + arg + "')");
    if (arg != "--from" && arg != "--to" && arg != "--name" && arg != "--role" && arg != "--flag" &&
        arg != "--instrument" && arg != "--store")
      return UsageError("unknown option '" + arg + "'");
    if (i + 1 == args.size()) return UsageError(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--from" || arg == "--to") {
      if (std::string error; !marvane::tool::TakeTimeOption(arg, value, filter.fromUtc, filter.toUtc, error))
        return UsageError(error);
    } else if (arg == "--name") {
      filter.name = value;
    } else if (arg == "--role") {
      filter.role = marvane::RoleOf(value);
      if (!filter.role) return UsageError("--role takes blank, standard, check or sample, not '" + value + "'");
    } else if (arg == "--flag") {
      if (value.empty() || value.find(';') != std::string::npos)
        return UsageError("--flag takes one flag word, not '" + value + "'");
      filter.flag = value;
    } else if (arg == "--instrument") {
      filter.instrument = value;
    } else {
      url = value;
    }
  }

  marvane::StoreLocation location;
  if (const int status = marvane::tool::StoreLocationOf(url, location)) return status;
  const std::unique_ptr<marvane::ResultsStore> store = marvane::tool::OpenToolStore(location);
  if (!store) return kExitFile;

  if (!marvane::tool::WriteStdout(marvane::ListedResultsCsvHeader())) return kExitFile;
  marvane::JudgedResults judged;
  for (std::int64_t offset = 0;; offset += kPage) {
    const auto page = judged.Results(*store, filter, marvane::ResultOrder{}, offset, kPage);
    if (!page) {
      std::fprintf(stderr, "marvane-tool: the results store %s cannot be read: %s\n", store->Describe().c_str(),
                   page.outcome.error.c_str());
      return kExitFile;
    }
    std::string text;
    for (const marvane::StoredResult& r : page.value) text += marvane::ListedResultCsvRecord(r);
    if (!marvane::tool::WriteStdout(text)) return kExitFile;
    if (static_cast<std::int64_t>(page.value.size()) < kPage) break;
  }
  return 0;
}
