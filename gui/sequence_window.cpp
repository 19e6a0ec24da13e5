#include "sequence_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "qt_text.h"
#include "result_table_widget.h"
#include "sequence_window/window_place.h"

namespace marvane {

namespace {

constexpr int kPollMs = 200;
// The smallest the main window is made to give the sequence window room.
constexpr int kMainLeastWidth = 600, kMainLeastHeight = 400;

Rect FrameOf(const QWidget& window) {
  const QRect r = window.frameGeometry();
  return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The window frame's margins around the window's own area (none without a window manager).
QMargins FrameMargins(const QWidget& window) {
  const QRect frame = window.frameGeometry(), inner = window.geometry();
  return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                  frame.bottom() - inner.bottom());
}

// The window's frame put at r: move() places the frame, resize() the area inside it.
void MoveFrame(QWidget& window, const Rect& r) {
  const QMargins m = FrameMargins(window);
  window.move(r.left, r.top);
  window.resize(r.width() - m.left() - m.right(), r.height() - m.top() - m.bottom());
}

}  // namespace

SequenceWindowDialog::SequenceWindowDialog(SequenceWindow& logic, QWidget* parent)
    : QDialog(parent),
      logic_(logic),
      model_(new SequenceTableModel(logic, this)),
      table_(new QTableView(this)),
      status_(new QLabel(this)),
      results_(new QPlainTextEdit(this)),
      resultsTable_(NewResultTableWidget(this, "resultsTable")) {
  setObjectName("SEQUENCE_WINDOW");
  resize(760, 560);
  table_->setObjectName("rows");
  table_->setModel(model_);
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  status_->setObjectName("status");
  results_->setObjectName("resultsText");
  results_->setReadOnly(true);
  results_->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* layout = new QVBoxLayout(this);
  auto* edits = new QHBoxLayout;
  auto* runs = new QHBoxLayout;
  layout->addLayout(edits);
  layout->addWidget(table_, 3);
  layout->addLayout(runs);
  layout->addWidget(status_);
  layout->addWidget(results_, 1);
  layout->addWidget(resultsTable_, 2);

  // Each button runs the logic's action and shows what it left; its text and whether it
  // can be pressed are the logic's (ShowState).
  const auto add = [this](QHBoxLayout* row, const char* name, SequenceButton SequenceButtons::*shows, auto run) {
    auto* b = new QPushButton(this);
    buttons_.push_back({b, shows});
    b->setObjectName(name);
    b->setAutoDefault(false);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, [this, run] {
      run();
      ShowState();
    });
  };
  add(edits, "b_add", &SequenceButtons::add, [this] {
    const std::size_t at = logic_.Add(static_cast<std::size_t>(SelectedRow()));
    ShowState();
    SelectRow(at);
  });
  add(edits, "b_remove", &SequenceButtons::remove, [this] {
    if (SelectedRow() >= 0) logic_.Remove(static_cast<std::size_t>(SelectedRow()));
  });
  add(edits, "b_up", &SequenceButtons::moveUp, [this] {
    const int row = SelectedRow();
    if (row >= 0 && logic_.MoveUp(static_cast<std::size_t>(row))) {
      ShowState();
      SelectRow(static_cast<std::size_t>(row - 1));
    }
  });
  add(edits, "b_down", &SequenceButtons::moveDown, [this] {
    const int row = SelectedRow();
    if (row >= 0 && logic_.MoveDown(static_cast<std::size_t>(row))) {
      ShowState();
      SelectRow(static_cast<std::size_t>(row + 1));
    }
  });
  edits->addStretch();
  add(edits, "b_open", &SequenceButtons::open, [this] { logic_.Open(); });
  add(edits, "b_save", &SequenceButtons::save, [this] { logic_.Save(); });
  add(edits, "b_settings", &SequenceButtons::settings, [this] { logic_.EditSettings(); });
  add(runs, "b_run", &SequenceButtons::run, [this] { logic_.Run(); });
  add(runs, "b_pause", &SequenceButtons::pause, [this] { logic_.Pause(); });
  add(runs, "b_abort", &SequenceButtons::abort, [this] { logic_.Abort(); });
  runs->addStretch();
  add(runs, "b_print", &SequenceButtons::print, [this] { logic_.Print(); });
  add(runs, "b_sign", &SequenceButtons::sign, [this] { logic_.Sign(); });
  add(runs, "b_close", &SequenceButtons::close, [this] { reject(); });

  connect(&poll_, &QTimer::timeout, this, [this] { logic_.Poll(); });
  poll_.start(kPollMs);
  logic_.SetChanged([this] { ShowState(); });
  ShowState();
}

