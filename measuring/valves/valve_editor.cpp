#include "valves/valve_editor.h"

#include "valves/valve_diagram.h"

namespace marvane {

namespace {

std::size_t Index(int valve) { return static_cast<std::size_t>(valve - 1); }

// The edits of the switching lists and of the cycle, what the preview reads. A field
// takes at most the characters it holds (100 and 20), as the edits give no more.
void ReadEdits(const ValveEditorFields& shown, ValveProgram& p) {
  for (int v = 1; v <= kProgramValves; ++v) p.switchTimes[Index(v)].set(shown.switchTimes[Index(v)]);
  p.cycleTimeText.set(shown.cycleTimeText);
  p.cycleCountText.set(shown.cycleCountText);
}

}  // namespace

ValveEditorFields FieldsOf(const ValveProgram& p) {
  ValveEditorFields f;
  for (int v = 1; v <= kProgramValves; ++v) {
    f.stopOpen[Index(v)] = p.stopOpen[Index(v)].get() == 1;
    f.pauseOpen[Index(v)] = p.pauseOpen[Index(v)].get() == 1;
    f.switchTimes[Index(v)] = p.switchTimes[Index(v)].str();
  }
  f.cycleTimeText = p.cycleTimeText.str();
  f.cycleCountText = p.cycleCountText.str();
  return f;
}

ValveEditor::ValveEditor(const ValveProgram& program) : copy_(program) {}

bool ValveEditor::Tick(const ValveEditorFields& shown, Canvas& canvas) {
  ReadEdits(shown, copy_);
  if (!CompileValveProgram(copy_, preview_)) return false;
  DrawValveDiagram(canvas, preview_);
  drawn_ = true;
  return true;
}

bool ValveEditor::Accept(const ValveEditorFields& shown, ValveProgram& working, CompiledValves& windowValves,
                         ValveEditorMessages& boxes) {
  for (int v = 1; v <= kProgramValves; ++v) {
    copy_.stopOpen[Index(v)].set(shown.stopOpen[Index(v)] ? 1 : 0);
    copy_.pauseOpen[Index(v)].set(shown.pauseOpen[Index(v)] ? 1 : 0);
  }
  ReadEdits(shown, copy_);
  if (!CompileValveProgram(copy_, windowValves)) {
    boxes.MessageBox(kProgramDataErrorText, kValveEditorCaption, kValveEditorBoxStyle);
    return false;
  }
  working = copy_;
  return true;
}

}  // namespace marvane
