#include "print/graph_page.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "common/real48.h"
#include "print/page_text.h"

namespace marvane {

namespace {

const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);
const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);

std::int32_t Round(double value) { return RoundHalfEven(value); }

// The first of Round(zero + k * step), k = 1, 2, ..., beyond limit: where the ticks are
// counted back from so that they fall on the zero line's grid. The search is bounded by
// the steps that fit between zero and limit.
std::int32_t TickAnchor(std::int32_t zero, double step, std::int32_t limit) {
  if (!(step > 0) || !std::isfinite(step)) return limit;
  const double steps = std::ceil((static_cast<double>(limit) - zero) / step) + 2;
  for (double k = 1; k <= steps; ++k) {
    const std::int32_t at = Round(zero + k * step);
    if (at > limit) return at;
  }
  return limit;
}

void Line(Canvas& c, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
  c.MoveTo({x1, y1});
  c.LineTo({x2, y2});
}

std::string Description(const MethodRecord& m, int line) { return m.description[static_cast<std::size_t>(line)].str(); }

// The curve's polyline, each segment cut at the box of page coordinates.
class BoxedPolyline {
 public:
  explicit BoxedPolyline(Canvas& canvas) : canvas_(canvas) {}

  void Add(double x, double y) {
    const bool inside = Inside(x, y);
    if (!started_) {
      if (inside) canvas_.MoveTo(PointOf(x, y));
    } else if (inside && previousInside_) {
      canvas_.LineTo(PointOf(x, y));
    } else if (const auto cut = Cut(px_, py_, x, y)) {
      // The current position is at the previous point only when that lay inside.
      if (!previousInside_) canvas_.MoveTo(PointOf(cut->first.first, cut->first.second));
      canvas_.LineTo(PointOf(cut->second.first, cut->second.second));
    }
    started_ = true;
    previousInside_ = inside;
    px_ = x;
    py_ = y;
  }

 private:
  using XY = std::pair<double, double>;
  static constexpr double kLimit = kPageCoordinateLimit;

  static bool Inside(double x, double y) { return std::abs(x) <= kLimit && std::abs(y) <= kLimit; }
  static Point PointOf(double x, double y) {
    return Point{static_cast<std::int32_t>(std::nearbyint(x)), static_cast<std::int32_t>(std::nearbyint(y))};
  }

  // The part of the segment inside the box (Liang-Barsky), if any.
  static std::optional<std::pair<XY, XY>> Cut(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1, dy = y2 - y1;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 + kLimit, kLimit - x1, y1 + kLimit, kLimit - y1};
    for (int i = 0; i < 4; ++i) {
      if (p[i] == 0) {
        if (q[i] < 0) return std::nullopt;
        continue;
      }
      const double t = q[i] / p[i];
      if (p[i] < 0) {
        t0 = std::max(t0, t);
      } else {
        t1 = std::min(t1, t);
      }
      if (t0 > t1) return std::nullopt;
    }
    const auto at = [&](double t) {
      return XY{std::clamp(x1 + t * dx, -kLimit, kLimit), std::clamp(y1 + t * dy, -kLimit, kLimit)};
    };
    return std::pair{at(t0), at(t1)};
  }

  Canvas& canvas_;
  bool started_ = false;
  bool previousInside_ = false;
  double px_ = 0, py_ = 0;
};

// A rounded pixel offset, kept finite: points far beyond the page stay far beyond it.
double Offset(double v) {
  if (std::isnan(v)) return 0;
  return std::nearbyint(std::clamp(v, -1e15, 1e15));
}

}  // namespace

GraphPageLayout LayoutGraphPage(const Rect& frame) {
  const std::int64_t t = frame.top, b = frame.bottom;
  return GraphPageLayout{frame, static_cast<std::int32_t>(t + (b - t) / 12), static_cast<std::int32_t>((t + b) / 2)};
}

std::string HeaderLine(const GraphPrintout& page, int i) {
  const MethodRecord& m = page.method;
  switch (i) {
    case 0: {
      if (page.untitled) return "File:";
      const std::size_t slash = page.fileName.find_last_of("/\\");
      const std::string_view name = slash == std::string_view::npos ? page.fileName : page.fileName.substr(slash + 1);
      return "File:     " + std::string(name);
    }
    case 1:
      return "Date:     " + Description(m, 0);
    case 2:
      return "Time:     " + Description(m, 1);
    case 3:
      return "Name:     " + Description(m, 2);
    case 4:
      return "Operator: " + Description(m, 3);
    case 11: {
      const AxisRange& p = page.potentialAxis;
      return "Potential shift: " + FixedText(m.potentialShift.ToDouble() / p.unitFactor, 0, p.decimals) + " " +
             p.unitName;
    }
    case 12:
      return "Damping:  " + std::to_string(m.damping.get()) + " %";
    case 13:
      return "Period:   " + PeriodText(m.period.ToDouble()) + " s";
    case 14:
      return "X Axis:   " + m.timeMinText.str() + " .. " + m.timeMaxText.str();
    case 15:
      return "Y Axis:   " + m.potentialMinText.str() + " .. " + m.potentialMaxText.str();
    default:
      return i >= 5 && i <= 10 ? Description(m, i - 1) : std::string();
  }
}

