// Marvane: measurement program for flow-injection analysis with a potentiometric detector.

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "application.h"
#include "command_line.h"
#include "drivers/loader/device_factory.h"
#include "measure_window.h"
#include "store/open_store.h"

namespace {

// For measuring the start-up time: with MARVANE_STARTUP_PROBE set, the program prints a
// line when the client area is painted for the first time and ends.
class FirstPaintProbe : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      done_ = true;
      QTimer::singleShot(0, [] {
        std::puts("first paint");
        std::fflush(stdout);
        QApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  // Before Qt looks for a display, so that --help and a wrong argument answer anywhere.
  const marvane::CommandLine commandLine = marvane::ParseCommandLine({argv + 1, argv + argc});
  if (commandLine.action != marvane::CommandLine::Action::Run)
    return marvane::PrintCommandLineAnswer(commandLine, marvane::DriverFolder());

  std::error_code ec;
  const std::filesystem::path launchFolder = std::filesystem::current_path(ec);
  if (commandLine.workingFolder) {
    const marvane::WorkingFolderResult entered = marvane::EnterWorkingFolder(launchFolder, *commandLine.workingFolder);
    if (!entered) {
      std::fprintf(stderr, "marvane: %s\n", entered.error.c_str());
      return 1;
    }
  }
  // A maker's driver named on the command line, taken from the folder the program was
  // started in (not the working folder). Empty: the simulated line.
  const std::optional<std::filesystem::path> deviceLibrary =
      commandLine.deviceLibrary ? std::optional(marvane::ResolveFrom(launchFolder, *commandLine.deviceLibrary))
                                : std::nullopt;

  // A store file named relative to the start folder, as the device library is.
  const std::string storeUrl = commandLine.store ? marvane::StoreUrlFrom(launchFolder, *commandLine.store) : "";

  QApplication app(argc, argv);
  marvane::ConfigureApplication();

  const std::filesystem::path startDirectory = std::filesystem::current_path(ec);

  std::string error;
  std::unique_ptr<marvane::DeviceLibrary> device = marvane::OpenMeasuringSystem(deviceLibrary, startDirectory, error);
  if (!device) {
    std::fprintf(stderr, "marvane: the device library %s could not be used: %s\n", deviceLibrary->c_str(),
                 error.c_str());
    QMessageBox::critical(nullptr, "Marvane",
                          QString::fromStdString("The device library " + deviceLibrary->string() +
                                                 " could not be used: " + error + "\n\nThe program ends."));
    return 1;
  }
  marvane::MeasureWindow window(startDirectory, std::move(device), nullptr, storeUrl,
                                deviceLibrary ? deviceLibrary->string() : std::string());
  // A damaged settings file: the operator may start with the defaults, the file kept
  // beside it under a new name. Otherwise no partial settings are used: the program ends
  // and the file stays as it is.
  if (window.loadResult().outcome == marvane::LoadOutcome::Failed && window.loadResult().damaged) {
    if (!window.controller().OfferDefaultSettings(window.loadResult())) return 1;
  } else if (window.loadResult().outcome == marvane::LoadOutcome::Failed) {
    QMessageBox::critical(
        nullptr, "Marvane",
        QString::fromStdString(window.loadResult().error) + "\n\nThe program ends; the file has not been changed.");
    return 1;
  }
  // The audit trail: what is changed and measured goes to the results store on a thread of
  // its own (the store opens only when an entry is sent); what cannot go is told once.
  window.SetAuditTrail(marvane::UserAuditTrail(
      storeUrl, true, [&window](const std::string& message) { window.TellAuditProblem(message); }));
  if (std::getenv("MARVANE_STARTUP_PROBE"))
    window.findChild<QWidget*>("clientArea")->installEventFilter(new FirstPaintProbe(&window));
  window.show();
  window.SetUp();
  return app.exec();
}
