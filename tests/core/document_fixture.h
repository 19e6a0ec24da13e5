#pragma once
// A test fixture with the document part over a rig of its own (Stop served by the run
// control), in a temporary start-up folder, and unsaved points on demand.

#include <gtest/gtest.h>

#include "app/document.h"
#include "part_rig.h"
#include "test_support.h"

namespace marvane::test {

class DocumentFixture : public ::testing::Test {
 protected:
  DocumentFixture() : rig(dir.path()), win(rig.win), ops(rig.ops), ws(rig.ws), doc(ws, rig.ports, ops) {
    doc.Register(ops.table);
    doc.SetUp();
  }
  // Gives the workspace unsaved points, as a run does.
  void Measure(int points) {
    ws.document.dataModified = true;
    ws.document.untitled = true;
    for (int i = 0; i < points; ++i) ws.series.Append(DataPoint::Make(i, 0.01 * i));
  }
  std::filesystem::path Path(const char* name) const { return dir.path() / name; }

  TempFolder dir;
  PartRig rig;
  FakeWindow& win;
  FakeOperations& ops;
  Workspace& ws;
  DocumentPart doc;
};

}  // namespace marvane::test
