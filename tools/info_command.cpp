/*
 * Loads one data file and prints its description; a wrong argument count, a failed load and a
 * failed write each end with a non-zero status.
 */
#include "info_command.h"

#include <optional>

#include "data/data_file.h"
#include "data/data_summary.h"
#include "tool_support.h"

int RunInfoCommand(int argc, char** argv) {
  if (argc != 2)
    return marvane::tool::UsageError("marvane-tool", "info takes one DATAFILE", "Usage: marvane-tool info DATAFILE\n");
  const std::optional<marvane::LoadedData> data = marvane::tool::LoadDataFile(argv[1]);
  if (!data) return marvane::tool::kExitFile;
  return marvane::tool::WriteStdout(marvane::DescribeDataFile(*data)) ? 0 : marvane::tool::kExitFile;
}
