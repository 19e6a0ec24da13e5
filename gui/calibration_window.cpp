#include "calibration_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "device_image.h"
#include "qt_canvas.h"
#include "qt_text.h"
#include "result_table_widget.h"
#include "ui_CALIBRATION_ENTRY.h"
#include "ui_CALIBRATION_WINDOW.h"

namespace marvane {

CalibrationWindowDialog::CalibrationWindowDialog(CalibrationWindow& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), ui_(std::make_unique<Ui::CALIBRATION_WINDOW>()) {
  ui_->setupUi(this);
  ui_->entries->horizontalHeader()->setStretchLastSection(true);
  ui_->entries->verticalHeader()->setVisible(true);

  // The results: the fit's lines above three tabs, the samples (shown first: what the
  // lab came for), the standards and the quality tables, each tab a scrolled column of
  // tables under their titles, with their columns under their own headings.
  auto* column = new QVBoxLayout;
  ui_->resultsRow->removeWidget(ui_->results);
  column->addWidget(ui_->results, 2);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("resultTabs");
  for (const char* page : {"Samples", "Standards", "Quality"}) {
    auto* scroll = new QScrollArea(tabs);
    scroll->setObjectName(QString("result") + page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tables = new QWidget(scroll);
    auto* layout = new QVBoxLayout(tables);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addStretch(1);
    scroll->setWidget(tables);
    tabs->addTab(scroll, page);
    resultPages_.push_back(layout);
  }
  column->addWidget(tabs, 5);
  ui_->resultsRow->insertLayout(0, column, 3);
  ui_->resultsRow->setStretch(1, 2);

  // Each button runs the logic's action and shows what it left.
  const auto action = [this](QPushButton* button, auto run) {
    connect(button, &QPushButton::clicked, this, [this, run] {
      run();
      ShowState();
    });
  };
  action(ui_->b_new, [this] { logic_.New(); });
  action(ui_->b_open, [this] { logic_.Open(); });
  action(ui_->b_save, [this] { logic_.Save(); });
  action(ui_->b_save_as, [this] { logic_.SaveAs(); });
  action(ui_->b_add, [this] { logic_.AddFile(); });
  action(ui_->b_remove, [this] {
    const int row = ui_->entries->currentRow();
    if (row >= 0) logic_.RemoveEntry(static_cast<std::size_t>(row));
  });
  action(ui_->b_export, [this] { logic_.ExportCsv(); });
  action(ui_->b_print, [this] { logic_.Print(); });
  action(ui_->b_settings, [this] { logic_.EditSettings(); });
  connect(ui_->b_close, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->unitEdit, &QLineEdit::editingFinished, this, [this] {
    logic_.SetUnit(CoreText(ui_->unitEdit->text()));
    ShowState();
  });
  connect(ui_->lineRadio, &QRadioButton::clicked, this, [this] {
    logic_.SetModel(CalibrationModel::Nernst);
    ShowState();
  });
  connect(ui_->extendedRadio, &QRadioButton::clicked, this, [this] {
    logic_.SetModel(CalibrationModel::Extended);
    ShowState();
  });
  connect(ui_->entries, &QTableWidget::cellChanged, this, &CalibrationWindowDialog::CellChanged);
  ShowState();
}

CalibrationWindowDialog::~CalibrationWindowDialog() = default;

void CalibrationWindowDialog::ShowState() {
  setWindowTitle(QtText(logic_.Caption()));
  const Calibration& c = logic_.calibration();
  if (!ui_->unitEdit->hasFocus() || ui_->unitEdit->text() != QtText(c.concentrationUnit))
    ui_->unitEdit->setText(QtText(c.concentrationUnit));
  ui_->lineRadio->setChecked(c.model == CalibrationModel::Nernst);
  ui_->extendedRadio->setChecked(c.model == CalibrationModel::Extended);
  FillTable();
  ShowTabbedLines(ui_->results, QtText(logic_.ResultsHeadText()));
  FillResultTables();
  DrawPlot();
}

void CalibrationWindowDialog::FillResultTables() {
  // A table's widgets are kept by its name and shown in the order the logic gives, on
  // the samples', the standards' or the quality tab; those of tables it does not give
  // now are hidden.
  for (ShownTable& shown : resultTables_) {
    shown.title->setVisible(false);
    shown.table->setVisible(false);
    shown.page->removeWidget(shown.title);
    shown.page->removeWidget(shown.table);
  }
  for (QVBoxLayout* page : resultPages_) delete page->takeAt(0);  // the stretch
  for (const ResultTable& table : logic_.ResultTables()) {
    QVBoxLayout* page = resultPages_[table.name == "samples" ? 0 : table.name == "standards" ? 1 : 2];
    auto found = std::find_if(resultTables_.begin(), resultTables_.end(),
                              [&](const ShownTable& shown) { return shown.name == table.name; });
    if (found == resultTables_.end()) {
      QWidget* parent = page->parentWidget();
      ShownTable shown{table.name, page, new QLabel(parent),
                       NewResultTableWidget(parent, (table.name + "Table").c_str())};
      shown.title->setObjectName(QtText(table.name + "Title"));
      // As high as its rows, as wide as the column: the column scrolls, not the table.
      shown.table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
      shown.table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      shown.table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      resultTables_.push_back(shown);
      found = resultTables_.end() - 1;
    }
    found->title->setText(QtText(table.title));
    FillResultTableWidget(found->table, table);
    found->table->updateGeometry();
    page->addWidget(found->title);
    page->addWidget(found->table);
    found->title->setVisible(true);
    found->table->setVisible(true);
  }
  for (QVBoxLayout* page : resultPages_) page->addStretch(1);
}

void CalibrationWindowDialog::FillTable() {
  filling_ = true;
  QTableWidget* table = ui_->entries;
  const auto titles = CalibrationColumnTitles(logic_.calibration().concentrationUnit);
  QStringList headers;
  for (const std::string& t : titles) headers << QtText(t);
  table->setColumnCount(kCalibrationColumns);
  table->setHorizontalHeaderLabels(headers);
  const std::vector<CalibrationRow> rows = logic_.Rows();
  // Items are reused, not replaced: this also runs from inside a cell's change.
  table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int col = 0; col < kCalibrationColumns; ++col) {
      const CalibrationCell& cell = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(col)];
      QTableWidgetItem* item = table->item(r, col);
      if (!item) {
        item = new QTableWidgetItem;
        table->setItem(r, col, item);
      }
      item->setText(QtText(cell.text));
      item->setToolTip(QtText(cell.toolTip));
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (cell.editable) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
    }
  }
  // Whole headings: each column at least as wide as its heading and its cells.
  table->resizeColumnsToContents();
  filling_ = false;
}

