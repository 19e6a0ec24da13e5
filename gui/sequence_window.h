#pragma once
// "Sequence": the sample table with Add, Remove, Move up, Move down, Open, Save, Run
// sequence, Pause and Abort, the status (row k of N, the time left), the current row
// marked during a run, and the results (their lines and a table) with Print. The rules are
// the window logic's SequenceWindow (which buttons can be pressed, their texts, the column
// titles); the table is a SequenceTableModel over it, which tells the view only the rows
// that changed; this class moves texts between the logic and the controls, and its timer
// moves the sequence on while it is open (a running sequence keeps the window open).

#include <QDialog>
#include <QTimer>
#include <string>
#include <utility>
#include <vector>

#include "sequence_table_model.h"
#include "sequence_window/sequence_window_logic.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace marvane {

class SequenceWindowDialog : public QDialog {
  Q_OBJECT

 public:
  explicit SequenceWindowDialog(SequenceWindow& logic, QWidget* parent = nullptr);
  ~SequenceWindowDialog() override;

  QTableView* table() const { return table_; }
  SequenceTableModel* model() const { return model_; }
  QLabel* status() const { return status_; }
  // The results: the lines above the table (the fit, its tests, warnings) and the table.
  QPlainTextEdit* results() const { return results_; }
  QTableWidget* resultsTable() const { return resultsTable_; }
  QPushButton* button(const QString& objectName) const;

  // Shows the logic's state again: caption, table, marked row, buttons, status, results.
  void ShowState();
  void reject() override;

 private:
  int SelectedRow() const;
  void SelectRow(std::size_t row);

  SequenceWindow& logic_;
  SequenceTableModel* model_;
  QTableView* table_;
  QLabel* status_;
  QPlainTextEdit* results_;
  QTableWidget* resultsTable_;
  // Each button with what of the logic's SequenceButtons it shows.
  std::vector<std::pair<QPushButton*, SequenceButton SequenceButtons::*>> buttons_;
  std::optional<std::uint64_t> shownResults_;  // the logic's resultsVersion the panes show
  QTimer poll_;
};

// Runs the window modally; the sequence stays with the logic when it closes.
void RunSequenceWindowDialog(QWidget* parent, SequenceWindow& logic);

}  // namespace marvane
