#include "sequence/animl_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "common/program_version.h"
#include "common/xml_text.h"
#include "units/timestamp.h"
#include "units/value_text.h"

namespace marvane::animl {

namespace {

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

}  // namespace

std::string Name(std::string_view text) { return XmlToken(text); }
std::string Xml(std::string_view text) { return XmlText(text); }

std::string Id(const char* prefix, std::size_t index) {
  char text[24];
  std::snprintf(text, sizeof text, "%s%02zu", prefix, index + 1);
  return text;
}

Writer::Writer(const AnimlSink& sink) : sink_(sink) { out_.reserve(2 * kPieceBytes); }

void Writer::Line(int depth, const std::string& text) {
  out_.append(static_cast<std::size_t>(depth) * 2, ' ');
  out_ += text;
  out_ += '\n';
  if (out_.size() >= kPieceBytes) Flush();
}

void Writer::Text(int depth, const std::string& name, const std::string& value) {
  Line(depth, "<Parameter name=\"" + Name(name) + "\" parameterType=\"String\"><S>" + Xml(value) + "</S></Parameter>");
}

void Writer::Whole(int depth, const std::string& name, long long value, const std::string& unit) {
  std::string text =
      "<Parameter name=\"" + Name(name) + "\" parameterType=\"Int32\"><I>" + std::to_string(value) + "</I>";
  if (!unit.empty()) text += "<Unit label=\"" + Name(unit) + "\"/>";
  Line(depth, text + "</Parameter>");
}

void Writer::Real(int depth, const std::string& name, double value, const std::string& unit) {
  if (!std::isfinite(value)) return;
  std::string text =
      "<Parameter name=\"" + Name(name) + "\" parameterType=\"Float64\"><D>" + ShortestNumberText(value) + "</D>";
  if (!unit.empty()) text += "<Unit label=\"" + Name(unit) + "\"/>";
  Line(depth, text + "</Parameter>");
}

void Writer::Values(int depth, const std::vector<DataPoint>& points, bool time) {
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

void Writer::Flush() {
  if (out_.empty()) return;
  sink_(out_);
  out_.clear();
}

void WriteSoftware(Writer& w, int d) {
  w.Line(d, std::string("<Software><Name>") + kSoftwareName + "</Name><Version>" + Xml(ProgramVersion()) +
                "</Version></Software>");
}

void WriteRunStep(Writer& w, const RunStep& step, const AnimlRun& run) {
  const std::vector<DataPoint>& points = run.data.points;
  w.Line(2, "<ExperimentStep name=\"" + Name(step.name) + "\" experimentStepID=\"" + step.stepId + "\">");
  w.Line(3, "<Infrastructure>");
  w.Line(4, "<SampleReferenceSet>");
  w.Line(5, "<SampleReference sampleID=\"" + step.sampleId + "\" role=\"" + Name(step.role) +
                "\" samplePurpose=\"consumed\"/>");
  w.Line(4, "</SampleReferenceSet>");
  if (const std::optional<std::int64_t> moment = RunMoment(run))
    w.Line(4, "<Timestamp>" + TimestampText(*moment) + "</Timestamp>");
  w.Line(3, "</Infrastructure>");
  WriteMethod(w, 3, run.data.method);
  w.Line(3, "<Result name=\"Potential over time\">");
  w.Line(4, "<SeriesSet name=\"Run\" length=\"" + std::to_string(points.size()) + "\">");
  WriteSeries(w, 5, step.stepId + "-time", "Time", "independent", points, true,
              "<Unit label=\"s\"><SIUnit>s</SIUnit></Unit>");
  WriteSeries(w, 5, step.stepId + "-potential", "Potential", "dependent", points, false,
              "<Unit label=\"V\" quantity=\"electric potential\"><SIUnit exponent=\"2\">m</SIUnit><SIUnit>kg</SIUnit>"
              "<SIUnit exponent=\"-3\">s</SIUnit><SIUnit exponent=\"-1\">A</SIUnit></Unit>");
  w.Line(4, "</SeriesSet>");
  w.Line(3, "</Result>");
  w.Line(2, "</ExperimentStep>");
}

std::vector<bool> WriteRunSteps(Writer& w, std::size_t samples, const AnimlRunSource& runs,
                                const std::function<RunStep(std::size_t)>& stepOf) {
  std::vector<bool> stepped(samples, false);
  for (std::size_t i = 0; i < samples; ++i) {
    const std::optional<AnimlRun> run = runs(i);
    if (!run || run->data.points.empty()) continue;
    WriteRunStep(w, stepOf(i), *run);
    stepped[i] = true;
  }
  return stepped;
}

void WriteConsumingInfrastructure(Writer& w, const std::vector<std::string>& roles, const std::vector<bool>& stepped,
                                  std::int64_t moment) {
  w.Line(3, "<Infrastructure>");
  w.Line(4, "<SampleReferenceSet>");
  for (std::size_t i = 0; i < roles.size(); ++i)
    w.Line(5, "<SampleReference sampleID=\"" + Id("S", i) + "\" role=\"" + Name(roles[i]) +
                  "\" samplePurpose=\"consumed\"/>");
  w.Line(4, "</SampleReferenceSet>");
  w.Line(4, "<ExperimentDataReferenceSet>");
  for (std::size_t i = 0; i < roles.size(); ++i)
    if (stepped[i])
      w.Line(5, "<ExperimentDataReference experimentStepID=\"" + Id("E", i) + "\" role=\"" + Name(roles[i]) +
                    "\" dataPurpose=\"consumed\"/>");
  w.Line(4, "</ExperimentDataReferenceSet>");
  w.Line(4, "<Timestamp>" + TimestampText(moment) + "</Timestamp>");
  w.Line(3, "</Infrastructure>");
}

void WriteCalibrationMethod(Writer& w, int depth, const Calibration& calibration) {
  const std::string& unit = calibration.concentrationUnit;
  w.Line(depth, "<Method name=\"Calibration\">");
  WriteSoftware(w, depth + 1);
  w.Line(depth + 1, "<Category name=\"Calibration\">");
  w.Text(depth + 2, "Model", calibration.model == CalibrationModel::Extended ? "extended" : "line");
  w.Text(depth + 2, "Unit", unit);
  w.Real(depth + 2, "Peak width", calibration.analysis.peakWidth, "s");
  w.Real(depth + 2, "Cut-off level", calibration.analysis.cutOffLevel, "%");
  w.Text(depth + 2, "Height", calibration.analysis.calculatedHeight ? "calculated" : "maximum");
  w.Text(depth + 2, "Heights from", HeightRuleName(calibration.analysis.heights));
  if (calibration.analysis.thresholdMv > 0) w.Real(depth + 2, "Threshold", calibration.analysis.thresholdMv, "mV");
  w.Real(depth + 2, "Temperature", calibration.temperature, "degC");
  w.Whole(depth + 2, "Charge", calibration.charge);
  w.Real(depth + 2, "Slope low limit", calibration.slopeLowPercent, "%");
  w.Real(depth + 2, "Slope high limit", calibration.slopeHighPercent, "%");
  w.Real(depth + 2, "Check limit", calibration.checkLimitPercent, "%");
  w.Real(depth + 2, "Carry-over limit", calibration.carryOverLimitPercent, "%");
  w.Text(depth + 2, "Drift correction", calibration.drift == DriftCorrection::Checks ? "checks" : "none");
  w.Line(depth + 1, "</Category>");
  w.Line(depth, "</Method>");
}

void WriteCalibrationFit(Writer& w, int depth, const CalibrationResult& fit, const std::string& unit) {
  w.Line(depth, "<Result name=\"Calibration\">");
  w.Line(depth + 1, "<Category name=\"Fit\">");
  if (fit.ok) {
    w.Real(depth + 2, "Slope", fit.slope, "mV/decade");
    w.Real(depth + 2, "Slope error", fit.slopeError, "mV/decade");
    if (fit.model == CalibrationModel::Extended) {
      w.Real(depth + 2, "K", fit.k, unit);
      w.Real(depth + 2, "K error", fit.kError, unit);
    } else {
      w.Real(depth + 2, "Intercept", fit.intercept, "mV");
      w.Real(depth + 2, "Intercept error", fit.interceptError, "mV");
    }
    w.Real(depth + 2, "r2", fit.rSquared);
    w.Real(depth + 2, "Residual SD", fit.residualSd, "mV");
    w.Real(depth + 2, "Limit of detection", fit.detectionLimit, unit);
    w.Real(depth + 2, "Limit of detection from blanks", fit.blankDetectionLimit, unit);
    w.Real(depth + 2, "Slope of Nernst", fit.slopePercent, "%");
    w.Text(depth + 2, "Slope check", fit.slopePass ? "pass" : "fail");
    if (fit.lackOfFit.tested) w.Real(depth + 2, "Lack of fit p", fit.lackOfFit.p);
  } else {
    w.Text(depth + 2, "Error", fit.error);
  }
  w.Line(depth + 1, "</Category>");
  w.Line(depth, "</Result>");
}

}  // namespace marvane::animl
