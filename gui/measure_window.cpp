#include "measure_window.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include "about_dialog.h"
#include "audit_reason_dialog.h"
#include "calibration_settings_dialog.h"
#include "calibration_window.h"
#include "client_area.h"
#include "common/file_names.h"
#include "common/user_folders.h"
#include "device/clock.h"
#include "drivers/loader/device_factory.h"
#include "graph_setup_dialog.h"
#include "hardware_dialogs.h"
#include "help_window.h"
#include "journal/journal_files.h"
#include "message_box.h"
#include "method_dialogs.h"
#include "parameter_dialogs.h"
#include "printing/print_commands.h"
#include "qt_text.h"
#include "report_dialog.h"
#include "results_window.h"
#include "screen_image.h"
#include "sequence_window.h"
#include "sign_dialog.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "store/open_store.h"
#include "valves_dialog.h"
#include "workspace/audit_hook.h"
#include "workspace/commands.h"

// The resources live in a static library; their registration must be pulled in.
static void InitResources() { Q_INIT_RESOURCE(resources); }

namespace marvane {

namespace {

// The property of a status text's label that holds its whole text.
constexpr const char* kWholeText = "wholeText";

// Both conversions take the narrow path text as UTF-8, which is what Qt's std::string functions
// read and write.
QString PathText(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }
std::filesystem::path PathOf(const QString& s) { return std::filesystem::path(s.toStdString()); }

// Letters need no case of their own, because Qt's letter keys have the same codes as the capitals:
// for 'S' (83) the offset from 'A' (65) is 18, and Key_A plus 18 is Key_S. Function keys have
// quite different codes in Qt, so a new one in the accelerator table needs a case here.
QKeySequence KeyOf(std::uint16_t vk) {
  switch (vk) {
    case VK_ESCAPE:
      return QKeySequence(Qt::Key_Escape);
    case VK_F1:
      return QKeySequence(Qt::Key_F1);
    case VK_F2:
      return QKeySequence(Qt::Key_F2);
    case VK_F3:
      return QKeySequence(Qt::Key_F3);
    case VK_F5:
      return QKeySequence(Qt::Key_F5);
    default:
      return QKeySequence(static_cast<int>(Qt::Key_A) + (vk - 'A'));
  }
}

}  // namespace

// The result counts from 1, as FileDialogRequest::typeIndex does. Both sides are simplified before
// comparing, so "Data   files" matches "Data files"; of two descriptions that become equal this
// way the first wins.
int FileTypeIndex(const QStringList& descriptions, const QString& selected) {
  // The dialog gives its filters back with runs of blanks made single.
  for (qsizetype i = 0; i < descriptions.size(); ++i)
    if (descriptions[i].simplified() == selected.simplified()) return static_cast<int>(i) + 1;
  // An unknown or empty filter text counts as the first type, so callers can use the result as an
  // index without a test.
  return 1;
}

MeasureWindow::MeasureWindow(const std::filesystem::path& startDirectory, std::unique_ptr<DeviceLibrary> device,
                             QWidget* parent, const std::string& storeUrl, const std::string& driverFile)
    : QMainWindow(parent),
      device_(std::make_unique<DeviceLink>(device ? std::move(device) : DefaultMeasuringSystem(startDirectory), this)),
      // The store is opened on its thread when the results window first asks, with the
      // configuration as it stands then; answers come back on the window's thread.
      store_(std::make_unique<StoreThread>([storeUrl] { return OpenConfiguredStore(storeUrl, SystemStoreClock()); },
                                           [receiver = QPointer<QObject>(this)](std::function<void()> answer) {
                                             if (!receiver) return;
                                             QMetaObject::invokeMethod(receiver.data(), std::move(answer),
                                                                       Qt::QueuedConnection);
                                           })),
      // Finished sequences and calibrations go through the queue in the state folder to
      // the store on the courier's thread; each record sent is in the audit trail.
      courier_(std::make_unique<StoreCourier>(
          StoreQueuePath(UserStateFolder()), [storeUrl] { return OpenConfiguredStore(storeUrl, SystemStoreClock()); },
          UserAuditSender())),
      controller_(WindowPorts{*this, *this, *this, *this, *this, *this, *this, *this}, startDirectory,
                  device_->device(), *device_, MonotonicClock(), DefaultStateFolder(), *store_) {
  InitResources();
  setWindowTitle(kProgramName);
  setWindowIcon(QIcon(":/icons/ICON_1.xpm"));
  client_ = new ClientArea(*this);
  setCentralWidget(client_);
  surface_ = QImage(1, 1, QImage::Format_RGB32);
  canvas_ = std::make_unique<QtCanvas>(surface_, 1);
  // Once a second, outside every tick: a driver that does not answer is told, and a
  // printout's words leave the status field after their while.
  auto* secondTimer = new QTimer(this);
  connect(secondTimer, &QTimer::timeout, this, [this] {
    controller_.CheckDevice();
    controller_.CheckStatus();
  });
  secondTimer->start(1000);
  BuildMenu();
  BuildControls();
  loadResult_ = controller_.Construct();
  controller_.SetStore(courier_.get(), driverFile, SystemStoreClock());
  BuildAccelerators();
  AddDialogs();
  resize(900, 620);
}

MeasureWindow::~MeasureWindow() {
  // The sequence window shows the controller's sequence: it goes before the controller.
  delete findChild<SequenceWindowDialog*>("SEQUENCE_WINDOW", Qt::FindDirectChildrenOnly);
  // No reading comes back once the window is going; the library ends on its own thread.
  device_->StopTicks();
  device_->Shutdown();
  // No answer of the store comes once the window is going; a store that hangs is let go.
  store_->Shutdown();
}

void MeasureWindow::SetAuditTrail(std::unique_ptr<AuditTrail> trail) {
  controller_.SetAuditTrail(trail.get());
  audit_ = std::move(trail);
}

void MeasureWindow::TellAuditProblem(const std::string& message) {
  QMetaObject::invokeMethod(
      this, [this, message] { MessageBox(message, kProgramName, MB_OK | MB_ICONEXCLAMATION); }, Qt::QueuedConnection);
}

// Kept apart from the constructor so that main can deal with a failed load and show the window
// first.
void MeasureWindow::SetUp() {
  controller_.SetUp();
  controller_.CheckDeviceSettings();
  controller_.OfferRecovery();
}

// Each entry with a command gets an action stored in actions_ under its number, through which the
// later check, rename, insert and remove calls find it.
void MeasureWindow::BuildMenu() {
  menuBar()->setObjectName("MENU_1");
  for (const MenuPopup& popup : MainMenu()) {
    QMenu* menu = menuBar()->addMenu(popup.text);
    // The popup is recognised by its text, so a change of that text in the menu table must be made
    // here too; InsertMenuItem puts its items into this menu.
    if (std::string_view(popup.text) == "Methods") methodsMenu_ = menu;
    for (const MenuItem& item : popup.items) {
      // Number 0 marks a separator and is therefore not available as a command.
      if (item.command == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(item.text);
      action->setData(item.command);
      if (item.command == CM_STOP_IF_MAX_TIME || item.command == CM_USING_VALVES ||
          (item.command >= CM_METHOD_FIRST && item.command <= CM_METHOD_LAST))
        action->setCheckable(true);
      const int command = item.command;
      // Qt has already flipped a checkable action when triggered arrives, so flipping it again
      // restores the old mark. An unchecked item thus reaches Command unchecked, and the mark
      // changes only if CheckMenuItem is called. Setting the mark from code does not emit
      // triggered, so nothing loops.
      connect(action, &QAction::triggered, this, [this, command, action] {
        // Check marks follow the program's state, not the click.
        if (action->isCheckable()) action->setChecked(!action->isChecked());
        controller_.Command(command);
      });
      actions_.insert(item.command, action);
    }
  }
}

// Positions come straight from the table and are relative to the client area, which is the parent
// of every control.
void MeasureWindow::BuildControls() {
  for (const ToolbarControl& c : ToolbarControls()) {
    QWidget* w = nullptr;
    switch (c.kind) {
      case ToolbarControl::Frame: {
        auto* frame = new QFrame(client_);
        frame->setFrameShape(QFrame::Box);
        frame->setLineWidth(1);
        frame->setStyleSheet("QFrame { border: 1px solid black; background: transparent; }");
        // Lets clicks inside the frame's rectangle reach what lies under it.
        frame->setAttribute(Qt::WA_TransparentForMouseEvents);
        w = frame;
        break;
      }
      case ToolbarControl::Text: {
        auto* label = new QLabel(client_);
        label->setObjectName(QString("text%1").arg(c.id));
        w = label;
        break;
      }
      case ToolbarControl::Button: {
        auto* button = new QPushButton(c.text, client_);
        // The window is no dialog: Alt with a letter opens the menus, and the plain
        // letter keys of the accelerator table run the buttons' commands.
        button->setShortcut(QKeySequence());
        button->setAutoDefault(false);
        // The button can be reached with Tab, but a click on it leaves the keyboard focus where it
        // was.
        button->setFocusPolicy(Qt::TabFocus);
        const int id = c.id;
        connect(button, &QPushButton::clicked, this, [this, id] { controller_.Command(id); });
        w = button;
        break;
      }
      case ToolbarControl::CheckBox: {
        auto* box = new QCheckBox(c.text, client_);
        // An ampersand in the text would give the box an Alt shortcut of its own; it is cleared
        // for the same reason as on the buttons.
        box->setShortcut(QKeySequence());
        box->setFocusPolicy(Qt::TabFocus);
        const int id = c.id;
        // The box shows the valve state the program sets, not the click itself.
        connect(box, &QCheckBox::clicked, this, [this, id, box](bool checked) {
          // The argument is the state after the click, so its opposite is the state before. The
          // change is undone before the command runs, so that a SetCheckBox call made by the
          // command has the last word.
          box->setChecked(!checked);
          controller_.Command(id);
        });
        w = box;
        break;
      }
    }
    // Every kind in the table needs a case above that sets w, as the pointer is used here without
    // a test.
    w->setGeometry(c.x, c.y, c.w, c.h);
    // Id -1 keeps a control out of the map, for those the program does not address later.
    if (c.id != -1) controls_.insert(c.id, w);
  }
}

void MeasureWindow::BuildAccelerators() {
  // Plain keys act as commands wherever the focus is in the window, without a modifier.
  for (const Accelerator& a : MainAccelerators()) {
    auto* shortcut = new QShortcut(KeyOf(a.virtualKey), this);
    shortcut->setContext(Qt::WindowShortcut);
    // A key held down gives one command, not a series at the keyboard's repeat rate.
    shortcut->setAutoRepeat(false);
    const int command = a.command;
    connect(shortcut, &QShortcut::activated, this, [this, command] { controller_.Command(command); });
  }
}

// Null for a command without a menu item; the callers test for it and then do nothing.
QAction* MeasureWindow::menuAction(int command) const { return actions_.value(command, nullptr); }

// A hook, when set, answers in place of the box, so no window opens.
int MeasureWindow::MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) {
  if (boxHook_) return boxHook_(text, caption, style);
  return ShowMessageBox(this, text, caption, style);
}

void MeasureWindow::SetControlText(int id, const std::string& text) {
  auto* label = qobject_cast<QLabel*>(control(id));
  if (!label) return;
  // A text wider than its field ends in an ellipsis there and shows whole as the tooltip;
  // the field keeps the whole text for ControlText.
  const QString whole = QtText(text);
  const QString shown = label->fontMetrics().elidedText(whole, Qt::ElideRight, label->width());
  label->setText(shown);
  label->setToolTip(shown == whole ? QString() : whole);
  label->setProperty(kWholeText, whole);
}

std::string MeasureWindow::ControlText(int id) const {
  if (auto* label = qobject_cast<QLabel*>(control(id))) return CoreText(label->property(kWholeText).toString());
  return {};
}

// setChecked does not emit clicked, so showing a state here does not run the box's command again.
void MeasureWindow::SetCheckBox(int id, bool checked) {
  if (auto* box = qobject_cast<QCheckBox*>(control(id))) box->setChecked(checked);
}

void MeasureWindow::SetCaption(const std::string& caption) { setWindowTitle(QtText(caption)); }
std::string MeasureWindow::Caption() const { return CoreText(windowTitle()); }

void MeasureWindow::CheckMenuItem(int command, bool checked) {
  if (QAction* a = menuAction(command)) a->setChecked(checked);
}

// Does nothing when the item to insert before is missing or the command already has an item. New
// items land directly before that item, so inserting A and then B before X gives A, B, X. The new
// action behaves like those of BuildMenu, including the mark that is flipped back, and
// beforeCommand should name an item of the Methods menu.
void MeasureWindow::InsertMenuItem(int beforeCommand, int command, const std::string& text) {
  QAction* before = menuAction(beforeCommand);
  if (!before || actions_.contains(command)) return;
  auto* action = new QAction(QtText(text), methodsMenu_);
  action->setData(command);
  action->setCheckable(true);
  connect(action, &QAction::triggered, this, [this, command, action] {
    action->setChecked(!action->isChecked());
    controller_.Command(command);
  });
  methodsMenu_->insertAction(before, action);
  actions_.insert(command, action);
}

void MeasureWindow::SetMenuItemText(int command, const std::string& text) {
  if (QAction* a = menuAction(command)) a->setText(QtText(text));
}

void MeasureWindow::RemoveMenuItem(int command) {
  // The entry leaves the map before the action is deleted, so no later lookup meets a dead pointer
  // and the same number can be inserted again. Deleting the action also takes it out of the menu.
  if (QAction* a = actions_.take(command)) {
    a->setParent(nullptr);
    delete a;
  }
}

// The reference holds until the next ClientResized, which replaces the canvas; it should be
// fetched anew for each drawing.
Canvas& MeasureWindow::Surface() { return *canvas_; }

// Only asks for a repaint: the screen changes when the event loop gets to it, and several calls in
// between may be merged into one paint.
void MeasureWindow::ShowSurface() { client_->update(); }

// The callback holds this window, which is why both the destructor and DestroyWindow stop the
// ticks.
void MeasureWindow::StartTimer(double originMs, int intervalMs) {
  device_->StartTicks(originMs, intervalMs, [this](const TimerTick& tick) { controller_.OnTimer(tick); });
}

void MeasureWindow::KillTimer() { device_->StopTicks(); }

std::optional<FileChoice> MeasureWindow::GetOpenFileName(FileDialogRequest& request) {
  return fileHook_ ? fileHook_(request, false) : RunFileDialog(request, false);
}

std::optional<FileChoice> MeasureWindow::GetSaveFileName(FileDialogRequest& request) {
  return fileHook_ ? fileHook_(request, true) : RunFileDialog(request, true);
}

namespace {

// Qt's own save dialog stays open without a word when the name typed is longer than the
// system takes; this one says so through the program's message box and stays open.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, std::function<void(const std::string&)> tell)
      : QFileDialog(parent), tell_(std::move(tell)) {}
  // Returning without calling the base class is what keeps the dialog open. The length is tested
  // before the base class runs, so before its question about overwriting an existing file. Opening
  // a file skips the test.
  void accept() override {
    const QStringList files = selectedFiles();
    if (acceptMode() == AcceptSave && !files.isEmpty()) {
      if (const std::optional<std::string> tooLong = FileNameTooLong(PathOf(files.first()))) {
        tell_(*tooLong);
        return;
      }
    }
    QFileDialog::accept();
  }

