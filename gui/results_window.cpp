#include "results_window.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <span>

#include "qt_canvas.h"
#include "qt_text.h"
#include "screen_image.h"

namespace marvane {

namespace {

constexpr int kPollMs = 500;
constexpr const char* kRoles[] = {"", "sample", "check", "standard", "blank"};
// The tabs, in order.
enum Tab : int { kTableTab, kChartTab, kElectrodeTab, kAuditTab };
// The audit trail's scopes as its combo box offers them.
constexpr std::pair<AuditScope, const char*> kAuditScopes[] = {{AuditScope::RowSequence, "the selected row's sequence"},
                                                               {AuditScope::CalibrationFile, "a calibration file"},
                                                               {AuditScope::Everything, "every entry"}};

QString Number(double value) { return std::isfinite(value) ? QtText(FixedText(value, 0, 2)) : QString(); }

// A control after its label in a row of the filter; the label's key moves to the control.
void AddLabelled(QHBoxLayout* row, const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text, buddy->parentWidget());
  label->setBuddy(buddy);
  row->addWidget(label);
  row->addWidget(buddy);
}

QLineEdit* NamedEdit(QWidget* page, const char* name, const QString& placeholder) {
  auto* edit = new QLineEdit(page);
  edit->setObjectName(name);
  edit->setPlaceholderText(placeholder);
  return edit;
}

// A read-only view of whole rows over model, one chosen at a time, with fixed row heights
// and the column widths given: the view never asks every row to measure it.
QTableView* RowsView(QWidget* page, const char* name, QAbstractItemModel* model, std::span<const int> widths) {
  auto* view = new QTableView(page);
  view->setObjectName(name);
  view->setModel(model);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setWordWrap(false);
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  view->horizontalHeader()->setStretchLastSection(true);
  for (std::size_t c = 0; c < widths.size(); ++c) view->setColumnWidth(static_cast<int>(c), widths[c]);
  return view;
}

// A combo box's items set again, its text kept (an editable one's too).
void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
  const QString kept = combo->currentText();
  combo->clear();
  for (const std::string& item : items) combo->addItem(QtText(item));
  if (combo->isEditable()) {
    combo->setEditText(kept);
  } else {
    const int at = combo->findText(kept);
    combo->setCurrentIndex(at >= 0 ? at : 0);
  }
}

}  // namespace

ResultsTableModel::ResultsTableModel(ResultsTable& table, QObject* parent)
    : QAbstractTableModel(parent), table_(table) {}

int ResultsTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::min<std::int64_t>(table_.RowCount(), std::numeric_limits<int>::max()));
}

int ResultsTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kResultsColumns; }

QVariant ResultsTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  const std::int64_t row = index.row();
  if (role == Qt::ToolTipRole) {
    // The run's data file, which a double click opens.
    const StoredResult* result = table_.Row(row);
    if (result == nullptr || result->runFile.empty()) return {};
    return QtText((std::filesystem::path(result->folder) / result->runFile).string());
  }
  return QtText(table_.Cell(row, index.column()));
}

QVariant ResultsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  const auto titles = ResultsColumnTitles();
  return section >= 0 && section < kResultsColumns ? QtText(titles[static_cast<std::size_t>(section)]) : QVariant();
}

void ResultsTableModel::Reset() {
  beginResetModel();
  endResetModel();
}

void ResultsTableModel::Arrived(std::int64_t first, std::int64_t last) {
  const int count = rowCount();
  if (first >= count) return;
  const int end = static_cast<int>(std::min<std::int64_t>(last, count - 1));
  emit dataChanged(index(static_cast<int>(first), 0), index(end, kResultsColumns - 1), {Qt::DisplayRole});
}

AuditTableModel::AuditTableModel(AuditTable& table, QObject* parent) : QAbstractTableModel(parent), table_(table) {
  rows_ = static_cast<int>(std::min<std::int64_t>(table_.RowCount(), std::numeric_limits<int>::max()));
  table_.SetView(this);
}

AuditTableModel::~AuditTableModel() { table_.SetView(nullptr); }

int AuditTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int AuditTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kAuditColumns; }

QVariant AuditTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_ || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
  // The whole text on hover: an item or a value may be longer than its column.
  return QtText(table_.Cell(index.row(), index.column()));
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  const auto titles = AuditColumnTitles();
  return section >= 0 && section < kAuditColumns ? QtText(titles[static_cast<std::size_t>(section)]) : QVariant();
}

