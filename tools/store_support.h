#pragma once
// What the commands that use the results store share (store, results, qc): the store that
// --store or marvane.conf names, opened with its schema checked, and the user's queue.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "results/audit_recorder.h"
#include "results/results_store.h"
#include "results/store_config.h"

namespace marvane::tool {

// The store's location from --store (empty: the configuration). 0 when it is told; else,
// after saying why on standard error, the exit status: wrong arguments for a --store that
// names no store, a file's for a configuration that cannot be read or names none.
int StoreLocationOf(const std::string& url, StoreLocation& location);

// The store opened; null after saying why on standard error.
std::unique_ptr<ResultsStore> OpenToolStore(const StoreLocation& location);

// The queue file of this user's results store.
std::filesystem::path ToolQueueFile();

// This user's audit trail for a command that records: each entry queued and sent at once
// to the store of url (empty: the configuration's); what the store does not take waits
// in the queue, said on standard error.
std::unique_ptr<StoreAuditTrail> ToolAuditTrail(const std::string& url);

// --from DATE or --to DATE (a day in local time, or an instant as
// 2027-01-03T17:27:41+01:00) into from or to; false with the usage error's words.
bool TakeTimeOption(const std::string& option, const std::string& value, std::optional<std::int64_t>& from,
                    std::optional<std::int64_t>& to, std::string& error);

}  // namespace marvane::tool