 private:
  std::function<void(const std::string&)> tell_;
};

}  // namespace

// The type index counts from 1 on the way in and out, and request.types must hold at least one
// type.
std::optional<FileChoice> MeasureWindow::RunFileDialog(FileDialogRequest& request, bool save) {
  FileDialog dialog(this,
                    [this](const std::string& text) { MessageBox(text, kProgramName, MB_OK | MB_ICONEXCLAMATION); });
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const FileType& t : request.types) filters << QtText(t.description);
  dialog.setNameFilters(filters);
  // A file typed without an extension gets the extension of the type selected.
  auto suffixFor = [&](int typeIndex) {
    // A pattern "*.abc" gives "abc", so a typed "run1" becomes "run1.abc". A pattern that does not
    // begin with "*." falls back on the request's default extension.
    const QString pattern = QtText(request.types[static_cast<std::size_t>(typeIndex - 1)].pattern);
    return pattern.startsWith("*.") ? pattern.mid(2) : QtText(request.defaultExtension);
  };
  // Brings an index outside the list to its nearest end: with three types, 0 becomes 1 and 5
  // becomes 3, which is filters[2].
  const int index = std::clamp(request.typeIndex, 1, static_cast<int>(filters.size()));
  // The dialog keeps its filters with runs of blanks made single, and selects by that text.
  dialog.selectNameFilter(filters[index - 1].simplified());
  dialog.setDefaultSuffix(suffixFor(index));
  if (!request.directory.empty()) dialog.setDirectory(PathText(request.directory));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // A change of type in the open dialog changes the extension added to a bare name. The references
  // captured here stay valid because the dialog, and with it the connection, ends inside this
  // function.
  connect(&dialog, &QFileDialog::filterSelected, &dialog,
          [&](const QString& filter) { dialog.setDefaultSuffix(suffixFor(FileTypeIndex(filters, filter))); });
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // Written back after Cancel as well, so the caller learns the type last selected even when no
  // file was chosen.
  request.typeIndex = FileTypeIndex(filters, dialog.selectedNameFilter());
  if (!accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return FileChoice{PathOf(dialog.selectedFiles().first()), request.typeIndex};
}