void AuditTableModel::TableReset() {
  beginResetModel();
  rows_ = static_cast<int>(std::min<std::int64_t>(table_.RowCount(), std::numeric_limits<int>::max()));
  endResetModel();
}

void AuditTableModel::RowsArrived(std::int64_t first, std::int64_t last) {
  // Entries come at the end only: those past the rows the view knows are inserted.
  const auto known = static_cast<std::int64_t>(rows_);
  const std::int64_t end = std::min<std::int64_t>(last, std::numeric_limits<int>::max() - 1);
  if (end < known) {
    if (first < known)
      emit dataChanged(index(static_cast<int>(first), 0), index(static_cast<int>(end), kAuditColumns - 1));
    return;
  }
  beginInsertRows(QModelIndex(), rows_, static_cast<int>(end));
  rows_ = static_cast<int>(end) + 1;
  endInsertRows();
}

ResultsWindowDialog::ResultsWindowDialog(ResultsWindow& logic, QWidget* parent)
    : QDialog(parent), logic_(logic), model_(logic.table(), this), auditModel_(logic.audit(), this) {
  setObjectName("RESULTS_WINDOW");
  setWindowTitle(kResultsCaption);
  resize(1000, 680);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("tabs");
  tabs_->addTab(BuildTableTab(), "&Table");
  tabs_->addTab(BuildChartTab(), "Control &charts");
  tabs_->addTab(BuildElectrodeTab(), "&Electrode");
  tabs_->addTab(BuildAuditTab(), "A&udit trail");
  status_ = new QLabel(this);
  status_->setObjectName("status");
  status_->setWordWrap(true);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(status_, 1);
  QPushButton* close = Button(this, "b_close", "C&lose");
  bottom->addWidget(close);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_, 1);
  layout->addLayout(bottom);

  // A tab shows what it is for the first time it is opened.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) {
    if (tab == kChartTab && !logic_.chartIndex() && !logic_.charts().empty()) logic_.ShowChart(0);
    if (tab == kElectrodeTab && !logic_.electrodeShown())
      logic_.ShowElectrode(CoreText(electrodeInstrument_->currentText()), CoreText(slopeLimit_->text()));
    if (tab == kAuditTab) logic_.AuditShown();
    DrawChart();
    DrawElectrode();
  });
  connect(&poll_, &QTimer::timeout, this, [this] { logic_.Poll(); });
  poll_.start(kPollMs);

  logic_.SetView(this);
  ShowFields(logic_.fields());
  ListsChanged();
  ShowSortIndicator();
  StatusChanged();
  ChartChanged();
  ElectrodeChanged();
  RecordChanged();
}

ResultsWindowDialog::~ResultsWindowDialog() { logic_.SetView(nullptr); }

