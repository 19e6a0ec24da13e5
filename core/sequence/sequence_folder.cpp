#include "sequence/sequence_folder.h"

#include <optional>
#include <system_error>

#include "sequence/sequence_results.h"

namespace marvane {

namespace fs = std::filesystem;

namespace {

// When the regular file at path was last written; nothing when there is none.
std::optional<fs::file_time_type> WrittenAt(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  const fs::file_time_type at = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return at;
}

// The results of the sequence's runs are there: results.csv and results.animl, neither
// older than a run (a sequence measured again and cut short before its results leaves the
// results of the runs before).
bool ResultsWritten(const Sequence& sequence, const fs::path& folder) {
  const std::optional<fs::file_time_type> csv = WrittenAt(folder / kResultsCsvName);
  const std::optional<fs::file_time_type> animl = WrittenAt(folder / kResultsAnimlName);
  if (!csv || !animl) return false;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const std::optional<fs::file_time_type> run = WrittenAt(folder / RowFileName(i, sequence[i]));
    if (run && (*run > *csv || *run > *animl)) return false;
  }
  return true;
}

// The first run in folder, by its name; empty when there is none.
std::string FirstRun(const fs::path& folder) {
  std::string first;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code typeError;
    if (!IsRowFileName(name) || !fs::is_regular_file(it->path(), typeError)) continue;
    if (first.empty() || name < first) first = name;
  }
  return first;
}

}  // namespace

bool IsRowFileName(std::string_view name) {
  std::size_t digits = 0;
  while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9') ++digits;
  constexpr std::string_view kExtension = ".wvd";
  return digits >= 2 && digits < name.size() && name[digits] == '-' && name.size() > digits + 1 + kExtension.size() &&
         name.ends_with(kExtension);
}

SequenceFolder ReadSequenceFolder(const Sequence& sequence, const fs::path& folder) {
  SequenceFolder found;
  found.run = FirstRun(folder);
  std::error_code ec;
  const bool copyThere = fs::exists(folder / kSequenceCopyName, ec);
  const SequenceLoad copy = copyThere ? LoadSequence(folder / kSequenceCopyName) : SequenceLoad{};
  if (copy && copy.sequence == sequence) {
    found.first = FirstRowToMeasure(sequence, folder);
    if (found.first < sequence.size()) {
      found.state = SequenceFolderState::Started;
    } else {
      found.state =
          ResultsWritten(sequence, folder) ? SequenceFolderState::Finished : SequenceFolderState::ResultsMissing;
    }
    return found;
  }
  if (found.run.empty()) return found;  // New: a copy of another sequence without runs is replaced
  if (copy) {
    found.state = SequenceFolderState::OtherSequence;
  } else {
    found.state = SequenceFolderState::UnknownRuns;
    if (copyThere) found.copyProblem = copy.error;
  }
  return found;
}

}  // namespace marvane
