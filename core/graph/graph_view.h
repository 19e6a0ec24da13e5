#pragma once
// The graph of the main window: electrode potential (volts, upwards) against time
// (seconds, to the right) in a plot rectangle below the toolbar. GraphView holds the
// graph's own state - plot rectangle, scales, the live curve's pen and join state, the
// cursors, the zoom band and the zoom - and draws everything of the graph on a Canvas:
// frame, zero lines, grid, axis labels, the curve, and the inverting overlays of the
// mouse gestures (cursor crosses, zoom band, zero-level line).
//
// It knows nothing of windows. Every operation is given what it reads (GraphSource), the
// canvas to draw on and, where its readouts change, GraphReadouts, which the window shows
// where it likes. Each drawing operation sets the canvas state it relies on (pen, clip,
// inverting mode) itself.
//
// How the main window uses it:
//
//   window set-up           graph.SetToolbarStrip(strip);  (the band it paints above the plot)
//   on a size change        graph.SetClientSize(w, h);   (no drawing; a repaint follows)
//   RepaintGraph / paint    graph.PaintGraph(canvas, source, readouts); show the surface
//   run start               graph.EndZoomForRun(method, timeAxis);
//                           graph.SetFirstPointPending(); graph.DrawGraphFrame(...)
//   each new point          graph.PlotPoint(canvas, source, t, v); show the surface
//   graph setup done        graph.SetCurvePen(style.lineColor); then RepaintGraph
//   window set-up           graph.SetCurvePen(...); graph.ClearMarkers(); graph.ClearZoom()
//
// Mouse messages (a MouseEvent: position in client pixels, buttons and keys as held when
// the message is handled; idle = the run state is Idle):
//
//   const GraphRequest r = ...one of...
//     graph.LeftButtonDown(canvas, source, readouts, event, idle)
//     graph.MouseMove(canvas, event, idle)
//     graph.LeftButtonUp(event, potentialAxis, method)
//     graph.RightButtonDown(canvas, event, idle)
//     graph.RightButtonUp(canvas, idle, method, timeAxis, potentialAxis)
//     graph.LeftDoubleClick(event)
//   if (r.openDialog == AxisDialog::Potential) the Y axis command's steps, no repaint;
//   if (r.openDialog == AxisDialog::Time) the X axis command's steps, no repaint;
//   if (r.restoreZoom) graph.RestoreZoom(method, timeAxis, potentialAxis);
//   if (r.storeMethod) copy the working method into its slot of the method table;
//   if (r.repaint) RepaintGraph(); otherwise show the surface (an overlay may have changed).
//
// The operations that change the working method or the axes (zoom, zero level, restoring
// the zoom) write into the MethodRecord and AxisRange given to them; the method table is
// the window's business, as the request says.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/settings.h"
#include "data/point_series.h"
#include "draw/canvas.h"
#include "units/value_text.h"

namespace marvane {

// What the graph tells about the points under its cursors; the window decides where it
// shows each readout.
class GraphReadouts {
 public:
  virtual ~GraphReadouts() = default;
  // The point of the cursor placed last: its time and its potential (with the shift), as
  // the axes show values, and its index in the series.
  virtual void ShowTime(const std::string& text) = 0;
  virtual void ShowPotential(const std::string& text) = 0;
  virtual void ShowPointIndex(int index) = 0;
  // The charge between the two cursors (ChargeText); cleared when a first cursor is placed
  // afresh.
  virtual void ShowCharge(const std::string& text) = 0;
  virtual void ClearCharge() = 0;
  // A new frame: no cursor, so every readout of the graph goes.
  virtual void ClearReadouts() = 0;
};

// Readouts that show nothing, for a graph drawn where none are shown (a picture of it).
class NoReadouts final : public GraphReadouts {
 public:
  void ShowTime(const std::string&) override {}
  void ShowPotential(const std::string&) override {}
  void ShowPointIndex(int) override {}
  void ShowCharge(const std::string&) override {}
  void ClearCharge() override {}
  void ClearReadouts() override {}
};

// What the graph shows, as the window holds it: references, made for each call.
struct GraphSource {
  const GraphStyle& style;
  const AxisRange& timeAxis;       // minValue and maxValue: Tmin, Tmax
  const AxisRange& potentialAxis;  // Pmin, Pmax
  const MethodRecord& method;      // the four axis texts (labels) and potentialShift
  const PointSeries& series;
};

// A cursor on a recorded point.
struct Marker {
  int index = 0;      // in the PointSeries
  Point pos{-1, -1};  // pixel of its cross; (-1, -1) when none is shown
  bool set = false;   // first cursor: placed since the last repaint; second: shown
  friend bool operator==(const Marker&, const Marker&) = default;
};

// A mouse message on the client area, with the buttons and keys held when it came.
struct MouseEvent {
  enum Kind { LeftDown, LeftUp, LeftDoubleClick, RightDown, RightUp, Move } kind = Move;
  Point pos;
  bool leftButton = false, rightButton = false;  // buttons held (for moves)
  bool shift = false, ctrl = false;
};

enum class AxisDialog { None, Potential, Time };

// What the window has to do after a mouse message, in the order of the fields.
struct GraphRequest {
  AxisDialog openDialog = AxisDialog::None;  // the axis command's steps without its repaint
  bool restoreZoom = false;                  // then RestoreZoom
  bool storeMethod = false;                  // the working method changed: into the method table
  bool repaint = false;                      // RepaintGraph
  friend bool operator==(const GraphRequest&, const GraphRequest&) = default;
};

class GraphView {
 public:
  // The four axis text fields of a MethodRecord, in record order: time min, time max,
  // potential min, potential max.
  using AxisTexts = std::array<TextField<21>, 4>;

