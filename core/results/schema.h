#pragma once
// The results store's tables and their version. A store carries the version of its
// schema in the table meta; opening a store brings an older schema up to this program's
// version through the migrations in order, each in its own transaction, and refuses a
// newer one, which a later program made, without writing anything into it.
//
// Version 1: instruments, sequences, runs, calibrations, results, checks, chart_limits.
// Every sequence and calibration has a stable key (seq_key, cal_key) that one record
// always gives, and results are unique by sequence and row, so that sending twice never
// makes two copies. A sequence's rows carry the version of its results, so that results
// written again after they were signed are kept beside the signed ones.
//
// Version 2: the audit trail (audit_trail, audit_head): append-only, chained entry by
// entry (audit/audit_chain.h); triggers refuse every change and keep the chain.
//
// Version 3: signatures, the signings of the records, one row each, written with the
// signing's audit entry: which version of which record is signed, by whom and with which
// meaning.

#include <string>
#include <vector>

#include "results/sql_connection.h"

namespace marvane {

inline constexpr int kStoreSchemaVersion = 3;

// The statements that take a store from version - 1 to version, for the engine's dialect.
std::vector<std::string> SchemaMigration(int version, SqlDialect dialect);

struct SchemaOutcome {
  bool ok = false;
  bool unreachable = false;  // the store did not answer
  bool newer = false;        // the store's schema is newer than this program's
  int version = 0;           // the store's version, as found
  std::string error;         // for the operator
  explicit operator bool() const { return ok; }
};

// Reads the store's version and applies the migrations it lacks; refuses a newer schema
// with words ("... was made by a newer Marvane ...") and writes nothing then.
SchemaOutcome PrepareSchema(SqlConnection& connection);

}  // namespace marvane
