// Marvane: measurement program for flow-injection analysis with a potentiometric detector.

#include <QApplication>
#include <QMessageBox>
#include <filesystem>

#include "measure_window.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("MERKON");
  QApplication::setApplicationDisplayName("Marvane");

  std::error_code ec;
  const std::filesystem::path startDirectory = std::filesystem::current_path(ec);

  marvane::MeasureWindow window(startDirectory);
  if (window.loadResult().outcome == marvane::LoadOutcome::Failed) {
    // No partial settings are used: the program ends and the file stays as it is.
    QMessageBox::critical(nullptr, "Marvane", QString::fromStdString(window.loadResult().error) +
                                                  "\n\nThe program ends; the file has not been changed.");
    return 1;
  }
  window.show();
  window.SetUp();
  return app.exec();
}