  // --- Geometry -------------------------------------------------------------------

  // The plot rectangle for a client area of width x height: left 70, top 100, right
  // w - 20 but at least 100, bottom h - 25 but at least 80. Below a height of 125 the
  // bottom lies above the top; everything is still drawn from the same numbers.
  //
  // The size is in the pixels the graph is drawn in. On a screen that shows the window
  // enlarged, those are the screen's own pixels, layoutScale of them to each pixel the
  // window's controls and font are laid out in: the fixed distances (the margins above,
  // the toolbar strip, the axis label boxes, the arms of the cross) are multiplied by it
  // (rounded half to even) so that they still meet the controls and hold the text, while
  // every line stays one pixel wide. A layoutScale that is not a finite number of at
  // least 1 counts as 1.
  void SetClientSize(std::int32_t width, std::int32_t height, double layoutScale = 1);
  // The band of the window's toolbar that the frame paints in the button face colour
  // with a black border, in the pixels the window's controls are laid out in (grown by
  // the layout scale as the fixed distances are). None until it is set.
  void SetToolbarStrip(const Rect& strip) { toolbarStrip_ = strip; }
  const std::optional<Rect>& toolbarStrip() const { return toolbarStrip_; }
  double layoutScale() const { return layoutScale_; }
  const Rect& plotRect() const { return plotRect_; }
  // Pixels per second and per volt, set by every DrawGraphFrame (Real48 values).
  double timeScale() const { return timeScale_; }
  double potentialScale() const { return potentialScale_; }

  // The pixel of a recorded point (t seconds, v volts before the shift).
  Point PointPixel(const GraphSource& source, double t, double v) const;
  // The time at pixel column x and the potential at pixel row y, on the axes as
  // labelled (without the shift), rounded to Real48.
  double TimeAt(std::int32_t x, const AxisRange& timeAxis) const;
  double PotentialAt(std::int32_t y, const AxisRange& potentialAxis) const;

  // --- Drawing --------------------------------------------------------------------

  // Everything but the curve: the toolbar strip, the plot rectangle, the zero lines, the
  // grid and the four axis labels. Recomputes the scales, clears the readouts and
  // forgets the cursors and overlays.
  void DrawGraphFrame(Canvas& canvas, const GraphSource& source, GraphReadouts& readouts);
  // Joins the point to the curve drawn so far in curvePen, clipped to the plot. A point
  // on or beyond the left or right edge is left out (the curve goes straight on from the
  // last point inside); the first point after SetFirstPointPending starts the curve.
  void PlotPoint(Canvas& canvas, const GraphSource& source, double t, double v);
  // The whole graph: frame, then every point of the series.
  void PaintGraph(Canvas& canvas, const GraphSource& source, GraphReadouts& readouts);

  bool firstPointPending() const { return firstPointPending_; }
  void SetFirstPointPending() { firstPointPending_ = true; }
  const Pen& curvePen() const { return curvePen_; }
  void SetCurvePen(COLORREF lineColor) { curvePen_ = Pen::Solid(lineColor); }

  // --- Mouse ----------------------------------------------------------------------

