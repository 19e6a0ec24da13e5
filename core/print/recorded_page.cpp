/*
 * Turns recorded calls back into drawing. SelectFont and the inline setters of the class append to
 * one list, and Replay walks it, calling the matching method of another canvas for each entry.
 * PageSystemColor answers with fixed colours and records nothing.
 */
#include "print/recorded_page.h"

namespace marvane {

namespace {

// Joins the lambdas into one callable, so std::visit picks the handler by the type of the stored
// call; a call type without a handler does not compile.
template <typename... F>
struct Overload : F... {
  using F::operator()...;
};
template <typename... F>
Overload(F...) -> Overload<F...>;

}  // namespace

COLORREF PageSystemColor(SystemColor which) {
  switch (which) {
    case SystemColor::ButtonFace:
      return COLORREF::Rgb(192, 192, 192);
    case SystemColor::Window:
      return COLORREF::Rgb(255, 255, 255);
    case SystemColor::WindowText:
    default:
      return COLORREF::Rgb(0, 0, 0);
  }
}

RecordedPage::RecordedPage(const PageMetrics& metrics) : metrics_(metrics) {}

void RecordedPage::SelectFont(const LOGFONT& font) {
  // Kept beside the recorded call because GetTextMetrics and TextExtent measure with the current
  // font while recording.
  font_ = font;
  calls_.emplace_back(Font{font});
}

void RecordedPage::Replay(PageCanvas& c) const {
  const Overload draw{
      [&](const Pen& pen) { c.SetPen(pen); },
      [&](const Background& b) { c.SetBackgroundColor(b.color); },
      [&](const TextColor& t) { c.SetTextColor(t.color); },
      [&](const Invert& i) { c.SetInvert(i.on); },
      [&](const Clip& k) { c.SetClip(k.rect); },
      [&](const NoClip&) { c.ClearClip(); },
      [&](const Move& m) { c.MoveTo(m.p); },
      [&](const Line& l) { c.LineTo(l.p); },
      [&](const Box& b) { c.Rectangle(b.r, b.fill); },
      [&](const Inverted& i) { c.InvertRect(i.r); },
      [&](const BoxText& t) { c.DrawText(t.text, t.r, t.align); },
      [&](const Font& f) { c.SelectFont(f.font); },
      [&](const Text& t) { c.TextOut(t.p, t.text); },
  };
  for (const Call& call : calls_) std::visit(draw, call);
}

}  // namespace marvane
