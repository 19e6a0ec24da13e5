#pragma once
// The main window: menu, toolbar and status controls, and the client area that shows
// the graph surface. All logic lives in MeasureController; this class implements the
// ports the logic talks through, forwards menu items, keys, buttons, mouse and window
// events to it and carries out what it asks.

#include <QImage>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "app/measure_controller.h"
#include "device_link.h"
#include "help_window.h"
#include "qt_canvas.h"
#include "results_window/store_thread.h"
#include "store_link/store_courier.h"
#include "workspace/ports.h"

class QAction;
class QMenu;
class QLabel;
class QAbstractButton;
class QTimer;

namespace marvane {

class ClientArea;

// The 1-based index of the file type a file dialog reports as selected.
int FileTypeIndex(const QStringList& descriptions, const QString& selected);

// Runs one modal dialog over its fields; true for OK.
using DialogRunner = std::function<bool(QWidget* parent, DialogFields& fields)>;

class MeasureWindow : public QMainWindow,
                      public StatusPort,
                      public MenuPort,
                      public SurfacePort,
                      public TimerPort,
                      public FileDialogPort,
                      public MessageBoxService,
                      public DialogService,
                      public ShellPort {
  Q_OBJECT

 public:
  // device: the measuring system; without one, the simulated line in startDirectory.
  // storeUrl: the results store named by --store; empty for the one marvane.conf names.
  // driverFile: the device library's file, as the store records the instrument (empty for
  // the simulation).
  explicit MeasureWindow(const std::filesystem::path& startDirectory, std::unique_ptr<DeviceLibrary> device = nullptr,
                         QWidget* parent = nullptr, const std::string& storeUrl = {},
                         const std::string& driverFile = {});
  ~MeasureWindow() override;

  MeasureController& controller() { return controller_; }
  // The audit trail every part records into; the window keeps it until after the logic
  // has gone.
  void SetAuditTrail(std::unique_ptr<AuditTrail> trail);
  // What the audit trail could not do, told in a message box on the window's thread; any
  // thread may call it.
  void TellAuditProblem(const std::string& message);
  StoreThread& store() { return *store_; }
  // The constructor's load result; the program ends when it failed.
  const LoadResult& loadResult() const { return loadResult_; }
  // Runs the set-up; call once the window is shown.
  void SetUp();

  // Hooks that replace the interactive parts, for tests.
  using BoxHook = std::function<int(const std::string& text, const std::string& caption, std::uint16_t style)>;
  using FileHook = std::function<std::optional<FileChoice>(FileDialogRequest& request, bool save)>;
  // A dialog hook answers for the dialogs it knows and returns nothing for the others,
  // which then run as they are.
  using DialogHook = std::function<std::optional<bool>(Dialog dialog, DialogFields& fields)>;
  void setBoxHook(BoxHook hook) { boxHook_ = std::move(hook); }
  void setFileHook(FileHook hook) { fileHook_ = std::move(hook); }
  void setDialogHook(DialogHook hook) { dialogHook_ = std::move(hook); }

  // True when the dialog has a runner; every dialog of the table has one.
  bool HasDialog(Dialog dialog) const { return static_cast<bool>(dialogs_[static_cast<std::size_t>(dialog)]); }

  // For tests and the window itself.
  QAction* menuAction(int command) const;
  QMenu* methodsMenu() const { return methodsMenu_; }
  QWidget* control(int id) const { return controls_.value(id, nullptr); }
  // The graph surface, in the screen's pixels (ClientArea::SurfaceSize).
  const QImage& surfaceImage() const { return surface_; }
  ClientArea* clientArea() const { return client_; }
  HelpWindow* helpWindow() const { return help_; }
  bool isDestroyed() const { return destroyed_; }

  // The ports.
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override;
  void SetControlText(int id, const std::string& text) override;
  std::string ControlText(int id) const override;
  void SetCheckBox(int id, bool checked) override;
  void SetCaption(const std::string& caption) override;
  std::string Caption() const override;
  void CheckMenuItem(int command, bool checked) override;
  void InsertMenuItem(int beforeCommand, int command, const std::string& text) override;
  void SetMenuItemText(int command, const std::string& text) override;
  void RemoveMenuItem(int command) override;
  Canvas& Surface() override;
  void ShowSurface() override;
  void StartTimer(double originMs, int intervalMs) override;
  void KillTimer() override;
  std::optional<FileChoice> GetOpenFileName(FileDialogRequest& request) override;
  std::optional<FileChoice> GetSaveFileName(FileDialogRequest& request) override;
  bool RunDialog(Dialog dialog, DialogFields& fields) override;
  void ShowHelpIndex() override;
  // The help document at the section of that anchor (the index for none).
  void ShowHelpSection(const std::string& section);
  void SetWaitCursor(bool on) override;
  void DestroyWindow() override;

  // Called by the client area when its size or pixel ratio changes: a new surface of
  // the client area's surface size, and the graph laid out and drawn on it.
  void ClientResized();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildMenu();
  void BuildControls();
  void BuildAccelerators();
  void AddDialogs();
  // The runner of one dialog, over the record its key names.
  template <class Fields>
  void AddDialog(DialogKey<Fields> key, std::type_identity_t<std::function<bool(QWidget*, Fields&)>> run) {
    dialogs_[static_cast<std::size_t>(key.dialog)] = [run = std::move(run)](QWidget* parent, DialogFields& fields) {
      // The logic asks through the key, which names the record, so the cast holds.
      return run(parent, dynamic_cast<Fields&>(fields));
    };
  }
  std::optional<FileChoice> RunFileDialog(FileDialogRequest& request, bool save);

  std::unique_ptr<DeviceLink> device_;     // before the controller, which uses it
  std::unique_ptr<AuditTrail> audit_;      // likewise
  std::unique_ptr<StoreThread> store_;     // likewise
  std::unique_ptr<StoreCourier> courier_;  // likewise: finished results on their way
  MeasureController controller_;
  LoadResult loadResult_;
  ClientArea* client_ = nullptr;
  QImage surface_;
  std::unique_ptr<QtCanvas> canvas_;
  QMap<int, QAction*> actions_;
  QMap<int, QWidget*> controls_;
  QMenu* methodsMenu_ = nullptr;
  QPointer<HelpWindow> help_;
  BoxHook boxHook_;
  FileHook fileHook_;
  DialogHook dialogHook_;
  std::array<DialogRunner, kDialogCount> dialogs_;
  bool destroyed_ = false;
  bool closingByProgram_ = false;
};

}  // namespace marvane
