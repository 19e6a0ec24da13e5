#include "results/sequence_record.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/peak_heights.h"
#include "calibration/calibration_file.h"
#include "calibration/calibration_fit.h"
#include "common/atomic_file.h"
#include "common/sha256.h"
#include "data/data_file.h"
#include "records/record_versions.h"
#include "sequence/sequence.h"

namespace marvane {

namespace fs = std::filesystem;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::uintmax_t kTextFileLimit = 64u << 20;

struct ReadRun {
  std::string sha256;
  LoadedData data;
};

// A data file read once: its digest and its contents.
bool ReadRunFile(const fs::path& path, ReadRun& out, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(path, bytes, kMaxDataFileBytes); !read) {
    error = read.error;
    return false;
  }
  Sha256 hash;
  hash.Update(bytes);
  out.sha256 = hash.FinishHex();
  std::string reason;
  if (!DecodeDataFile(bytes, out.data, reason)) {
    error = path.filename().string() + " is not a data file of this program, or it is damaged: " + reason + ".";
    return false;
  }
  return true;
}

bool ReadText(const fs::path& path, std::string& text, std::string& error) {
  std::vector<std::uint8_t> bytes;
  if (const FileResult read = ReadWholeFile(path, bytes, kTextFileLimit); !read) {
    error = read.error;
    return false;
  }
  text.assign(bytes.begin(), bytes.end());
  return true;
}

// The carrier's level at a run's start, mV as recorded: BaselineLevel of its first
// kBaselineWindowSeconds.
double RunBaseline(const LoadedData& data, bool rising) {
  if (data.points.empty()) return kNaN;
  std::vector<double> values;
  const double start = data.points.front().t();
  for (const DataPoint& p : data.points) {
    if (p.t() - start > kBaselineWindowSeconds) break;
    values.push_back(p.v() * 1000.0);
  }
  return BaselineLevel(values, rising);
}

StoreTime FileTime(const fs::path& path, double less = 0) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return LocalStoreTime(0);
  return LocalStoreTime(static_cast<std::int64_t>(st.st_mtim.tv_sec) - static_cast<std::int64_t>(std::llround(less)));
}

}  // namespace

RecordBuild<CalibrationRecord> CalibrationRecordOf(const fs::path& file) {
  RecordBuild<CalibrationRecord> out;
  std::string text;
  if (!ReadText(file, text, out.error)) return out;
  CalibrationLoad load = LoadCalibration(file);
  if (!load) {
    out.error = load.error;
    return out;
  }
  Calibration& calibration = load.calibration;
  CalibrationRecord& c = out.record;
  c.file = file.string();
  c.sha256 = Sha256Hex(text);
  Sha256 key;
  key.Update("marvane calibration 1\n" + c.sha256 + "\n");
  // The runs' digests are part of the key: the same file over other runs is another calibration.
  const bool rising = PeakDirection(calibration) >= 0;
  double baselineSum = 0;
  int baselines = 0;
  for (const CalibrationEntry& entry : calibration.entries) {
    ReadRun run;
    std::string error;
    if (!ReadRunFile(entry.filePath, run, error)) {
      key.Update(entry.filePath + " unreadable\n");
      continue;
    }
    key.Update(fs::path(entry.filePath).filename().string() + " " + run.sha256 + "\n");
    if (entry.role != CalibrationRole::Standard) continue;
    if (const double level = RunBaseline(run.data, rising); std::isfinite(level)) {
      baselineSum += level;
      ++baselines;
    }
  }
  c.key = key.FinishHex();
  c.baselineMv = baselines > 0 ? baselineSum / baselines : kNaN;
  c.model = calibration.model == CalibrationModel::Extended ? "extended" : "line";
  c.unit = calibration.concentrationUnit;
  std::string unread;
  for (const std::string& error : TakePeakHeights(calibration))
    if (!error.empty()) unread += (unread.empty() ? "" : " ") + error;
  const CalibrationResult fit = FitCalibration(calibration);
  c.ok = fit.ok;
  c.error = fit.ok ? unread : fit.error;
  c.slope = fit.ok ? fit.slope : kNaN;
  c.slopeError = fit.ok ? fit.slopeError : kNaN;
  c.intercept = fit.ok && fit.model == CalibrationModel::Nernst ? fit.intercept : kNaN;
  c.k = fit.ok && fit.model == CalibrationModel::Extended ? fit.k : kNaN;
  c.rSquared = fit.ok ? fit.rSquared : kNaN;
  c.residualSd = fit.ok ? fit.residualSd : kNaN;
  c.detectionLimit = fit.ok ? fit.detectionLimit : kNaN;
  c.blankDetectionLimit = fit.ok ? fit.blankDetectionLimit : kNaN;
  c.nernstSlope = fit.ok ? fit.nernstSlope : kNaN;
  c.slopePercent = fit.ok ? fit.slopePercent : kNaN;
  c.slopePass = fit.ok && fit.slopePass;
  out.ok = true;
  return out;
}

