/*
 * Converts a data file to text, on standard output or in a named file. The target is compared with
 * the source before anything is read or written; then the file is loaded, its axes are derived
 * from the stored method, and both outputs are made from the same series and axes.
 */
#include "export_command.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "data/data_file.h"
#include "data/text_export.h"
#include "tool_support.h"

namespace {

using marvane::tool::kExitFile;
using marvane::tool::kExitUsage;

constexpr const char* kExportUsage = "Usage: marvane-tool export DATAFILE [TEXTFILE]\n";

}  // namespace

int RunExportCommand(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    return marvane::tool::UsageError("marvane-tool", "export takes DATAFILE and an optional TEXTFILE", kExportUsage);
  }
  const std::string dataFile = argv[1];
  // Writing the text over the data file it comes from would lose the measurement.
  std::error_code ec;
  // Compares the files themselves, not the spelling of their paths, so a link or a relative path
  // is caught too. A TEXTFILE that does not exist yet sets ec and gives false, and the export goes
  // on.
  if (argc == 3 && std::filesystem::equivalent(dataFile, argv[2], ec)) {
    std::fprintf(stderr, "marvane-tool: %s is the data file itself; nothing was written\n", argv[2]);
    return kExitUsage;
  }
  const std::optional<marvane::LoadedData> data = marvane::tool::LoadDataFile(dataFile);
  if (!data) return kExitFile;
  const marvane::MethodAxes axes = marvane::tool::AxesOf(data->method);

  const marvane::PointSeries series = data->ToSeries();
  if (argc == 2) {
    return marvane::tool::WriteStdout(marvane::ExportText(series, data->method, axes.time, axes.potential)) ? 0
                                                                                                            : kExitFile;
  }
  const marvane::WriteResult written =
      marvane::WriteTextExport(argv[2], series, data->method, axes.time, axes.potential);
  if (!written) {
    // A full disk gets its own text ahead of the error.
    if (written.outcome == marvane::WriteOutcome::FullDisk) {
      std::fprintf(stderr, "marvane-tool: %s %s\n", marvane::kFullDiskText, written.error.c_str());
    } else {
      std::fprintf(stderr, "marvane-tool: %s\n", written.error.c_str());
    }
    return kExitFile;
  }
  return 0;
}
