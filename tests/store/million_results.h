#pragma once
// A million results in the store, made by the engine itself in one transaction (a
// recursive SELECT, which SQLite and PostgreSQL both run), for the tests and benchmarks
// of the window's and the charts' queries: 1000 sequences of 1000 rows from sequence id
// firstSequence on, an hour apart; every tenth row a check "Bulk check" at 1e-4 (100,000
// in all, with their chart rows), every thirteenth flagged below_lod; the rows named
// "Sample N" (N = row % 4999) but ten, "Needle-I" at I = 7, 100007, 200007, ...

#include <cstdint>
#include <string>

namespace marvane::test {

inline constexpr std::int64_t kMillionStart = 1800000000;  // the first bulk sequence's start, UTC

// The SQL; instrument 1 must exist unless withInstrument makes it.
inline std::string MillionResultsSql(std::int64_t firstSequence, bool withInstrument) {
  const std::string first = std::to_string(firstSequence);
  const std::string start = std::to_string(kMillionStart);
  return std::string("BEGIN;") +
         (withInstrument ? "INSERT INTO instruments (host, driver, modules) VALUES ('fia-1', 'bench.so', 'Meter OK');"
                         : "") +
         "INSERT INTO sequences (seq_key, version, name, folder, instrument_id, operator_account, operator_name,"
         " method, period, started_utc, started_offset, ended_utc, ended_offset, stored_utc)"
         " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999)"
         " SELECT 'bulk' || i, 1, 'bulk' || i, '/bulk', 1, 'jdoe', 'Jane Doe', 'Nitrate', 0.1, " +
         start + " + i * 3600, 60, " + start +
         " + i * 3600 + 600, 60, 0 FROM n;"
         "INSERT INTO results (sequence_id, row_number, name, name_folded, role, position, injections,"
         " mean_height_mv, concentration, sd, rsd_percent, low, high, recovery_percent, flags, known_concentration,"
         " time_utc, time_offset)"
         " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999999)"
         " SELECT " +
         first +
         " + i / 1000, 1 + i % 1000,"
         " CASE WHEN i % 100000 = 7 THEN 'Needle-' || i ELSE 'Sample ' || (i % 4999) END,"
         " CASE WHEN i % 100000 = 7 THEN 'needle-' || i ELSE 'sample ' || (i % 4999) END,"
         " CASE WHEN i % 10 = 0 THEN 'check' ELSE 'sample' END, 1, 3, 100.0, 1e-4, 0, 0, 0, 0,"
         " 100.0 + (i % 7) - 3, CASE WHEN i % 13 = 0 THEN 'below_lod' ELSE '' END, 1e-4, " +
         start +
         " + (i / 1000) * 3600 + 600, 60 FROM n;"
         "INSERT INTO checks (result_id, sequence_id, row_number, name, known_concentration, found,"
         " recovery_percent, time_utc, time_offset) SELECT id, sequence_id, row_number, 'Bulk check', 1e-4,"
         " concentration, recovery_percent, time_utc, time_offset FROM results WHERE role = 'check' AND"
         " sequence_id >= " +
         first + ";COMMIT;ANALYZE";
}

}  // namespace marvane::test
