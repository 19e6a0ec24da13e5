#include "sequence/animl.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "audit/audit_text.h"
#include "common/xml_text.h"
#include "config/settings.h"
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

class Writer {
 public:
  void Line(int depth, const std::string& text) {
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += text;
    out_ += '\n';
  }
  void Text(int depth, const std::string& name, const std::string& value) {
    Line(depth,
         "<Parameter name=\"" + Name(name) + "\" parameterType=\"String\"><S>" + Xml(value) + "</S></Parameter>");
  }
  void Whole(int depth, const std::string& name, long long value) {
    Line(depth, "<Parameter name=\"" + Name(name) + "\" parameterType=\"Int32\"><I>" + std::to_string(value) +
                    "</I></Parameter>");
  }
  // Left out when the value does not exist.
  void Real(int depth, const std::string& name, double value, const std::string& unit = {}) {
    if (!std::isfinite(value)) return;
    std::string text =
        "<Parameter name=\"" + Name(name) + "\" parameterType=\"Float64\"><D>" + ShortestNumberText(value) + "</D>";
    if (!unit.empty()) text += "<Unit label=\"" + Name(unit) + "\"/>";
    Line(depth, text + "</Parameter>");
  }
  std::string& out() { return out_; }

 private:
  std::string out_;
};

void WriteMethod(Writer& w, int d, const MethodRecord& method) {
  const std::string name = method.description[2].str();
  w.Line(d, name.empty() ? "<Method>" : "<Method name=\"" + Name(name) + "\">");
  w.Line(d + 1, "<Category name=\"Method\">");
  w.Real(d + 2, "Period", method.period.ToDouble(), "s");
  w.Whole(d + 2, "Damping", method.damping.get());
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
  w.Line(d + 1, "</Category>");
  w.Line(d, "</Method>");
}

void WriteSeries(Writer& w, int d, const std::string& id, const char* name, const char* dependency,
                 const std::vector<DataPoint>& points, bool time, const char* unitXml) {
  w.Line(d, "<Series name=\"" + std::string(name) + "\" seriesID=\"" + id + "\" dependency=\"" + dependency +
                "\" seriesType=\"Float64\">");
  // Twelve significant digits hold every digit a stored 6-byte real has; to_chars writes
  // them whatever the program's locale.
  std::string values;
  char number[32];
  for (const DataPoint& p : points) {
    const auto end =
        std::to_chars(number, number + sizeof number, time ? p.t() : p.v(), std::chars_format::general, 12);
    values.append("<D>").append(number, end.ptr).append("</D>");
  }
  w.Line(d + 1, "<IndividualValueSet>" + values + "</IndividualValueSet>");
  w.Line(d + 1, unitXml);
  w.Line(d, "</Series>");
}

}  // namespace

