#pragma once
// "Report": the peak table of the current series with its three parameters. The rules
// live in the core's ReportDialog; this class shows its controls and carries out what
// it asks. Close writes the parameters back; Esc and the close box do not.

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "report/report_dialog_logic.h"

namespace Ui {
class REPORT;
}

namespace marvane {

// What the dialog hands on to the program: printing the report page and the help index.
// An empty function leaves its button without effect.
struct ReportServices {
  std::function<void(const ReportPrintRequest&)> print;
  std::function<void(const std::string& section)> showHelp;
};

class QtReportDialog : public QDialog, public ReportDialogPort {
  Q_OBJECT

 public:
  QtReportDialog(ReportInputs& inputs, ReportServices services, QWidget* parent = nullptr);
  ~QtReportDialog() override;

  const ReportDialog& logic() const { return logic_; }

  // Close (id 1, also Enter outside the report box).
  void accept() override;
  void reject() override;

  // ReportDialogPort
  void SetEditText(int id, const std::string& text) override;
  void SetRadioChecked(int id, bool checked) override;
  void SetReportText(const std::string& text) override;
  std::string ReportText() const override;
  void SetWaitCursor(bool on) override;
  void PrintReport(const ReportPrintRequest& request) override;
  void ShowHelpSection(const std::string& section) override;
  bool PrintRunning() const override;

 private:
  std::unique_ptr<Ui::REPORT> ui_;
  ReportServices services_;
  ReportDialog logic_;
};

// Runs the dialog modally over parent with the window's series, method, axes and display
// settings; true when it ended with Close (and so wrote the parameters back). The caller
// repaints its graph afterwards either way.
bool RunReportDialog(QWidget* parent, ReportInputs& inputs, ReportServices services = {});

}  // namespace marvane
