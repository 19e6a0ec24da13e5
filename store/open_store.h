#pragma once
// The results store the configuration names, opened through its engine.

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

// The store that commandLineUrl (--store; empty for none) or marvane.conf names, opened.
// The configuration is read at each call, so that a store named anew is used at the next
// opening; a configuration that cannot be read, or names no store, fails with its words.
StoreOpenResult OpenConfiguredStore(const std::string& commandLineUrl, const StoreClock& clock);

}  // namespace marvane
