#pragma once
// What the tests of the measurement dialogs share: a workspace with the default settings,
// the faked window, a run control that records what it is asked to adjust, and dialogs
// scripted on their records.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_window.h"
#include "measure/parameter_dialog_logic.h"
#include "measure/run_adjustments.h"

namespace marvane::test {

// Records the workspace as each adjustment finds it: the period and the potential axis.
class RecordingAdjustments : public RunAdjustments {
 public:
  explicit RecordingAdjustments(const Workspace& ws) : ws_(ws) {}
  void PeriodChanged() override {
    periods.push_back(ws_.method().period.ToDouble());
    if (onChange) onChange();
  }
  void PotentialRangeChanged() override {
    magnitudes.push_back(ws_.potentialAxis.magnitude);
    if (onChange) onChange();
  }
  std::vector<double> periods;     // seconds
  std::vector<double> magnitudes;  // volts
  std::function<void()> onChange;  // sees the whole workspace at the adjustment

 private:
  const Workspace& ws_;
};

class DialogPartTest : public ::testing::Test {
 protected:
  DialogPartTest() : run(ws), ports(win.ports()) {
    ws.settings.image = DefaultSettingsFile();
    ws.settings.method = ws.settings.image.table.records[0];
    ws.settings.display = ws.settings.image.display;
    Rebuild(ws);
  }

  // The next dialog opens on a record of type Fields, lets type change it and closes with
  // OK (or Cancel when ok is false).
  template <typename Fields>
  void Answer(Dialog dialog, std::function<void(Fields&)> type, bool ok = true) {
    win.dialogScripts[dialog].push_back([type, ok](DialogFields& f) {
      type(dynamic_cast<Fields&>(f));
      return ok;
    });
  }
  // The record the next dialog opens on; it closes with Cancel.
  template <typename Fields>
  void Capture(Dialog dialog, Fields& opened) {
    Answer<Fields>(
        dialog, [&opened](Fields& f) { opened = f; }, false);
  }

  // The box shown last, as text and caption.
  std::string LastBox() const {
    return win.boxes.empty() ? std::string() : win.boxes.back().text + " | " + win.boxes.back().caption;
  }

  FakeWindow win;
  FakeOperations ops;
  Workspace ws;
  RecordingAdjustments run;
  WindowPorts ports;
};

inline Real48 Stored(double value) { return *Real48::FromDouble(value); }
// The shortest period measured, as stored.
inline const double kShortest = Stored(0.055).ToDouble();

}  // namespace marvane::test