void MeasureWindow::AddDialogs() {
  AddDialog(dialogs::kGraphSetup, [](QWidget* parent, GraphSetupFields& fields) {
    GraphSetupDialog dialog(fields.style, parent);
    return dialog.exec() == QDialog::Accepted;
  });
  AddDialog(dialogs::kValves, [](QWidget* parent, ValvesFields& valves) {
    return RunValvesDialog(parent, valves.program, valves.valves);
  });
  const auto textDialog = [](std::optional<std::string> (*run)(QWidget*, const std::string&)) {
    return [run](QWidget* parent, MethodTextFields& fields) {
      const std::optional<std::string> typed = run(parent, fields.text);
      if (typed) fields.text = *typed;
      return typed.has_value();
    };
  };
  AddDialog(dialogs::kMethodInsert, textDialog(RunInsertMethodDialog));
  AddDialog(dialogs::kMethodDelete, textDialog(RunDeleteMethodDialog));
  AddDialog(dialogs::kReport, [this](QWidget* parent, ReportFields& report) {
    return RunReportDialog(parent, report.inputs, ReportServices{report.print, [this](const std::string& section) {
                                                                   ShowHelpSection(section);
                                                                 }});
  });
  AddDialog(dialogs::kPageSetup,
            [](QWidget* parent, PageSetupFields& fields) { return RunPageSetup(parent, fields.display); });
  AddDialog(dialogs::kPrintGraph, [](QWidget* parent, PrintGraphFields& print) {
    PrintGraphPage(parent, print.setup, print.host, print.page);
    return true;
  });
  AddDialog(dialogs::kPrintReport, [](QWidget* parent, PrintReportFields& print) {
    PrintReportText(parent, print.report, print.status);
    return true;
  });
  AddDialog(dialogs::kPrintText, [](QWidget* parent, PrintTextFields& print) {
    PrintTextDocument(parent, print.title, print.text, print.display, print.status);
    return true;
  });
  AddDialog(dialogs::kPrintDocument, [](QWidget* parent, PrintDocumentFields& print) {
    PrintPageDocument(parent, print.title, print.document, print.display, print.status);
    return true;
  });
  AddDialog(dialogs::kModules, RunModuleInfoDialog);
  AddDialog(dialogs::kDeviceSettings, RunDeviceSettingsDialog);
  const auto addParameterDialog = [this](auto key) {
    AddDialog(key, [dialog = key.dialog](QWidget* parent, TextDialogFields& fields) {
      return RunParameterDialog(parent, DialogResource(dialog), fields);
    });
  };
  addParameterDialog(dialogs::kParameters);
  addParameterDialog(dialogs::kShift);
  addParameterDialog(dialogs::kTimeAxis);
  addParameterDialog(dialogs::kPotentialAxis);
  addParameterDialog(dialogs::kDamping);
  addParameterDialog(dialogs::kPeriod);
  addParameterDialog(dialogs::kDescription);
  // The sequence window stays open beside the main window: shown, not run.
  AddDialog(dialogs::kSequenceWindow, [](QWidget* parent, SequenceWindowFields& fields) {
    ShowSequenceWindow(parent, fields.window);
    return true;
  });
  AddDialog(dialogs::kCalibrationWindow, [](QWidget* parent, CalibrationWindowFields& fields) {
    RunCalibrationWindowDialog(parent, fields.window);
    return true;
  });
  AddDialog(dialogs::kResultsWindow, [](QWidget* parent, ResultsWindowFields& fields) {
    RunResultsWindowDialog(parent, fields.window);
    return true;
  });
  AddDialog(dialogs::kCalibrationEntry, [this](QWidget* parent, CalibrationEntryFields& fields) {
    return RunCalibrationEntryDialog(parent, fields, *this);
  });
  AddDialog(dialogs::kAuditReason, RunAuditReasonDialog);
  AddDialog(dialogs::kCalibrationSettings, [this](QWidget* parent, CalibrationSettingsFields& fields) {
    return RunCalibrationSettingsDialog(parent, fields, *this);
  });
  AddDialog(dialogs::kSign, RunSignDialog);
  AddDialog(dialogs::kAbout, [](QWidget* parent, DialogFields&) {
    AboutDialog dialog(parent);
    dialog.exec();
    return true;
  });
}

