// marvane-tool sequence: a sequence measured without a window, by the same run control,
// device thread, run journal and sequence runner as the window's, on the measuring layer's
// HeadlessStation. The tool adds what a terminal gives: its arguments, the folder's rules,
// message boxes on standard error (the prompt for a solution waits for Enter), Ctrl+C and
// the exit statuses.

#include "sequence_command.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "config/settings.h"
#include "device/clock.h"
#include "drivers/loader/device_factory.h"
#include "headless/headless_station.h"
#include "journal/journal_files.h"
#include "sequence/sequence.h"
#include "sequence/sequence_folder.h"
#include "sequence/sequence_journals.h"
#include "sequence/sequence_settings.h"
#include "store/open_store.h"
#include "store_link/store_link.h"
#include "store_support.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kSequenceUsage =
    "Usage: marvane-tool sequence SEQ.csv --out DIR [--settings FILE] [--method K]\n"
    "                    [--device-library PATH] [--calibration FILE]\n"
    "                    [--model line|extended] [--resume] [--store URL]\n"
    "\n"
    "Measures the sequence SEQ.csv (header role,name,concentration,injections,position)\n"
    "without a window: for each row the sample changer moves to the row's position (without\n"
    "one the tool asks on standard error for the solution and waits for Enter), the method\n"
    "runs the row's injections, and the run is saved as DIR/NN-NAME.wvd. After the last row\n"
    "it writes DIR/calibration.cal, DIR/results.csv and DIR/results.animl. One progress\n"
    "line a row goes to standard error. A changer that has not reached a row's position\n"
    "within 120 s ends the sequence. So does a valve board that does not take the valves'\n"
    "states (the row's points are kept as Ctrl+C keeps them), and a meter slower than the\n"
    "method's period is told at each run's start.\n"
    "\n"
    "  --settings FILE        the settings file (default merkon.ini of the current folder)\n"
    "  --method K             the method slot 0 to 9 (default the current method)\n"
    "  --device-library PATH  a device driver; default the simulated line, whose\n"
    "                         rtqdev.ini is that of the current folder\n"
    "  --calibration FILE     the calibration's settings: a calibration file whose\n"
    "                         entries are empty (default SEQ.cal beside SEQ.csv, else\n"
    "                         the extended model, heights above the baseline, a 5 mV\n"
    "                         threshold, mol/L, 25 degrees Celsius, a charge of +1);\n"
    "                         --resume goes on with the settings DIR/sequence.cal\n"
    "                         holds, those the sequence started with\n"
    "  --model line|extended  the calibration's model, over the settings' own\n"
    "  --store URL            the results store the results go to (default the one\n"
    "                         marvane.conf names, else the embedded one)\n"
    "  --resume               go on with the sequence DIR holds, from its first row\n"
    "                         without a data file (with every row measured: write\n"
    "                         the results)\n"
    "\n"
    "A DIR that holds measured rows is refused without --resume, and one that holds\n"
    "runs of another sequence, or runs without its sequence.csv, always.\n"
    "\n"
    "Ctrl+C ends the sequence after keeping the current row's points in\n"
    "DIR/NN-NAME.interrupted.wvd. Each row's run is journaled in the state folder\n"
    "($XDG_STATE_HOME/marvane) as the window journals a run: after a kill, or a row's\n"
    "file that could not be written, the next start keeps its points there.\n"
    "\n"
    "Exit status: 0 every row measured, every result written and no row flagged in\n"
    "results.csv; 3 all measured and written, but some row flagged (its flags say\n"
    "why); 1 not every row measured, a result (calibration.cal, results.csv,\n"
    "results.animl) not written, or a file that cannot be read; 2 wrong arguments\n"
    "or a DIR that is refused; 4 the valve board failed (its row is measured again by\n"
    "--resume once it is mended).\n";

int UsageError(const std::string& message) {
  return marvane::tool::UsageError("marvane-tool sequence", message, kSequenceUsage);
}

// For failures after the arguments were understood: one line without the usage text, and the
// status to return from the command.
int Failed(const std::string& message) {
  std::fprintf(stderr, "marvane-tool: %s\n", message.c_str());
  return kExitFile;
}

// The signal handler does nothing but set this flag, since little else is allowed inside one. The
// main loop and the prompt in MessageBox read it and do the actual ending on the tool's own
// thread.
std::atomic<bool> gInterrupted{false};
extern "C" void OnInterrupt(int) { gInterrupted = true; }

