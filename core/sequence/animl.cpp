#include "sequence/animl.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "audit/audit_text.h"
#include "common/program_version.h"
#include "common/xml_text.h"
#include "config/settings.h"
#include "records/animl_audit.h"
#include "units/timestamp.h"
#include "units/value_text.h"

namespace marvane {

namespace {

std::string Name(std::string_view text) { return XmlToken(text); }
std::string Xml(std::string_view text) { return XmlText(text); }

std::string Id(const char* prefix, std::size_t index) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%02zu", prefix, index + 1);
  return text;
}

// The document's text, handed to the sink in pieces of about kPieceBytes, so that it
// never holds more than a piece of one run's series.
class Writer {
 public:
  static constexpr std::size_t kPieceBytes = 16 * 1024;

  explicit Writer(const AnimlSink& sink) : sink_(sink) { out_.reserve(2 * kPieceBytes); }
  void Line(int depth, const std::string& text) {
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += text;
    out_ += '\n';
    if (out_.size() >= kPieceBytes) Flush();
  }
  void Text(int depth, const std::string& name, const std::string& value) {
    Line(depth,
         "<Parameter name=\"" + Name(name) + "\" parameterType=\"String\"><S>" + Xml(value) + "</S></Parameter>");
  }
  void Whole(int depth, const std::string& name, long long value, const std::string& unit = {}) {
    std::string text =
        "<Parameter name=\"" + Name(name) + "\" parameterType=\"Int32\"><I>" + std::to_string(value) + "</I>";
    if (!unit.empty()) text += "<Unit label=\"" + Name(unit) + "\"/>";
    Line(depth, text + "</Parameter>");
  }
  // Left out when the value does not exist.
  void Real(int depth, const std::string& name, double value, const std::string& unit = {}) {
    if (!std::isfinite(value)) return;
    std::string text =
        "<Parameter name=\"" + Name(name) + "\" parameterType=\"Float64\"><D>" + ShortestNumberText(value) + "</D>";
    if (!unit.empty()) text += "<Unit label=\"" + Name(unit) + "\"/>";
    Line(depth, text + "</Parameter>");
  }
  // The values as AnIML's EncodedValueSet: each a little-endian IEEE 754 double, in
  // base64, encoded a block of values at a time (a whole number of 3-byte groups, so
  // that the blocks join into one text).
  void Values(int depth, const std::vector<DataPoint>& points, bool time) {
    constexpr std::size_t kBlockValues = 384;  // 3072 bytes, 4096 digits
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += "<EncodedValueSet>";
    std::uint8_t block[kBlockValues * 8];
    for (std::size_t from = 0; from < points.size(); from += kBlockValues) {
      const std::size_t count = std::min(kBlockValues, points.size() - from);
      for (std::size_t k = 0; k < count; ++k) {
        const DataPoint& p = points[from + k];
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(time ? p.t() : p.v());
        for (std::size_t b = 0; b < 8; ++b) block[8 * k + b] = static_cast<std::uint8_t>(bits >> (8 * b));
      }
      AppendBase64(out_, std::span<const std::uint8_t>(block, 8 * count));
      if (out_.size() >= kPieceBytes) Flush();
    }
    out_ += "</EncodedValueSet>\n";
  }
  void Flush() {
    if (out_.empty()) return;
    sink_(out_);
    out_.clear();
  }

