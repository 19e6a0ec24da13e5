#include "store_support.h"

#include <cstdio>

#include "common/user_folders.h"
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
