#pragma once
// Where the sequence window goes, so that the main window's graph stays in view while a
// sequence runs: beside the main window where the screen has room for the whole window
// (right, left, below, above, in that order); else in the widest band beside it that
// holds the window at its least size; else the screen is shared, the main window moved to
// its corner and made smaller on the side that keeps more of it, the sequence window at its
// least size beside it. Only on a screen too small for both at their least sizes does the
// sequence window cover a part of the main window: in the screen's bottom right corner.
//
// Rectangles are window frames in screen pixels; the screen's is the area free for windows.

#include <cstdint>

#include "draw/canvas.h"

namespace marvane {

struct WindowSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

struct WindowPlaces {
  Rect sequence;  // the sequence window's frame
  Rect main;      // the main window's: as it was, unless the screen is shared
  friend bool operator==(const WindowPlaces&, const WindowPlaces&) = default;
};

// wanted: the sequence window's frame as it is; least: the smallest it is used at;
// mainLeast: the smallest the main window may be made.
WindowPlaces PlaceBesideMainWindow(const Rect& screen, const Rect& main, WindowSize wanted, WindowSize least,
                                   WindowSize mainLeast);

// Whether two frames share a pixel.
bool Overlap(const Rect& a, const Rect& b);

}  // namespace marvane