bool MeasureWindow::RunDialog(Dialog dialog, DialogFields& fields) {
  // The hook may decline by returning nothing, and then the real dialog runs; an answer of false
  // still counts as an answer.
  if (dialogHook_)
    if (const std::optional<bool> answer = dialogHook_(dialog, fields)) return *answer;
  const DialogRunner& run = dialogs_[static_cast<std::size_t>(dialog)];
  // A dialog without a runner gives the same answer as a cancelled one.
  if (!run) return false;
  // A dialog asked for from within another (the report's Print, the calibration entry)
  // opens over that one and is owned by it; otherwise the window owns it.
  QWidget* owner = QApplication::activeModalWidget();
  return run(owner ? owner : this, fields);
}

void MeasureWindow::ShowHelpIndex() { ShowHelpSection({}); }

void MeasureWindow::ShowHelpSection(const std::string& section) {
  // Over a modal dialog (the Report dialog's Help) the help window belongs to that
  // dialog, so that it can be read and scrolled while the dialog is open; it goes with it.
  QWidget* owner = QApplication::activeModalWidget();
  if (!owner) owner = this;
  // A help window with another owner is dropped and a new one made, for instance when help was
  // opened from the main window and is then asked for in the Report dialog, whose modality would
  // block the old window.
  if (help_ && help_->parentWidget() != owner) {
    help_->deleteLater();
    help_ = nullptr;
  }
  if (!help_) help_ = new HelpWindow(owner);
  help_->ShowSection(QString::fromStdString(section));
}

