#pragma once
// The logic of the calibration window "CALIBRATION_WINDOW" and of the small dialog
// "CALIBRATION_ENTRY" that adds a run to it. The window shows the entries as an editable
// table, the results and the plot, and opens, saves and exports the calibration; the Qt
// face only moves texts between its controls and this class.
//
// A saved calibration has a record a lab signs (CalibrationRecordDocument): Save writes the
// calibration's results as AnIML beside its file (NAME.animl beside NAME.cal), a signed
// one kept as its version first; "Sign..." signs it, and the window and its printout show
// its signatures. A sequence's calibration.cal has the sequence's results as its record,
// which the sequence writes.
//
// The calibration lives as long as the program: closing the window keeps it, and the
// report dialog's "Add to calibration" adds to it while the window is closed. Its peak
// heights are taken from the data files with the calibration's own analysis, the one its
// file records (never the display's report parameters), so that one calibration file
// gives one answer everywhere: afresh whenever the window opens, for an entry when it is
// added or its peaks are changed, and for all when the settings dialog changes the
// analysis, which is an edit of the calibration like any other.

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/peak_heights.h"
#include "audit/audit_trail.h"
#include "calibration/calibration.h"
#include "calibration/calibration_report.h"
#include "draw/canvas.h"
#include "sequence/record_documents.h"
#include "sign_dialog/sign_dialog_logic.h"
#include "units/value_text.h"
#include "workspace/dialog_fields.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

inline constexpr const char* kCalibrationCaption = "Calibration";
inline constexpr const char* kCalibrationEntryCaption = "Add to calibration";
inline constexpr const char* kCsvFileType = "CSV file   (*.csv)";

// The columns of the table.
enum CalibrationColumn : int {
  kColumnFile,
  kColumnRole,
  kColumnConcentration,
  kColumnName,
  kColumnPeaks,
  kColumnHeights,
  kCalibrationColumns
};
// The titles, the concentration's with the unit: "Concentration [mol/L]".
std::array<std::string, kCalibrationColumns> CalibrationColumnTitles(const std::string& unit);

struct CalibrationCell {
  std::string text;
  bool editable = false;
  std::string toolTip;  // the whole text where the cell shows less (a file's full path)
};
using CalibrationRow = std::array<CalibrationCell, kCalibrationColumns>;

// A concentration as typed: a decimal number above 0 (an optional leading +, spaces
// around it). On refusal value is left untouched.
bool ParseConcentration(std::string_view text, double& value);

// The fields of "CALIBRATION_ENTRY": what the run holds, shown, and how it joins the
// calibration, typed by the operator.
struct CalibrationEntryFields : DialogFields {
  std::string file;   // the data file's name
  std::string found;  // its peaks: "3 peaks: 150.2, 148.9, 151.0 mV"
  std::string unit;   // the calibration's concentration unit
  CalibrationRole role = CalibrationRole::Standard;
  std::string concentration;  // a standard's or a check's
  std::string name;           // a sample's or a check's
  std::string peaks = "all";
  // OK's check: what is wrong with the fields (the dialog shows it with the caption
  // kCalibrationEntryCaption and stays open), empty when they make an entry.
  std::function<std::string(const CalibrationEntryFields&)> check;
};

// What the window's Print hands on: the results page's title and its whole text, the same
// results in parts for a printout laid out in tables (the heading, the lines before the
// tables, the tables: the fit's quantities first, then those the window shows), and what
// the plot is drawn from. The pointers are valid during the call.
struct CalibrationPrintRequest {
  std::string title;
  std::string text;  // lines end with LF
  std::string heading;
  std::string headText;
  std::vector<ResultTable> tables;
  const Calibration* calibration = nullptr;
  const CalibrationResult* result = nullptr;
  // The record and its signatures (RecordLines), printed after the results.
  std::vector<std::string> signatures;
};

class CalibrationWindow {
 public:
  // ws gives the folder the file dialogs open in.
  CalibrationWindow(const Workspace& ws, WindowPorts& ports);

  // Takes every entry's heights afresh with the calibration's analysis, then fits.
  void Refresh();
  // "Settings...": the dialog of every setting the calibration file holds besides its
  // entries (CALIBRATION_SETTINGS); what OK changes is an edit, and the heights are taken
  // afresh with the settings. True when something changed.
  bool EditSettings();

  std::vector<CalibrationRow> Rows() const;
  // An edit of a cell: the role ("standard" or "sample"), a standard's concentration, a
  // sample's name, the peaks. A value that cannot stand is refused with a message box
  // naming the entry, and nothing changes; true when the edit was taken. The table is
  // shown again from Rows() either way.
  bool EditCell(std::size_t row, int column, std::string_view text);
  void SetUnit(std::string_view unit);
  void SetModel(CalibrationModel model);
  bool RemoveEntry(std::size_t row);

  // Add file: a data file chosen in the open dialog, then AddRun.
  bool AddFile();
  // Adds a data file as a standard, sample, check or blank: its peaks with the
  // calibration's analysis, then "CALIBRATION_ENTRY" for the role, concentration or name
  // and peaks. A file that cannot be read or analysed is refused with a message naming it.
  bool AddRun(const std::filesystem::path& file);

