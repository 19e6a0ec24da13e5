#pragma once
// "Calibration": the entries as an editable table, the results and the plot, with New,
// Open, Save, Save as, Add file, Remove, Export CSV, Print and Sign... (the record's
// signatures on a tab of their own); and "Add to calibration",
// the small dialog that says how a run joins it. The rules are the core's
// CalibrationWindow; these classes move texts between it and the controls.

#include <QDialog>
#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "calibration_window/calibration_window_logic.h"
#include "workspace/notices.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;
class QVBoxLayout;
class QTableWidget;

namespace Ui {
class CALIBRATION_WINDOW;
class CALIBRATION_ENTRY;
}  // namespace Ui

namespace marvane {

class CalibrationWindowDialog : public QDialog {
  Q_OBJECT

 public:
  CalibrationWindowDialog(CalibrationWindow& logic, QWidget* parent = nullptr);
  ~CalibrationWindowDialog() override;

  Ui::CALIBRATION_WINDOW& ui() { return *ui_; }
  // The plot as last drawn.
  const QImage& plotImage() const { return plot_; }

  // Shows the logic's state again: caption, unit, model, table, results and plot.
  void ShowState();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillTable();
  void FillResultTables();
  void FitRows(QTableWidget* table);
  void FitLinesWidth();
  // The height of table's frame, heading and first rows rows (rows beyond its count at
  // the compact height).
  int TableHeight(const QTableWidget& table, int rows) const;
  void DrawPlot();
  void CellChanged(int row, int column);

  CalibrationWindow& logic_;
  std::unique_ptr<Ui::CALIBRATION_WINDOW> ui_;
  QPlainTextEdit* record_ = nullptr;
  QImage plot_;
  // The result tables' widgets by the tables' names ("standards" as "standardsTable"
  // under "standardsTitle"), each in the column of its tab's page.
  struct ShownTable {
    std::string name;
    QVBoxLayout* page = nullptr;
    QLabel* title = nullptr;
    QTableWidget* table = nullptr;
  };
  std::vector<ShownTable> resultTables_;
  std::vector<QVBoxLayout*> resultPages_;  // the samples', the standards' and the quality tab's
  bool filling_ = false;
  int compact_ = 20;  // px, the height of a table row: a line of text and its margins
};

// Runs the window modally; the calibration stays with the logic when it closes.
void RunCalibrationWindowDialog(QWidget* parent, CalibrationWindow& logic);

class CalibrationEntryDialog : public QDialog {
  Q_OBJECT

 public:
  // OK's refusals go to boxes with the exclamation icon; the dialog then stays open.
  CalibrationEntryDialog(CalibrationEntryFields& fields, MessageBoxService& boxes, QWidget* parent = nullptr);
  ~CalibrationEntryDialog() override;

  Ui::CALIBRATION_ENTRY& ui() { return *ui_; }
  void accept() override;

 private:
  CalibrationEntryFields Shown() const;
  void RoleChanged();
  QRadioButton* RoleButton(CalibrationRole role) const;
  CalibrationRole ShownRole() const;

  CalibrationEntryFields& fields_;
  MessageBoxService& boxes_;
  std::unique_ptr<Ui::CALIBRATION_ENTRY> ui_;
};

// True for OK, with the fields holding what was typed.
bool RunCalibrationEntryDialog(QWidget* parent, CalibrationEntryFields& fields, MessageBoxService& boxes);

}  // namespace marvane