QPushButton* ResultsWindowDialog::Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QWidget* ResultsWindowDialog::BuildTableTab() {
  auto* page = new QWidget(this);
  auto* filter = new QHBoxLayout;
  const auto label = [&](const QString& text, QWidget* buddy) { AddLabelled(filter, text, buddy); };
  name_ = NamedEdit(page, "nameEdit", "part of the name");
  label("&Name", name_);
  role_ = new QComboBox(page);
  role_->setObjectName("roleCombo");
  for (const char* role : kRoles) role_->addItem(*role ? role : "every role", QString(role));
  label("&Role", role_);
  from_ = NamedEdit(page, "fromEdit", "YYYY-MM-DD");
  label("&From", from_);
  to_ = NamedEdit(page, "toEdit", "YYYY-MM-DD");
  label("T&o", to_);
  flag_ = new QComboBox(page);
  flag_->setObjectName("flagCombo");
  flag_->setEditable(true);
  flag_->addItem("");
  for (const char* word : ResultFlagChoices()) flag_->addItem(word);
  flag_->lineEdit()->setPlaceholderText("any flag");
  label("Fl&ag", flag_);
  instrument_ = new QComboBox(page);
  instrument_->setObjectName("instrumentCombo");
  instrument_->setEditable(true);
  instrument_->lineEdit()->setPlaceholderText("every instrument");
  instrument_->setMinimumWidth(140);
  label("&Instrument", instrument_);
  QPushButton* find = Button(page, "b_find", "F&ind");
  find->setDefault(true);
  filter->addWidget(find);
  connect(find, &QPushButton::clicked, this, &ResultsWindowDialog::Find);
  for (QLineEdit* edit : {name_, from_, to_, flag_->lineEdit(), instrument_->lineEdit()})
    connect(edit, &QLineEdit::returnPressed, this, &ResultsWindowDialog::Find);
  connect(role_, &QComboBox::activated, this, &ResultsWindowDialog::Find);

  constexpr int widths[kResultsColumns] = {110, 65, 230, 110, 130, 80, 190};
  view_ = RowsView(page, "resultsView", &model_, widths);
  view_->horizontalHeader()->setSortIndicatorShown(true);
  view_->horizontalHeader()->setSectionsClickable(true);
  connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
    logic_.SortBy(column);
    ShowSortIndicator();
  });
  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex&) { OpenRun(); });
  // The row chosen shows its sequence's record.
  connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (current.isValid()) logic_.SelectRow(current.row());
  });

  // The selected row's record: its document and signatures, and Sign....
  auto* recordRow = new QHBoxLayout;
  record_ = new QPlainTextEdit(page);
  record_->setObjectName("recordLines");
  record_->setReadOnly(true);
  record_->setLineWrapMode(QPlainTextEdit::NoWrap);
  record_->setMaximumHeight(record_->fontMetrics().lineSpacing() * 5 + 12);
  QPushButton* sign = Button(page, "b_sign", "Si&gn...");
  connect(sign, &QPushButton::clicked, this, [this] { logic_.SignRecord(); });
  auto* signColumn = new QVBoxLayout;
  signColumn->addWidget(sign);
  signColumn->addStretch();
  recordRow->addWidget(record_, 1);
  recordRow->addLayout(signColumn);

  auto* actions = new QHBoxLayout;
  QPushButton* open = Button(page, "b_open_run", "&Open run");
  QPushButton* exportCsv = Button(page, "b_export", "E&xport CSV...");
  QPushButton* print = Button(page, "b_print_table", "&Print...");
  actions->addWidget(open);
  actions->addStretch();
  actions->addWidget(exportCsv);
  actions->addWidget(print);
  connect(open, &QPushButton::clicked, this, &ResultsWindowDialog::OpenRun);
  connect(exportCsv, &QPushButton::clicked, this, [this] { logic_.ExportCsv(); });
  connect(print, &QPushButton::clicked, this, [this] { logic_.PrintTable(); });

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(filter);
  layout->addWidget(view_, 1);
  layout->addLayout(actions);
  layout->addLayout(recordRow);
  return page;
}