// The logic outlives this dialog, and its callback holds this, so the callback must be cleared
// before the object goes.
SequenceWindowDialog::~SequenceWindowDialog() { logic_.SetChanged({}); }

QPushButton* SequenceWindowDialog::button(const QString& objectName) const {
  return findChild<QPushButton*>(objectName);
}

int SequenceWindowDialog::SelectedRow() const {
  const QModelIndexList selected = table_->selectionModel()->selectedRows();
  return selected.isEmpty() ? table_->currentIndex().row() : selected.first().row();
}

void SequenceWindowDialog::SelectRow(std::size_t row) {
  table_->selectRow(static_cast<int>(row));
  table_->scrollTo(model_->index(static_cast<int>(row), 0));
}

void SequenceWindowDialog::ShowState() {
  setWindowTitle(QtText(logic_.caption()));
  // The model tells the view only the rows that changed: nothing on most polls.
  model_->Refresh();
  const bool running = logic_.runner().active();
  if (running && !running_) {
    // A sequence starts: no row of the edits stays highlighted, and the window moves off
    // the main window should it cover it.
    table_->clearSelection();
    if (QWidget* main = parentWidget(); main && isVisible() && Overlap(FrameOf(*this), FrameOf(*main)))
      PlaceBesideMainWindow();
  }
  running_ = running;
  // The row being measured kept in view.
  if (model_->marked() != shownMarked_) {
    shownMarked_ = model_->marked();
    if (shownMarked_) table_->scrollTo(model_->index(static_cast<int>(*shownMarked_), 0));
  }
  const SequenceButtons buttons = logic_.Buttons();
  for (const auto& [widget, shows] : buttons_) {
    widget->setEnabled((buttons.*shows).enabled);
    widget->setText(QtText((buttons.*shows).text));
  }
  status_->setText(QtText(logic_.StatusText()));
  // Filled again only when the results change: the timer shows the state often.
  if (shownResults_ != logic_.resultsVersion()) {
    shownResults_ = logic_.resultsVersion();
    const std::optional<ResultsView> shown = logic_.ResultsShown();
    QString lines;
    if (shown)
      for (const std::string& line : shown->heading) lines += QtText(line) + '\n';
    ShowTabbedLines(results_, lines);
    FillResultTableWidget(resultsTable_, shown ? shown->table : ResultTable{});
    // Until a sequence has results, the rows have the window's room; the window grown by
    // them is kept on the screen.
    results_->setVisible(shown.has_value());
    resultsTable_->setVisible(shown.has_value());
    if (shown && isVisible()) KeepOnScreen();
  }
}

// The Close button, Esc and the window's close box all arrive here. When CanClose() refuses, the
// state is shown again and the dialog stays open.
void SequenceWindowDialog::reject() {
  if (!logic_.CanClose()) {
    ShowState();
    return;
  }
  QDialog::reject();
}

void SequenceWindowDialog::PlaceBesideMainWindow() {
  QWidget* main = parentWidget();
  if (!main) return;
  const QScreen* screen = main->screen();
  const QRect free = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 900);
  // Before it is first shown the window has no frame of its own: the main window's margins.
  const QMargins frame = isVisible() ? FrameMargins(*this) : FrameMargins(*main);
  const QSize least = minimumSizeHint().grownBy(frame);
  const QSize wanted = size().grownBy(frame);
  const WindowPlaces places = marvane::PlaceBesideMainWindow(
      Rect{free.left(), free.top(), free.right() + 1, free.bottom() + 1}, FrameOf(*main),
      WindowSize{wanted.width(), wanted.height()}, WindowSize{least.width(), least.height()},
      WindowSize{kMainLeastWidth, kMainLeastHeight});
  if (places.main != FrameOf(*main)) MoveFrame(*main, places.main);
  MoveFrame(*this, places.sequence);
}

void SequenceWindowDialog::KeepOnScreen() {
  layout()->activate();  // grown now to its new least size where it was smaller
  const QScreen* shownOn = screen();
  if (!shownOn) return;
  const QRect free = shownOn->availableGeometry();
  const QRect frame = frameGeometry();
  if (frame.bottom() > free.bottom()) move(frame.left(), std::max(free.top(), free.bottom() + 1 - frame.height()));
}

SequenceWindowDialog& ShowSequenceWindow(QWidget* main, SequenceWindow& logic) {
  auto* window = main->findChild<SequenceWindowDialog*>("SEQUENCE_WINDOW", Qt::FindDirectChildrenOnly);
  if (!window) window = new SequenceWindowDialog(logic, main);
  if (!window->isVisible()) {
    window->setModal(false);
    window->PlaceBesideMainWindow();
    window->show();
  }
  window->raise();
  window->activateWindow();
  return *window;
}

}  // namespace marvane
