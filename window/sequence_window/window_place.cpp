#include "sequence_window/window_place.h"

#include <algorithm>

namespace marvane {

namespace {

// Start so that length fits between from and to where it can, else at from.
std::int32_t Within(std::int32_t start, std::int32_t length, std::int32_t from, std::int32_t to) {
  return std::max(from, std::min(start, to - length));
}

Rect At(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
  return Rect{x, y, x + width, y + height};
}

}  // namespace

bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

WindowPlaces PlaceBesideMainWindow(const Rect& screen, const Rect& main, WindowSize wanted, WindowSize least,
                                   WindowSize mainLeast) {
  const std::int32_t width = std::min(wanted.width, screen.width());
  const std::int32_t height = std::min(wanted.height, screen.height());
  // The bands of the screen beside the main window.
  const std::int32_t right = screen.right - std::max(main.right, screen.left);
  const std::int32_t left = std::min(main.left, screen.right) - screen.left;
  const std::int32_t below = screen.bottom - std::max(main.bottom, screen.top);
  const std::int32_t above = std::min(main.top, screen.bottom) - screen.top;
  const std::int32_t besideY = Within(main.top, height, screen.top, screen.bottom);
  const std::int32_t underX = Within(main.left, width, screen.left, screen.right);
  // A band of the width (or height) given: the window there, as wide (or high) as the band allows.
  const auto toRight = [&](std::int32_t w) { return At(screen.right - right, besideY, std::min(w, right), height); };
  const auto toLeft = [&](std::int32_t w) {
    return At(main.left - std::min(w, left), besideY, std::min(w, left), height);
  };
  const auto toBelow = [&](std::int32_t h) { return At(underX, screen.bottom - below, width, std::min(h, below)); };
  const auto toAbove = [&](std::int32_t h) {
    return At(underX, main.top - std::min(h, above), width, std::min(h, above));
  };

  if (right >= width) return {toRight(width), main};
  if (left >= width) return {toLeft(width), main};
  if (below >= height) return {toBelow(height), main};
  if (above >= height) return {toAbove(height), main};
  if (std::max(right, left) >= least.width && height >= least.height)
    return {right >= left ? toRight(width) : toLeft(width), main};
  if (std::max(below, above) >= least.height && width >= least.width)
    return {below >= above ? toBelow(height) : toAbove(height), main};

  // The screen shared: the main window in its corner, smaller by the side that keeps more
  // of it, the sequence window at its least size beside it.
  const std::int32_t mainWidth = std::min(main.width(), screen.width());
  const std::int32_t mainHeight = std::min(main.height(), screen.height());
  const std::int32_t narrower = std::min(mainWidth, screen.width() - least.width);
  const std::int32_t lower = std::min(mainHeight, screen.height() - least.height);
  const bool sideBySide =
      narrower >= mainLeast.width && std::int64_t{narrower} * mainHeight >= std::int64_t{mainWidth} * lower;
  if (sideBySide) {
    const Rect shared = At(screen.left, Within(main.top, mainHeight, screen.top, screen.bottom), narrower, mainHeight);
    return {
        At(shared.right, Within(shared.top, height, screen.top, screen.bottom), screen.right - shared.right, height),
        shared};
  }
  if (lower >= mainLeast.height) {
    const Rect shared = At(Within(main.left, mainWidth, screen.left, screen.right), screen.top, mainWidth, lower);
    return {
        At(Within(shared.left, width, screen.left, screen.right), shared.bottom, width, screen.bottom - shared.bottom),
        shared};
  }
  // Too small a screen for both: the sequence window in its bottom right corner.
  const std::int32_t w = std::min(least.width, screen.width()), h = std::min(least.height, screen.height());
  return {At(screen.right - w, screen.bottom - h, w, h), main};
}

}  // namespace marvane
