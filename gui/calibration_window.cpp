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
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "qt_canvas.h"
#include "qt_text.h"
#include "result_table_widget.h"
#include "screen_image.h"
#include "ui_CALIBRATION_ENTRY.h"
#include "ui_CALIBRATION_WINDOW.h"

namespace marvane {

namespace {

// The entries' table shows this many rows at most and scrolls through more.
constexpr int kEntryRowsShown = 8;

}  // namespace

CalibrationWindowDialog::CalibrationWindowDialog(CalibrationWindow& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), ui_(std::make_unique<Ui::CALIBRATION_WINDOW>()) {
  ui_->setupUi(this);
  ui_->entries->horizontalHeader()->setStretchLastSection(true);
  ui_->entries->verticalHeader()->setVisible(true);

  // The results across the window's width, on four tabs: the samples (shown first: what
  // the lab came for), the standards and the quality tables, each tab a scrolled column of
  // tables under their titles with their columns under their own headings, and the curve,
  // the fit's lines beside the plot. Each table has the whole width, so that every
  // verdict stands in view at the window's default size.
  compact_ = fontMetrics().height() + 6;
  ui_->entries->verticalHeader()->setDefaultSectionSize(compact_);
  auto* tabs = new QTabWidget(this);
  tabs->setObjectName("resultTabs");
  for (const char* page : kResultPages) {
    auto* scroll = new QScrollArea(tabs);
    scroll->setObjectName(QString("result") + page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* tables = new QWidget(scroll);
    auto* layout = new QVBoxLayout(tables);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);
    layout->addStretch(1);
    scroll->setWidget(tables);
    tabs->addTab(scroll, page);
    resultPages_.push_back(layout);
  }
  auto* curve = new QWidget(tabs);
  curve->setObjectName("resultCurve");
  auto* curveRow = new QHBoxLayout(curve);
  curveRow->setContentsMargins(4, 4, 4, 4);
  ui_->resultsRow->removeWidget(ui_->results);
  ui_->resultsRow->removeWidget(ui_->plot);
  curveRow->addWidget(ui_->results, 2);
  curveRow->addWidget(ui_->plot, 3);
  tabs->addTab(curve, "Curve");
  // The record a lab signs, with its signatures as they stand.
  record_ = new QPlainTextEdit(tabs);
  record_->setObjectName("recordLines");
  record_->setReadOnly(true);
  record_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  tabs->addTab(record_, "Signatures");
  ui_->resultsRow->addWidget(tabs);
  // The plot is drawn in the size it has, which it takes only once its tab is shown.
  connect(tabs, &QTabWidget::currentChanged, this, [this] { DrawPlot(); });
  ui_->results->setLineWrapMode(QPlainTextEdit::WidgetWidth);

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
  action(ui_->b_sign, [this] { logic_.Sign(); });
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

// Defined here, where the generated Ui class is complete, as the unique_ptr needs for deleting it.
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
  FitLinesWidth();
  FillResultTables();
  QString record;
  for (const std::string& line : logic_.RecordLines()) record += QtText(line) + '\n';
  record_->setPlainText(record);
  DrawPlot();
}

void CalibrationWindowDialog::FitLinesWidth() {
  // The fit's lines whole beside the plot: as wide as the widest, its value past the tab
  // stop, up to half the window.
  QPlainTextEdit* box = ui_->results;
  const QFontMetrics metrics(box->font());
  const int stop = static_cast<int>(box->tabStopDistance());
  int widest = 0;
  for (const QString& line : box->toPlainText().split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    const int width = tab < 0 ? metrics.horizontalAdvance(line)
                              : std::max(stop, metrics.horizontalAdvance(line.left(tab))) +
                                    metrics.horizontalAdvance(line.mid(tab + 1));
    widest = std::max(widest, width);
  }
  const int chrome = 2 * box->frameWidth() + 2 * static_cast<int>(box->document()->documentMargin()) +
                     box->verticalScrollBar()->sizeHint().width() + 4;
  box->setMinimumWidth(std::min(widest + chrome, std::max(width() / 2, 300)));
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
    QVBoxLayout* page = resultPages_[ResultPageOf(table)];
    auto found = std::find_if(resultTables_.begin(), resultTables_.end(),
                              [&](const ShownTable& shown) { return shown.name == table.name; });
    if (found == resultTables_.end()) {
      QWidget* parent = page->parentWidget();
      ShownTable shown{table.name, page, new QLabel(parent),
                       NewResultTableWidget(parent, (table.name + "Table").c_str())};
      shown.title->setObjectName(QtText(table.name + "Title"));
      // As high as its rows, as wide as the column: the column scrolls, not the table. The
      // last column (a note, a warning) wraps in the width left.
      shown.table->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
      shown.table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      shown.table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      shown.table->verticalHeader()->setDefaultSectionSize(compact_);
      shown.table->setWordWrap(true);
      // The last column stretches with the table; its wrapped cells then need other heights.
      QTableWidget* widget = shown.table;
      connect(widget->horizontalHeader(), &QHeaderView::sectionResized, this, [this, widget](int section) {
        if (section == widget->columnCount() - 1) FitRows(widget);
      });
      resultTables_.push_back(shown);
      found = resultTables_.end() - 1;
    }
    found->title->setText(QtText(table.title));
    FillResultTableWidget(found->table, table);
    FitRows(found->table);
    page->addWidget(found->title);
    page->addWidget(found->table);
    found->title->setVisible(true);
    found->table->setVisible(true);
  }
  for (QVBoxLayout* page : resultPages_) page->addStretch(1);
}