void CalibrationWindowDialog::CellChanged(int row, int column) {
  if (filling_ || row < 0) return;
  const QTableWidgetItem* item = ui_->entries->item(row, column);
  if (!item) return;
  logic_.EditCell(static_cast<std::size_t>(row), column, CoreText(item->text()));
  // A refused edit shows the value in force again.
  ShowState();
}

void CalibrationWindowDialog::DrawPlot() {
  // In the screen's pixels, the plot's fixed distances and its text grown with them.
  plot_ = DeviceImage(*ui_->plot, ui_->plot->size().expandedTo(QSize(2, 2)), Qt::white);
  const double scale = plot_.devicePixelRatio();
  QtCanvas canvas(plot_, scale);
  logic_.DrawPlot(canvas, Rect{0, 0, plot_.width() - 1, plot_.height() - 1}, scale);
  ui_->plot->setPixmap(QPixmap::fromImage(plot_));
}

void CalibrationWindowDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  DrawPlot();
}

void RunCalibrationWindowDialog(QWidget* parent, CalibrationWindow& logic) {
  CalibrationWindowDialog dialog(logic, parent);
  dialog.exec();
}

CalibrationEntryDialog::CalibrationEntryDialog(CalibrationEntryFields& fields, MessageBoxService& boxes,
                                               QWidget* parent)
    : QDialog(parent), fields_(fields), boxes_(boxes), ui_(std::make_unique<Ui::CALIBRATION_ENTRY>()) {
  ui_->setupUi(this);
  setFixedSize(size());
  ui_->fileLabel->setText("File: " + QtText(fields.file));
  ui_->foundLabel->setText(QtText(fields.found));
  ui_->unitLabel->setText(QtText(fields.unit));
  RoleButton(fields.role)->setChecked(true);
  ui_->concentrationEdit->setText(QtText(fields.concentration));
  ui_->nameEdit->setText(QtText(fields.name));
  ui_->peaksEdit->setText(QtText(fields.peaks));
  for (QRadioButton* button : {ui_->standardRadio, ui_->sampleRadio, ui_->checkRadio, ui_->blankRadio})
    connect(button, &QRadioButton::toggled, this, &CalibrationEntryDialog::RoleChanged);
  connect(ui_->ok, &QPushButton::clicked, this, &CalibrationEntryDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
  RoleChanged();
}

CalibrationEntryDialog::~CalibrationEntryDialog() = default;

QRadioButton* CalibrationEntryDialog::RoleButton(CalibrationRole role) const {
  switch (role) {
    case CalibrationRole::Sample:
      return ui_->sampleRadio;
    case CalibrationRole::Check:
      return ui_->checkRadio;
    case CalibrationRole::Blank:
      return ui_->blankRadio;
    case CalibrationRole::Standard:
      break;
  }
  return ui_->standardRadio;
}

CalibrationRole CalibrationEntryDialog::ShownRole() const {
  for (CalibrationRole role : {CalibrationRole::Sample, CalibrationRole::Check, CalibrationRole::Blank})
    if (RoleButton(role)->isChecked()) return role;
  return CalibrationRole::Standard;
}

void CalibrationEntryDialog::RoleChanged() {
  // Only the fields the role needs can be typed in.
  const CalibrationRole role = ShownRole();
  ui_->concentrationEdit->setEnabled(HasConcentration(role));
  ui_->nameEdit->setEnabled(HasName(role));
}

CalibrationEntryFields CalibrationEntryDialog::Shown() const {
  CalibrationEntryFields shown;
  shown.file = fields_.file;
  shown.found = fields_.found;
  shown.unit = fields_.unit;
  shown.role = ShownRole();
  shown.concentration = CoreText(ui_->concentrationEdit->text());
  shown.name = CoreText(ui_->nameEdit->text());
  shown.peaks = CoreText(ui_->peaksEdit->text());
  return shown;
}

void CalibrationEntryDialog::accept() {
  const CalibrationEntryFields shown = Shown();
  if (fields_.check) {
    if (const std::string error = fields_.check(shown); !error.empty()) {
      boxes_.MessageBox(error, kCalibrationEntryCaption, MB_OK | MB_ICONEXCLAMATION);
      return;
    }
  }
  fields_.role = shown.role;
  fields_.concentration = shown.concentration;
  fields_.name = shown.name;
  fields_.peaks = shown.peaks;
  QDialog::accept();
}

bool RunCalibrationEntryDialog(QWidget* parent, CalibrationEntryFields& fields, MessageBoxService& boxes) {
  CalibrationEntryDialog dialog(fields, boxes, parent);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
