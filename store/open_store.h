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

}  // namespace marvane
