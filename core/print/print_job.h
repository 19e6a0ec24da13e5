#pragma once
// Print jobs: the printing service of the platform behind small ports, the print
// dialog's remembered state (PrintSetup) and PrintJob, the job of the report printout on
// the default printer with its abort dialog and error messages.
//
// A job's status follows the printing escapes of the platform the program was written
// for: 0 or more is fine, a negative value is one of the SP_ codes, and once it is
// negative no further escape is sent for that job.
//
// How the report printout runs a job:
//
//   PrintJob job(printers, host);            reads the default printer
//   if (!job.BeginDocument("FIA report"))    no printer: the operator was told
//     return;
//   PageCanvas* page = job.page();           nullptr when the document did not start
//   ...draw, calling job.AbortProcedure() between steps; stop when it says false...
//   job.EndPage();                           reports a failed or cancelled job
//   job.EndDocument();                       releases the output, closes the dialog

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "print/page_canvas.h"

namespace marvane {

// Results of the printing escapes.
inline constexpr std::int16_t SP_ERROR = -1;
inline constexpr std::int16_t SP_APPABORT = -2;
inline constexpr std::int16_t SP_USERABORT = -3;
inline constexpr std::int16_t SP_OUTOFDISK = -4;
inline constexpr std::int16_t SP_OUTOFMEMORY = -5;

// The message for a negative job status.
const char* JobStatusMessage(std::int16_t status);

// The status field's words for a job handed to the printer: "  Printed 1 page on PDF",
// "  Printed 3 pages on PDF" ("  Printed 1 page" for a printer without a name).
std::string PrintedStatusText(std::size_t pages, const std::string& printer);

// The status of a spool that failed, from the free space where it was spooled: out of
// disk when less than kSpoolReserve bytes are left, a general error otherwise.
inline constexpr std::uintmax_t kSpoolReserve = std::uintmax_t{1} << 20;
std::int16_t SpoolFailureStatus(std::optional<std::uintmax_t> freeBytes);

// Message boxes of printing: caption, stop icon and style as the platform numbers them.
inline constexpr const char* kPrintErrorCaption = "Error";
inline constexpr std::uint16_t kPrintErrorStyle = 0x10;  // stop icon, OK button
inline constexpr const char* kNoPrinterText =
    "No printer is set up. Install a printer and make it the default printer of the system.";

// The message boxes printing shows. The signature is that of the window's message boxes.
class PrintMessageBox {
 public:
  virtual ~PrintMessageBox() = default;
  virtual int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) = 0;
};

// A printer as the profile of the platform named it: name, driver and output port.
// Here the name is the system's printer name; driver and port stay empty.
struct PrinterName {
  std::string name;
  std::string driver;
  std::string port;
  friend bool operator==(const PrinterName&, const PrinterName&) = default;
};

// The output to one printer and the one document on it (a printer device context of the
// platform the program was written for).
// Destroying it releases everything it holds; a document still running is abandoned.
class PrinterOutput {
 public:
  virtual ~PrinterOutput() = default;
  // Starts the document (STARTDOC): positive when it has begun, else an SP_ code.
  virtual std::int16_t StartDocument(const std::string& title) = 0;
  // The page to draw on, from the start of the document to its end; after EndPage it is
  // the next page. nullptr outside a document.
  virtual PageCanvas* Page() = 0;
  // Ends the page (NEWFRAME): 0 or more, or an SP_ code.
  virtual std::int16_t EndPage() = 0;
  // Ends the document and hands it to the printer (ENDDOC): 0 or more, or an SP_ code.
  virtual std::int16_t EndDocument() = 0;
  // Cancels the document: nothing of it is printed.
  virtual void Abort() = 0;
};

