// marvane-tool: the program's files from the command line. Each command lives in a file
// of its own (export, info, report, schedule, calibrate, sequence, results, store, qc, audit, sign, verify); this
// one hands the arguments to the command named first.
//
// Exit status: 0 done, 1 a file could not be read, is damaged or could not be written,
// 2 wrong arguments (also an export onto the data file itself).

#include <string>
#include <vector>

#include "audit_command.h"
#include "calibrate_command.h"
#include "export_command.h"
#include "info_command.h"
#include "qc_command.h"
#include "report_command.h"
#include "results_command.h"
#include "schedule_command.h"
#include "sequence_command.h"
#include "sign_command.h"
#include "store_command.h"
#include "tool_support.h"
#include "verify_command.h"

namespace {

using marvane::tool::kExitFile;

constexpr const char* kUsage =
    "Usage: marvane-tool export DATAFILE [TEXTFILE]\n"
    "       marvane-tool info DATAFILE\n"
    "       marvane-tool schedule SETTINGSFILE [--method K]\n"
    "       marvane-tool report DATAFILE [--width SECONDS] [--cutoff PERCENT] [--height maximum|calculated]\n"
    "       marvane-tool calibrate CALFILE [--model line|extended] [--animl OUT]\n"
    "       marvane-tool sequence SEQ.csv --out DIR [--settings FILE] [--method K] [--device-library PATH]\n"
    "                             [--calibration FILE] [--model line|extended] [--resume] [--store URL]\n"
    "       marvane-tool results [--from DATE] [--to DATE] [--name TEXT] [--role ROLE] [--flag FLAG]\n"
    "                            [--instrument HOST] [--store URL]\n"
    "       marvane-tool store send|import [DIR...] [--store URL]\n"
    "       marvane-tool qc NAME [--concentration C] [--store URL]\n"
    "       marvane-tool qc --electrode [--instrument HOST] [--limit PERCENT] [--store URL]\n"
    "       marvane-tool audit [--from DATE] [--to DATE] [--object TEXT] [--store URL]\n"
    "       marvane-tool audit verify [--store URL]\n"
    "       marvane-tool sign FILE.animl --key FILE.p12 --meaning TEXT [--reason TEXT] [--passphrase-fd N]\n"
    "       marvane-tool verify FILE.animl [--ca FILE]\n"
    "       marvane-tool --help\n"
    "\n"
    "export  writes the text export of DATAFILE (a *.wvd data file) made with the method\n"
    "        stored in it, byte for byte as Marvane's Save as writes it, to TEXTFILE or to\n"
    "        standard output.\n"
    "info    shows the number of points, their time and potential span and the stored\n"
    "        method: axis texts, potential shift, damping, period, description and valve\n"
    "        program.\n"
    "\n"
    "Exit status: 0 done, 1 a file is missing, damaged or cannot be written, 2 wrong\n"
    "arguments (also a TEXTFILE that is DATAFILE itself).\n";

int UsageError(const std::string& message) { return marvane::tool::UsageError("marvane-tool", message, kUsage); }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return UsageError("no command given");
  const std::string command = args[0];
  args.erase(args.begin());

  if (command == "--help" || command == "-h") {
    if (!args.empty()) return UsageError("--help takes no arguments");
    return marvane::tool::WriteStdout(kUsage) ? 0 : kExitFile;
  }
  if (command == "export") return RunExportCommand(argc - 1, argv + 1);
  if (command == "info") return RunInfoCommand(argc - 1, argv + 1);
  if (command == "report") return RunReportCommand(argc - 1, argv + 1);
  if (command == "schedule") return RunScheduleCommand(argc - 1, argv + 1);
  if (command == "calibrate") return RunCalibrateCommand(argc - 1, argv + 1);
  if (command == "sequence") return RunSequenceCommand(argc - 1, argv + 1);
  if (command == "results") return RunResultsCommand(argc - 1, argv + 1);
  if (command == "store") return RunStoreCommand(argc - 1, argv + 1);
  if (command == "qc") return RunQcCommand(argc - 1, argv + 1);
  if (command == "audit") return RunAuditCommand(argc - 1, argv + 1);
  if (command == "sign") return RunSignCommand(argc - 1, argv + 1);
  if (command == "verify") return RunVerifyCommand(argc - 1, argv + 1);
  return UsageError("unknown command '" + command + "'");
}
