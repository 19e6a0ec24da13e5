#include "store/open_store.h"

#include "common/user_folders.h"
#include "results/sequence_record.h"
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

AuditSender UserAuditSender() {
  const OperatorInfo person = ThisOperator();
  return AuditSender{AuditAuthor{person.account, person.fullName, kOperatorRole}, &SystemStoreClock()};
}

std::unique_ptr<StoreAuditTrail> UserAuditTrail(const std::string& commandLineUrl, bool background,
                                                std::function<void(const std::string&)> told) {
  StoreAuditTrail::Options options;
  options.queueFile = AuditQueuePath(UserStateFolder());
  options.author = UserAuditSender().author;
  options.background = background;
  std::string error;
  StoreLocation location;
  if (ResolveStoreLocation(commandLineUrl, location, error)) {
    if (background) options.open = StoreOpenerFor(location, SystemStoreClock());
  } else if (told) {
    told(error + "; the audit trail's entries are kept in " + options.queueFile.string());
  }
  AuditSettings settings;
  if (!ResolveAuditSettings(settings, error) && told) told(error);
  options.reasonsRequired = settings.reasonsRequired;
  options.told = std::move(told);
  return std::make_unique<StoreAuditTrail>(std::move(options));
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
