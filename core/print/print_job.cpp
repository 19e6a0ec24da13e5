#include "print/print_job.h"

namespace marvane {

namespace {

int runningJobs = 0;

}  // namespace

const char* JobStatusMessage(std::int16_t status) {
  switch (status) {
    case SP_ERROR:
      return "General Printer Error";
    case SP_OUTOFDISK:
      return "No disk space for spooling";
    case SP_OUTOFMEMORY:
      return "No memory space for spooling";
    case SP_USERABORT:
      return "Printing Terminated by User";
    default:
      return "Printing Halted";
  }
}

std::string PrintedStatusText(std::size_t pages, const std::string& printer) {
  std::string text = "  Printed " + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (!printer.empty()) text += " on " + printer;
  return text;
}

std::int16_t SpoolFailureStatus(std::optional<std::uintmax_t> freeBytes) {
  // An unknown amount of free space counts as a general error.
  return freeBytes && *freeBytes < kSpoolReserve ? SP_OUTOFDISK : SP_ERROR;
}

PrintJob::PrintJob(PrinterService& printers, PrintJobHost& host)
    : printers_(printers), host_(host), printer_(printers.DefaultPrinter()) {}

PrintJob::~PrintJob() { Finish(); }

bool PrintJob::Running() { return runningJobs > 0; }

bool PrintJob::BeginDocument(const std::string& title) {
  jobStatus_ = 0;
  if (!printer_.name.empty()) output_ = printers_.OpenOutput(printer_);
  if (!output_) {
    host_.MessageBox(kNoPrinterText, kPrintErrorCaption, kPrintErrorStyle);
    return false;
  }
  running_ = true;
  ++runningJobs;
  userAbort_ = false;
  host_.ShowAbortDialog(*this);
  dialogShown_ = true;
  jobStatus_ = output_->StartDocument(title);
  return true;
}

PageCanvas* PrintJob::page() { return output_ && jobStatus_ >= 0 ? output_->Page() : nullptr; }

bool PrintJob::AbortProcedure() {
  if (!userAbort_) host_.DispatchPendingMessages();
  // Read again because the messages just dispatched may include the operator's Cancel.
  return !userAbort_;
}

void PrintJob::EndPage() {
  if (!output_) return;
  if (jobStatus_ >= 0) {
    if (AbortProcedure()) {
      jobStatus_ = output_->EndPage();
    } else {
      output_->Abort();
      jobStatus_ = SP_APPABORT;
    }
  }
  if (jobStatus_ < 0) Report();
}

void PrintJob::EndDocument() {
  if (output_ && jobStatus_ >= 0) {
    jobStatus_ = output_->EndDocument();
    if (jobStatus_ < 0) Report();
  }
  Finish();
}

void PrintJob::Report() { host_.MessageBox(JobStatusMessage(jobStatus_), kPrintErrorCaption, kPrintErrorStyle); }

void PrintJob::Finish() {
  output_.reset();
  if (dialogShown_) {
    host_.CloseAbortDialog();
    dialogShown_ = false;
  }
  if (running_) {
    running_ = false;
    --runningJobs;
  }
}

}  // namespace marvane