std::string EncodeResultsAnIML(const Sequence& sequence, const std::vector<std::optional<LoadedData>>& runs,
                               const SequenceResults& results, std::span<const SequenceAuditEntry> audit) {
  Writer w;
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

  w.Line(1, "<ExperimentStepSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    if (i >= runs.size() || !runs[i] || runs[i]->points.empty()) continue;
    const LoadedData& run = *runs[i];
    const std::string step = Id("E", i);
    w.Line(2, "<ExperimentStep name=\"" + Name(RowFileName(i, sequence[i])) + "\" experimentStepID=\"" + step + "\">");
    w.Line(3, "<Infrastructure>");
    w.Line(4, "<SampleReferenceSet>");
    w.Line(5, "<SampleReference sampleID=\"" + Id("S", i) + "\" role=\"" + RoleName(sequence[i].role) +
                  "\" samplePurpose=\"consumed\"/>");
    w.Line(4, "</SampleReferenceSet>");
    w.Line(3, "</Infrastructure>");
    WriteMethod(w, 3, run.method);
    w.Line(3, "<Result name=\"Potential over time\">");
    w.Line(4, "<SeriesSet name=\"Run\" length=\"" + std::to_string(run.points.size()) + "\">");
    WriteSeries(w, 5, step + "-time", "Time", "independent", run.points, true,
                "<Unit label=\"s\"><SIUnit>s</SIUnit></Unit>");
    WriteSeries(w, 5, step + "-potential", "Potential", "dependent", run.points, false,
                "<Unit label=\"V\" quantity=\"electric potential\"><SIUnit exponent=\"2\">m</SIUnit><SIUnit>kg</SIUnit>"
                "<SIUnit exponent=\"-3\">s</SIUnit><SIUnit exponent=\"-1\">A</SIUnit></Unit>");
    w.Line(4, "</SeriesSet>");
    w.Line(3, "</Result>");
    w.Line(2, "</ExperimentStep>");
  }

  // The calibration and the results table, over every sample.
  w.Line(2, "<ExperimentStep name=\"Calibration and results\" experimentStepID=\"RESULTS\">");
  w.Line(3, "<Infrastructure>");
  w.Line(4, "<SampleReferenceSet>");
  for (std::size_t i = 0; i < sequence.size(); ++i)
    w.Line(5, "<SampleReference sampleID=\"" + Id("S", i) + "\" role=\"" + RoleName(sequence[i].role) +
                  "\" samplePurpose=\"consumed\"/>");
  w.Line(4, "</SampleReferenceSet>");
  w.Line(3, "</Infrastructure>");
  const Calibration& calibration = results.calibration;
  const CalibrationResult& fit = results.fit;
  w.Line(3, "<Method name=\"Calibration\">");
  w.Line(4, "<Category name=\"Calibration\">");
  w.Text(5, "Model", calibration.model == CalibrationModel::Extended ? "extended" : "line");
  w.Text(5, "Unit", unit);
  w.Real(5, "Peak width", calibration.analysis.peakWidth, "s");
  w.Real(5, "Cut-off level", calibration.analysis.cutOffLevel, "%");
  w.Text(5, "Height", calibration.analysis.calculatedHeight ? "calculated" : "maximum");
  w.Text(5, "Heights from", calibration.analysis.heights == HeightRule::Baseline ? "baseline" : "zero");
  if (calibration.analysis.thresholdMv > 0) w.Real(5, "Threshold", calibration.analysis.thresholdMv, "mV");
  w.Real(5, "Temperature", calibration.temperature, "degC");
  w.Whole(5, "Charge", calibration.charge);
  w.Real(5, "Check limit", calibration.checkLimitPercent, "%");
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
    w.Text(5, "Role", RoleName(r.role));
    w.Whole(5, "Position", r.position);
    w.Whole(5, "Injections", r.injections);
    w.Whole(5, "Peaks", r.peaks);
    w.Real(5, "Mean height", r.meanHeight, "mV");
    w.Real(5, "Concentration", r.concentration, unit);
    w.Real(5, "SD", r.sd, unit);
    w.Real(5, "RSD", r.rsdPercent, "%");
    w.Real(5, "95 % low", r.low, unit);
    w.Real(5, "95 % high", r.high, unit);
    w.Real(5, "Recovery", r.recoveryPercent, "%");
    w.Text(5, "Flags", r.flags);
    w.Line(4, "</Category>");
  }
  w.Line(3, "</Result>");
  w.Line(2, "</ExperimentStep>");
  w.Line(1, "</ExperimentStepSet>");
  if (!audit.empty()) {
    w.Line(1, "<AuditTrailEntrySet>");
    for (const SequenceAuditEntry& a : audit)
      w.Line(2, AuditTrailEntryElement(a.entry, a.row && *a.row < sequence.size() ? Id("S", *a.row) : std::string()));
    w.Line(1, "</AuditTrailEntrySet>");
  }
  w.Line(0, "</AnIML>");
  return std::move(w.out());
}

}  // namespace marvane
