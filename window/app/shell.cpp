/*
 * Serves the commands of the program as a whole, above all its orderly end. Close puts every
 * question first and starts to take things down after all have agreed, so a refusal leaves the
 * run, the points and the timer alone. The settings are compared with their file at that moment,
 * and Config write uses the same writing routine as the closing question.
 */
#include "app/shell.h"

#include "workspace/commands.h"

namespace marvane {

ShellPart::ShellPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops, DocumentPart& document)
    : ws_(ws), ports_(ports), ops_(ops), document_(document) {}

void ShellPart::Register(CommandTable& table) {
  table.Add(CM_CONFIG_WRITE, [this](int) { ConfigWrite(); });
  table.Add(CM_EXIT, [this](int) { Close(); });
  table.Add(CM_HELP_INDEX, [this](int) {
    ports_.shell.ShowHelpIndex();
    ops_.RepaintGraph();
  });
  table.Add(CM_ABOUT, [this](int) {
    DialogFields none;
    ports_.dialogs.Run(dialogs::kAbout, none);
    ops_.RepaintGraph();
  });
}

bool ShellPart::Close() {
  // A second call finds the work done and neither asks nor destroys again.
  if (closed_) return true;
  if (!document_.CanDiscard()) return false;
  if (alsoAsk_ && !alsoAsk_()) return false;
  if (!SettingsMayGo()) return false;
  // Stop comes before the document and the points are released, so that a run is told to end while
  // its data still exist.
  ops_.Command(CM_STOP);
  document_.LetGo();
  ws_.series.Clear();
  ports_.timer.KillTimer();
  // Set before the window is destroyed, so that a close call arriving during the destruction
  // returns at once.
  closed_ = true;
  ports_.shell.DestroyWindow();
  return true;
}

bool ShellPart::SettingsMayGo() {
  if (!SettingsDifferFromFile(ws_.startDirectory, ws_.settings)) return true;
  const int answer = ports_.boxes.MessageBox(
      "The settings (methods, options, graph and page set-up) differ from those in " +
          SettingsFilePath(ws_.startDirectory).string() + ".\n\nWrite them to the file before the program ends?",
      kProgramName, MB_YESNOCANCEL | MB_ICONEXCLAMATION);
  // No leaves the file as it is; an answer other than Yes or No, such as Cancel, falls through to
  // false and stops the closing.
  if (answer == IDNO) return true;
  // A write that fails keeps the program running, so that nothing is lost unasked.
  return answer == IDYES && WriteSettingsOrSay();
}

bool ShellPart::WriteSettingsOrSay() {
  const FileResult written = WriteSettings(ws_.startDirectory, ws_.settings);
  if (!written) {
    // The program keeps running with all its data; the old file stays whole.
    ports_.boxes.MessageBox(
        "The settings could not be written to " + SettingsFilePath(ws_.startDirectory).string() + ".\n" + written.error,
        kProgramName, MB_OK | MB_ICONEXCLAMATION);
  }
  return written.ok;
}

void ShellPart::ConfigWrite() {
  WriteSettingsOrSay();
  ops_.RepaintGraph();
}

}  // namespace marvane