void PrintFrame(PageCanvas& c, const GraphPrintout& page, const Rect& frame) {
  const GraphPageLayout layout = LayoutGraphPage(frame);
  const std::int32_t l = frame.left, t = frame.top, r = frame.right, b = frame.bottom, ym = layout.graphTop;
  const double dx = RoundToReal48((static_cast<double>(r) - l) / 10);
  const double dy = RoundToReal48((static_cast<double>(b) - t) / 20);
  const auto tx = static_cast<std::int32_t>((std::int64_t{r} - l) / 160);
  const auto ty = static_cast<std::int32_t>((std::int64_t{b} - t) / 240);

  c.SetPen(Pen::Solid(kBlack));
  c.Rectangle(frame, kWhite);
  Line(c, l, layout.titleBottom, r, layout.titleBottom);
  Line(c, l, ym, r, ym);

  const double tMin = page.timeAxis.minValue, tMax = page.timeAxis.maxValue;
  const double pMin = page.potentialAxis.minValue, pMax = page.potentialAxis.maxValue;
  const bool potentialZero = pMin * pMax < 0;
  const bool timeZero = tMin * tMax < 0;
  std::int32_t y0 = b, yA = b, x0 = r, xA = r;
  if (potentialZero) {
    y0 = b + Round(pMin * 0.5 * (static_cast<double>(b) - t) / (pMax - pMin));
    Line(c, l, y0, r, y0);
    yA = TickAnchor(y0, dy, b);
  }
  if (timeZero) {
    x0 = l - Round(tMin * (static_cast<double>(r) - l) / (tMax - tMin));
    Line(c, x0, b, x0, ym);
    xA = TickAnchor(x0, dx, r);
  }
  for (int i = 1; i <= 10; ++i) {
    const std::int32_t x = xA - Round(i * dx);
    const std::int32_t y = yA - Round(i * dy);
    Line(c, x, ym, x, ym + ty);
    Line(c, x, b, x, b - ty);
    if (potentialZero) Line(c, x, y0 - ty, x, y0 + ty);
    Line(c, l, y, l + tx, y);
    Line(c, r, y, r - tx, y);
    if (timeZero) Line(c, x0 - tx, y, x0 + tx, y);
  }
}

void PrintHeader(PageCanvas& c, const GraphPrintout& page, const Rect& frame, const LOGFONT& font) {
  const GraphPageLayout layout = LayoutGraphPage(frame);
  c.SetTextColor(page.display.printTextColor);
  DrawCenteredLine(c, kPrintTitle, Rect{frame.left, frame.top, frame.right, layout.titleBottom}, font);
  c.SetClip(frame);
  const double lh = RoundToReal48((static_cast<double>(frame.bottom) - frame.top) / 46);
  const auto x = static_cast<std::int32_t>(frame.left + (std::int64_t{frame.right} - frame.left) / 30);
  for (int i = 0; i < 16; ++i) c.TextOut({x, frame.top + Round(lh * (i + 5))}, HeaderLine(page, i));
}

void PrintCurve(PageCanvas& c, const GraphPrintout& page, const Rect& frame) {
  const GraphPageLayout layout = LayoutGraphPage(frame);
  const double l = frame.left, t = frame.top, r = frame.right, b = frame.bottom;
  const double tMin = page.timeAxis.minValue, tMax = page.timeAxis.maxValue;
  const double pMin = page.potentialAxis.minValue, pMax = page.potentialAxis.maxValue;
  const double sx = RoundToReal48((r - l) / (tMax - tMin));
  const double sy = RoundToReal48((b - t) * 0.5 / (pMax - pMin));
  const double shift = page.method.potentialShift.ToDouble();

  c.SetPen(Pen::Solid(page.display.printLineColor));
  c.SetClip(layout.graphArea());
  BoxedPolyline curve(c);
  for (const DataPoint& p : page.series)
    curve.Add(l + Offset((p.t() - tMin) * sx), b - Offset((p.v() + shift - pMin) * sy));
}

void DrawGraphPage(PageCanvas& c, const GraphPrintout& page, bool curveOnly) {
  const LOGFONT font = PrinterFont(page.display.printFont, c.PixelsPerInchY());
  const Rect frame = PageFrame(PageSettingsOf(page.display), c.PixelsPerInchX(), c.PixelsPerInchY());
  c.SetInvert(false);
  c.ClearClip();
  c.SetBackgroundColor(kWhite);
  if (!curveOnly) {
    PrintFrame(c, page, frame);
    PrintHeader(c, page, frame, font);
  }
  PrintCurve(c, page, frame);
  c.ClearClip();
}

}  // namespace marvane
