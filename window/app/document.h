#pragma once
// The current measurement as a document: New, Open, Save, Save as (data file or text
// export), the unsaved-data question, and the folders and file types the dialogs remember.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/atomic_file.h"
#include "data/data_file.h"
#include "run_journal/document_events.h"
#include "workspace/command_table.h"
#include "workspace/ports.h"
#include "workspace/workspace.h"

namespace marvane {

inline constexpr const char* kTextDataType = "Text file data      (*.txt)";
inline constexpr int kDataFileType = 1;  // the Save-as dialog's types, 1-based
inline constexpr int kTextFileType = 2;

// What a name chosen in Save as means: a typed suffix ".wvd" or ".txt" (in any case)
// decides the type; any other name gets the suffix of the type chosen in the list added.
struct SaveTarget {
  std::filesystem::path path;
  int typeIndex = kDataFileType;
  bool suffixAdded = false;
};
SaveTarget ResolveSaveTarget(const std::filesystem::path& chosen, int typeIndex);

class DocumentPart {
 public:
  DocumentPart(Workspace& ws, WindowPorts& ports, WindowOperations& ops);

  // New (101), Open (102), Save (103), Save as (104).
  void Register(CommandTable& table);
  // The set-up's part: both dialogs start at their first file type.
  void SetUp();

  // True when the series may be dropped: nothing unsaved, the operator's No, or a save
  // that wrote it.
  bool CanDiscard();
  // The body of New: Stop, time axis from "0", no points, status texts and caption cleared.
  void ClearMeasurement();
  bool LoadDataFile(const std::filesystem::path& path);
  // The data is let go after the unsaved-data question (the close routine).
  void LetGo();
  void SetEvents(DocumentEvents* events) { events_ = events; }

  int openTypeIndex() const { return openTypeIndex_; }
  int saveTypeIndex() const { return saveTypeIndex_; }

  // Where the free space before a write comes from; tests put in their own figures.
  using FreeSpaceProbe = std::function<std::optional<std::uintmax_t>(const std::filesystem::path& file)>;
  void SetFreeSpaceProbe(FreeSpaceProbe probe) { freeSpace_ = std::move(probe); }

 private:
  void New();
  void OpenDataFile();
  void SaveData();
  // The Save-as dialog, opening on typeIndex (the type chosen last when none is given).
  void SaveAs(std::optional<int> typeIndex = std::nullopt);
  bool SaveAsDataFile(const std::filesystem::path& path);
  bool SaveDataFile();
  bool ExportTextFile(const std::filesystem::path& path);
  // Shows the status word while write runs, puts the previous status back, and reports a
  // full disk (notice 4) or a failure (the failure text and the system's reason).
  bool WriteWithStatus(const char* status, const std::function<WriteResult()>& write, const std::string& failure);
  void RememberDirectory(const std::filesystem::path& chosenFile);
  std::filesystem::path DataDirectory() const;
  void SetCaptionForFile();
  void ReportFailure(const std::string& what);

  Workspace& ws_;
  WindowPorts& ports_;
  WindowOperations& ops_;
  std::filesystem::path lastDirectory_;  // a folder too long for the stored field
  int openTypeIndex_ = 1;
  int saveTypeIndex_ = 1;
  FreeSpaceProbe freeSpace_;
  DocumentEvents* events_ = nullptr;
};

}  // namespace marvane
