#include "config/settings_changes.h"

#include <cstdio>

#include "units/value_text.h"

namespace marvane {

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string Number(const Real48& value) { return ShortestNumberText(value.ToDouble()); }

// "1 3", the valves (from 1) whose flag is set, or "none".
std::string ValveList(const std::array<Int16, kProgramValves>& open) {
  std::string list;
  for (int v = 0; v < kProgramValves; ++v)
    if (open[static_cast<std::size_t>(v)].get() != 0) list += (list.empty() ? "" : " ") + std::to_string(v + 1);
  return list.empty() ? "none" : list;
}

std::string Colour(const COLORREF& c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red(), c.green(), c.blue());
  return text;
}

std::string Font(const LOGFONT& f) {
  return f.lfFaceName.str() + ", height " + std::to_string(f.lfHeight.get()) + ", weight " +
         std::to_string(f.lfWeight.get()) + (f.lfItalic != 0 ? ", italic" : "");
}

Fields DisplayFields(const DisplaySettings& d) {
  const GraphStyle& g = d.graphStyle;
  std::string custom;
  for (const COLORREF& c : g.customColors) custom += (custom.empty() ? "" : " ") + Colour(c);
  return {
      {"stop at the end of the time axis", d.stopIfMaxTime != 0 ? "yes" : "no"},
      {"using valves", d.usingValves != 0 ? "yes" : "no"},
      {"grid line style", std::to_string(g.markStyle.get())},
      {"axis parts", std::to_string(g.axisParts.get())},
      {"curve colour", Colour(g.lineColor)},
      {"grid colour", Colour(g.markColor)},
      {"background colour", Colour(g.backgroundColor)},
      {"custom colours", custom},
      {"data folder", d.dataDirectory.str()},
      {"page frame width", Number(d.frameWidth)},
      {"page frame height", Number(d.frameHeight)},
      {"page left margin", Number(d.leftMargin)},
      {"page top margin", Number(d.topMargin)},
      {"print font", Font(d.printFont)},
      {"print text colour", Colour(d.printTextColor)},
      {"print line colour", Colour(d.printLineColor)},
      {"peak width", Number(d.peakWidth)},
      {"cut-off level", Number(d.cutOffLevel)},
      {"peak height", d.peakHeightMethod.get() == kPeakHeightCalculated ? "calculated" : "maximum"},
  };
}

std::string MethodName(const MethodTable& table, int slot) {
  return "method \"" + table.methodNames[static_cast<std::size_t>(slot)].str() + "\"";
}

void Compare(const Fields& before, const Fields& after, const std::string& prefix, SettingChange::Kind kind,
             std::vector<SettingChange>& out) {
  for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
    if (before[i].second != after[i].second)
      out.push_back(SettingChange{kind, prefix + before[i].first, before[i].second, after[i].second});
}

}  // namespace

Fields MethodFields(const MethodRecord& m) {
  Fields out = {
      {"period", Number(m.period)},
      {"damping", std::to_string(m.damping.get())},
      {"potential shift", Number(m.potentialShift)},
      {"time axis", m.timeMinText.str() + " .. " + m.timeMaxText.str()},
      {"potential axis", m.potentialMinText.str() + " .. " + m.potentialMaxText.str()},
      {"name line", m.description[2].str()},
      {"operator line", m.description[3].str()},
  };
  for (int line = 4; line < kDescriptionLines; ++line)
    out.emplace_back("description line " + std::to_string(line + 1),
                     m.description[static_cast<std::size_t>(line)].str());
  const ValveProgram& p = m.valveProgram;
  for (int v = 0; v < kProgramValves; ++v)
    out.emplace_back("valve " + std::to_string(v + 1) + " switch times",
                     p.switchTimes[static_cast<std::size_t>(v)].str());
  out.emplace_back("valves open when stopped", ValveList(p.stopOpen));
  out.emplace_back("valves open when paused", ValveList(p.pauseOpen));
  out.emplace_back("cycle time", p.cycleTimeText.str());
  out.emplace_back("cycles", p.cycleCountText.str());
  return out;
}

std::vector<SettingChange> SettingsChanges(const SettingsFile& before, const SettingsFile& after) {
  std::vector<SettingChange> out;
  const MethodTable& a = before.table;
  const MethodTable& b = after.table;
  std::array<bool, kMethodSlots> matched{};
  for (int slot = 0; slot <= b.methodCount; ++slot) {
    const std::string name = b.methodNames[static_cast<std::size_t>(slot)].str();
    int found = -1;
    for (int old = 0; old <= a.methodCount && found < 0; ++old)
      if (!matched[static_cast<std::size_t>(old)] && a.methodNames[static_cast<std::size_t>(old)].str() == name)
        found = old;
    if (found < 0) {
      out.push_back(SettingChange{SettingChange::Kind::MethodCreated, MethodName(b, slot), std::nullopt, name});
      continue;
    }
    matched[static_cast<std::size_t>(found)] = true;
    Compare(MethodFields(a.records[static_cast<std::size_t>(found)]),
            MethodFields(b.records[static_cast<std::size_t>(slot)]), MethodName(b, slot) + " ",
            SettingChange::Kind::MethodModified, out);
  }
  for (int old = 0; old <= a.methodCount; ++old)
    if (!matched[static_cast<std::size_t>(old)])
      out.push_back(SettingChange{SettingChange::Kind::MethodDeleted, MethodName(a, old),
                                  a.methodNames[static_cast<std::size_t>(old)].str(), std::nullopt});
  const std::string currentBefore = MethodName(a, a.currentMethod);
  const std::string currentAfter = MethodName(b, b.currentMethod);
  if (currentBefore != currentAfter)
    out.push_back(SettingChange{SettingChange::Kind::Setting, "current method", currentBefore, currentAfter});
  Compare(DisplayFields(before.display), DisplayFields(after.display), "", SettingChange::Kind::Setting, out);
  return out;
}

}  // namespace marvane
