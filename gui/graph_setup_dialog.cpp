#include "graph_setup_dialog.h"

#include <QColorDialog>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

#include "graph/graph_setup.h"
#include "graph/graph_view.h"
#include "qt_canvas.h"
#include "qt_colors.h"
#include "ui_GRAPH_SETUP.h"

namespace marvane {

namespace {}  // namespace

GraphSetupDialog::GraphSetupDialog(GraphStyle& style, QWidget* parent)
    : QDialog(parent),
      target_(style),
      copy_(style),
      ui_(std::make_unique<Ui::GRAPH_SETUP>()),
      previewTimer_(new QTimer(this)) {
  ui_->setupUi(this);
  setFixedSize(size());
  surface_ = QImage(size(), QImage::Format_RGB32);
  surface_.fill(palette().color(QPalette::Window));

  ui_->e101->setText(QString::number(copy_.axisParts.get()));
  const int button = MarkStyleButton(copy_.markStyle.get());
  for (QRadioButton* r : {ui_->r103, ui_->r104, ui_->r105, ui_->r106}) r->setChecked(false);
  if (button) findChild<QRadioButton*>(QString("r%1").arg(button))->setChecked(true);

  const std::pair<QRadioButton*, int> radios[] = {
      {ui_->r103, 103}, {ui_->r104, 104}, {ui_->r105, 105}, {ui_->r106, 106}};
  for (auto [radio, id] : radios)
    connect(radio, &QRadioButton::clicked, this, [this, id = id] { SelectMarkStyle(id); });
  connect(ui_->b107, &QPushButton::clicked, this, [this] { ChooseColor(copy_.lineColor); });
  connect(ui_->b108, &QPushButton::clicked, this, [this] { ChooseColor(copy_.markColor); });
  connect(ui_->b109, &QPushButton::clicked, this, [this] { ChooseColor(copy_.backgroundColor); });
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
  QtCanvas canvas(surface_);
  DrawStylePreview(canvas, copy_);
  update();
}

void GraphSetupDialog::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.drawImage(event->rect().topLeft(), surface_, event->rect());
}

void GraphSetupDialog::accept() {
  copy_.axisParts.set(PartitionValue(ui_->e101->text().toLatin1().toStdString()));
  if (!IsValidPartition(copy_.axisParts.get())) {
    if (boxHook_)
      boxHook_(kInvalidPartsText, kGraphSetupCaption);
    else
      QMessageBox::warning(this, kGraphSetupCaption, kInvalidPartsText);
    return;  // the dialog stays open with the text as typed
  }
  target_ = copy_;
  QDialog::accept();
}

}  // namespace marvane
