#include "sequence/sequence_journals.h"

#include "data/data_file.h"
#include "journal/journal_files.h"

namespace marvane {

namespace fs = std::filesystem;

fs::path RowJournalOrigin(const fs::path& folder, std::size_t index, const SequenceRow& row) {
  return folder / RowFileName(index, row);
}

RowJournalRecovery RecoverRowJournals(const fs::path& stateFolder, const Sequence& sequence, const fs::path& folder) {
  RowJournalRecovery recovery;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    JournalScan scan = ScanJournals(stateFolder, RowJournalOrigin(folder, i, sequence[i]));
    for (const SetAsideJournal& set : scan.setAside)
      recovery.problems.push_back("The journal " + set.from.string() + " could not be read (" + set.reason +
                                  ") and was set aside as " + set.to.string() + ".");
    for (const UnreadableJournal& journal : scan.unreadable)
      recovery.problems.push_back("The journal " + journal.path.string() + " could not be read (" + journal.reason +
                                  ").");
    if (scan.journals.empty()) continue;
    const bool measured = static_cast<bool>(ReadDataFile(folder / RowFileName(i, sequence[i])));
    // Newest first: the run that was cut short last.
    const JournalContents& newest = scan.journals.front().contents;
    if (!measured && !newest.points.empty()) {
      const fs::path file = folder / InterruptedRowFileName(i, sequence[i]);
      PointSeries series;
      series.Reset(newest.points, PointCapacity, 0);
      if (const WriteResult written = WriteDataFile(file, series, newest.header.method); !written) {
        recovery.problems.push_back("The points of the run of row " + std::to_string(i + 1) +
                                    " that was cut short stay in its journal " +
                                    scan.journals.front().lock.path().string() + ": " + written.error);
        continue;
      }
      recovery.kept.push_back({i, file, newest.points.size()});
    }
    for (FoundJournal& found : scan.journals)
      if (const FileResult removed = found.lock.Remove(); !removed) recovery.problems.push_back(removed.error + ".");
  }
  return recovery;
}

}  // namespace marvane