  // New, Open, Save, Save as: New and Open ask first when there are unsaved changes.
  // Open shows a file that cannot be read in a message and keeps the calibration in
  // force; a data file of the opened calibration that cannot be read is named in a
  // message, and the calibration stays open without a fit until that is mended.
  bool New();
  bool Open();
  // Save and Save as write the calibration file, then its record (NAME.animl beside it,
  // unless the record is a sequence's): a signed record is first kept as its version
  // (NAME.v1.animl, ...), never written over; each file written, and the version kept,
  // is recorded in the audit trail. A record that cannot be written is told; the
  // calibration file stays saved.
  bool Save();
  bool SaveAs();
  // Writes the results as CSV to a file chosen in the save dialog.
  bool ExportCsv();
  // Hands the results page to the printer set; nothing happens until one is set.
  void Print();
  void SetPrinter(std::function<void(const CalibrationPrintRequest&)> print) { print_ = std::move(print); }
  // Where every change of the settings and entries, and every save, is recorded; a change
  // of a calibration that has a file asks for the reason first where the lab requires
  // one, and Cancel leaves the calibration as it was.
  // The signings of its record are recorded there too.
  void SetAuditTrail(AuditTrail* trail) {
    audit_ = trail;
    session_.audit = trail;
  }
  // Hears of each calibration file written (the results store records it).
  void SetSaved(std::function<void(const std::filesystem::path&)> saved) { saved_ = std::move(saved); }

  // True when the calibration may be dropped: nothing unsaved, the operator's No, or a
  // save that wrote it.
  bool CanDiscard();

  // The record of the calibration's file (nothing before it has one).
  CalibrationRecordFile Record() const { return CalibrationRecordDocument(path_); }
  // "Record: FILE", then its signatures as checked when the window opened, the file was
  // opened or saved, or the record signed (a line each, or "Not signed"), and a note
  // where the window shows changes not saved in it; what to do while it has no file.
  std::vector<std::string> RecordLines() const;
  // Sign...: the record signed through "SIGN" (SignRecordFile), the signing recorded in
  // the audit trail. Changes not saved are saved first (asked), and a record that is not
  // there yet is written, so that what is signed is the calibration shown. True when it
  // was signed.
  bool Sign();
  SignSession& signSession() { return session_; }

  // "Calibration", or "Calibration - [name.cal]" once it has a file.
  std::string Caption() const;
  // The analysis used, any data file that could not be read, the fit's lines and every
  // table of ResultTables as text.
  std::string ResultsText() const;
  // The printout's heading: the calibration file's name, the date and time of printing,
  // the unit, the model and the data files used, one line each.
  std::string PrintHeading(const CalendarTime& printedAt) const;
  // ResultsText in parts, as the window shows them: the lines before the tables (the
  // analysis, unread files, the fit), and the tables: the standards and samples, then
  // the quality's (QualityTables), none without a fit.
  std::string ResultsHeadText() const;
  std::vector<ResultTable> ResultTables() const;
  // The plot in area; scale is DrawCalibrationPlot's (2 on a screen that shows the
  // window twice enlarged, where area is in the screen's pixels).
  void DrawPlot(Canvas& canvas, const Rect& area, double scale = 1) const;

  const Calibration& calibration() const { return calibration_; }
  const CalibrationResult& result() const { return result_; }
  const std::filesystem::path& path() const { return path_; }
  bool modified() const { return modified_; }

 private:
  // The analysis used, whether it is the file's, and any data file that could not be read.
  std::string AnalysisLines() const;
  void Refit();
  bool Write(const std::filesystem::path& path);
  // The record of the calibration file path, unless it is a sequence's: a signed one kept
  // first; false, told, when it could not be written.
  bool WriteRecord(const std::filesystem::path& path);
  // The record's signatures checked again (RecordLines).
  void ListRecord();
  std::vector<std::string> RecordHead() const;
  // The change in the audit trail, with its reason; false when the operator cancelled.
  bool Audited(AuditAction action, const std::string& item, std::optional<std::string> oldValue,
               std::optional<std::string> newValue);
  void Refuse(const std::string& message);
  std::filesystem::path DialogFolder() const;
  // The entry the fields make for file, with the heights selected from run; the
  // message of what is wrong otherwise.
  std::string MakeEntry(const CalibrationEntryFields& fields, const RunPeaks& run, const std::filesystem::path& file,
                        CalibrationEntry& entry) const;

  const Workspace& ws_;
  WindowPorts& ports_;
  Calibration calibration_;
  std::vector<std::string> entryErrors_;  // per entry: why its heights could not be taken
  CalibrationResult result_;
  std::filesystem::path path_;    // empty until opened or saved
  Calibration savedSettings_;     // as the file records them (CalibrationSettingsOf)
  std::filesystem::path folder_;  // where the last file was chosen
  bool modified_ = false;
  std::function<void(const CalibrationPrintRequest&)> print_;
  AuditTrail* audit_ = nullptr;
  std::function<void(const std::filesystem::path&)> saved_;
  SignSession session_;
  std::vector<std::string> recordSignatures_;
};

// The tabs the window shows ResultTables on, in order: the samples first (what the lab
// came for), then the standards, then the quality's tables.
inline constexpr std::array<const char*, 3> kResultPages{"Samples", "Standards", "Quality"};
// The tab of kResultPages a table goes on, by its name.
std::size_t ResultPageOf(const ResultTable& table);

}  // namespace marvane
