#pragma once
// A Canvas that draws a drawing laid out in fixed pixels onto a surface that has more
// pixels to each of them: a screen that shows its windows enlarged, where one logical
// pixel covers scale pixels of the surface each way. Every position and rectangle is
// taken to the surface pixel where its logical pixel starts, so the drawing keeps its
// place and size, while lines and outlines stay one surface pixel wide and sharp, and
// dotted and dashed pens count their pattern in surface pixels. Text goes to the
// scaled rectangle; the surface canvas draws it at the size that fits (QtCanvas's text
// scale).

#include "draw/canvas.h"

namespace marvane {

class ScaledCanvas : public Canvas {
 public:
  // Draws on surface, which must outlive this canvas. A scale that is not a finite
  // number above 0 is taken as 1.
  ScaledCanvas(Canvas& surface, double scale);

  // The surface pixel where logical position v starts: v * scale, rounded to nearest.
  std::int32_t ToSurface(std::int32_t v) const;
  Point ToSurface(Point p) const { return Point{ToSurface(p.x), ToSurface(p.y)}; }
  Rect ToSurface(const Rect& r) const {
    return Rect{ToSurface(r.left), ToSurface(r.top), ToSurface(r.right), ToSurface(r.bottom)};
  }
  double scale() const { return scale_; }

  // The logical pixels the surface holds whole.
  std::int32_t Width() const override;
  std::int32_t Height() const override;
  COLORREF GetSystemColor(SystemColor which) const override { return surface_.GetSystemColor(which); }
  void SetPen(const Pen& pen) override { surface_.SetPen(pen); }
  void SetBackgroundColor(COLORREF color) override { surface_.SetBackgroundColor(color); }
  void SetTextColor(COLORREF color) override { surface_.SetTextColor(color); }
  void SetInvert(bool on) override { surface_.SetInvert(on); }
  void SetClip(const Rect& rect) override { surface_.SetClip(ToSurface(rect)); }
  void ClearClip() override { surface_.ClearClip(); }
  void MoveTo(Point p) override { surface_.MoveTo(ToSurface(p)); }
  void LineTo(Point p) override { surface_.LineTo(ToSurface(p)); }
  void Rectangle(const Rect& r, COLORREF fill) override { surface_.Rectangle(ToSurface(r), fill); }
  void InvertRect(const Rect& r) override { surface_.InvertRect(ToSurface(r)); }
  void DrawText(std::string_view text, const Rect& r, TextAlign align) override {
    surface_.DrawText(text, ToSurface(r), align);
  }

 private:
  Canvas& surface_;
  double scale_;
};

}  // namespace marvane