void CalibrationWindowDialog::FitRows(QTableWidget* table) {
  // The last column takes the width the others leave and wraps its text in it; each row
  // is then as high as its cells need, at least one line, and the table as high as its
  // heading and rows.
  table->resizeRowsToContents();
  for (int r = 0; r < table->rowCount(); ++r) table->setRowHeight(r, std::max(compact_, table->rowHeight(r)));
  table->setFixedHeight(TableHeight(*table, table->rowCount()));
}

int CalibrationWindowDialog::TableHeight(const QTableWidget& table, int rows) const {
  int height = 2 * table.frameWidth();
  const QHeaderView* header = table.horizontalHeader();
  // Two pixels over, as a header's sizes may differ by one once it is laid out.
  if (!header->isHidden()) height += std::max(header->height(), header->sizeHint().height()) + 2;
  for (int r = 0; r < rows && r < table.rowCount(); ++r) height += table.rowHeight(r);
  return height + std::max(0, rows - table.rowCount()) * compact_;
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
  // Whole headings: each column at least as wide as its heading and its cells. As high as
  // its rows, at least three and at most kEntryRowsShown, beyond which it scrolls.
  table->resizeColumnsToContents();
  table->setFixedHeight(TableHeight(*table, std::clamp(table->rowCount(), 3, kEntryRowsShown)));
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
  plot_ = ScreenImage(*ui_->plot, ui_->plot->size().expandedTo(QSize(2, 2)), Qt::white);
  const double scale = plot_.devicePixelRatio();
  QtCanvas canvas(plot_, scale);
  logic_.DrawPlot(canvas, Rect{0, 0, plot_.width() - 1, plot_.height() - 1}, scale);
  ui_->plot->setPixmap(QPixmap::fromImage(plot_));
}

void CalibrationWindowDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // The wrapped cells take as many lines as the new width needs.
  for (ShownTable& shown : resultTables_) FitRows(shown.table);
  DrawPlot();
}

void RunCalibrationWindowDialog(QWidget* parent, CalibrationWindow& logic) {
  CalibrationWindowDialog dialog(logic, parent);
  // Blocks until the dialog closes. The edits have already gone to logic by then, so there is no
  // result to return.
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
  // Checked before the signals are connected, so RoleChanged has to be called by hand at the end.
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
  // Reached for Standard. The switch has no default, so that compilers can warn when a new role is
  // not handled.
  return ui_->standardRadio;
}

CalibrationRole CalibrationEntryDialog::ShownRole() const {
  for (CalibrationRole role : {CalibrationRole::Sample, CalibrationRole::Check, CalibrationRole::Blank})
    if (RoleButton(role)->isChecked()) return role;
  // Standard is what remains, also if no button is checked.
  return CalibrationRole::Standard;
}

// Disabling a field does not clear it: its text is still there when the role changes back, and
// Shown reads it either way, so the check gets it too.
void CalibrationEntryDialog::RoleChanged() {
  // Only the fields the role needs can be typed in.
  const CalibrationRole role = ShownRole();
  ui_->concentrationEdit->setEnabled(HasConcentration(role));
  ui_->nameEdit->setEnabled(HasName(role));
}

CalibrationEntryFields CalibrationEntryDialog::Shown() const {
  CalibrationEntryFields shown;
  // These three are only displayed here; they are copied so that the check sees them along with
  // the input. The check itself is not copied.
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
  // check may be unset; the input is then taken as it is.
  if (fields_.check) {
    if (const std::string error = fields_.check(shown); !error.empty()) {
      boxes_.MessageBox(error, kCalibrationEntryCaption, MB_OK | MB_ICONEXCLAMATION);
      // The dialog stays open with the typed text, and fields_ is still as the caller gave it.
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
  // False means cancelled or closed, with fields unchanged.
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace marvane
