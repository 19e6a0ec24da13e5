#pragma once
// A page kept as the list of its drawing calls, to be drawn on the printer later. A print
// device records its pages and hands them to the printer only when the document ends,
// so a job cancelled or failed before then puts nothing on paper - also where the
// platform's printing cannot withdraw a document once it has been begun.
//
// While recording, the page answers what drawing needs to know (size, resolution, text
// metrics) from PageMetrics, which the device takes from the printer itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "print/page_canvas.h"

namespace marvane {

// What a page can tell before anything is drawn on it.
class PageMetrics {
 public:
  virtual ~PageMetrics() = default;
  virtual std::int32_t Width() const = 0;
  virtual std::int32_t Height() const = 0;
  virtual std::int32_t PixelsPerInchX() const = 0;
  virtual std::int32_t PixelsPerInchY() const = 0;
  virtual TextMetrics MetricsOf(const LOGFONT& font) const = 0;
  virtual std::int32_t TextExtentOf(const LOGFONT& font, std::string_view text) const = 0;
};

// The colours of a page's "system": white paper, black text.
COLORREF PageSystemColor(SystemColor which);

class RecordedPage : public PageCanvas {
 public:
  // metrics must outlive the page.
  explicit RecordedPage(const PageMetrics& metrics);

  // Draws every recorded call on target, in order.
  void Replay(PageCanvas& target) const;
  std::size_t size() const { return calls_.size(); }

  std::int32_t Width() const override { return metrics_.Width(); }
  std::int32_t Height() const override { return metrics_.Height(); }
  COLORREF GetSystemColor(SystemColor which) const override { return PageSystemColor(which); }
  void SetPen(const Pen& pen) override { calls_.emplace_back(pen); }
  void SetBackgroundColor(COLORREF color) override { calls_.emplace_back(Background{color}); }
  void SetTextColor(COLORREF color) override { calls_.emplace_back(TextColor{color}); }
  void SetInvert(bool on) override { calls_.emplace_back(Invert{on}); }
  void SetClip(const Rect& rect) override { calls_.emplace_back(Clip{rect}); }
  void ClearClip() override { calls_.emplace_back(NoClip{}); }
  void MoveTo(Point p) override { calls_.emplace_back(Move{p}); }
  void LineTo(Point p) override { calls_.emplace_back(Line{p}); }
  void Rectangle(const Rect& r, COLORREF fill) override { calls_.emplace_back(Box{r, fill}); }
  void InvertRect(const Rect& r) override { calls_.emplace_back(Inverted{r}); }
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override {
    calls_.emplace_back(BoxText{std::string(text), r, align});
  }

  std::int32_t PixelsPerInchX() const override { return metrics_.PixelsPerInchX(); }
  std::int32_t PixelsPerInchY() const override { return metrics_.PixelsPerInchY(); }
  void SelectFont(const LOGFONT& font) override;
  TextMetrics GetTextMetrics() const override { return metrics_.MetricsOf(font_); }
  std::int32_t TextExtent(std::string_view text) const override { return metrics_.TextExtentOf(font_, text); }
  void TextOut(Point p, std::string_view text) override { calls_.emplace_back(Text{p, std::string(text)}); }

 private:
  struct Background {
    COLORREF color;
  };
  struct TextColor {
    COLORREF color;
  };
  struct Invert {
    bool on;
  };
  struct Clip {
    Rect rect;
  };
  struct NoClip {};
  struct Move {
    Point p;
  };
  struct Line {
    Point p;
  };
  struct Box {
    Rect r;
    COLORREF fill;
  };
  struct Inverted {
    Rect r;
  };
  struct BoxText {
    std::string text;
    Rect r;
    TextAlign align;
  };
  struct Font {
    LOGFONT font;
  };
  struct Text {
    Point p;
    std::string text;
  };
  using Call =
      std::variant<Pen, Background, TextColor, Invert, Clip, NoClip, Move, Line, Box, Inverted, BoxText, Font, Text>;

  const PageMetrics& metrics_;
  std::vector<Call> calls_;
  LOGFONT font_{};
};

}  // namespace marvane
