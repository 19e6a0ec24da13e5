#pragma once
// What the graph tests share: colours, the plot they draw on and a readout recorder.

#include <map>
#include <string>

#include "config/settings.h"
#include "graph/graph_view.h"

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

struct Readouts : ReadoutSink {
  std::map<int, std::string> texts;
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
};

}  // namespace marvane::test
