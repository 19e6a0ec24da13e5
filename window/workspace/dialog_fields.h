#pragma once
// The fields a modal dialog shows and gives back. Each dialog has a record of its own,
// derived from this and defined beside the rules that use it; the window's dialog service
// runs a dialog by its resource name on such a record.

namespace marvane {

struct DialogFields {
  virtual ~DialogFields() = default;
};

}  // namespace marvane
