#pragma once
// Where a sequence goes on: the one rule of whether a folder is this sequence's and from
// which row it goes on, for the window's Run, the window's offer at start-up and
// marvane-tool sequence alike. Each of them words the outcome for its operator.
//
// A folder's runs are its data files named as a row's are ("NN-NAME.wvd", complete or
// ".interrupted.wvd"); the copy of the sequence beside them (sequence.csv) tells whose
// they are. Nothing measured is written over without the operator's word: runs of
// another sequence, and runs without a copy that says whose they are, are refused.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "sequence/sequence.h"

namespace marvane {

// The sequence's own copy in its folder, written when it starts: what a later start goes
// on with.
inline constexpr const char* kSequenceCopyName = "sequence.csv";

enum class SequenceFolderState {
  New,             // no runs: the sequence starts at its first row (a copy there is replaced)
  Started,         // this sequence's copy, rows before `first` measured (none when first is 0)
  ResultsMissing,  // every row of this sequence measured; its results missing or older than a run
  Finished,        // every row measured, the results written after the last run
  OtherSequence,   // runs, and the copy is of another sequence
  UnknownRuns,     // runs, but no copy of a sequence that can be read
};

struct SequenceFolder {
  SequenceFolderState state = SequenceFolderState::New;
  // The row to go on from, 0-based (FirstRowToMeasure); the rows' count once all are
  // measured.
  std::size_t first = 0;
  // A run that was found, by its file name: what a refusal names.
  std::string run;
  // UnknownRuns: why the copy could not be read; empty when there is none.
  std::string copyProblem;
};

// What folder holds for sequence.
SequenceFolder ReadSequenceFolder(const Sequence& sequence, const std::filesystem::path& folder);

// True for the name of a row's data file: two digits or more, '-', a name, ".wvd".
bool IsRowFileName(std::string_view name);

}  // namespace marvane