 private:
  const AnimlSink& sink_;
  std::string out_;
};

void WriteSoftware(Writer& w, int d) {
  w.Line(d, std::string("<Software><Name>") + kSoftwareName + "</Name><Version>" + Xml(ProgramVersion()) +
                "</Version></Software>");
}

// "1 3", the valves (from 1) whose flag is set, or "none".
std::string ValveList(const std::array<Int16, kProgramValves>& open) {
  std::string list;
  for (int v = 0; v < kProgramValves; ++v)
    if (open[static_cast<std::size_t>(v)].get() != 0) list += (list.empty() ? "" : " ") + std::to_string(v + 1);
  return list.empty() ? "none" : list;
}

void WriteMethod(Writer& w, int d, const MethodRecord& method) {
  const std::string name = method.description[2].str();
  w.Line(d, name.empty() ? "<Method>" : "<Method name=\"" + Name(name) + "\">");
  WriteSoftware(w, d + 1);
  w.Line(d + 1, "<Category name=\"Method\">");
  w.Real(d + 2, "Period", method.period.ToDouble(), "s");
  w.Whole(d + 2, "Damping", method.damping.get(), "%");
  w.Real(d + 2, "Potential shift", method.potentialShift.ToDouble(), "V");
  w.Text(d + 2, "Time axis", method.timeMinText.str() + " .. " + method.timeMaxText.str());
  w.Text(d + 2, "Potential axis", method.potentialMinText.str() + " .. " + method.potentialMaxText.str());
  w.Text(d + 2, "Date", method.description[0].str());
  w.Text(d + 2, "Time", method.description[1].str());
  w.Text(d + 2, "Operator", method.description[3].str());
  w.Line(d + 1, "</Category>");
  const ValveProgram& program = method.valveProgram;
  w.Line(d + 1, "<Category name=\"Valve program\">");
  w.Text(d + 2, "Cycle time", program.cycleTimeText.str());
  w.Text(d + 2, "Cycles", program.cycleCountText.str());
  for (int v = 0; v < kProgramValves; ++v) {
    const std::string times = program.switchTimes[static_cast<std::size_t>(v)].str();
    if (!times.empty()) w.Text(d + 2, "Valve " + std::to_string(v + 1) + " switch times", times);
  }
  w.Text(d + 2, "Valves open when stopped", ValveList(program.stopOpen));
  w.Text(d + 2, "Valves open when paused", ValveList(program.pauseOpen));
  w.Line(d + 1, "</Category>");
  w.Line(d, "</Method>");
}

void WriteSeries(Writer& w, int d, const std::string& id, const char* name, const char* dependency,
                 const std::vector<DataPoint>& points, bool time, const char* unitXml) {
  w.Line(d, "<Series name=\"" + std::string(name) + "\" seriesID=\"" + id + "\" dependency=\"" + dependency +
                "\" seriesType=\"Float64\">");
  w.Values(d + 1, points, time);
  w.Line(d + 1, unitXml);
  w.Line(d, "</Series>");
}

// When the run was measured: the start stamped into its method, else when its file was
// written; nothing when neither is known.
std::optional<std::int64_t> RunMoment(const AnimlRun& run) {
  const MethodRecord& method = run.data.method;
  if (const std::optional<std::int64_t> stamped =
          StampedMoment(method.description[0].str(), method.description[1].str()))
    return stamped;
  return run.savedAt;
}

void WriteRunStep(Writer& w, const Sequence& sequence, std::size_t i, const AnimlRun& run) {
  const std::vector<DataPoint>& points = run.data.points;
  const std::string step = Id("E", i);
  w.Line(2, "<ExperimentStep name=\"" + Name(RowFileName(i, sequence[i])) + "\" experimentStepID=\"" + step + "\">");
  w.Line(3, "<Infrastructure>");
  w.Line(4, "<SampleReferenceSet>");
  w.Line(5, "<SampleReference sampleID=\"" + Id("S", i) + "\" role=\"" + RoleName(sequence[i].role) +
                "\" samplePurpose=\"consumed\"/>");
  w.Line(4, "</SampleReferenceSet>");
  if (const std::optional<std::int64_t> moment = RunMoment(run))
    w.Line(4, "<Timestamp>" + TimestampText(*moment) + "</Timestamp>");
  w.Line(3, "</Infrastructure>");
  WriteMethod(w, 3, run.data.method);
  w.Line(3, "<Result name=\"Potential over time\">");
  w.Line(4, "<SeriesSet name=\"Run\" length=\"" + std::to_string(points.size()) + "\">");
  WriteSeries(w, 5, step + "-time", "Time", "independent", points, true, "<Unit label=\"s\"><SIUnit>s</SIUnit></Unit>");
  WriteSeries(w, 5, step + "-potential", "Potential", "dependent", points, false,
              "<Unit label=\"V\" quantity=\"electric potential\"><SIUnit exponent=\"2\">m</SIUnit><SIUnit>kg</SIUnit>"
              "<SIUnit exponent=\"-3\">s</SIUnit><SIUnit exponent=\"-1\">A</SIUnit></Unit>");
  w.Line(4, "</SeriesSet>");
  w.Line(3, "</Result>");
  w.Line(2, "</ExperimentStep>");
}

}  // namespace

