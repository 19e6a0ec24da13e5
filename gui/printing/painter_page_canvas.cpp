#include "printing/painter_page_canvas.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <algorithm>

#include "printing/log_font.h"
#include "qt_colors.h"
#include "qt_text.h"

namespace marvane {

namespace {

// Built from width and height because QRect's right() and bottom() lie one pixel inside left +
// width and top + height.
QRect QRectOf(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

}  // namespace

// --- PaintDevicePageMetrics ---------------------------------------------------------------

PaintDevicePageMetrics::PaintDevicePageMetrics(const QPaintDevice& device) : device_(device) {}

std::int32_t PaintDevicePageMetrics::Width() const { return device_.width(); }
std::int32_t PaintDevicePageMetrics::Height() const { return device_.height(); }
std::int32_t PaintDevicePageMetrics::PixelsPerInchX() const { return device_.logicalDpiX(); }
std::int32_t PaintDevicePageMetrics::PixelsPerInchY() const { return device_.logicalDpiY(); }

const QFont& PaintDevicePageMetrics::FontOf(const LOGFONT& font) const {
  if (!logFont_ || !(*logFont_ == font)) {
    logFont_ = font;
    font_ = FontForDevice(font, &device_);
    metrics_.emplace(font_, &device_);
  }
  return font_;
}

const QFontMetrics& PaintDevicePageMetrics::MetricsFor(const LOGFONT& font) const {
  FontOf(font);
  return *metrics_;
}

TextMetrics PaintDevicePageMetrics::MetricsOf(const LOGFONT& font) const {
  const QFontMetrics& m = MetricsFor(font);
  return TextMetrics{m.height(), m.ascent(), m.averageCharWidth()};
}

std::int32_t PaintDevicePageMetrics::TextExtentOf(const LOGFONT& font, std::string_view text) const {
  return MetricsFor(font).horizontalAdvance(QtText(text));
}

// --- PainterPageCanvas ---------------------------------------------------------------

PainterPageCanvas::PainterPageCanvas(QPainter& painter) : painter_(painter), metrics_(*painter.device()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setClipping(false);
}

// Draws the last run of lines, so the painter must still be active when the canvas goes.
PainterPageCanvas::~PainterPageCanvas() { Flush(); }

// Not every paint engine has raster operations. Without them inverted lines are drawn in the plain
// pen, while InvertRect and an inverted Rectangle draw nothing.
bool PainterPageCanvas::CanInvert() const {
  return painter_.paintEngine() && painter_.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

void PainterPageCanvas::PrepareLines() {
  if (pen_.style == PS_NULL) {
    painter_.setPen(Qt::NoPen);
  } else {
    QPen pen(ToQColor(pen_.color), 1);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // Dash patterns count in pen widths, here 1: one pixel on and two off for dots, six on and
    // three off for dashes.
    if (pen_.style == PS_DOT) pen.setDashPattern({1, 2});
    if (pen_.style == PS_DASH) pen.setDashPattern({6, 3});
    painter_.setPen(pen);
  }
  // Dotted and dashed pens fill their gaps with the background colour.
  const bool patterned = pen_.style == PS_DOT || pen_.style == PS_DASH;
  painter_.setBackgroundMode(patterned ? Qt::OpaqueMode : Qt::TransparentMode);
  painter_.setBackground(ToQColor(background_));
  painter_.setBrush(Qt::NoBrush);
  painter_.setCompositionMode(invert_ && CanInvert() ? QPainter::RasterOp_NotDestination
                                                     : QPainter::CompositionMode_SourceOver);
}

void PainterPageCanvas::Flush() {
  if (pending_.size() >= 2) {
    // TextOut leaves its own pen and modes on the painter, so the line state is set up again
    // before each drawing.
    PrepareLines();
    painter_.drawPolyline(pending_);
  }
  pending_.clear();
}

void PainterPageCanvas::SetPen(const Pen& pen) {
  Flush();
  pen_ = pen;
}

void PainterPageCanvas::SetBackgroundColor(COLORREF color) {
  Flush();
  background_ = color;
}

void PainterPageCanvas::SetInvert(bool on) {
  Flush();
  invert_ = on;
}

void PainterPageCanvas::SetClip(const Rect& rect) {
  Flush();
  const Rect r = rect.Normalized();
  // An empty rectangle clips everything away.
  painter_.setClipRect(r.IsEmpty() ? QRect(0, 0, 0, 0) : QRectOf(r));
}

void PainterPageCanvas::ClearClip() {
  Flush();
  painter_.setClipping(false);
}

void PainterPageCanvas::MoveTo(Point p) {
  // Ends the current run; the next LineTo starts a new one from p.
  Flush();
  position_ = p;
}

void PainterPageCanvas::LineTo(Point p) {
  // The start point is added only for the first line of a run: MoveTo (0,0), LineTo (10,0), LineTo
  // (10,5) gives three points and one polyline, so a dash pattern can continue round the corner.
  if (pending_.isEmpty()) pending_ << QPoint(position_.x, position_.y);
  pending_ << QPoint(p.x, p.y);
  position_ = p;
}

void PainterPageCanvas::Rectangle(const Rect& rect, COLORREF fill) {
  Flush();
  const Rect r = rect.Normalized();
  if (r.IsEmpty()) return;
  PrepareLines();
  // One fill covers the outline as well, since a separate outline would invert the edge pixels
  // twice. The raster operation ignores the source, so the black has no effect on the result.
  if (invert_) {
    if (CanInvert()) painter_.fillRect(QRectOf(r), Qt::black);  // every pixel, outline and inside
    return;
  }
  // The inside leaves a one-pixel edge for the outline: a 10 by 6 rectangle fills 8 by 4. At a
  // width or height of 2 or less there is no inside.
  if (r.width() > 2 && r.height() > 2)
    painter_.fillRect(QRect(r.left + 1, r.top + 1, r.width() - 2, r.height() - 2), ToQColor(fill));
  // drawRect with a one-pixel pen covers one pixel more than the size it is given, hence the - 1.
  if (pen_.style != PS_NULL) painter_.drawRect(QRect(r.left, r.top, r.width() - 1, r.height() - 1));
}

void PainterPageCanvas::InvertRect(const Rect& rect) {
  Flush();
  const Rect r = rect.Normalized();
  if (r.IsEmpty() || !CanInvert()) return;
  painter_.save();
  painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
  painter_.fillRect(QRectOf(r), Qt::black);
  painter_.restore();
}

void PainterPageCanvas::DrawText(std::string_view text, const Rect& rect, TextAlign align) {
  Flush();
  const Rect r = rect.Normalized();
  if (r.IsEmpty() || text.empty()) return;
  const TextMetrics m = metrics_.MetricsOf(font_);
  const int width = metrics_.TextExtentOf(font_, text);
  // In a rectangle from 0 to 100, a text 30 wide starts at 0, 70 or 35 for left, right or centre.
  // A wider text starts left of the rectangle when centred or right-aligned, and the clip cuts it.
  int x = r.left;
  if (align == TextAlign::Right) x = r.right - width;
  if (align == TextAlign::Center) x = r.left + (r.width() - width) / 2;
  painter_.save();
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  // A clip set through SetClip stays in force and is narrowed to the rectangle; restore() brings
  // it back.
  painter_.setClipRect(QRectOf(r), painter_.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
  // Only the band behind the text gets the background colour, not the whole rectangle.
  painter_.fillRect(QRect(x, r.top, width, m.height), ToQColor(background_));
  painter_.setFont(metrics_.FontOf(font_));
  painter_.setPen(ToQColor(textColor_));
  painter_.drawText(QPoint(x, r.top + m.ascent), QtText(text));
  painter_.restore();
}

// Needs no flush, because the font has no effect on pending lines.
void PainterPageCanvas::SelectFont(const LOGFONT& font) { font_ = font; }

void PainterPageCanvas::TextOut(Point p, std::string_view text) {
  Flush();
  if (text.empty()) return;
  painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter_.setBackgroundMode(Qt::TransparentMode);
  painter_.setFont(metrics_.FontOf(font_));
  painter_.setPen(ToQColor(textColor_));
  // p is the top left corner of the text, but QPainter places text by its baseline: a top of 20
  // with an ascent of 12 draws at 32.
  painter_.drawText(QPoint(p.x, p.y + metrics_.MetricsOf(font_).ascent), QtText(text));
}

}  // namespace marvane
