#pragma once
// What the graph tests share: colours, the plot they draw on and a readout recorder.

#include <gtest/gtest.h>

#include <string>

#include "config/settings.h"
#include "data/point_series.h"
#include "graph/graph_view.h"
#include "units/value_text.h"

namespace marvane::test {

inline const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);
inline const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);
inline const COLORREF kRed = COLORREF::Rgb(255, 0, 0);
inline const COLORREF kGrey = COLORREF::Rgb(128, 128, 128);
inline const COLORREF kBlue = COLORREF::Rgb(0, 0, 255);
inline const COLORREF kYellow = COLORREF::Rgb(255, 255, 0);
inline const COLORREF kCyan = COLORREF::Rgb(0, 255, 255);

// The plot used throughout: client 790 x 625 gives (70, 100) .. (770, 600), 700 x 500.
inline constexpr int kLeft = 70, kTop = 100, kRight = 770, kBottom = 600;

// What the graph last showed in each readout; the point index as its decimal text.
struct Readouts : GraphReadouts {
  std::string time, potential, index, charge;
  void ShowTime(const std::string& text) override { time = text; }
  void ShowPotential(const std::string& text) override { potential = text; }
  void ShowPointIndex(int i) override { index = std::to_string(i); }
  void ShowCharge(const std::string& text) override { charge = text; }
  void ClearCharge() override { charge.clear(); }
  void ClearReadouts() override { time = potential = index = charge = ""; }
  void SetAll(const std::string& text) { time = potential = index = charge = text; }
  bool AllEmpty() const { return time.empty() && potential.empty() && index.empty() && charge.empty(); }
};

// The window's toolbar strip the frame paints: right of the buttons, 600 .. 1300 wide.
inline constexpr Rect kStrip{600, 22, 1300, 47};

// What the graph shows in the tests: the default style and method on the plot above,
// axes "0" .. "100 s" and "-1" .. "1 V", and an empty series.
struct GraphScene {
  GraphScene() {
    style = DefaultDisplaySettings().graphStyle;  // dots, 10 parts, red, grey, white
    method = DefaultMethodRecord();
    view.SetClientSize(790, 625);
    view.SetToolbarStrip(kStrip);
    SetAxes("0", "100 s", "-1", "1 V");
  }

  void SetAxes(const char* tMin, const char* tMax, const char* pMin, const char* pMax) {
    method.timeMinText.set(tMin);
    method.timeMaxText.set(tMax);
    method.potentialMinText.set(pMin);
    method.potentialMaxText.set(pMax);
    ASSERT_TRUE(ParseTimeRange(tMin, tMax, timeAxis));
    ASSERT_TRUE(ParsePotentialRange(pMin, pMax, potentialAxis));
  }
  GraphSource Source() const { return GraphSource{style, timeAxis, potentialAxis, method, series}; }

  GraphStyle style;
  MethodRecord method;
  AxisRange timeAxis, potentialAxis;
  PointSeries series;
  GraphView view;
  Readouts readouts;
};

}  // namespace marvane::test
