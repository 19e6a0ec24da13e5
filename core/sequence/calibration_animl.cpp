#include "sequence/calibration_animl.h"

#include <sys/stat.h>

#include <cmath>

#include "calibration/calibration_file.h"
#include "common/sha256.h"
#include "records/animl_audit.h"
#include "records/record_versions.h"
#include "sequence/animl_writer.h"
#include "units/timestamp.h"
#include "units/value_text.h"

namespace marvane {

using animl::Id;
using animl::Name;
using animl::Writer;

namespace {

std::string EntryName(const CalibrationEntry& entry) {
  if (!entry.sampleName.empty()) return entry.sampleName;
  return std::filesystem::path(entry.filePath).stem().string();
}

std::string PeaksUsed(const CalibrationEntry& entry) {
  if (entry.peakNumbers.empty()) return "all";
  std::string out;
  for (const int n : entry.peakNumbers) out += (out.empty() ? "" : " ") + std::to_string(n);
  return out;
}

std::string Heights(const CalibrationEntry& entry) {
  std::string out;
  for (const double h : entry.heights) out += (out.empty() ? "" : " ") + ShortestNumberText(h);
  return out;
}

const char* Verdict(bool pass) { return pass ? "pass" : "fail"; }

void WriteQuality(Writer& w, const Calibration& calibration, const CalibrationResult& fit) {
  const std::string& unit = calibration.concentrationUnit;
  w.Line(3, "<Result name=\"Quality\">");
  w.Line(4, "<Category name=\"Slope check\">");
  w.Real(5, "Slope of Nernst", fit.slopePercent, "%");
  w.Real(5, "Nernst slope", fit.nernstSlope, "mV/decade");
  w.Real(5, "Low limit", calibration.slopeLowPercent, "%");
  w.Real(5, "High limit", calibration.slopeHighPercent, "%");
  w.Text(5, "Result", Verdict(fit.slopePass));
  w.Line(4, "</Category>");
  if (fit.lackOfFit.tested) {
    w.Line(4, "<Category name=\"Lack of fit\">");
    w.Real(5, "F", fit.lackOfFit.f);
    w.Whole(5, "Degrees of freedom of the lack of fit", fit.lackOfFit.dfLackOfFit);
    w.Whole(5, "Degrees of freedom of the pure error", fit.lackOfFit.dfPureError);
    w.Real(5, "p", fit.lackOfFit.p);
    w.Real(5, "Alpha", kLackOfFitAlpha);
    w.Text(5, "Result", fit.lackOfFit.flagged ? "flagged" : "pass");
    w.Line(4, "</Category>");
  }
  if (std::isfinite(fit.blankDetectionLimit)) {
    w.Line(4, "<Category name=\"Blanks\">");
    w.Real(5, "Limit of detection from blanks", fit.blankDetectionLimit, unit);
    w.Line(4, "</Category>");
  }
  for (const CheckRow& check : fit.checks) {
    w.Line(4, "<Category name=\"Check " + Name(check.name) + "\">");
    w.Text(5, "Sample ID", Id("S", check.entry));
    w.Real(5, "Known concentration", check.concentration, unit);
    w.Real(5, "Found", check.found, unit);
    w.Real(5, "Recovery", check.recoveryPercent, "%");
    w.Real(5, "Limit", calibration.checkLimitPercent, "%");
    w.Text(5, "Result", Verdict(check.pass));
    w.Line(4, "</Category>");
  }
  for (const CarryOverRow& carry : fit.carryOver) {
    w.Line(4, "<Category name=\"Carry-over " + Name(carry.name) + "\">");
    w.Text(5, "Sample ID", Id("S", carry.entry));
    w.Real(5, "Carry-over", carry.percent, "%");
    w.Real(5, "Limit", calibration.carryOverLimitPercent, "%");
    w.Text(5, "Result", carry.flagged ? "flagged" : "pass");
    w.Line(4, "</Category>");
  }
  if (!fit.warnings.empty()) {
    w.Line(4, "<Category name=\"Warnings\">");
    for (std::size_t i = 0; i < fit.warnings.size(); ++i)
      w.Text(5, "Warning " + std::to_string(i + 1), fit.warnings[i]);
    w.Line(4, "</Category>");
  }
  w.Line(3, "</Result>");
}

// Each entry's result: a standard's mean and fitted height, a sample's concentration.
void WriteEntries(Writer& w, const Calibration& calibration, const CalibrationResult& fit) {
  const std::string& unit = calibration.concentrationUnit;
  w.Line(3, "<Result name=\"Entries\">");
  for (std::size_t i = 0; i < calibration.entries.size(); ++i) {
    const CalibrationEntry& entry = calibration.entries[i];
    w.Line(4, "<Category name=\"" + Name(EntryLabel(i, entry)) + "\">");
    w.Text(5, "Sample ID", Id("S", i));
    w.Text(5, "Heights", Heights(entry));
    for (const StandardRow& s : fit.standards) {
      if (s.entry != i) continue;
      w.Whole(5, "Peaks", s.peaks);
      w.Real(5, "Mean height", s.meanHeight, "mV");
      w.Real(5, "Fitted height", s.fittedHeight, "mV");
      w.Real(5, "Residual", s.residual, "mV");
    }
    for (const SampleRow& s : fit.samples) {
      if (s.entry != i) continue;
      w.Whole(5, "Peaks", s.peaks);
      w.Real(5, "Mean height", s.meanHeight, "mV");
      w.Real(5, "Concentration", s.concentration, unit);
      w.Real(5, "SD", s.sd, unit);
      w.Real(5, "RSD", s.rsdPercent, "%");
      w.Real(5, "95 % low", s.low, unit);
      w.Real(5, "95 % high", s.high, unit);
      if (s.belowDetection) w.Text(5, "Below the limit of detection", "yes");
      if (!s.note.empty()) w.Text(5, "Note", s.note);
    }
    w.Line(4, "</Category>");
  }
  w.Line(3, "</Result>");
}

}  // namespace

void WriteCalibrationAnIML(const Calibration& calibration, const CalibrationResult& fit, const AnimlRunSource& runs,
                           const std::function<std::string(std::size_t entry)>& dataSha256,
                           const CalibrationAnimlContext& context, const AnimlSink& sink) {
  Writer w(sink);
  const std::string& unit = calibration.concentrationUnit;
  const std::vector<CalibrationEntry>& entries = calibration.entries;
  w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.Line(0, "<AnIML xmlns=\"" + std::string(kAnimlNamespace) + "\" version=\"0.90\">");
  w.Line(1, "<SampleSet>");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const CalibrationEntry& entry = entries[i];
    w.Line(2, "<Sample name=\"" + Name(EntryName(entry)) + "\" sampleID=\"" + Id("S", i) + "\" id=\"" + Id("S", i) +
                  "\">");
    w.Line(3, "<Category name=\"Calibration entry\">");
    w.Whole(4, "Entry", static_cast<long long>(i + 1));
    w.Text(4, "Role", RoleName(entry.role));
    if (HasConcentration(entry.role)) w.Real(4, "Known concentration", entry.concentration, unit);
    w.Text(4, "Data file", StoredDataPath(entry.filePath, context.folder));
    w.Text(4, "Data file SHA-256", dataSha256(i));
    w.Text(4, "Peaks used", PeaksUsed(entry));
    if (entry.injections > 0) w.Whole(4, "Injections", entry.injections);
    w.Line(3, "</Category>");
    w.Line(2, "</Sample>");
  }
  w.Line(1, "</SampleSet>");

