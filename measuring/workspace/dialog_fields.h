#pragma once
// The fields a modal dialog shows and gives back. Each dialog has a record of its own,
// derived from this and defined beside the rules that use it; the dialog table
// (workspace/dialogs.h) names each dialog's record.

namespace marvane {

struct DialogFields {
  virtual ~DialogFields() = default;
};

}  // namespace marvane
