#pragma once
// Who hears when the window's data was written to its file or let go (the run journal,
// which keeps a run's points until then), or exported as text (the audit trail).

#include <filesystem>

namespace marvane {

class DocumentEvents {
 public:
  virtual ~DocumentEvents() = default;
  virtual void DataSaved() = 0;
  virtual void DataDiscarded() = 0;
  virtual void DataExported(const std::filesystem::path& /*file*/) {}
};

}  // namespace marvane