  w.Line(1, "<ExperimentStepSet>");
  const std::vector<bool> stepped = animl::WriteRunSteps(w, entries.size(), runs, [&](std::size_t i) {
    return animl::RunStep{std::filesystem::path(entries[i].filePath).filename().string(), Id("E", i), Id("S", i),
                          RoleName(entries[i].role)};
  });
  w.Line(2, "<ExperimentStep name=\"Calibration\" experimentStepID=\"CALIBRATION\" sourceDataLocation=\"" +
                Name(std::filesystem::path(context.file).filename().string()) + "\">");
  std::vector<std::string> roles;
  for (const CalibrationEntry& entry : entries) roles.emplace_back(RoleName(entry.role));
  animl::WriteConsumingInfrastructure(w, roles, stepped, context.madeAt);
  animl::WriteCalibrationMethod(w, 3, calibration);
  w.Line(3, "<Result name=\"Source\">");
  w.Line(4, "<Category name=\"Calibration file\">");
  w.Text(5, "File", context.file);
  w.Text(5, "SHA-256", context.sha256);
  w.Line(4, "</Category>");
  w.Line(3, "</Result>");
  animl::WriteCalibrationFit(w, 3, fit, unit);
  if (fit.ok) {
    WriteQuality(w, calibration, fit);
    WriteEntries(w, calibration, fit);
  }
  w.Line(2, "</ExperimentStep>");
  w.Line(1, "</ExperimentStepSet>");
  // Signing adds its entries here, each also in its signature.
  w.Line(1, "<AuditTrailEntrySet/>");
  w.Line(0, "</AnIML>");
  w.Flush();
}

FileResult SaveCalibrationAnIML(const std::filesystem::path& out, const std::filesystem::path& calibrationFile,
                                const Calibration& calibration, const CalibrationResult& fit) {
  // A signed document is a record: a new calculation never writes over it.
  struct stat st {};
  if (::stat(out.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    std::string error;
    const std::optional<bool> isSigned = AnimlFileSigned(out, error);
    if (!isSigned) return Refusal("cannot write " + out.string(), error);
    if (*isSigned)
      return Refusal("cannot write " + out.string(),
                     "it is a signed record, which is never written over; write the document to another file");
  }
  CalibrationAnimlContext context;
  std::error_code ec;
  context.file = std::filesystem::absolute(calibrationFile, ec).lexically_normal().string();
  context.folder = std::filesystem::path(context.file).parent_path().string();
  if (const FileResult digest = Sha256OfFile(calibrationFile, context.sha256); !digest)
    context.sha256 = "not read: " + digest.error;
  context.madeAt = ::stat(calibrationFile.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_mtime) : 0;
  AtomicFileWriter writer(out);
  WriteCalibrationAnIML(
      calibration, fit,
      [&](std::size_t i) -> std::optional<AnimlRun> {
        const std::filesystem::path path = calibration.entries[i].filePath;
        ReadResult read = ReadDataFile(path);
        if (!read) return std::nullopt;
        AnimlRun run{std::move(read.data), std::nullopt};
        struct stat file {};
        if (::stat(path.c_str(), &file) == 0) run.savedAt = static_cast<std::int64_t>(file.st_mtime);
        return run;
      },
      [&](std::size_t i) {
        std::string hex;
        const FileResult digest = Sha256OfFile(calibration.entries[i].filePath, hex);
        return digest ? hex : "not read: " + digest.error;
      },
      context, [&](std::string_view text) { writer.Append(text); });
  return writer.Commit();
}

}  // namespace marvane