// Message boxes on the terminal: OK-and-Cancel boxes wait for a line on standard input
// (Enter is OK, the end of the input or Ctrl+C Cancel); any other box is told on standard
// error and answered with its first button.
class TerminalBoxes final : public marvane::MessageBoxService {
 public:
  // OK-and-Cancel boxes wait for a line on standard input: Enter is OK, the end of the
  // input (or Ctrl+C) Cancel. Any other box is told and answered with its first button.
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    const std::uint16_t buttons = style & marvane::MB_BUTTONS;
    if (buttons != marvane::MB_OKCANCEL) {
      std::fprintf(stderr, "marvane-tool: %s: %s\n", caption.c_str(), text.c_str());
      // A plain OK box gets OK, a Yes/No question gets No and any other set of buttons gets
      // Cancel, so a question put to nobody is never agreed to.
      return buttons == marvane::MB_OK      ? marvane::IDOK
             : buttons == marvane::MB_YESNO ? marvane::IDNO
                                            : marvane::IDCANCEL;
    }
    std::fprintf(stderr, "%s [Enter]\n", text.c_str());
    std::string line;
    // The flag is read before the wait, so that no prompt blocks once the sequence is to end, and
    // again after it, because the signal may come while getline waits; a line typed after it does
    // not count as OK.
    if (gInterrupted || !std::getline(std::cin, line) || gInterrupted) return marvane::IDCANCEL;
    return marvane::IDOK;
  }
};

// One line a row on standard error; each row's run is journaled under the row's data
// file, and retired once the row's data is saved.
class ProgressLines final : public marvane::SequenceListener {
 public:
  ProgressLines(const marvane::SequenceRunner& runner, marvane::JournalPart& journal)
      : runner_(runner), journal_(journal) {}
  void RowStarted(std::size_t row) override {
    journal_.SetRunOrigin(marvane::RowJournalOrigin(runner_.folder(), row, runner_.sequence()[row]));
  }
  void RowSaved(std::size_t row, const std::filesystem::path& file) override {
    journal_.DataSaved();
    std::fprintf(stderr, "row %zu of %zu: %s saved\n", row + 1, runner_.sequence().size(), file.filename().c_str());
  }
  void StatusChanged() override {}
  void Finished(marvane::SequenceEnd end, const std::string& message) override {
    ended = end;
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  marvane::SequenceEnd ended = marvane::SequenceEnd::Failed;

 private:
  const marvane::SequenceRunner& runner_;
  marvane::JournalPart& journal_;
};

// What a run that was cut short left in the journals: kept in its row's interrupted file.
void KeepRowJournals(const std::filesystem::path& stateFolder, const marvane::Sequence& sequence,
                     const std::filesystem::path& out) {
  const marvane::RowJournalRecovery recovery = marvane::RecoverRowJournals(stateFolder, sequence, out);
  for (const marvane::KeptRowRun& kept : recovery.kept)
    std::fprintf(stderr, "row %zu of %zu: the %zu points of its run that was cut short are kept in %s\n", kept.row + 1,
                 sequence.size(), kept.points, kept.file.filename().c_str());
  for (const std::string& problem : recovery.problems) std::fprintf(stderr, "marvane-tool: %s\n", problem.c_str());
}

// The exit status of a sequence that was started (the usage text says what each means).
int SequenceExitStatus(const marvane::SequenceRunner& runner, const marvane::Sequence& sequence,
                       const std::filesystem::path& out) {
  // A fault of the measuring system that ended the sequence (kExitDevice) is told by the
  // caller before this: its rows are not all measured.
  if (marvane::FirstRowToMeasure(sequence, out) != sequence.size()) return kExitFile;
  if (!runner.results() || !runner.resultsWritten()) return kExitFile;
  for (const marvane::ResultRow& row : runner.results()->rows)
    if (!row.flags.empty()) return marvane::tool::kExitFlagged;
  return 0;
}

struct Arguments {
  std::string sequence, out, settings, library, store, calibration;
  int slot = -1;
  std::optional<marvane::CalibrationModel> model;
  bool resume = false;
};

// Empty when the arguments are good, else what is wrong.
std::string ParseArguments(int argc, char** argv, Arguments& a) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& into) -> std::string {
      if (i + 1 >= argc) return arg + " needs a value";
      if (!into.empty()) return arg + " given twice";
      into = argv[++i];
      return "";
    };
    std::string problem;
    if (arg == "--out") {
      problem = value(a.out);
    } else if (arg == "--settings") {
      problem = value(a.settings);
    } else if (arg == "--device-library") {
      problem = value(a.library);
    } else if (arg == "--store") {
      problem = value(a.store);
    } else if (arg == "--calibration") {
      problem = value(a.calibration);
    } else if (arg == "--method") {
      if (a.slot >= 0) return "--method given twice";
      if (i + 1 >= argc || !marvane::tool::ParseSlot(argv[i + 1], a.slot)) return "--method takes a slot number 0 to 9";
      ++i;
    } else if (arg == "--model") {
      if (a.model) return "--model given twice";
      if (i + 1 >= argc) return "--model needs a value";
      const std::string model = argv[++i];
      if (model != "line" && model != "extended") return "--model takes line or extended, not '" + model + "'";
      a.model = model == "line" ? marvane::CalibrationModel::Nernst : marvane::CalibrationModel::Extended;
    } else if (arg == "--resume") {
      a.resume = true;
    } else if (arg.starts_with("-") && arg != "-") {
      return "unknown option '" + arg + "'";
    } else if (a.sequence.empty()) {
      a.sequence = arg;
    } else {
      return "sequence takes one SEQ.csv";
    }
    if (!problem.empty()) return problem;
  }
  if (a.sequence.empty()) return "sequence takes one SEQ.csv";
  if (a.out.empty()) return "--out DIR is needed";
  return "";
}

}  // namespace