  // Left press: strictly inside the plot, idle and with points only. With Shift it
  // starts the zero-level line; with Ctrl and a first cursor it places the second
  // cursor and shows the charge; otherwise it places the first cursor and shows its
  // time, potential and index.
  void LeftButtonDown(Canvas& canvas, const GraphSource& source, GraphReadouts& readouts, const MouseEvent& e,
                      bool idle);
  // Drags the zoom band (right button, after a right press) and the zero-level line
  // (left button with Shift). Ignored unless idle.
  void MouseMove(Canvas& canvas, const MouseEvent& e, bool idle);
  // Left release with Shift, in any run state: within the plot's columns the level at
  // row y becomes the new zero (method.potentialShift changes; store and repaint),
  // elsewhere a repaint only.
  GraphRequest LeftButtonUp(const MouseEvent& e, const AxisRange& potentialAxis, MethodRecord& method);
  // Starts the zoom band at the press point (clamped to the plot). Ignored unless idle.
  void RightButtonDown(Canvas& canvas, const MouseEvent& e, bool idle);
  // Ends the band and zooms to it: new axis texts in method, parsed into the two axes,
  // and a repaint. An empty band changes nothing. A band whose texts would not fit the
  // 20-character text fields is refused: the band is erased and the view stays as it
  // was. Ignored unless idle.
  GraphRequest RightButtonUp(Canvas& canvas, bool idle, MethodRecord& method, AxisRange& timeAxis,
                             AxisRange& potentialAxis);
  // Double click, in any run state: left of the plot beside the potential axis opens
  // the potential-axis dialog, below the time axis the time-axis dialog; anywhere at or
  // left of the plot's right edge and at or below its top the zoom is undone and the
  // graph repainted.
  GraphRequest LeftDoubleClick(const MouseEvent& e) const;

  // The index of the recorded point whose time is nearest to the time at column x, by
  // 14 halvings of a Real48 position and one step of refinement (times ascending with
  // the index). In very long series it can be a point close to, not at, the nearest.
  // -1 for an empty series.
  int NearestPointIndex(const PointSeries& series, const AxisRange& timeAxis, std::int32_t x) const;
  // Places the second cursor on point i2 and shows its readouts and the charge between
  // points i1 and i2.
  void ShowCharge(Canvas& canvas, const GraphSource& source, GraphReadouts& readouts, int i1, int i2);

  // --- Zoom -----------------------------------------------------------------------

  // Puts back the axis texts from before the first zoom and parses them; nothing when
  // not zoomed.
  void RestoreZoom(MethodRecord& method, AxisRange& timeAxis, AxisRange& potentialAxis);
  // How a run start ends the zoom: time min text "0", the time max text from before the
  // first zoom when zoomed, the time axis parsed again; the potential texts stay.
  void EndZoomForRun(MethodRecord& method, AxisRange& timeAxis);
  void ClearZoom() { zoomed_ = false; }
  void ClearMarkers();

  // --- State ----------------------------------------------------------------------

  const Marker& marker1() const { return marker1_; }
  const Marker& marker2() const { return marker2_; }
  const Rect& bandRect() const { return bandRect_; }
  bool bandActive() const { return bandActive_; }
  bool zoomed() const { return zoomed_; }
  const AxisTexts& savedAxisTexts() const { return savedAxisTexts_; }

 private:
  struct Mapping;
  Mapping MappingOf(const GraphSource& source) const;
  // The pixel of a point; false when it is left out (outside the plot's columns).
  static bool MapPoint(const Mapping& m, double t, double v, Point& pixel);
  // Maps and draws one point with the canvas as it is set up; false when left out.
  bool Plot(Canvas& canvas, const Mapping& m, double t, double v, Point& pixel);
  Point MarkerPixel(const GraphSource& source, std::size_t index) const;
  void BeginCrosses(Canvas& canvas) const;
  void DrawCross(Canvas& canvas, Point p) const;
  void ToggleOverlay(Canvas& canvas);
  void ShowPointReadouts(const GraphSource& source, GraphReadouts& readouts, int index) const;

  // A fixed distance of the layout in the pixels drawn in.
  std::int32_t Scaled(std::int32_t distance) const;

  Rect plotRect_{70, 100, 100, 100};
  std::optional<Rect> toolbarStrip_;
  double layoutScale_ = 1;
  double timeScale_ = 0;
  double potentialScale_ = 0;
  bool firstPointPending_ = true;
  Pen curvePen_ = Pen::Solid(COLORREF::Rgb(255, 0, 0));
  Point lastPoint_;
  std::vector<Point> curve_;  // a repaint's pixels of the curve, kept from one repaint to the next

  Marker marker1_;
  Marker marker2_;
  Rect bandRect_;
  bool bandActive_ = false;
  // bandRect is inverted on the surface now (zoom band or zero-level line); the next
  // gesture step erases it only then, and every frame forgets it.
  bool overlayShown_ = false;
  bool zoomed_ = false;
  AxisTexts savedAxisTexts_{};
};

// The charge readout between points i1 and i2 of series, by the trapezoid rule over the
// shown potentials (with the shift): "Charge  " + the value + " Vs", " mVs" or " uVs".
std::string ChargeText(const PointSeries& series, std::size_t i1, std::size_t i2, double potentialShift);

}  // namespace marvane
