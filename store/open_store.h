#pragma once
// The results store the configuration names, opened through its engine.

#include <functional>
#include <memory>
#include <string>

#include "results/audit_recorder.h"
#include "results/results_store.h"
#include "results/store_config.h"
#include "results/store_queue.h"
#include "store/sqlite_connection.h"

namespace marvane {

ConnectionOpen OpenStoreConnection(const StoreLocation& location);

// The connection with its schema brought up to date (ResultsStore::Open).
StoreOpenResult OpenResultsStore(const StoreLocation& location, const StoreClock& clock);

// What DeliverToStore calls to reach the store at location.
StoreOpener StoreOpenerFor(StoreLocation location, const StoreClock& clock);

// This account as the sender of records to the store, on the system's clock.
AuditSender UserAuditSender();

// This user's audit trail: the store commandLineUrl (--store; empty for none) or
// marvane.conf names (or the default), the reasons
// setting of [audit], this account as the author and the audit queue in the state folder.
// background: sent on a thread of the trail's own (the program); otherwise only queued
// until Send (marvane-tool, which sends once at its end). A marvane.conf that cannot be
// read or names no store is told through told at once; the entries then wait in the queue.
std::unique_ptr<StoreAuditTrail> UserAuditTrail(const std::string& commandLineUrl, bool background,
                                                std::function<void(const std::string&)> told);
// The store that commandLineUrl (--store; empty for none) or marvane.conf names, opened.
// The configuration is read at each call, so that a store named anew is used at the next
// opening; a configuration that cannot be read, or names no store, fails with its words.
StoreOpenResult OpenConfiguredStore(const std::string& commandLineUrl, const StoreClock& clock);

}  // namespace marvane
