/*
 * Drawing calls on FakePage mostly go two ways: the arguments into a list, and the call on to the
 * raster, so a test can check either the request or the pixels. Text is split instead: TextOut is
 * recorded without touching the raster, while DrawText goes to the raster unrecorded. SelectFont
 * must come before measuring or writing, since both use the font last selected. FakeMetrics
 * computes with the same static functions, so a page measured with it agrees with one drawn on
 * FakePage. Records only grow, so a test that wants one page's calls takes a new FakePage.
 */
#pragma once
// A page for the print tests: a RasterCanvas for the pixels of lines and rectangles,
// every drawing call recorded, and a font whose metrics follow from its height alone -
// lines as high as |lfHeight|, every character half as wide - so that text positions
// can be worked out by hand.

#include <cstdlib>
#include <string>
#include <vector>

#include "draw/raster_canvas.h"
#include "print/page_canvas.h"
#include "print/recorded_page.h"

namespace marvane::test {

// One TextOut call with the font, colour and clip in force at that moment; later changes to the
// page do not alter it. The clip rectangle counts only if clipped is true.
struct TextCall {
  Point at;
  std::string text;
  LOGFONT font;
  COLORREF color;
  Rect clip;
  bool clipped = false;
};

// Moves and lines share one list, so the order shows where each line began.
struct PathCall {
  enum Kind { Move, Line } kind;
  Point p;
  friend bool operator==(const PathCall&, const PathCall&) = default;
};

class FakePage : public PageCanvas {
 public:
  FakePage(std::int32_t width, std::int32_t height, std::int32_t dpiX = 300, std::int32_t dpiY = 300)
      : raster_(width, height), dpiX_(dpiX), dpiY_(dpiY) {}

  RasterCanvas& raster() { return raster_; }
  const std::vector<TextCall>& texts() const { return texts_; }
  const std::vector<PathCall>& path() const { return path_; }
  const std::vector<Rect>& rectangles() const { return rectangles_; }
  const std::vector<Pen>& pens() const { return pens_; }
  int clears() const { return clears_; }
  const LOGFONT& font() const { return font_; }
  bool clipped() const { return clipped_; }
  const Rect& clip() const { return clip_; }

  // The fake font's metrics.
  static std::int32_t HeightOf(const LOGFONT& f) { return std::max(std::abs(f.lfHeight.get()), 2); }
  // Integer division rounds down: lfHeight -36 gives 18, and 37 also gives 18. The minimum height
  // of 2 keeps the width at 1 or more, even for lfHeight 0.
  static std::int32_t CharWidthOf(const LOGFONT& f) { return HeightOf(f) / 2; }

  std::int32_t Width() const override { return raster_.Width(); }
  std::int32_t Height() const override { return raster_.Height(); }
  COLORREF GetSystemColor(SystemColor which) const override { return raster_.GetSystemColor(which); }
  void SetPen(const Pen& pen) override {
    pens_.push_back(pen);
    raster_.SetPen(pen);
  }
  void SetBackgroundColor(COLORREF color) override { raster_.SetBackgroundColor(color); }
  // The colour is kept here as well because TextOut records it.
  void SetTextColor(COLORREF color) override {
    color_ = color;
    raster_.SetTextColor(color);
  }
  void SetInvert(bool on) override { raster_.SetInvert(on); }
  void SetClip(const Rect& rect) override {
    clipped_ = true;
    clip_ = rect;
    raster_.SetClip(rect);
  }
  // clip_ keeps the old rectangle and only the flag drops. The count rises even if no clip was
  // set.
  void ClearClip() override {
    clipped_ = false;
    ++clears_;
    raster_.ClearClip();
  }
  void MoveTo(Point p) override {
    path_.push_back({PathCall::Move, p});
    raster_.MoveTo(p);
  }
  void LineTo(Point p) override {
    path_.push_back({PathCall::Line, p});
    raster_.LineTo(p);
  }
  void Rectangle(const Rect& r, COLORREF fill) override {
    rectangles_.push_back(r);
    raster_.Rectangle(r, fill);
  }
  void InvertRect(const Rect& r) override { raster_.InvertRect(r); }
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override { raster_.DrawText(text, r, align); }

  std::int32_t PixelsPerInchX() const override { return dpiX_; }
  std::int32_t PixelsPerInchY() const override { return dpiY_; }
  void SelectFont(const LOGFONT& font) override { font_ = font; }
  // A font 36 high gives 36, 27 and 18. Multiplying before dividing matters, as 3 / 4 alone is 0
  // in integers.
  TextMetrics GetTextMetrics() const override {
    return TextMetrics{HeightOf(font_), HeightOf(font_) * 3 / 4, CharWidthOf(font_)};
  }
  // Counts bytes, so a character stored in two bytes is twice as wide. "Peaks" at width 18
  // measures 90.
  std::int32_t TextExtent(std::string_view text) const override {
    return static_cast<std::int32_t>(text.size()) * CharWidthOf(font_);
  }
  void TextOut(Point p, std::string_view text) override {
    texts_.push_back(TextCall{p, std::string(text), font_, color_, clip_, clipped_});
  }

  // The recorded texts, joined by line (same y) in the order written.
  std::vector<std::string> TextLines() const {
    std::vector<std::string> lines;
    std::int32_t y = 0;
    for (const TextCall& t : texts_) {
      // The empty check must come first: y starts at 0, so a first text at y 0 would otherwise be
      // appended to a line that does not exist. Only neighbouring calls are joined: y values 10,
      // 20, 10 make three lines.
      if (lines.empty() || t.at.y != y) lines.emplace_back();
      lines.back() += t.text;
      y = t.at.y;
    }
    return lines;
  }

 private:
  RasterCanvas raster_;
  std::int32_t dpiX_, dpiY_;
  std::vector<TextCall> texts_;
  std::vector<PathCall> path_;
  std::vector<Rect> rectangles_;
  std::vector<Pen> pens_;
  LOGFONT font_{};
  COLORREF color_ = COLORREF::Rgb(0, 0, 0);
  Rect clip_;
  bool clipped_ = false;
  int clears_ = 0;
};

// The metrics of FakePage's device, for pages recorded before they are drawn.
struct FakeMetrics : PageMetrics {
  // The resolution matches FakePage's default, but a test using another page size or resolution
  // must set it here too.
  std::int32_t width = 2200, height = 3000, dpi = 300;
  std::int32_t Width() const override { return width; }
  std::int32_t Height() const override { return height; }
  std::int32_t PixelsPerInchX() const override { return dpi; }
  std::int32_t PixelsPerInchY() const override { return dpi; }
  // The font comes as an argument, so unlike on FakePage no earlier selection affects the result.
  TextMetrics MetricsOf(const LOGFONT& f) const override {
    return TextMetrics{FakePage::HeightOf(f), FakePage::HeightOf(f) * 3 / 4, FakePage::CharWidthOf(f)};
  }
  std::int32_t TextExtentOf(const LOGFONT& f, std::string_view text) const override {
    return static_cast<std::int32_t>(text.size()) * FakePage::CharWidthOf(f);
  }
};

}  // namespace marvane::test
