/*
 * Builds the text account of a decoded data file, line by line, in one string. Small helpers
 * format numbers, quote stored texts and align labels, and DescribeDataFile calls them in the
 * order of the report. Nothing here reads a file or changes the data, so the caller decodes first.
 */
#include "data/data_summary.h"

#include <algorithm>
#include <cstdio>

namespace marvane {

namespace {

std::string Number(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

// The stored text between quotes, unprintable bytes escaped.
std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    // char may be signed; without this cast a byte such as 0xB5 could turn negative and be printed
    // with extra F digits in front.
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      out += c;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
      out += buffer;
    }
  }
  return out + "\"";
}

void Field(std::string& out, const char* label, const std::string& value) {
  std::string line = label;
  line += ':';
  // Pads label and colon to 18 characters, so "Points:" grows from 7 to 18; a longer label still
  // gets one space before its value.
  line.resize(std::max<std::size_t>(line.size() + 1, 18), ' ');
  out += line + value + "\n";
}

// Only a stored 1 counts as open; any other value, such as 2 or -1, is shown as closed.
std::string Flag(const Int16& flag) { return flag.get() == 1 ? "open" : "closed"; }

}  // namespace

std::string DescribeDataFile(const LoadedData& data) {
  const MethodRecord& m = data.method;
  std::string out;
  Field(out, "Points",
        std::to_string(data.points.size()) + " (capacity " + std::to_string(data.capacity) + ", growth step " +
            std::to_string(data.growthStep) + ")");
  if (data.points.empty()) {
    Field(out, "Time", "none");
    Field(out, "Potential", "none");
  } else {
    // Both limits start at the first potential, not at 0, so -3 V and -1 V give -3 to -1. Times
    // are not scanned: their span is taken from the first and last recorded points.
    double low = data.points.front().v();
    double high = low;
    for (const DataPoint& p : data.points) {
      low = std::min(low, p.v());
      high = std::max(high, p.v());
    }
    Field(out, "Time", Number(data.points.front().t()) + " s to " + Number(data.points.back().t()) + " s");
    Field(out, "Potential", Number(low) + " V to " + Number(high) + " V (as measured, without the shift)");
  }
  Field(out, "Time axis", Quoted(m.timeMinText.raw()) + " to " + Quoted(m.timeMaxText.raw()));
  Field(out, "Potential axis", Quoted(m.potentialMinText.raw()) + " to " + Quoted(m.potentialMaxText.raw()));
  Field(out, "Potential shift", Number(m.potentialShift.ToDouble()) + " V");
  Field(out, "Damping", std::to_string(m.damping.get()) + " %");
  Field(out, "Period", Number(m.period.ToDouble()) + " s");
  out += "Description:\n";
  static const char* const kLabels[kDescriptionLines] = {"Date", "Time", "Name", "Operator", "4",
                                                         "5",    "6",    "7",    "8",        "9"};
  for (std::size_t i = 0; i < kDescriptionLines; ++i) {
    std::string label = std::string("  ") + kLabels[i] + ":";
    // resize also cuts: "  Operator:" has 11 characters and gets one space, but a name of ten
    // letters would lose its colon.
    label.resize(12, ' ');
    out += label + Quoted(m.description[i].raw()) + "\n";
  }
  const ValveProgram& v = m.valveProgram;
  out += "Valve program:\n";
  for (std::size_t i = 0; i < kProgramValves; ++i) {
    out += "  Valve " + std::to_string(i + 1) + ": " + Quoted(v.switchTimes[i].raw()) + ", stopped " +
           Flag(v.stopOpen[i]) + ", paused " + Flag(v.pauseOpen[i]) + "\n";
  }
  out += "  Cycle time:  " + Quoted(v.cycleTimeText.raw()) + "\n";
  out += "  Cycle count: " + Quoted(v.cycleCountText.raw()) + "\n";
  return out;
}

}  // namespace marvane