QWidget* ResultsWindowDialog::BuildAuditTab() {
  auto* page = new QWidget(this);
  auto* filter = new QHBoxLayout;
  const auto label = [&](const QString& text, QWidget* buddy) { AddLabelled(filter, text, buddy); };
  auditScope_ = new QComboBox(page);
  auditScope_->setObjectName("auditScope");
  for (const auto& [scope, text] : kAuditScopes) auditScope_->addItem(text, static_cast<int>(scope));
  label("&Of", auditScope_);
  auditCalibration_ = NamedEdit(page, "auditCalibration", "calibration file (.cal)");
  auditCalibration_->setMinimumWidth(60);
  filter->addWidget(auditCalibration_, 1);
  auditBrowse_ = Button(page, "b_audit_browse", "&Browse...");
  filter->addWidget(auditBrowse_);
  auditFrom_ = NamedEdit(page, "auditFrom", "YYYY-MM-DD");
  label("&From", auditFrom_);
  auditTo_ = NamedEdit(page, "auditTo", "YYYY-MM-DD");
  label("T&o", auditTo_);
  auditText_ = NamedEdit(page, "auditText", "object, file or item");
  // Room for a whole date; the calibration file takes what is left.
  const int dateWidth = auditFrom_->fontMetrics().horizontalAdvance("YYYY-MM-DD") + 16;
  auditFrom_->setMinimumWidth(dateWidth);
  auditTo_->setMinimumWidth(dateWidth);
  auditText_->setMinimumWidth(dateWidth);
  label("Ob&ject", auditText_);
  QPushButton* show = Button(page, "b_audit_show", "&Show");
  QPushButton* print = Button(page, "b_print_audit", "&Print...");
  filter->addWidget(show);
  filter->addWidget(print);
  const auto showAudit = [this] { logic_.ShowAudit(ShownAuditFields()); };
  connect(show, &QPushButton::clicked, this, showAudit);
  for (QLineEdit* edit : {auditCalibration_, auditFrom_, auditTo_, auditText_})
    connect(edit, &QLineEdit::returnPressed, this, showAudit);
  connect(print, &QPushButton::clicked, this, [this] { logic_.PrintAudit(); });
  connect(auditBrowse_, &QPushButton::clicked, this, [this] {
    if (const std::optional<std::filesystem::path> chosen = logic_.ChooseCalibration()) {
      auditCalibration_->setText(QtText(chosen->string()));
      auditScope_->setCurrentIndex(auditScope_->findData(static_cast<int>(AuditScope::CalibrationFile)));
      logic_.ShowAudit(ShownAuditFields());
    }
  });
  // The calibration's file is typed only for a calibration's trail.
  const auto scopeChanged = [this] {
    const bool calibration = ShownAuditFields().scope == AuditScope::CalibrationFile;
    auditCalibration_->setEnabled(calibration);
  };
  connect(auditScope_, &QComboBox::currentIndexChanged, this, scopeChanged);

  auditShown_ = new QLabel(page);
  auditShown_->setObjectName("auditShown");
  auditShown_->setWordWrap(true);
  constexpr int widths[kAuditColumns] = {50, 190, 70, 110, 70, 230, 230, 110, 110, 120};
  auditView_ = RowsView(page, "auditView", &auditModel_, widths);
  auditView_->verticalHeader()->setVisible(false);
  connect(&auditModel_, &AuditTableModel::statusChanged, this, [this] {
    const AuditTable& audit = logic_.audit();
    auditShown_->setText(QtText(logic_.auditShownText().empty()
                                    ? audit.Status()
                                    : "Audit trail of " + logic_.auditShownText() + ": " + audit.Status()));
  });
  // The newest entry in view as entries come.
  connect(&auditModel_, &QAbstractItemModel::rowsInserted, auditView_, [this] { auditView_->scrollToBottom(); });

  auto* layout = new QVBoxLayout(page);
  layout->addLayout(filter);
  layout->addWidget(auditShown_);
  layout->addWidget(auditView_, 1);
  ShowAuditFields(logic_.auditFields());
  scopeChanged();
  emit auditModel_.statusChanged();
  return page;
}

AuditFilterFields ResultsWindowDialog::ShownAuditFields() const {
  AuditFilterFields fields;
  fields.scope = static_cast<AuditScope>(auditScope_->currentData().toInt());
  fields.calibration = CoreText(auditCalibration_->text());
  fields.from = CoreText(auditFrom_->text());
  fields.to = CoreText(auditTo_->text());
  fields.text = CoreText(auditText_->text());
  return fields;
}

void ResultsWindowDialog::ShowAuditFields(const AuditFilterFields& fields) {
  const int scope = auditScope_->findData(static_cast<int>(fields.scope));
  auditScope_->setCurrentIndex(scope >= 0 ? scope : 0);
  auditCalibration_->setText(QtText(fields.calibration));
  auditFrom_->setText(QtText(fields.from));
  auditTo_->setText(QtText(fields.to));
  auditText_->setText(QtText(fields.text));
}

