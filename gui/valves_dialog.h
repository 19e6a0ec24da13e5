#pragma once
// "Valve program": the valve editor. The controls of all eight valves (those of valves
// 5 to 8 below the visible part), a timing diagram redrawn every half second from the
// edits, and OK that refuses a program that does not compile. The rules are the
// core's ValveEditor; this class moves values between it and the controls.

#include <QDialog>
#include <QImage>
#include <array>
#include <memory>

#include "valves/valve_editor.h"

namespace Ui {
class VALVES;
}
class QCheckBox;
class QLineEdit;
class QTimer;

namespace marvane {

class ValvesDialog : public QDialog {
  Q_OBJECT

 public:
  // Edits a copy of program; OK stores it in program and compiles it into valves.
  ValvesDialog(ValveProgram& program, CompiledValves& valves, QWidget* parent = nullptr);
  ~ValvesDialog() override;

  const QImage& surface() const { return surface_; }
  QTimer* previewTimer() const { return previewTimer_; }
  const ValveEditor& editor() const { return editor_; }
  // Where OK's message goes; the dialog's own message box when none is set.
  void setMessages(ValveEditorMessages* messages) { messages_ = messages; }

  // What the controls hold now.
  ValveEditorFields Fields() const;
  // One tick of the preview timer: read, compile, draw.
  void PreviewTick();

  void accept() override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  class BoxMessages;

  ValveProgram& program_;
  CompiledValves& valves_;
  ValveEditor editor_;
  std::unique_ptr<Ui::VALVES> ui_;
  std::array<QCheckBox*, kProgramValves> stopBoxes_{};
  std::array<QCheckBox*, kProgramValves> pauseBoxes_{};
  std::array<QLineEdit*, kProgramValves> switchEdits_{};
  QTimer* previewTimer_;
  QImage surface_;
  std::unique_ptr<BoxMessages> ownMessages_;
  ValveEditorMessages* messages_ = nullptr;
};

// Runs the valve editor modally on program. True when it closed with OK: program then
// holds the edited program and valves its compiled schedule; Cancel changes neither.
bool RunValvesDialog(QWidget* parent, ValveProgram& program, CompiledValves& valves);

}  // namespace marvane
