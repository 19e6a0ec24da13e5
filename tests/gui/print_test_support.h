#pragma once
// What the printing tests share: a measurement to print and a window that records what
// printing asks of it.

#include <QStringList>
#include <string>
#include <vector>

#include "print/graph_page.h"
#include "print/print_graph.h"
#include "print/report_page.h"
#include "printing/qt_printing.h"

namespace marvane::test {

// The default settings and method with a description, axes "0" .. "100 s" and "-1" ..
// "1 V", a flat run at 0.5 V and a small report table.
struct Measurement {
  Measurement() {
    display = DefaultDisplaySettings();
    method = DefaultMethodRecord();
    ParseTimeRange("0", "100 s", timeAxis);
    ParsePotentialRange("-1", "1 V", potentialAxis);
    method.description[0].set("1996.03.07");
    method.description[1].set("9:05:07");
    method.description[2].set("Nitrate");
    method.description[3].set("B&B");
    for (int k = 0; k <= 100; ++k) series.Append(DataPoint::Make(k, 0.5));
  }
  GraphPrintout Page() const {
    return GraphPrintout{display, method, timeAxis, potentialAxis, series, "run1.wvd", false};
  }
  ReportPrintout Report() const {
    return ReportPrintout{"Marvane - [run1.wvd]", method, kPeakHeightMaximum, report, display};
  }

  DisplaySettings display;
  MethodRecord method;
  AxisRange timeAxis, potentialAxis;
  PointSeries series;
  std::string report =
      "Peak\tTime\tHeight\tArea\r\nnumber\t[s]\t[mV]\t[mVs]\r\n---------\t---------\t---------\t---------\r\n"
      "1\t45.7\t123.4\t2.346\r\n";
};

struct Box {
  std::string text, caption;
  std::uint16_t style;
};

// Message boxes, cursor, status and repaints, recorded.
class RecordingHost : public GraphPrintHost {
 public:
  int MessageBox(const std::string& text, const std::string& caption, std::uint16_t style) override {
    boxes.push_back({text, caption, style});
    return 1;
  }
  void SetWaitCursor(bool on) override { log << (on ? "wait" : "arrow"); }
  void SetStatusText(const std::string& text) override { log << QString::fromStdString("status:" + text); }
  void RepaintGraph() override { log << "repaint"; }
  std::vector<Box> boxes;
  QStringList log;
};

// The windows of a report job on Qt, its message boxes recorded instead of shown.
struct RecordingJobHost : QtPrintJobHost {
  RecordingJobHost() : QtPrintJobHost(nullptr) {
    setBoxHook([this](const std::string& t, const std::string& c, std::uint16_t s) { boxes.push_back({t, c, s}); });
  }
  std::vector<Box> boxes;
};

}  // namespace marvane::test