void WriteResultsAnIML(const Sequence& sequence, const AnimlRunSource& runs, const SequenceResults& results,
                       const AnimlContext& context, const AnimlSink& sink) {
  Writer w(sink);
  const std::string unit = results.calibration.concentrationUnit;
  w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.Line(0, "<AnIML xmlns=\"" + std::string(kAnimlNamespace) + "\" version=\"0.90\">");
  w.Line(1, "<SampleSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const SequenceRow& row = sequence[i];
    w.Line(2, "<Sample name=\"" + Name(row.name) + "\" sampleID=\"" + Id("S", i) +
                  "\" containerID=\"tray\" locationInContainer=\"" + std::to_string(row.position) + "\" id=\"" +
                  Id("S", i) + "\">");
    w.Line(3, "<Category name=\"Sequence\">");
    w.Whole(4, "Row", static_cast<long long>(i + 1));
    w.Text(4, "Role", RoleName(row.role));
    w.Whole(4, "Position", row.position);
    w.Whole(4, "Injections", row.injections);
    if (row.concentration) w.Real(4, "Known concentration", *row.concentration, unit);
    w.Line(3, "</Category>");
    w.Line(2, "</Sample>");
  }
  w.Line(1, "</SampleSet>");

  // One run at a time: read, written, let go.
  std::vector<bool> stepped(sequence.size(), false);
  w.Line(1, "<ExperimentStepSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::optional<AnimlRun> run = runs(i);
    if (!run || run->data.points.empty()) continue;
    WriteRunStep(w, sequence, i, *run);
    stepped[i] = true;
  }

  // The calibration and the results table, over every sample and every run.
  w.Line(2, "<ExperimentStep name=\"Calibration and results\" experimentStepID=\"RESULTS\">");
  w.Line(3, "<Infrastructure>");
  w.Line(4, "<SampleReferenceSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i)
    w.Line(5, "<SampleReference sampleID=\"" + Id("S", i) + "\" role=\"" + RoleName(sequence[i].role) +
                  "\" samplePurpose=\"consumed\"/>");
  w.Line(4, "</SampleReferenceSet>");
  w.Line(4, "<ExperimentDataReferenceSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i)
    if (stepped[i])
      w.Line(5, "<ExperimentDataReference experimentStepID=\"" + Id("E", i) + "\" role=\"" +
                    RoleName(sequence[i].role) + "\" dataPurpose=\"consumed\"/>");
  w.Line(4, "</ExperimentDataReferenceSet>");
  w.Line(4, "<Timestamp>" + TimestampText(context.createdAt) + "</Timestamp>");
  w.Line(3, "</Infrastructure>");
  const Calibration& calibration = results.calibration;
  const CalibrationResult& fit = results.fit;
  w.Line(3, "<Method name=\"Calibration\">");
  WriteSoftware(w, 4);
  w.Line(4, "<Category name=\"Calibration\">");
  w.Text(5, "Model", calibration.model == CalibrationModel::Extended ? "extended" : "line");
  w.Text(5, "Unit", unit);
  w.Real(5, "Peak width", calibration.analysis.peakWidth, "s");
  w.Real(5, "Cut-off level", calibration.analysis.cutOffLevel, "%");
  w.Text(5, "Height", calibration.analysis.calculatedHeight ? "calculated" : "maximum");
  w.Text(5, "Heights from", HeightRuleName(calibration.analysis.heights));
  if (calibration.analysis.thresholdMv > 0) w.Real(5, "Threshold", calibration.analysis.thresholdMv, "mV");
  w.Real(5, "Temperature", calibration.temperature, "degC");
  w.Whole(5, "Charge", calibration.charge);
  w.Real(5, "Slope low limit", calibration.slopeLowPercent, "%");
  w.Real(5, "Slope high limit", calibration.slopeHighPercent, "%");
  w.Real(5, "Check limit", calibration.checkLimitPercent, "%");
  w.Real(5, "Carry-over limit", calibration.carryOverLimitPercent, "%");
  w.Text(5, "Drift correction", calibration.drift == DriftCorrection::Checks ? "checks" : "none");
  w.Line(4, "</Category>");
  w.Line(3, "</Method>");
  w.Line(3, "<Result name=\"Calibration\">");
  w.Line(4, "<Category name=\"Fit\">");
  if (fit.ok) {
    w.Real(5, "Slope", fit.slope, "mV/decade");
    w.Real(5, "Slope error", fit.slopeError, "mV/decade");
    if (fit.model == CalibrationModel::Extended) {
      w.Real(5, "K", fit.k, unit);
      w.Real(5, "K error", fit.kError, unit);
    } else {
      w.Real(5, "Intercept", fit.intercept, "mV");
      w.Real(5, "Intercept error", fit.interceptError, "mV");
    }
    w.Real(5, "r2", fit.rSquared);
    w.Real(5, "Residual SD", fit.residualSd, "mV");
    w.Real(5, "Limit of detection", fit.detectionLimit, unit);
    w.Real(5, "Limit of detection from blanks", fit.blankDetectionLimit, unit);
    w.Real(5, "Slope of Nernst", fit.slopePercent, "%");
    w.Text(5, "Slope check", fit.slopePass ? "pass" : "fail");
    if (fit.lackOfFit.tested) w.Real(5, "Lack of fit p", fit.lackOfFit.p);
  } else {
    w.Text(5, "Error", fit.error);
  }
  w.Line(4, "</Category>");
  w.Line(3, "</Result>");
  w.Line(3, "<Result name=\"Results\">");
  for (std::size_t i = 0; i < results.rows.size(); ++i) {
    const ResultRow& r = results.rows[i];
    w.Line(4, "<Category name=\"" + Name(r.name) + "\">");
    w.Text(5, "Sample ID", Id("S", i));
    w.Whole(5, "Peaks", r.peaks);
    // The columns of results.csv, by the one table of them (the name is the category's).
    for (const SequenceResultColumn& column : kSequenceResultColumns) {
      if (column.animlName.empty()) continue;
      const std::string name(column.animlName);
      if (IsRealResultField(column.field)) {
        w.Real(5, name, ResultReal(r, column.field), ResultUnitText(column.unit, unit));
      } else if (column.field == ResultField::Position || column.field == ResultField::Injections) {
        w.Whole(5, name, column.field == ResultField::Position ? r.position : r.injections);
      } else {
        w.Text(5, name, ResultText(r, column.field));
      }
    }
    w.Line(4, "</Category>");
  }
  w.Line(3, "</Result>");
  w.Line(2, "</ExperimentStep>");
  w.Line(1, "</ExperimentStepSet>");
  // The sequence's audit trail; signing adds its entries here, each also in its signature.
  if (context.auditTrail.empty()) {
    w.Line(1, "<AuditTrailEntrySet/>");
  } else {
    w.Line(1, "<AuditTrailEntrySet>");
    for (const SequenceAuditEntry& a : context.auditTrail)
      w.Line(2, AuditTrailEntryElement(a.entry, a.row && *a.row < sequence.size() ? Id("S", *a.row) : std::string()));
    w.Line(1, "</AuditTrailEntrySet>");
  }
  w.Line(0, "</AnIML>");
  w.Flush();
}

std::string EncodeResultsAnIML(const Sequence& sequence, const std::vector<std::optional<LoadedData>>& runs,
                               const SequenceResults& results, const AnimlContext& context) {
  std::string out;
  WriteResultsAnIML(
      sequence,
      [&](std::size_t row) -> std::optional<AnimlRun> {
        if (row >= runs.size() || !runs[row]) return std::nullopt;
        return AnimlRun{*runs[row], std::nullopt};
      },
      results, context, [&](std::string_view text) { out += text; });
  return out;
}

std::optional<std::int64_t> ResultsTimeOfRows(const Sequence& sequence, const std::filesystem::path& folder) {
  std::optional<std::int64_t> newest;
  for (std::size_t row = 0; row < sequence.size(); ++row) {
    struct stat st {};
    if (::stat((folder / RowFileName(row, sequence[row])).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    newest = std::max(newest.value_or(st.st_mtime), static_cast<std::int64_t>(st.st_mtime));
  }
  return newest;
}

FileResult SaveResultsAnIML(const std::filesystem::path& file, const Sequence& sequence,
                            const std::filesystem::path& folder, const SequenceResults& results,
                            const AnimlContext& context) {
  AtomicFileWriter writer(file);
  WriteResultsAnIML(
      sequence,
      [&](std::size_t row) -> std::optional<AnimlRun> {
        const std::filesystem::path path = folder / RowFileName(row, sequence[row]);
        ReadResult read = ReadDataFile(path);
        if (!read) return std::nullopt;
        AnimlRun run{std::move(read.data), std::nullopt};
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) run.savedAt = static_cast<std::int64_t>(st.st_mtime);
        return run;
      },
      results, context, [&](std::string_view text) { writer.Append(text); });
  return writer.Commit();
}

}  // namespace marvane
