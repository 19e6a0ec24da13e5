/*
 * Face carries over everything but the size, and each conversion then adds the size in its own
 * unit: pixels for a page, points for the font dialog. EmPerCell serves both where a height means
 * the whole character cell, since Qt sizes a font by its characters alone.
 */
#include "printing/log_font.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "common/real48.h"

namespace marvane {

namespace {

// Family bits of lfPitchAndFamily.
QFont::StyleHint StyleHintOf(std::uint8_t pitchAndFamily) {
  switch (pitchAndFamily & 0xF0) {
    case 0x10:
      return QFont::Serif;  // FF_ROMAN
    case 0x20:
      return QFont::SansSerif;  // FF_SWISS
    case 0x30:
      return QFont::TypeWriter;  // FF_MODERN
    case 0x40:
      return QFont::Cursive;  // FF_SCRIPT
    case 0x50:
      return QFont::Decorative;  // FF_DECORATIVE
    default:
      return QFont::AnyStyle;
  }
}

// The font without its size.
QFont Face(const LOGFONT& lf) {
  QFont f(QString::fromStdString(lf.lfFaceName.str()));
  f.setStyleHint(StyleHintOf(lf.lfPitchAndFamily));
  if ((lf.lfPitchAndFamily & 0x3) == 1) f.setFixedPitch(true);  // FIXED_PITCH
  // A weight of 0 or less keeps Qt's default; the clamp is the range QFont accepts.
  if (const int weight = lf.lfWeight.get(); weight > 0)
    f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  f.setStrikeOut(lf.lfStrikeOut != 0);
  return f;
}

// Characters per cell of the face: pixel size / cell height, from a large probe.
double EmPerCell(QFont f, const QPaintDevice* device) {
  // The large size keeps rounding small. A cell of 1250 pixels gives 1000 / 1250 = 0.8, so a cell
  // height of 50 asks for a pixel size of 40.
  f.setPixelSize(1000);
  const double cell = device ? QFontMetricsF(f, device).height() : QFontMetricsF(f).height();
  return cell > 0 ? 1000 / cell : 1;
}

}  // namespace

QFont FontForDevice(const LOGFONT& lf, const QPaintDevice* device) {
  QFont f = Face(lf);
  const int height = lf.lfHeight.get();
  const int dpi = device ? device->logicalDpiY() : 96;
  int pixels = 0;
  if (height < 0) {
    pixels = -height;
  } else if (height > 0) {
    pixels = static_cast<int>(std::lround(height * EmPerCell(f, device)));
  } else {
    // At 96 dpi this is 16 pixels.
    pixels = static_cast<int>(std::lround(12.0 * dpi / 72));  // the default: 12 points
  }
  f.setPixelSize(std::max(pixels, 1));
  // The natural width depends on the size, so it is measured after setPixelSize. The stretch is a
  // percentage: a width of 6 against a natural 8 gives 75.
  if (const int width = lf.lfWidth.get(); width > 0) {
    const double natural = device ? QFontMetricsF(f, device).averageCharWidth() : QFontMetricsF(f).averageCharWidth();
    if (natural > 0) f.setStretch(std::clamp(static_cast<int>(std::lround(100 * width / natural)), 1, 4000));
  }
  return f;
}

QFont FontOfPrintFont(const LOGFONT& stored) {
  QFont f = Face(stored);
  const int height = stored.lfHeight.get();
  double points = 12;
  // One hundredth of an inch is 0.72 points, so a stored -17 shows as 12.24 points.
  if (height < 0) points = -height * 0.72;
  if (height > 0) points = height * 0.72 * EmPerCell(f, nullptr);
  f.setPointSizeF(std::max(points, 1.0));
  return f;
}

LOGFONT PrintFontOf(const QFont& font, const LOGFONT& base) {
  LOGFONT lf = base;
  double points = font.pointSizeF();
  // pointSizeF() is -1 for a font sized in pixels; 0.75 is 72 / 96.
  if (points <= 0) points = font.pixelSize() * 0.75;  // a size in pixels of the screen
  // 12 points give 16.67, stored as -17. The clamp fits the 16-bit field and keeps the height from
  // becoming 0, which would select the default size.
  lf.lfHeight.set(static_cast<std::int16_t>(-std::clamp(RoundHalfEven(points * 100 / 72), 1, 32767)));
  // A width of 0 leaves the font unstretched.
  lf.lfWidth.set(0);
  lf.lfWeight.set(static_cast<std::int16_t>(font.weight()));
  lf.lfItalic = font.italic() ? 1 : 0;
  lf.lfUnderline = font.underline() ? 1 : 0;
  lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
  lf.lfFaceName.set(font.family().toStdString());
  return lf;
}

}  // namespace marvane
