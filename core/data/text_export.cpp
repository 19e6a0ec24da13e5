#include "data/text_export.h"

#include <span>

#include "common/atomic_file.h"
#include "data/fixed_append.h"

namespace marvane {

namespace {

constexpr const char* kLineEnd = "\r\n";

void Line(std::string& out, const std::string& text) {
  out += text;
  out += kLineEnd;
}

}  // namespace

std::string ExportText(const PointSeries& series, const MethodRecord& method, const AxisRange& timeAxis,
                       const AxisRange& potentialAxis) {
  const double shift = method.potentialShift.ToDouble();
  const int timeDecimals = timeAxis.decimals + 1;
  const int potentialDecimals = potentialAxis.decimals;

  std::string out;
  // Point lines are about 19 characters for the usual widths.
  out.reserve(1024 + 24 * series.size());
  // The description lines go out as their stored bytes (Latin-1), as the file always held them.
  Line(out, "Marvane");
  Line(out, "Date: " + method.description[0].raw());
  Line(out, "Time: " + method.description[1].raw());
  Line(out, "Name: " + method.description[2].raw());
  Line(out, "Operator: " + method.description[3].raw());
  for (int i = 4; i < kDescriptionLines; ++i) Line(out, method.description[static_cast<std::size_t>(i)].raw());
  Line(out, "Potential shift: " + FixedText(shift / potentialAxis.unitFactor, 0, potentialDecimals) + " " +
                potentialAxis.unitName);
  Line(out, "Damping:  " + std::to_string(method.damping.get()));
  Line(out, "Period:   " + PeriodText(method.period.ToDouble()));
  Line(out, "");
  Line(out, "Time\tPotential");
  Line(out, "[" + timeAxis.unitName + "]\t[" + potentialAxis.unitName + "]");
  // Each point's line is put together in a buffer and appended whole; a value only
  // FixedText can write takes that line the long way.
  const std::span<const double> times = series.times();
  const std::span<const double> potentials = series.potentials();
  char line[2 * kFixedTextRoom + 3];
  for (std::size_t i = 0; i < times.size(); ++i) {
    const double time = times[i] / timeAxis.unitFactor;
    const double potential = (potentials[i] + shift) / potentialAxis.unitFactor;
    char* end = WriteFixedText(line, time, 7, timeDecimals);
    if (end != nullptr) {
      *end++ = '\t';
      end = WriteFixedText(end, potential, 9, potentialDecimals);
    }
    if (end != nullptr) {
      *end++ = '\r';
      *end++ = '\n';
      out.append(line, end);
    } else {
      AppendFixedText(out, time, 7, timeDecimals);
      out += '\t';
      AppendFixedText(out, potential, 9, potentialDecimals);
      out += kLineEnd;
    }
  }
  return out;
}

bool TextExportLacksFreeSpace(std::optional<std::uintmax_t> freeBytes, std::size_t points) {
  return freeBytes.has_value() && *freeBytes < kTextExportFreeSpaceReserve + points;
}

bool TextExportFitsFreeSpace(std::optional<std::uintmax_t> freeBytes, std::size_t points) {
  return freeBytes.has_value() && !TextExportLacksFreeSpace(freeBytes, points);
}

WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis) {
  return WriteTextExport(path, series, method, timeAxis, potentialAxis, FreeSpaceForFile(path));
}

WriteResult WriteTextExport(const std::filesystem::path& path, const PointSeries& series, const MethodRecord& method,
                            const AxisRange& timeAxis, const AxisRange& potentialAxis,
                            std::optional<std::uintmax_t> freeBytes) {
  if (TextExportLacksFreeSpace(freeBytes, series.size())) {
    return {WriteOutcome::FullDisk, FreeSpaceShortfall(*freeBytes, path)};
  }
  // A write that fails after the check has passed, even for lack of space, is reported as Failed
  // with the writer's error, not as FullDisk.
  if (FileResult written = WriteFileAtomically(path, ExportText(series, method, timeAxis, potentialAxis)); !written) {
    return {WriteOutcome::Failed, written.error};
  }
  return {};
}

}  // namespace marvane
