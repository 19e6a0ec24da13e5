#pragma once
// What the results store keeps of a finished sequence and of a saved calibration: the
// record that one transaction writes. The files of a run stay its record; the store
// indexes them (each run's file with its SHA-256) and never holds the only copy.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "results/store_time.h"
#include "sequence/sequence_results.h"

namespace marvane {

// The measuring system a sequence ran on.
struct InstrumentInfo {
  std::string host;        // the computer's host name
  std::string driverFile;  // the device library's file, empty for the built-in simulation
  std::string moduleInfo;  // what the system said of its modules (Module info), one a line
  friend bool operator==(const InstrumentInfo&, const InstrumentInfo&) = default;
};

// Who measured: the account and the full name the password database gives for it.
struct OperatorInfo {
  std::string account;
  std::string fullName;
  friend bool operator==(const OperatorInfo&, const OperatorInfo&) = default;
};

// What the folder of a sequence cannot tell: where, by whom and when it was measured.
struct RecordContext {
  InstrumentInfo instrument;
  OperatorInfo person;
  StoreTime started;
  StoreTime ended;
  friend bool operator==(const RecordContext&, const RecordContext&) = default;
};

// One row's data file.
struct RunRecord {
  int row = 0;         // from 1
  std::string file;    // its name in the sequence's folder
  std::string sha256;  // of the whole file, 64 hexadecimal digits
  std::string method;  // the method's name as the file stores it
  double period = 0;   // s
  std::int64_t points = 0;
};

// A calibration's fit as the electrode's history needs it, with its file.
struct CalibrationRecord {
  std::string key;     // stable: the file's and its runs' digests
  std::string file;    // the calibration file's path (absolute for one saved alone)
  std::string sha256;  // of the calibration file
  StoreTime time;
  std::string model;  // "line" or "extended"
  std::string unit;
  bool ok = false;    // the fit stands
  std::string error;  // why not
  double slope = 0;   // mV per decade
  double slopeError = 0;
  double intercept = 0;  // line
  double k = 0;          // extended
  double rSquared = 0;
  double residualSd = 0;
  double detectionLimit = 0;       // in the unit; NaN where it does not exist
  double blankDetectionLimit = 0;  // NaN without blanks
  double nernstSlope = 0;
  double slopePercent = 0;
  bool slopePass = false;
  // The carrier's level, mV as recorded: the mean over the standards' runs of the level in
  // their first kBaselineWindowSeconds (BaselineLevel); NaN when no run gives one.
  double baselineMv = 0;
};

// One row of results.csv with what the store adds.
struct ResultRecord {
  int row = 0;  // from 1
  ResultRow result;
  // Standards and checks: the known concentration the sequence gave; NaN for the others.
  double knownConcentration = 0;
};

struct SequenceRecord {
  std::string key;  // stable: the same folder always gives the same key
  // The version of its results (records/record_versions.h): 1, and one more for each
  // signed version kept in the folder before the results were written again.
  int version = 1;
  std::string name;    // the folder's name
  std::string folder;  // the folder's absolute path when it was recorded
  RecordContext context;
  std::string method;  // the first run's method name
  double period = 0;   // its period, s
  std::vector<RunRecord> runs;
  std::optional<CalibrationRecord> calibration;
  std::vector<ResultRecord> results;
};

// A calibration saved from the calibration window, recorded by itself.
struct CalibrationFileRecord {
  RecordContext context;
  CalibrationRecord calibration;
};

}  // namespace marvane