// What the print dialog remembers between calls for as long as the program runs: the
// print range chosen, and the printer and printer setup chosen last, which the next call
// offers again. Until a printer has been chosen the system's default printer is offered.
struct PrintSetup {
  bool selection = false;  // the print range Selection was chosen: the curve alone
  bool chosen = false;     // a printer has been chosen in the dialog
  PrinterName printer;
  // The printer setup chosen with it. Paper sizes in points; 0 for the printer's own.
  std::string paperName;
  double paperWidth = 0, paperHeight = 0;
  bool landscape = false;
  int copies = 1;
  bool collate = true;
  int duplex = 0;  // the platform's duplex mode number
  bool grayscale = false;

  friend bool operator==(const PrintSetup&, const PrintSetup&) = default;
};

// The printing service of the platform.
class PrinterService {
 public:
  virtual ~PrinterService() = default;
  // Whether any printer is set up at all.
  virtual bool AnyPrinter() = 0;
  // The system's default printer; an empty name when there is none.
  virtual PrinterName DefaultPrinter() = 0;
  // The output to a printer (CreateDC); nullptr when it cannot be made.
  virtual std::unique_ptr<PrinterOutput> OpenOutput(const PrinterName& printer) = 0;
  // The print dialog with setup: on OK the chosen printer's output, and setup holds the
  // choice (printer, printer setup, the print range); nullptr for Cancel.
  virtual std::unique_ptr<PrinterOutput> PrintDialog(PrintSetup& setup) = 0;
};

class PrintJob;

// What a job needs from the windows around it.
class PrintJobHost : public PrintMessageBox {
 public:
  // The modeless abort dialog: "Report printing", "Printing in progress..." and Cancel.
  // Every command that reaches it (Cancel, Enter, Esc) calls job.UserAbort(); it stays
  // open until CloseAbortDialog.
  virtual void ShowAbortDialog(PrintJob& job) = 0;
  virtual void CloseAbortDialog() = 0;
  // Handles the messages waiting for any window of the program, then returns.
  virtual void DispatchPendingMessages() = 0;
  // The status field of the main window: what a finished job printed (PrintedStatusText).
  virtual void SetStatusText(const std::string& text) = 0;
};

class PrintJob {
 public:
  // Takes the default printer's names.
  PrintJob(PrinterService& printers, PrintJobHost& host);
  // Releases the output and closes the abort dialog if EndDocument has not.
  ~PrintJob();
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;

  // Status 0, the output of the default printer, the abort dialog, then the start of
  // the document with title. Without a default printer, or when its output cannot be
  // made, the operator is told that no printer is set up and false is returned; the job
  // then has nothing more to do.
  bool BeginDocument(const std::string& title);
  // The page to draw on; nullptr when the document did not start.
  PageCanvas* page();
  // Lets the program's windows work while the page is made: handles waiting messages
  // unless the operator has cancelled. True to go on drawing, false once cancelled.
  bool AbortProcedure();
  // What the abort dialog does with every command it gets.
  void UserAbort() { userAbort_ = true; }
  bool userAbort() const { return userAbort_; }
  // Ends the page unless the job has failed; a cancelled job is aborted with status
  // SP_APPABORT. A negative status is then reported in a message box.
  void EndPage();
  // Ends the document unless the job has failed, and reports a failure of that end (the
  // spooler takes the document only here). Then releases the output, failed or not, and
  // closes the abort dialog.
  void EndDocument();

  std::int16_t jobStatus() const { return jobStatus_; }
  const std::string& printerName() const { return printer_.name; }
  const std::string& driverName() const { return printer_.driver; }
  const std::string& port() const { return printer_.port; }

  // True from BeginDocument to EndDocument of any job: one job runs at a time, and the
  // report dialog ignores Print and Close meanwhile.
  static bool Running();

 private:
  void Report();
  void Finish();

  PrinterService& printers_;
  PrintJobHost& host_;
  PrinterName printer_;
  std::unique_ptr<PrinterOutput> output_;
  std::int16_t jobStatus_ = 0;
  bool userAbort_ = false;
  bool dialogShown_ = false;
  bool running_ = false;
};

}  // namespace marvane
