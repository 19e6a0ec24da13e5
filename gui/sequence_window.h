#pragma once
// "Sequence": the sample table with Add, Remove, Move up, Move down, Open, Save, Run
// sequence, Pause and Abort, the status (row k of N, the time left), the current row
// marked during a run, and the results (their lines and a table) with Print. The rules are
// the window logic's SequenceWindow (which buttons can be pressed, their texts, the column
// titles); this class moves texts between it and the controls, and its timer
// moves the sequence on while it is open (a running sequence keeps the window open).

#include <QDialog>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "sequence_window/sequence_window_logic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace marvane {

class SequenceWindowDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SequenceWindowDialog(SequenceWindow& logic, QWidget* parent = nullptr);
  ~SequenceWindowDialog() override;

  QTableWidget* table() const { return table_; }
  QLabel* status() const { return status_; }
  // The results: the lines above the table (the fit, its tests, warnings) and the table.
  QPlainTextEdit* results() const { return results_; }
  QTableWidget* resultsTable() const { return resultsTable_; }
  QPushButton* button(const QString& objectName) const;

  // Shows the logic's state again: caption, table, marked row, buttons, status, results.
  void ShowState();
  void reject() override;

 private:
  void CellChanged(int row, int column);
  int SelectedRow() const;

  SequenceWindow& logic_;
  QTableWidget* table_;
  QLabel* status_;
  QPlainTextEdit* results_;
  QTableWidget* resultsTable_;
  // Each button with what of the logic's SequenceButtons it shows.
  std::vector<std::pair<QPushButton*, SequenceButton SequenceButtons::*>> buttons_;
  std::string shownResults_;  // the results' text the panes show
  QTimer poll_;
  bool filling_ = false;
};

// Runs the window modally; the sequence stays with the logic when it closes.
void RunSequenceWindowDialog(QWidget* parent, SequenceWindow& logic);

}  // namespace marvane
