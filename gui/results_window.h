#pragma once
// "Results": the results store's results in a table that fetches its rows a page at a time
// (ResultsTableModel over the core's ResultsTable), the filter over it, the selected row's
// record with its signatures and Sign..., the audit trail (AuditTableModel over the core's
// AuditTable), the control charts and the electrode's history. The rules are the core's
// ResultsWindow; these classes show what it holds and hand it what the operator does.

#include <QAbstractTableModel>
#include <QDialog>
#include <QImage>
#include <QTimer>

#include "results_window/results_window_logic.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace marvane {

// The table's rows as Qt's views ask for them: a row whose page has not come shows "...",
// and its page is asked for; the row count is what the store counted.
class ResultsTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ResultsTableModel(ResultsTable& table, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // From the table's view.
  void Reset();
  void Arrived(std::int64_t first, std::int64_t last);

 private:
  ResultsTable& table_;
};

// The audit trail's entries as Qt's views ask for them. The rows the view knows are
// counted here, so that entries that come after the others are told as rows inserted.
class AuditTableModel : public QAbstractTableModel, private ResultsTableView {
  Q_OBJECT

 public:
  explicit AuditTableModel(AuditTable& table, QObject* parent = nullptr);
  ~AuditTableModel() override;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

 signals:
  void statusChanged();

 private:
  // ResultsTableView
  void TableReset() override;
  void RowsArrived(std::int64_t first, std::int64_t last) override;
  void StatusChanged() override { emit statusChanged(); }

  AuditTable& table_;
  int rows_ = 0;
};

class ResultsWindowDialog : public QDialog, private ResultsWindowView {
  Q_OBJECT

 public:
  ResultsWindowDialog(ResultsWindow& logic, QWidget* parent = nullptr);
  ~ResultsWindowDialog() override;

  ResultsTableModel& model() { return model_; }
  QTableView* view() const { return view_; }
  AuditTableModel& auditModel() { return auditModel_; }
  QTableView* auditView() const { return auditView_; }
  // The charts as last drawn.
  const QImage& chartImage() const { return chartImage_; }
  const QImage& electrodeImage() const { return electrodeImage_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // ResultsWindowView
  void TableReset() override;
  void RowsArrived(std::int64_t first, std::int64_t last) override;
  void StatusChanged() override;
  void ListsChanged() override;
  void ChartChanged() override;
  void ElectrodeChanged() override;
  void RecordChanged() override;

  QWidget* BuildTableTab();
  QWidget* BuildAuditTab();
  AuditFilterFields ShownAuditFields() const;
  void ShowAuditFields(const AuditFilterFields& fields);
  QWidget* BuildChartTab();
  QWidget* BuildElectrodeTab();
  QPushButton* Button(QWidget* parent, const char* name, const QString& text);
  ResultsFilterFields ShownFields() const;
  void ShowFields(const ResultsFilterFields& fields);
  void Find();
  void OpenRun();
  void DrawChart();
  void DrawElectrode();
  void ShowLines(QPlainTextEdit* box, const std::vector<std::string>& lines);
  void ShowSortIndicator();

  ResultsWindow& logic_;
  ResultsTableModel model_;
  AuditTableModel auditModel_;
  QTabWidget* tabs_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* role_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  QComboBox* flag_ = nullptr;
  QComboBox* instrument_ = nullptr;
  QTableView* view_ = nullptr;
  QPlainTextEdit* record_ = nullptr;
  QComboBox* auditScope_ = nullptr;
  QLineEdit* auditCalibration_ = nullptr;
  QPushButton* auditBrowse_ = nullptr;
  QLineEdit* auditFrom_ = nullptr;
  QLineEdit* auditTo_ = nullptr;
  QLineEdit* auditText_ = nullptr;
  QLabel* auditShown_ = nullptr;
  QTableView* auditView_ = nullptr;
  QComboBox* chartChoice_ = nullptr;
  QLineEdit* centre_ = nullptr;
  QLineEdit* sd_ = nullptr;
  QLabel* chart_ = nullptr;
  QPlainTextEdit* chartLines_ = nullptr;
  QComboBox* electrodeInstrument_ = nullptr;
  QLineEdit* slopeLimit_ = nullptr;
  QLabel* electrode_ = nullptr;
  QPlainTextEdit* electrodeLines_ = nullptr;
  QLabel* status_ = nullptr;
  QImage chartImage_;
  QImage electrodeImage_;
  QTimer poll_;
  bool filling_ = false;
};

// Runs the window modally; what it shows stays with the logic when it closes.
void RunResultsWindowDialog(QWidget* parent, ResultsWindow& logic);

}  // namespace marvane
