#pragma once
// Pages drawn with a QPainter on any paint device: a printer, a PDF writer, an image.
// Lines and rectangles follow the pixel rules of canvas.h (end pixels left out,
// rectangles covering left .. right - 1); consecutive line segments are drawn as one
// polyline. Text is UTF-8, in the font selected by its LOGFONT.

#include <QFont>
#include <QFontMetrics>
#include <QPolygon>
#include <optional>

#include "print/page_canvas.h"
#include "print/recorded_page.h"

class QPaintDevice;
class QPainter;

namespace marvane {

// Size, resolution and font metrics of a paint device, with the font of the last
// LOGFONT asked for kept ready.
class PaintDevicePageMetrics : public PageMetrics {
 public:
  // device must outlive the metrics.
  explicit PaintDevicePageMetrics(const QPaintDevice& device);

  std::int32_t Width() const override;
  std::int32_t Height() const override;
  std::int32_t PixelsPerInchX() const override;
  std::int32_t PixelsPerInchY() const override;
  TextMetrics MetricsOf(const LOGFONT& font) const override;
  std::int32_t TextExtentOf(const LOGFONT& font, std::string_view text) const override;

  const QFont& FontOf(const LOGFONT& font) const;

 private:
  const QFontMetrics& MetricsFor(const LOGFONT& font) const;

  const QPaintDevice& device_;
  mutable std::optional<LOGFONT> logFont_;
  mutable QFont font_;
  mutable std::optional<QFontMetrics> metrics_;
};

class PainterPageCanvas : public PageCanvas {
 public:
  // Draws with painter, which must be active on its device; both outlive the canvas.
  explicit PainterPageCanvas(QPainter& painter);
  // Draws what is still pending.
  ~PainterPageCanvas() override;
  PainterPageCanvas(const PainterPageCanvas&) = delete;
  PainterPageCanvas& operator=(const PainterPageCanvas&) = delete;

  // Draws the pending polyline now.
  void Flush();

  std::int32_t Width() const override { return metrics_.Width(); }
  std::int32_t Height() const override { return metrics_.Height(); }
  COLORREF GetSystemColor(SystemColor which) const override { return PageSystemColor(which); }
  void SetPen(const Pen& pen) override;
  void SetBackgroundColor(COLORREF color) override;
  void SetTextColor(COLORREF color) override { textColor_ = color; }
  void SetInvert(bool on) override;
  void SetClip(const Rect& rect) override;
  void ClearClip() override;
  void MoveTo(Point p) override;
  void LineTo(Point p) override;
  void Rectangle(const Rect& r, COLORREF fill) override;
  void InvertRect(const Rect& r) override;
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override;

  std::int32_t PixelsPerInchX() const override { return metrics_.PixelsPerInchX(); }
  std::int32_t PixelsPerInchY() const override { return metrics_.PixelsPerInchY(); }
  void SelectFont(const LOGFONT& font) override;
  TextMetrics GetTextMetrics() const override { return metrics_.MetricsOf(font_); }
  std::int32_t TextExtent(std::string_view text) const override { return metrics_.TextExtentOf(font_, text); }
  void TextOut(Point p, std::string_view text) override;

 private:
  // The painter set up for lines and rectangles in the pen, with inversion if on.
  void PrepareLines();
  bool CanInvert() const;

  QPainter& painter_;
  PaintDevicePageMetrics metrics_;
  Pen pen_;
  COLORREF background_ = COLORREF::Rgb(255, 255, 255);
  COLORREF textColor_ = COLORREF::Rgb(0, 0, 0);
  bool invert_ = false;
  LOGFONT font_{};
  Point position_;
  QPolygon pending_;
};

}  // namespace marvane