QWidget* ResultsWindowDialog::BuildChartTab() {
  auto* page = new QWidget(this);
  auto* row = new QHBoxLayout;
  chartChoice_ = new QComboBox(page);
  chartChoice_->setObjectName("chartCombo");
  chartChoice_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* chartLabel = new QLabel("Check &standard", page);
  chartLabel->setBuddy(chartChoice_);
  row->addWidget(chartLabel);
  row->addWidget(chartChoice_, 1);
  centre_ = new QLineEdit(page);
  centre_->setObjectName("centreEdit");
  centre_->setMaximumWidth(90);
  sd_ = new QLineEdit(page);
  sd_->setObjectName("sdEdit");
  sd_->setMaximumWidth(90);
  auto* centreLabel = new QLabel("C&entre [%]", page);
  centreLabel->setBuddy(centre_);
  auto* sdLabel = new QLabel("s [%]", page);
  sdLabel->setBuddy(sd_);
  row->addWidget(centreLabel);
  row->addWidget(centre_);
  row->addWidget(sdLabel);
  row->addWidget(sd_);
  QPushButton* save = Button(page, "b_save_limits", "Save &limits");
  QPushButton* print = Button(page, "b_print_chart", "&Print...");
  row->addWidget(save);
  row->addWidget(print);
  connect(chartChoice_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!filling_ && index >= 0) logic_.ShowChart(static_cast<std::size_t>(index));
  });
  connect(save, &QPushButton::clicked, this,
          [this] { logic_.SaveLimits(CoreText(centre_->text()), CoreText(sd_->text())); });
  connect(print, &QPushButton::clicked, this, [this] { logic_.PrintChart(); });

  chart_ = new QLabel(page);
  chart_->setObjectName("chartImage");
  chart_->setMinimumSize(300, 200);
  chart_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  chartLines_ = new QPlainTextEdit(page);
  chartLines_->setObjectName("chartLines");
  chartLines_->setReadOnly(true);
  chartLines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(row);
  layout->addWidget(chart_, 3);
  layout->addWidget(chartLines_, 1);
  return page;
}

QWidget* ResultsWindowDialog::BuildElectrodeTab() {
  auto* page = new QWidget(this);
  auto* row = new QHBoxLayout;
  electrodeInstrument_ = new QComboBox(page);
  electrodeInstrument_->setObjectName("electrodeInstrument");
  electrodeInstrument_->setEditable(true);
  electrodeInstrument_->lineEdit()->setPlaceholderText("every instrument");
  electrodeInstrument_->setMinimumWidth(160);
  auto* instrumentLabel = new QLabel("&Instrument", page);
  instrumentLabel->setBuddy(electrodeInstrument_);
  slopeLimit_ = new QLineEdit(QtText(FixedText(logic_.slopeLimit(), 0, 1)), page);
  slopeLimit_->setObjectName("slopeLimitEdit");
  slopeLimit_->setMaximumWidth(70);
  auto* limitLabel = new QLabel("Slope &limit [% of Nernst's]", page);
  limitLabel->setBuddy(slopeLimit_);
  QPushButton* show = Button(page, "b_show_electrode", "&Show");
  QPushButton* print = Button(page, "b_print_electrode", "&Print...");
  row->addWidget(instrumentLabel);
  row->addWidget(electrodeInstrument_);
  row->addWidget(limitLabel);
  row->addWidget(slopeLimit_);
  row->addWidget(show);
  row->addStretch();
  row->addWidget(print);
  const auto showElectrode = [this] {
    logic_.ShowElectrode(CoreText(electrodeInstrument_->currentText()), CoreText(slopeLimit_->text()));
  };
  connect(show, &QPushButton::clicked, this, showElectrode);
  connect(slopeLimit_, &QLineEdit::returnPressed, this, showElectrode);
  connect(electrodeInstrument_->lineEdit(), &QLineEdit::returnPressed, this, showElectrode);
  connect(print, &QPushButton::clicked, this, [this] { logic_.PrintElectrode(); });

  electrode_ = new QLabel(page);
  electrode_->setObjectName("electrodeImage");
  electrode_->setMinimumSize(300, 240);
  electrode_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
  electrodeLines_ = new QPlainTextEdit(page);
  electrodeLines_->setObjectName("electrodeLines");
  electrodeLines_->setReadOnly(true);
  electrodeLines_->setLineWrapMode(QPlainTextEdit::NoWrap);
  electrodeLines_->setMaximumHeight(90);
  auto* layout = new QVBoxLayout(page);
  layout->addLayout(row);
  layout->addWidget(electrode_, 1);
  layout->addWidget(electrodeLines_);
  return page;
}

ResultsFilterFields ResultsWindowDialog::ShownFields() const {
  ResultsFilterFields fields;
  fields.name = CoreText(name_->text());
  fields.role = CoreText(role_->currentData().toString());
  fields.from = CoreText(from_->text());
  fields.to = CoreText(to_->text());
  fields.flag = CoreText(flag_->currentText());
  fields.instrument = CoreText(instrument_->currentText());
  return fields;
}

