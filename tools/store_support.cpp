#include "store_support.h"

#include <cstdio>

#include "common/user_folders.h"
#include "results/audit_queue.h"
#include "results/sequence_record.h"
#include "results/store_queue.h"
#include "store/open_store.h"
#include "tool_support.h"

namespace marvane::tool {

int StoreLocationOf(const std::string& url, StoreLocation& location) {
  std::string error;
  if (ResolveStoreLocation(url, location, error)) return 0;
  std::fprintf(stderr, "marvane-tool: %s\n", error.c_str());
  return url.empty() ? kExitFile : kExitUsage;
}

std::unique_ptr<ResultsStore> OpenToolStore(const StoreLocation& location) {
  StoreOpenResult opened = OpenResultsStore(location, SystemStoreClock());
  if (!opened) {
    const std::string said = opened.unreachable ? StoreNoAnswerMessage(opened.error) : opened.error;
    std::fprintf(stderr, "marvane-tool: %s\n", said.c_str());
  }
  return std::move(opened.store);
}

std::filesystem::path ToolQueueFile() { return StoreQueuePath(UserStateFolder()); }

std::unique_ptr<StoreAuditTrail> ToolAuditTrail(const std::string& url) {
  StoreAuditTrail::Options options;
  options.queueFile = AuditQueuePath(UserStateFolder());
  const OperatorInfo person = ThisOperator();
  options.author = AuditAuthor{person.account, person.fullName, kOperatorRole};
  options.told = [](const std::string& message) { std::fprintf(stderr, "marvane-tool: %s\n", message.c_str()); };
  StoreLocation location;
  std::string error;
  if (ResolveStoreLocation(url, location, error)) {
    options.open = StoreOpenerFor(location, SystemStoreClock());
  } else {
    options.told(error + "; the audit trail's entries are kept in " + options.queueFile.string());
  }
  return std::make_unique<StoreAuditTrail>(std::move(options));
}

bool TakeTimeOption(const std::string& option, const std::string& value, std::optional<std::int64_t>& from,
                    std::optional<std::int64_t>& to, std::string& error) {
  const std::optional<StoreTime> time = ParseStoreTime(value, option == "--to");
  if (!time) {
    error = option + " takes a date YYYY-MM-DD or a time as 2027-01-03T17:27:41+01:00, not '" + value + "'";
    return false;
  }
  (option == "--from" ? from : to) = time->utc;
  return true;
}

}  // namespace marvane::tool
