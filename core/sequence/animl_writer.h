#pragma once
// What the program's AnIML documents share (the results of a sequence, animl.h, and of a
// calibration file, calibration_animl.h): the text written as it is made, a piece at a
// time, its parameters and series, a run's experiment step with its method and its points,
// and a calibration's method and fit, so that both documents say these in one way.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration.h"
#include "config/settings.h"
#include "sequence/animl.h"

namespace marvane::animl {

// A name or token as an attribute value, and a text as element content.
std::string Name(std::string_view text);
std::string Xml(std::string_view text);
// "S01", "E12": an element's id of a prefix and a place from 0.
std::string Id(const char* prefix, std::size_t index);

// The document's text, handed to the sink in pieces of about kPieceBytes, so that it
// never holds more than a piece of one run's series.
class Writer {
 public:
  static constexpr std::size_t kPieceBytes = 16 * 1024;

  explicit Writer(const AnimlSink& sink);
  void Line(int depth, const std::string& text);
  void Text(int depth, const std::string& name, const std::string& value);
  void Whole(int depth, const std::string& name, long long value, const std::string& unit = {});
  // Left out when the value does not exist.
  void Real(int depth, const std::string& name, double value, const std::string& unit = {});
  // The values as AnIML's EncodedValueSet: each a little-endian IEEE 754 double, in
  // base64, encoded a block of values at a time (a whole number of 3-byte groups, so
  // that the blocks join into one text).
  void Values(int depth, const std::vector<DataPoint>& points, bool time);
  void Flush();

 private:
  const AnimlSink& sink_;
  std::string out_;
};

// The program's Software element.
void WriteSoftware(Writer& w, int depth);

// A run's experiment step: its name, its id, the sample it consumed and that sample's role.
struct RunStep {
  std::string name;
  std::string stepId;
  std::string sampleId;
  std::string role;
};
// The step at depth 2: the sample referred to, the run's moment, the method it was
// measured with and its series of time and potential.
void WriteRunStep(Writer& w, const RunStep& step, const AnimlRun& run);

// The runs' steps, one run at a time (read, written, let go): stepOf names the step of
// sample i, whose run runs gives (nothing for one without a usable run). Whether each
// sample got a step.
std::vector<bool> WriteRunSteps(Writer& w, std::size_t samples, const AnimlRunSource& runs,
                                const std::function<RunStep(std::size_t)>& stepOf);
// The Infrastructure at depth 3 of a step that consumed every sample (roles, in order) and
// the runs of those stepped, made at moment (seconds since 1970 UTC).
void WriteConsumingInfrastructure(Writer& w, const std::vector<std::string>& roles, const std::vector<bool>& stepped,
                                  std::int64_t moment);

// A calibration's Method (its settings, in the category "Calibration") and its Result
// "Calibration" (the fit, in the category "Fit", or the error where there is none), at depth.
void WriteCalibrationMethod(Writer& w, int depth, const Calibration& calibration);
void WriteCalibrationFit(Writer& w, int depth, const CalibrationResult& fit, const std::string& unit);

}  // namespace marvane::animl
