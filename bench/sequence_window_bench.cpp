// Speed of the sequence window's table, shown offscreen as the program shows it (its
// logic, the SequenceTableModel and a QTableView in the window): an edit of one cell and a
// poll of a running sequence, at 5 and at 500 rows. The yardsticks run in the same
// program: Qt's own QStandardItemModel told of one changed cell with a view on it (the
// least a model that tells only what changed costs Qt), and the window's earlier way, a
// QTableWidget with every cell set again on each edit and poll. Each benchmark says what
// it measures and its goal; bench/README.md lists them with the last figures.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBrush>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <fstream>
#include <memory>

#include "part_rig.h"
#include "sequence_window.h"
#include "test_support.h"

namespace marvane {
namespace {

// A sequence window over n rows read from a file, shown, on the parts a run needs.
struct Window {
  explicit Window(int n) : rig(folder.path()), logic(rig.ws, rig.ports, rig.ops, rig.device, rig.clock, {}) {
    const std::filesystem::path file = folder.path() / "long.csv";
    {
      std::ofstream csv(file, std::ios::binary);
      csv << kSequenceHeader << "\r\n";
      for (int i = 1; i <= n; ++i) csv << "sample,S" << i << ",,3," << (i % 255) + 1 << "\r\n";
    }
    rig.win.fileChoices.push_back(FileChoice{file, 1});
    logic.Open();
    dialog = std::make_unique<SequenceWindowDialog>(logic);
    dialog->resize(900, 640);
    dialog->show();
    QApplication::processEvents();
  }
  // The sequence started: its first row measured.
  bool Run() {
    logic.Run();
    for (int i = 0; i < 10 && rig.ws.runState != RunState::Measuring; ++i) logic.Poll();
    return rig.ws.runState == RunState::Measuring;
  }

  test::TempFolder folder;
  test::PartRig rig;
  SequenceWindow logic;
  std::unique_ptr<SequenceWindowDialog> dialog;
};

// A name typed into the middle row and taken (the cell's rules, the window shown again, the
// view told of that row); goal: at 500 rows at most 1.2 x the same at 5 rows in the same
// run, and at most 1 % of BM_RefillEveryCell at 500 rows.
void BM_SequenceEdit(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  SequenceTableModel& model = *w.dialog->model();
  const QModelIndex cell = model.index(static_cast<int>(state.range(0)) / 2, kNameColumn);
  const QString names[] = {QStringLiteral("River up"), QStringLiteral("River down")};
  int k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(model.setData(cell, names[k++ & 1], Qt::EditRole));
  if (model.index(cell.row(), kNameColumn).data().toString() != names[(k - 1) & 1]) state.SkipWithError("not taken");
}
BENCHMARK(BM_SequenceEdit)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

// A poll of a running sequence: the run control's state read, the status's time left
// told, the window shown again (no row changed); goal: at 500 rows at most 1.2 x the same
// at 5 rows in the same run, and at most 1 % of BM_RefillEveryCell at 500 rows.
void BM_SequencePoll(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  if (!w.Run()) {
    state.SkipWithError("the sequence did not start");
    return;
  }
  for (auto _ : state) {
    w.rig.clock.Set(w.rig.clock.NowMs() + 200.0);
    w.logic.Poll();
  }
  if (w.rig.ws.runState != RunState::Measuring) state.SkipWithError("the run ended");
}
BENCHMARK(BM_SequencePoll)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

// Yardstick: Qt's QStandardItemModel of the same rows and columns, shown in a QTableView
// in a window of the same size, one cell set to another text: what Qt itself spends to
// take a cell and tell a view of it alone.
void BM_StandardItemEdit(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  QStandardItemModel model(rows, kSequenceColumns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kSequenceColumns; ++c) model.setItem(r, c, new QStandardItem(QString::number(r * 10 + c)));
  QTableView view;
  view.setModel(&model);
  view.resize(900, 640);
  view.show();
  QApplication::processEvents();
  const QModelIndex cell = model.index(rows / 2, kNameColumn);
  const QString names[] = {QStringLiteral("River up"), QStringLiteral("River down")};
  int k = 0;
  for (auto _ : state) benchmark::DoNotOptimize(model.setData(cell, names[k++ & 1], Qt::EditRole));
}
BENCHMARK(BM_StandardItemEdit)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

// Yardstick: the window's earlier way, which each edit and each poll paid: every cell of a
// shown QTableWidget set again (text, flags, background).
void BM_RefillEveryCell(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  QTableWidget table(rows, kSequenceColumns);
  table.resize(900, 640);
  table.show();
  QApplication::processEvents();
  int k = 0;
  for (auto _ : state) {
    ++k;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < kSequenceColumns; ++c) {
        QTableWidgetItem* item = table.item(r, c);
        if (!item) {
          item = new QTableWidgetItem;
          table.setItem(r, c, item);
        }
        item->setText(QString::number(r == rows / 2 ? k & 1 : r * 10 + c));
        item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable);
        item->setBackground(QBrush());
      }
    }
  }
}
BENCHMARK(BM_RefillEveryCell)->Arg(5)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace marvane

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
