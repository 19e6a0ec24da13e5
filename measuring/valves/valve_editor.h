#pragma once
// The valve editor "VALVES" without its window: the fields of the dialog, filling them
// from a valve program and reading them back, the half-second preview of the timing
// diagram and the check made by OK. The window only moves texts and check marks between
// its controls and ValveEditorFields and runs the timer.

#include <array>
#include <cstdint>
#include <string>

#include "draw/canvas.h"
#include "schedule/valve_program.h"

namespace marvane {

inline constexpr const char* kValveEditorCaption = "Valve program";
inline constexpr const char* kProgramDataErrorText = "Program data error";
inline constexpr std::uint16_t kValveEditorBoxStyle = 0x30;  // exclamation icon, OK button
inline constexpr int kValveEditorTickMs = 500;
inline constexpr std::size_t kSwitchTextMax = 100;
inline constexpr std::size_t kCycleTextMax = 20;

// Control ids of valve v (1 .. 8) and of the two cycle edits.
constexpr int StopBoxId(int valve) { return 100 + valve; }     // 101 .. 108
constexpr int PauseBoxId(int valve) { return 108 + valve; }    // 109 .. 116
constexpr int SwitchEditId(int valve) { return 116 + valve; }  // 117 .. 124
inline constexpr int kCycleTimeEditId = 125;
inline constexpr int kCycleCountEditId = 126;

// Every control of the dialog, valves 5 .. 8 included: their controls lie below the
// visible part of the dialog but are filled and read like the others. Index v - 1 is
// valve v.
struct ValveEditorFields {
  std::array<bool, kProgramValves> stopOpen{};          // check boxes 101 .. 108
  std::array<bool, kProgramValves> pauseOpen{};         // check boxes 109 .. 116
  std::array<std::string, kProgramValves> switchTimes;  // edits 117 .. 124
  std::string cycleTimeText;                            // edit 125
  std::string cycleCountText;                           // edit 126
  friend bool operator==(const ValveEditorFields&, const ValveEditorFields&) = default;
};

// What the controls show for program: a box is checked where its flag is 1.
ValveEditorFields FieldsOf(const ValveProgram& program);

// The message box of the dialog, owned by it.
class ValveEditorMessages {
 public:
  virtual ~ValveEditorMessages() = default;
  virtual void MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) = 0;
};

class ValveEditor {
 public:
  // Opens on a copy of the working method's program.
  explicit ValveEditor(const ValveProgram& program);

  // What the controls are filled with when the dialog opens.
  ValveEditorFields OpeningFields() const { return FieldsOf(copy_); }

  // One tick of the preview timer: reads the edits (not the check boxes) into the copy,
  // compiles it into the editor's own schedule and draws the diagram. A program that
  // does not compile draws nothing, so the last diagram stays. True when it drew.
  bool Tick(const ValveEditorFields& shown, Canvas& canvas);

  // OK: reads every control into the copy and compiles it into the window's schedule.
  // A program that does not compile shows "Program data error", stores nothing and
  // returns false (the dialog stays open); otherwise the copy becomes the working
  // method's program.
  bool Accept(const ValveEditorFields& shown, ValveProgram& working, CompiledValves& windowValves,
              ValveEditorMessages& boxes);

  const ValveProgram& program() const { return copy_; }
  // The schedule of the diagram on the screen; false before the first tick that drew.
  bool hasDiagram() const { return drawn_; }
  const CompiledValves& preview() const { return preview_; }

 private:
  ValveProgram copy_;
  CompiledValves preview_;
  bool drawn_ = false;
};

}  // namespace marvane
