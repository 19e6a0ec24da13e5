#include "store/open_store.h"

#include "store/postgres_connection.h"

namespace marvane {

ConnectionOpen OpenStoreConnection(const StoreLocation& location) {
  ConnectionOpen opened = location.engine == StoreEngine::Postgres ? OpenPostgresConnection(location.target)
                                                                   : OpenSqliteConnection(location.target);
  return opened;
}

StoreOpenResult OpenResultsStore(const StoreLocation& location, const StoreClock& clock) {
  ConnectionOpen opened = OpenStoreConnection(location);
  if (!opened) {
    StoreOpenResult out;
    out.unreachable = opened.unreachable;
    out.error = opened.error;
    return out;
  }
  return ResultsStore::Open(std::move(opened.connection), clock);
}

StoreOpener StoreOpenerFor(StoreLocation location, const StoreClock& clock) {
  return [location = std::move(location), &clock] { return OpenResultsStore(location, clock); };
}

StoreOpenResult OpenConfiguredStore(const std::string& commandLineUrl, const StoreClock& clock) {
  StoreLocation location;
  std::string error;
  if (!ResolveStoreLocation(commandLineUrl, location, error)) {
    StoreOpenResult out;
    out.error = error;
    return out;
  }
  return OpenResultsStore(location, clock);
}

}  // namespace marvane
