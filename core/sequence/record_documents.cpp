#include "sequence/record_documents.h"

#include <system_error>

#include "records/record_versions.h"
#include "sequence/sequence_folder.h"
#include "sequence/sequence_results.h"

namespace marvane {

namespace fs = std::filesystem;

fs::path SequenceRecordDocument(const fs::path& folder, int version) {
  if (version >= 1 && version < ResultsVersionOf(folder)) return folder / KeptResultsDocumentName(version);
  return folder / kResultsDocumentName;
}

CalibrationRecordFile CalibrationRecordDocument(const fs::path& calibrationFile) {
  CalibrationRecordFile record;
  if (calibrationFile.empty()) return record;
  const fs::path folder = calibrationFile.parent_path();
  std::error_code ec;
  if (calibrationFile.filename() == kSequenceCalibrationName && fs::is_regular_file(folder / kSequenceCopyName, ec)) {
    record.document = SequenceRecordDocument(folder);
    record.ofSequence = true;
    return record;
  }
  record.document = fs::path(calibrationFile).replace_extension(".animl");
  return record;
}

}  // namespace marvane
