#include "graph_setup_dialog.h"

#include <QColorDialog>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "app/graph_setup_logic.h"
#include "control_id.h"
#include "graph/graph_setup.h"
#include "qt_colors.h"
#include "qt_text.h"
#include "screen_image.h"
#include "ui_GRAPH_SETUP.h"

namespace marvane {

GraphSetupDialog::GraphSetupDialog(GraphStyle& style, QWidget* parent)
    : QDialog(parent),
      target_(style),
      copy_(style),
      ui_(std::make_unique<Ui::GRAPH_SETUP>()),
      previewTimer_(new QTimer(this)) {
  ui_->setupUi(this);
  setFixedSize(size());
  // Until the first drawing the sample shows the dialog's own background.
  sample_ = ScreenImage(*ui_->sample, ui_->sample->size(), palette().color(QPalette::Window));
  ui_->sample->setAttribute(Qt::WA_OpaquePaintEvent);
  ui_->sample->installEventFilter(this);
  previewTimer_->setObjectName("previewTimer");

  ui_->partitionEdit->setText(QString::number(copy_.axisParts.get()));
  const int button = MarkStyleButton(copy_.markStyle.get());
  for (QRadioButton* r : {ui_->noMarkRadio, ui_->dotsRadio, ui_->dashLineRadio, ui_->solidLineRadio})
    r->setChecked(false);
  if (button) {
    auto* checked = ControlById<QRadioButton>(*this, button);
    checked->setChecked(true);
    // The mark type buttons are one tab stop, at the checked one; the arrow keys move the
    // check inside the group, and Qt then keeps the stop on the button they reach.
    for (QRadioButton* r : {ui_->noMarkRadio, ui_->dotsRadio, ui_->dashLineRadio, ui_->solidLineRadio})
      if (r != checked) r->setFocusPolicy(Qt::ClickFocus);
  }

  const std::pair<QRadioButton*, int> radios[] = {{ui_->noMarkRadio, kNoMarkRadio},
                                                  {ui_->dotsRadio, kDotsRadio},
                                                  {ui_->dashLineRadio, kDashLineRadio},
                                                  {ui_->solidLineRadio, kSolidLineRadio}};
  for (auto [radio, id] : radios)
    connect(radio, &QRadioButton::clicked, this, [this, id = id] { SelectMarkStyle(id); });
  connect(ui_->lineColorButton, &QPushButton::clicked, this, [this] { ChooseColor(copy_.lineColor); });
  connect(ui_->markColorButton, &QPushButton::clicked, this, [this] { ChooseColor(copy_.markColor); });
  connect(ui_->backgroundColorButton, &QPushButton::clicked, this, [this] { ChooseColor(copy_.backgroundColor); });
  connect(ui_->ok, &QPushButton::clicked, this, &GraphSetupDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &GraphSetupDialog::reject);

  // The sample appears half a second after the dialog opens, then after every change.
  previewTimer_->setSingleShot(true);
  previewTimer_->setTimerType(Qt::PreciseTimer);
  connect(previewTimer_, &QTimer::timeout, this, &GraphSetupDialog::DrawPreview);
  previewTimer_->start(500);
}

GraphSetupDialog::~GraphSetupDialog() = default;

void GraphSetupDialog::SelectMarkStyle(int buttonId) {
  copy_.markStyle.set(MarkStyleOfButton(buttonId));
  DrawPreview();
}

void GraphSetupDialog::ChooseColor(COLORREF& field) {
  std::optional<COLORREF> chosen;
  if (colorHook_) {
    chosen = colorHook_(field, copy_.customColors);
  } else {
    for (int i = 0; i < 16; ++i)
      QColorDialog::setCustomColor(i, ToQColor(copy_.customColors[static_cast<std::size_t>(i)]));
    const QColor c = QColorDialog::getColor(ToQColor(field), this);
    for (int i = 0; i < 16; ++i)
      copy_.customColors[static_cast<std::size_t>(i)] = ToColorRef(QColorDialog::customColor(i));
    if (c.isValid()) chosen = ToColorRef(c);
  }
  if (chosen) field = *chosen;
  DrawPreview();
}

void GraphSetupDialog::DrawPreview() {
  LogicalPixelCanvas canvas(sample_);
  const QPoint at = ui_->sample->pos();
  DrawStylePreview(canvas.canvas(), copy_, Point{-at.x(), -at.y()});
  ui_->sample->update();
}

// The sample widget paints nothing of its own: it shows the image, every pixel opaque.
bool GraphSetupDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->sample && event->type() == QEvent::Paint) {
    const QRect r = static_cast<QPaintEvent*>(event)->rect();
    QPainter painter(ui_->sample);
    PaintScreenImage(painter, r, sample_);
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void GraphSetupDialog::accept() {
  const std::string refusal = TakePartition(copy_, ui_->partitionEdit->text().toStdString());
  if (!refusal.empty()) {
    if (boxHook_)
      boxHook_(QtText(refusal), kGraphSetupCaption);
    else
      QMessageBox::warning(this, kGraphSetupCaption, QtText(refusal));
    return;  // the dialog stays open with the text as typed
  }
  target_ = copy_;
  QDialog::accept();
}

}  // namespace marvane