int RunSequenceCommand(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    return marvane::tool::WriteStdout(kSequenceUsage) ? 0 : kExitFile;
  }
  Arguments args;
  if (const std::string problem = ParseArguments(argc, argv, args); !problem.empty()) return UsageError(problem);

  const marvane::SequenceLoad load = marvane::LoadSequence(args.sequence);
  if (!load) return Failed(load.error);
  const marvane::Sequence& sequence = load.sequence;
  const std::filesystem::path out = args.out;

  // A folder that holds measured rows goes on only when asked to, and only with the same
  // sequence; nothing measured there is written over.
  const marvane::SequenceFolder found = marvane::ReadSequenceFolder(sequence, out);
  std::size_t first = 0;
  switch (found.state) {
    case marvane::SequenceFolderState::New:
      if (args.resume) return UsageError(out.string() + " holds no sequence to go on with");
      break;
    case marvane::SequenceFolderState::Started:
    case marvane::SequenceFolderState::ResultsMissing:
    case marvane::SequenceFolderState::Finished:
      if (found.first > 0 && !args.resume)
        return UsageError(out.string() + " holds a sequence measured up to row " + std::to_string(found.first) +
                          "; --resume goes on with it, or give another --out");
      first = found.first;
      break;
    case marvane::SequenceFolderState::OtherSequence:
      return UsageError(out.string() + " holds runs of another sequence than " + args.sequence +
                        "; give another --out");
    case marvane::SequenceFolderState::UnknownRuns:
      return UsageError(out.string() + " holds runs (" + found.run + ") but no " + marvane::kSequenceCopyName +
                        " that says whose they are" +
                        (found.copyProblem.empty() ? std::string() : " (" + found.copyProblem + ")") +
                        "; give another --out");
  }

  // The calibration's settings, read before anything is measured: a file that cannot be
  // read starts nothing.
  std::error_code ec;
  if (!args.calibration.empty() && !std::filesystem::exists(args.calibration, ec))
    return Failed("the calibration settings " + args.calibration + " do not exist");
  const std::filesystem::path settingsFile =
      args.calibration.empty() ? marvane::SequenceSettingsFile(args.sequence) : std::filesystem::path(args.calibration);
  marvane::SequenceSettingsLoad calibration = marvane::SettingsToMeasure(settingsFile, out, first > 0);
  if (!calibration) return Failed(calibration.error);
  if (first > 0 && !args.calibration.empty() && std::filesystem::exists(out / marvane::kSequenceSettingsCopyName, ec))
    std::fprintf(stderr, "going on with the calibration settings the sequence started with, %s\n",
                 (out / marvane::kSequenceSettingsCopyName).c_str());
  if (args.model) calibration.settings.model = *args.model;

  marvane::Workspace ws(std::filesystem::current_path(ec));
  if (!args.settings.empty()) {
    ws.settings.image = marvane::DefaultSettingsFile();
    if (const marvane::FileResult read = marvane::ReadSettingsFile(args.settings, ws.settings.image); !read)
      return Failed(read.error);
  } else if (const marvane::LoadResult loaded = marvane::LoadSettings(ws.startDirectory, ws.settings);
             loaded.outcome == marvane::LoadOutcome::Failed) {
    return Failed(loaded.error);
  }
  marvane::MethodTable& table = ws.settings.image.table;
  if (args.slot > table.methodCount)
    return UsageError("the settings file holds methods in slots 0 to " + std::to_string(table.methodCount) +
                      ", not in slot " + std::to_string(args.slot));
  if (args.slot >= 0) table.currentMethod = static_cast<std::uint8_t>(args.slot);
  ws.settings.method = ws.settings.currentSlot();
  ws.settings.display = ws.settings.image.display;
  marvane::CompiledValves compiled;
  if (!marvane::CompileValveProgram(ws.settings.method.valveProgram, compiled))
    return Failed("the valve program of method slot " + std::to_string(table.currentMethod) + " does not compile");
  marvane::Rebuild(ws);

  std::string error;
  std::unique_ptr<marvane::DeviceLibrary> library = marvane::OpenMeasuringSystem(
      args.library.empty() ? std::nullopt : std::optional<std::filesystem::path>(args.library), ws.startDirectory,
      error);
  if (!library) return Failed(error);
  // The results go to the store (queued first, so that a store that does not answer
  // loses nothing); where it is, is known before anything is measured.
  marvane::StoreLocation location;
  if (const int problem = marvane::tool::StoreLocationOf(args.store, location); problem != 0) return problem;
  marvane::StoreCourier courier(marvane::tool::ToolQueueFile(),
                                marvane::StoreOpenerFor(location, marvane::SystemStoreClock()),
                                marvane::UserAuditSender());
  marvane::StoreLink storeLink(courier, args.library, marvane::SystemStoreClock());
  // Each row's run is journaled as the window journals a run, in the same state folder.
  const std::filesystem::path stateFolder = marvane::DefaultStateFolder();
  TerminalBoxes boxes;
  marvane::HeadlessStation station(ws, std::move(library), marvane::MonotonicClock(), stateFolder, boxes);
  marvane::SequenceRunner& runner = station.runner();
  ProgressLines progress(runner, station.journal());
  runner.SetListener(&progress);
  // The sequence's audit entries (its start, each row's run and file, the results) are
  // kept in the user's audit queue as they come and sent to the store once the sequence
  // ends, so that a store that does not answer never holds up a row.
  const std::unique_ptr<marvane::StoreAuditTrail> audit = marvane::UserAuditTrail(
      args.store, false,
      [](const std::string& message) { std::fprintf(stderr, "marvane-tool: %s\n", message.c_str()); });
  runner.SetAuditTrail(audit.get());
  if (found.state != marvane::SequenceFolderState::New) KeepRowJournals(stateFolder, sequence, out);

  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  if (first == sequence.size()) {
    std::fprintf(stderr, "every row is measured; writing the results\n");
  } else if (first > 0 || args.resume) {
    std::fprintf(stderr, "going on at row %zu of %zu\n", first + 1, sequence.size());
  }
  storeLink.SequenceStarting(station.device());
  if (runner.Start(sequence, out, first, calibration.settings)) {
    // Nobody can resume a headless sequence: a prompt answered Cancel ends it too.
    station.Run([&runner] { return gInterrupted || runner.state() == marvane::SequenceState::Paused; });
  }
  station.Shutdown();
  runner.SetAuditTrail(nullptr);
  marvane::tool::ToolAuditTrail(args.store)->Send();
  if (storeLink.SequenceEnded(runner, progress.ended)) {
    courier.Finish();
    for (const marvane::Delivery& delivery : courier.TakeReports())
      if (!delivery.message.empty()) std::fprintf(stderr, "marvane-tool: %s\n", delivery.message.c_str());
  }
  if (progress.ended == marvane::SequenceEnd::DeviceFault) {
    std::fprintf(stderr, "marvane-tool: --resume goes on from row %zu once the measuring system is mended\n",
                 runner.currentRow() + 1);
    return marvane::tool::kExitDevice;
  }
  return SequenceExitStatus(runner, sequence, out);
}