void ResultsWindowDialog::ShowFields(const ResultsFilterFields& fields) {
  name_->setText(QtText(fields.name));
  const int role = role_->findData(QtText(fields.role));
  role_->setCurrentIndex(role >= 0 ? role : 0);
  from_->setText(QtText(fields.from));
  to_->setText(QtText(fields.to));
  flag_->setEditText(QtText(fields.flag));
  instrument_->setEditText(QtText(fields.instrument));
}

void ResultsWindowDialog::Find() {
  // A refused filter leaves the fields as typed, to be mended.
  logic_.ApplyFilter(ShownFields());
}

void ResultsWindowDialog::OpenRun() {
  const QModelIndex current = view_->currentIndex();
  if (!current.isValid()) return;
  // The run is shown in the main window, which this window would cover.
  if (logic_.OpenRun(current.row())) accept();
}

void ResultsWindowDialog::ShowSortIndicator() {
  view_->horizontalHeader()->setSortIndicator(logic_.sortColumn(),
                                              logic_.sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void ResultsWindowDialog::TableReset() { model_.Reset(); }

void ResultsWindowDialog::RowsArrived(std::int64_t first, std::int64_t last) { model_.Arrived(first, last); }

void ResultsWindowDialog::StatusChanged() { status_->setText(QtText(logic_.Status())); }

void ResultsWindowDialog::ListsChanged() {
  filling_ = true;
  std::vector<std::string> hosts{""};
  hosts.insert(hosts.end(), logic_.instruments().begin(), logic_.instruments().end());
  FillCombo(instrument_, hosts);
  FillCombo(electrodeInstrument_, hosts);
  chartChoice_->clear();
  for (const CheckChartEntry& entry : logic_.charts()) chartChoice_->addItem(QtText(ResultsWindow::ChartName(entry)));
  if (logic_.chartIndex()) chartChoice_->setCurrentIndex(static_cast<int>(*logic_.chartIndex()));
  filling_ = false;
  if (tabs_->currentIndex() == kChartTab && !logic_.chartIndex() && !logic_.charts().empty()) logic_.ShowChart(0);
}

void ResultsWindowDialog::ChartChanged() {
  const ControlChart& chart = logic_.chart();
  if (chart.ok) {
    centre_->setText(Number(chart.limits.centre));
    sd_->setText(Number(chart.limits.sd));
  }
  ShowLines(chartLines_, logic_.ChartLines());
  DrawChart();
}

void ResultsWindowDialog::RecordChanged() { ShowLines(record_, logic_.RecordLines()); }

void ResultsWindowDialog::ElectrodeChanged() {
  ShowLines(electrodeLines_, logic_.ElectrodeLines());
  DrawElectrode();
}

void ResultsWindowDialog::ShowLines(QPlainTextEdit* box, const std::vector<std::string>& lines) {
  QString text;
  for (const std::string& line : lines) text += QtText(line) + '\n';
  box->setPlainText(text);
}

void ResultsWindowDialog::DrawChart() {
  // In the screen's pixels, the chart's fixed distances and its text grown with them.
  chartImage_ = ScreenImage(*chart_, chart_->size().expandedTo(QSize(2, 2)), Qt::white);
  const double scale = chartImage_.devicePixelRatio();
  QtCanvas canvas(chartImage_, scale);
  logic_.DrawChart(canvas, Rect{0, 0, chartImage_.width() - 1, chartImage_.height() - 1}, scale);
  chart_->setPixmap(QPixmap::fromImage(chartImage_));
}

void ResultsWindowDialog::DrawElectrode() {
  electrodeImage_ = ScreenImage(*electrode_, electrode_->size().expandedTo(QSize(2, 2)), Qt::white);
  const double scale = electrodeImage_.devicePixelRatio();
  QtCanvas canvas(electrodeImage_, scale);
  logic_.DrawElectrode(canvas, Rect{0, 0, electrodeImage_.width() - 1, electrodeImage_.height() - 1}, scale);
  electrode_->setPixmap(QPixmap::fromImage(electrodeImage_));
}

void ResultsWindowDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  DrawChart();
  DrawElectrode();
}

void RunResultsWindowDialog(QWidget* parent, ResultsWindow& logic) {
  ResultsWindowDialog dialog(logic, parent);
  dialog.exec();
}

}  // namespace marvane
