#include "measure/range_part.h"

#include "measure/parameters_part.h"
#include "workspace/commands.h"

namespace marvane {

RangePart::RangePart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, RunAdjustments& run)
    : ws_(ws), ports_(ports), ops_(ops), run_(run) {}

void RangePart::Register(CommandTable& table) {
  table.Add(CM_X_AXIS, [this](int) { RunTimeAxisDialog(true); });
  table.Add(CM_Y_AXIS, [this](int) { RunPotentialAxisDialog(true); });
  table.Add(CM_DAMPING, [this](int) { EditDamping(); });
  table.Add(CM_PERIOD, [this](int) { EditPeriod(); });
  table.Add(CM_DESCRIPTION, [this](int) { EditDescription(); });
}

void RangePart::StoreAndRepaint(bool repaint) {
  ws_.settings.StoreWorkingMethod();
  if (repaint) ops_.RepaintGraph();
}

void RangePart::EditAxis(Axis axis) {
  const MethodRecord& m = ws_.method();
  AxisFields fields(axis);
  fields.minText = (axis == Axis::Time ? m.timeMinText : m.potentialMinText).str();
  fields.maxText = (axis == Axis::Time ? m.timeMaxText : m.potentialMaxText).str();
  if (ports_.dialogs.Run(axis == Axis::Time ? dialogs::kTimeAxis : dialogs::kPotentialAxis, fields))
    TakeAxisTexts(ws_, axis, fields.minText, fields.maxText);
}

void RangePart::RunTimeAxisDialog(bool repaint) {
  EditAxis(Axis::Time);
  StoreAndRepaint(repaint);
}

void RangePart::RunPotentialAxisDialog(bool repaint) {
  EditAxis(Axis::Potential);
  ws_.settings.StoreWorkingMethod();
  // Also after Cancel: a run that holds the system gets the input range of the axis again.
  FollowPotentialAxis(ws_, run_);
  if (repaint) ops_.RepaintGraph();
}

void RangePart::EditDamping() {
  MethodRecord& m = ws_.method();
  DampingFields fields;
  fields.text = std::to_string(m.damping.get());
  if (ports_.dialogs.Run(dialogs::kDamping, fields))
    if (const auto damping = DampingValue(fields.text)) m.damping.set(*damping);
  ws_.damping = SetDampingFactors(m);
  StoreAndRepaint();
}

void RangePart::EditPeriod() {
  MethodRecord& m = ws_.method();
  PeriodFields fields;
  fields.text = FixedText(m.period.ToDouble(), 0, 2);
  if (ports_.dialogs.Run(dialogs::kPeriod, fields))
    if (const auto period = PeriodValue(fields.text)) m.period = *period;
  // The dialog takes 0.05; the shortest period measured is 0.055.
  SettlePeriod(ws_, run_);
  StoreAndRepaint();
}

void RangePart::EditDescription() {
  MethodRecord& m = ws_.method();
  DescriptionFields fields;
  for (std::size_t i = 0; i < fields.lines.size(); ++i) fields.lines[i] = m.description[i].str();
  if (ports_.dialogs.Run(dialogs::kDescription, fields))
    for (std::size_t i = 0; i < fields.lines.size(); ++i) m.description[i].set(fields.lines[i]);  // cut to 63
  StoreAndRepaint();
}

}  // namespace marvane