RecordBuild<SequenceRecord> BuildSequenceRecord(const fs::path& given, const RecordContext& context) {
  RecordBuild<SequenceRecord> out;
  std::error_code ec;
  const fs::path folder = fs::weakly_canonical(fs::absolute(given, ec), ec);
  SequenceRecord& record = out.record;
  record.folder = folder.string();
  record.name = folder.filename().string();
  record.context = context;

  std::string resultsText;
  if (!ReadText(folder / kResultsCsvName, resultsText, out.error)) return out;
  std::vector<ResultRow> rows;
  if (std::string error; !ParseResultsCsv(resultsText, rows, error)) {
    out.error = (folder / kResultsCsvName).string() + ": " + error;
    return out;
  }

  // The sequence: its copy in the folder where there is one, else the rows of the results.
  Sequence sequence;
  std::string sequenceDigest;
  if (fs::exists(folder / kSequenceCopyFile, ec)) {
    std::string text;
    if (!ReadText(folder / kSequenceCopyFile, text, out.error)) return out;
    SequenceLoad load = LoadSequence(folder / kSequenceCopyFile);
    if (!load) {
      out.error = load.error;
      return out;
    }
    sequence = std::move(load.sequence);
    sequenceDigest = Sha256Hex(text);
  } else {
    for (const ResultRow& r : rows)
      sequence.push_back(SequenceRow{r.role, r.name, std::nullopt, r.injections, r.position});
    sequenceDigest = "rows " + Sha256Hex(resultsText.substr(0, resultsText.find('\n')));
  }
  if (sequence.size() != rows.size()) {
    out.error = (folder / kResultsCsvName).string() + " has " + std::to_string(rows.size()) + " rows, the sequence " +
                std::to_string(sequence.size()) + ".";
    return out;
  }

  // Known concentrations from calibration.cal where the sequence does not give them.
  const fs::path calibrationFile = folder / kSequenceCalibrationName;
  const bool hasCalibration = fs::exists(calibrationFile, ec);
  std::vector<std::optional<double>> known(sequence.size());
  for (std::size_t i = 0; i < sequence.size(); ++i) known[i] = sequence[i].concentration;
  if (hasCalibration) {
    if (const CalibrationLoad load = LoadCalibration(calibrationFile)) {
      for (const CalibrationEntry& entry : load.calibration.entries) {
        for (std::size_t i = 0; i < sequence.size(); ++i)
          if (!known[i] && HasConcentration(entry.role) &&
              fs::path(entry.filePath).filename() == RowFileName(i, sequence[i]))
            known[i] = entry.concentration;
      }
    }
  }

  Sha256 key;
  key.Update("marvane sequence 1\n" + sequenceDigest + "\n");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::string file = RowFileName(i, sequence[i]);
    ReadRun run;
    if (!ReadRunFile(folder / file, run, out.error)) return out;
    key.Update(file + " " + run.sha256 + "\n");
    RunRecord& r = record.runs.emplace_back();
    r.row = static_cast<int>(i + 1);
    r.file = file;
    r.sha256 = run.sha256;
    r.method = run.data.method.description[2].str();
    r.period = run.data.method.period.ToDouble();
    r.points = static_cast<std::int64_t>(run.data.points.size());

    ResultRecord& result = record.results.emplace_back();
    result.row = static_cast<int>(i + 1);
    result.result = rows[i];
    result.knownConcentration = known[i].value_or(kNaN);
  }
  record.key = key.FinishHex();
  record.version = ResultsVersionOf(folder);
  if (!record.runs.empty()) {
    record.method = record.runs.front().method;
    record.period = record.runs.front().period;
  }

  if (hasCalibration) {
    RecordBuild<CalibrationRecord> calibration = CalibrationRecordOf(calibrationFile);
    if (!calibration) {
      out.error = calibration.error;
      return out;
    }
    calibration.record.time = context.ended;
    record.calibration = std::move(calibration.record);
  }
  out.ok = true;
  return out;
}

RecordBuild<CalibrationFileRecord> BuildCalibrationRecord(const fs::path& file, const RecordContext& context) {
  RecordBuild<CalibrationFileRecord> out;
  std::error_code ec;
  RecordBuild<CalibrationRecord> calibration = CalibrationRecordOf(fs::weakly_canonical(fs::absolute(file, ec), ec));
  if (!calibration) {
    out.error = calibration.error;
    return out;
  }
  out.record.context = context;
  out.record.calibration = std::move(calibration.record);
  out.record.calibration.time = context.ended;
  out.ok = true;
  return out;
}

InstrumentInfo ThisInstrument(const std::string& driverFile, const std::string& moduleInfo) {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  return InstrumentInfo{host, driverFile, moduleInfo};
}

OperatorInfo ThisOperator() {
  passwd entry{};
  passwd* found = nullptr;
  std::vector<char> buffer(16384);
  OperatorInfo person;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
    person.account = found->pw_name != nullptr ? found->pw_name : "";
    const std::string gecos = found->pw_gecos != nullptr ? found->pw_gecos : "";
    person.fullName = gecos.substr(0, gecos.find(','));
  } else {
    person.account = std::to_string(::getuid());
  }
  return person;
}

RecordContext ContextOfFolder(const fs::path& folder, const InstrumentInfo& instrument, const OperatorInfo& person) {
  RecordContext context;
  context.instrument = instrument;
  context.person = person;
  context.ended = FileTime(folder / kResultsCsvName);
  context.started = context.ended;
  const SequenceLoad load = LoadSequence(folder / kSequenceCopyFile);
  std::vector<ResultRow> rows;
  std::string text, error;
  Sequence sequence = load.sequence;
  if (!load && ReadText(folder / kResultsCsvName, text, error) && ParseResultsCsv(text, rows, error) && !rows.empty())
    sequence.push_back(SequenceRow{rows[0].role, rows[0].name, std::nullopt, rows[0].injections, rows[0].position});
  if (!sequence.empty()) {
    const fs::path first = folder / RowFileName(0, sequence[0]);
    const ReadResult run = ReadDataFile(first);
    const double length = run && !run.data.points.empty() ? run.data.points.back().t() : 0;
    context.started = FileTime(first, length);
  }
  return context;
}

}  // namespace marvane
