#include "valves_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "control_id.h"
#include "message_box.h"
#include "qt_text.h"
#include "screen_image.h"
#include "ui_VALVES.h"

namespace marvane {

namespace {

// Valves count from 1 and arrays from 0: valve 1 is slot 0, valve 8 is slot 7. The argument must
// be at least 1, as 0 would wrap to a huge index.
std::size_t Index(int valve) { return static_cast<std::size_t>(valve - 1); }

}  // namespace

// The message box of OK, owned by the dialog.
class ValvesDialog::BoxMessages : public ValveEditorMessages {
 public:
  explicit BoxMessages(QWidget* owner) : owner_(owner) {}
  void MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    ShowMessageBox(owner_, text, caption, style);
  }

 private:
  QWidget* owner_;
};

ValvesDialog::ValvesDialog(ValveProgram& program, CompiledValves& valves, QWidget* parent)
    : QDialog(parent),
      program_(program),
      valves_(valves),
      editor_(program),
      ui_(std::make_unique<Ui::VALVES>()),
      previewTimer_(new QTimer(this)),
      ownMessages_(std::make_unique<BoxMessages>(this)),
      messages_(ownMessages_.get()) {
  ui_->setupUi(this);
  setFixedSize(size());
  surface_ = ScreenImage(*this, size(), palette().color(QPalette::Window));

  for (int v = 1; v <= kProgramValves; ++v) {
    stopBoxes_[Index(v)] = ControlById<QCheckBox>(*this, StopBoxId(v));
    pauseBoxes_[Index(v)] = ControlById<QCheckBox>(*this, PauseBoxId(v));
    switchEdits_[Index(v)] = ControlById<QLineEdit>(*this, SwitchEditId(v));
  }
  const ValveEditorFields f = editor_.OpeningFields();
  for (int v = 1; v <= kProgramValves; ++v) {
    stopBoxes_[Index(v)]->setChecked(f.stopOpen[Index(v)]);
    pauseBoxes_[Index(v)]->setChecked(f.pauseOpen[Index(v)]);
    switchEdits_[Index(v)]->setText(QtText(f.switchTimes[Index(v)]));
  }
  ui_->cycleTimeEdit->setText(QtText(f.cycleTimeText));
  ui_->cycleCountEdit->setText(QtText(f.cycleCountText));

  connect(ui_->ok, &QPushButton::clicked, this, &ValvesDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &ValvesDialog::reject);

  // The diagram appears with the first tick and follows the edits twice a second.
  previewTimer_->setTimerType(Qt::PreciseTimer);
  connect(previewTimer_, &QTimer::timeout, this, &ValvesDialog::PreviewTick);
  previewTimer_->start(kValveEditorTickMs);
}

ValvesDialog::~ValvesDialog() = default;

// Takes the texts as typed, without checking them, so a half-typed number reaches the editor too.
ValveEditorFields ValvesDialog::Fields() const {
  ValveEditorFields f;
  for (int v = 1; v <= kProgramValves; ++v) {
    f.stopOpen[Index(v)] = stopBoxes_[Index(v)]->isChecked();
    f.pauseOpen[Index(v)] = pauseBoxes_[Index(v)]->isChecked();
    f.switchTimes[Index(v)] = CoreText(switchEdits_[Index(v)]->text());
  }
  f.cycleTimeText = CoreText(ui_->cycleTimeEdit->text());
  f.cycleCountText = CoreText(ui_->cycleCountEdit->text());
  return f;
}

void ValvesDialog::PreviewTick() {
  LogicalPixelCanvas canvas(surface_);
  // A repaint is asked for only when Tick reports true; otherwise the last picture stays in
  // surface_ and on the screen.
  if (editor_.Tick(Fields(), canvas.canvas())) update();
}

void ValvesDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  PaintScreenImage(painter, event->rect(), surface_);
}

void ValvesDialog::accept() {
  // On refusal the timer keeps running, so the diagram goes on following the corrections. It is
  // stopped only once the program was accepted.
  if (!editor_.Accept(Fields(), program_, valves_, *messages_)) return;  // stays open
  previewTimer_->stop();
  QDialog::accept();
}

bool RunValvesDialog(QWidget* parent, ValveProgram& program, CompiledValves& valves) {
  ValvesDialog dialog(program, valves, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
