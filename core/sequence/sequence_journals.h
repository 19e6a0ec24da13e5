#pragma once
// The run journals of a sequence's rows where nobody is there to be offered them
// (marvane-tool sequence): each row's run is journaled under the row's data file in place
// of a start-up folder, so that a journal names the row whose run it holds, and the next
// start keeps what a run that was cut short left (a kill, a full disk, a folder that could
// not be written) in the row's interrupted file, as Abort keeps it.

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "sequence/sequence.h"

namespace marvane {

// What the journal of row index's run records as its start-up folder: the row's data
// file in the sequence's folder.
std::filesystem::path RowJournalOrigin(const std::filesystem::path& folder, std::size_t index, const SequenceRow& row);

// The points of a row's run that a journal held, now in the row's interrupted file.
struct KeptRowRun {
  std::size_t row = 0;
  std::filesystem::path file;
  std::size_t points = 0;
};

struct RowJournalRecovery {
  std::vector<KeptRowRun> kept;
  // What could not be kept, removed or read, each a sentence naming the file; the
  // journal it speaks of stays where it is (or set aside, when it could not be read).
  std::vector<std::string> problems;
};

// Takes the journals that runs of sequence's rows in folder left in stateFolder. A row
// without a complete data file gets its newest run's points (if it recorded any) in its
// interrupted file, written over as Abort writes over it, and its journals are removed
// once that is written; the journals of a row whose data file is complete are removed,
// since its run is saved. A journal a living writer holds is passed over.
RowJournalRecovery RecoverRowJournals(const std::filesystem::path& stateFolder, const Sequence& sequence,
                                      const std::filesystem::path& folder);

}  // namespace marvane