// Qt keeps override cursors on a stack, so each call with true needs one with false: after two
// with true and one with false the wait cursor is still shown.
void MeasureWindow::SetWaitCursor(bool on) {
  if (on)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

void MeasureWindow::DestroyWindow() {
  destroyed_ = true;
  // Has to be set before close(), which calls closeEvent at once; with the flag set the event is
  // accepted without running controller_.Close.
  closingByProgram_ = true;
  device_->StopTicks();
  if (help_) help_->close();
  close();
}

void MeasureWindow::ClientResized() {
  const QSize size = client_->SurfaceSize();
  const double scale = client_->SurfaceScale();
  // The client area's background is the system's window colour, as the axis labels' is.
  surface_ = ScreenImage(*client_, client_->size(), palette().color(QPalette::Base));
  canvas_ = std::make_unique<QtCanvas>(surface_, scale);
  // The controls stay where Qt lays them out; the graph's fixed distances grow with them.
  controller_.OnSize(size.width(), size.height(), scale);
  // The paint that follows a size change redraws the whole graph.
  controller_.OnPaint();
}

void MeasureWindow::closeEvent(QCloseEvent* event) {
  if (closingByProgram_) {
    event->accept();
    return;
  }
  // The close box runs the close routine; it may keep the window open.
  if (controller_.Close())
    event->accept();
  else
    event->ignore();
}

// The event comes on losing activation too, which isActiveWindow filters out. A mouse button still
// held down at this moment is taken as a click into the window; switching by keyboard passes
// false.
void MeasureWindow::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Activation by a click into the window repaints the graph.
    const bool byClick = QApplication::mouseButtons() != Qt::NoButton;
    controller_.OnActivate(byClick);
  }
}

}  // namespace marvane
