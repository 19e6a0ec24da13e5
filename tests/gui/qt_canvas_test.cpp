// The Qt canvas against the core's raster canvas: the same scenes give the same pixels
// (text aside), on the window's image as it is really set up.

#include "qt_canvas.h"

#include <QGuiApplication>
#include <QImage>
#include <QPalette>
#include <QtTest>
#include <cmath>
#include <vector>

#include "draw/raster_canvas.h"
#include "graph/graph_setup.h"
#include "graph/graph_view.h"
#include "workspace/status_texts.h"

using namespace marvane;

namespace {

const COLORREF kFill = COLORREF::Rgb(10, 120, 30);

// Drops the alpha channel, so that a pixel of the image can be compared with one of the raster
// canvas.
COLORREF At(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return COLORREF::Rgb(static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
                       static_cast<std::uint8_t>(qBlue(p)));
}

// The right and bottom edges are outside, as in the rectangles the canvases draw.
bool Inside(const Rect& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Everything the graph draws, gestures included, on a 1300 x 700 surface.
void Scene(Canvas& c, std::vector<Rect>& textRects) {
  GraphStyle style = DefaultDisplaySettings().graphStyle;
  MethodRecord method = DefaultMethodRecord();
  method.potentialShift = Real48::Saturating(0.05);
  AxisRange time, potential;
  ParseTimeRange("-20", "1650 s", time);
  ParsePotentialRange("-1", "1 V", potential);
  PointSeries series;
  for (int k = 0; k < 16300; ++k) {
    double v = 0.6 * std::sin(k / 300.0) + 0.05 * std::sin(k * 1.7);
    if (k % 4000 == 17) v = 900;  // far above: clamped and clipped
    series.Append(DataPoint::Make(0.1 * k, v));
  }
  GraphView view;
  view.SetClientSize(1280, 700);
  view.SetToolbarStrip(kToolbarStrip);
  NoReadouts readouts;
  const GraphSource source{style, time, potential, method, series};
  view.PaintGraph(c, source, readouts);
  const Rect r = view.plotRect();
  textRects = {{r.left, r.bottom, r.left + 60, r.bottom + 20},
               {r.right - 60, r.bottom, r.right, r.bottom + 20},
               {0, r.bottom - 10, r.left - 2, r.bottom + 10},
               {0, r.top - 10, r.left - 2, r.top + 10}};

  using E = MouseEvent;
  view.LeftButtonDown(c, source, readouts, E{.kind = E::LeftDown, .pos = {300, 300}}, true);
  view.LeftButtonDown(c, source, readouts, E{.kind = E::LeftDown, .pos = {900, 300}, .ctrl = true}, true);
  view.RightButtonDown(c, E{.kind = E::RightDown, .pos = {400, 200}}, true);
  view.MouseMove(c, E{.kind = E::Move, .pos = {700, 500}, .rightButton = true}, true);
  view.LeftButtonDown(c, source, readouts, E{.kind = E::LeftDown, .pos = {500, 333}, .shift = true}, true);
  view.MouseMove(c, E{.kind = E::Move, .pos = {500, 350}, .leftButton = true, .shift = true}, true);
  for (int i = 0; i < 200; ++i) view.PlotPoint(c, source, 1640 + i * 0.05, 0.3 * std::sin(i / 7.0));

  style.markStyle.set(PS_DASH);
  DrawStylePreview(c, style, Point{1000, 520});
}

}  // namespace

class QtCanvasTest : public QObject {
  Q_OBJECT

 private slots:
  void sameScenesAsTheRasterCanvas() {
    QImage image(1300, 700, QImage::Format_RGB32);
    image.fill(QColor(kFill.red(), kFill.green(), kFill.blue()));
    QtCanvas qt(image);
    RasterCanvas raster(1300, 700, kFill);
    // The raster canvas takes over the system colours of the Qt canvas. Otherwise the desktop's
    // palette would make the two differ.
    for (SystemColor s : {SystemColor::ButtonFace, SystemColor::Window, SystemColor::WindowText})
      raster.SetSystemColor(s, qt.GetSystemColor(s));
    std::vector<Rect> textRects;
    Scene(qt, textRects);
    Scene(raster, textRects);

    int compared = 0, differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < 700; ++y)
      for (int x = 0; x < 1300; ++x) {
        bool text = false;
        for (const Rect& t : textRects) text = text || Inside(t, x, y);
        if (text) continue;
        ++compared;
        // The counter goes up only where the pixels differ, because && stops before it otherwise.
        // Its old value 0 marks the first difference, whose place is kept for the message.
        if (At(image, x, y) != raster.PixelAt(x, y) && differing++ == 0) {
          firstX = x;
          firstY = y;
        }
      }
    QVERIFY2(differing == 0,
             qPrintable(QString("%1 pixels differ, first at %2,%3").arg(differing).arg(firstX).arg(firstY)));
    // The surface has 1300 * 700 = 910000 pixels. The bound makes sure the label rectangles did
    // not take most of them out of the comparison.
    QVERIFY(compared > 800000);
    QCOMPARE(image.format(), QImage::Format_RGB32);
  }

  void rectangleAndLineRulesOnTheImage() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtCanvas c(image);
    c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
    // Right and bottom are exclusive: the border runs over x 2 to 11 and y 3 to 8, and the red
    // fill begins one pixel further in at (3, 4).
    c.Rectangle(Rect{2, 3, 12, 9}, COLORREF::Rgb(255, 0, 0));
    QCOMPARE(image.pixel(2, 3), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(11, 8), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(12, 8), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(11, 9), qRgb(255, 255, 255));
    QCOMPARE(image.pixel(3, 4), qRgb(255, 0, 0));
    c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 255)));
    c.MoveTo({20, 20});
    // The end point is not drawn, so the line covers x 20 to 29.
    c.LineTo({30, 20});
    QCOMPARE(image.pixel(20, 20), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(29, 20), qRgb(0, 0, 255));
    QCOMPARE(image.pixel(30, 20), qRgb(255, 255, 255));
    // While inverting, the result comes from the pixel already there and not from the pen, which
    // is still blue.
    c.SetInvert(true);
    c.MoveTo({20, 20});
    c.LineTo({30, 20});
    QCOMPARE(image.pixel(25, 20), qRgb(255, 255, 0));  // blue inverted
    c.InvertRect(Rect{0, 0, 2, 1});
    QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 0));
    QCOMPARE(image.pixel(2, 0), qRgb(255, 255, 255));
    QCOMPARE(c.Width(), 40);
    QCOMPARE(c.Height(), 30);
  }

  void copiesOfTheImageKeepWhatTheyShowed() {
    QImage image(20, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtCanvas c(image);
    // QImage shares its pixels between copies until one is written. The copy is taken after the
    // canvas was made, so a canvas that went on writing through an old pixel pointer would change
    // the copy too.
    const QImage copy = image;
    c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
    c.Rectangle(Rect{0, 0, 20, 20}, COLORREF::Rgb(0, 255, 0));
    QCOMPARE(image.pixel(5, 5), qRgb(0, 255, 0));
    QCOMPARE(copy.pixel(5, 5), qRgb(255, 255, 255));
  }

  void otherFormatsAreConvertedAndPaddedScanlinesRespected() {
    QImage rgb888(30, 10, QImage::Format_RGB888);
    rgb888.fill(Qt::white);
    // The canvas converts the caller's own image in place, so its format has changed after this
    // line.
    QtCanvas converted(rgb888);
    QCOMPARE(rgb888.format(), QImage::Format_RGB32);
    converted.MoveTo({0, 5});
    converted.LineTo({30, 5});
    QCOMPARE(rgb888.pixel(17, 5), qRgb(0, 0, 0));

    // Each row has 13 * 4 = 52 bytes of pixels and 12 of padding, 64 in all. The padding keeps the
    // value 0xAB unless something writes past the end of a row.
    const int width = 13, height = 6, stride = width * 4 + 12;
    std::vector<uchar> memory(static_cast<std::size_t>(stride * height), 0xAB);
    // The image uses the vector's memory directly, so the vector has to outlive it and the padding
    // can be read afterwards.
    QImage padded(memory.data(), width, height, stride, QImage::Format_RGB32);
    QtCanvas c(padded);
    c.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
    // Reaches beyond the surface on every side. The border falls outside, so even the outermost
    // pixels show the fill.
    c.Rectangle(Rect{-5, -5, 50, 50}, COLORREF::Rgb(1, 2, 3));
    for (int y = 0; y < height; ++y) {
      QCOMPARE(padded.pixel(0, y), qRgb(1, 2, 3));
      QCOMPARE(padded.pixel(width - 1, y), qRgb(1, 2, 3));
      for (int b = width * 4; b < stride; ++b) QCOMPARE(memory[static_cast<std::size_t>(y * stride + b)], uchar(0xAB));
    }
  }

  void textIsClippedOnAnOpaqueBackground() {
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QtCanvas c(image);
    c.SetBackgroundColor(COLORREF::Rgb(255, 255, 0));
    c.SetTextColor(COLORREF::Rgb(0, 0, 255));
    c.DrawText("Marvane Marvane Marvane", Rect{20, 10, 70, 40}, TextAlign::Left);
    int glyph = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        const QRgb p = image.pixel(x, y);
        if (p == qRgb(255, 255, 255)) continue;
        QVERIFY2(x >= 20 && x < 70 && y >= 10 && y < 40, qPrintable(QString("%1,%2").arg(x).arg(y)));
        // Counts pixels nearer to the blue text than to the yellow background, which allows for
        // smoothed letter edges.
        glyph += qBlue(p) > 128 && qRed(p) < 128;
      }
    QVERIFY(glyph > 10);
    QCOMPARE(image.pixel(20, 10), qRgb(255, 255, 0));
    QCOMPARE(image.pixel(69, 10), qRgb(255, 255, 0));

    // Right-aligned: the background reaches the right edge; the clip cuts the rest.
    QImage other(200, 60, QImage::Format_RGB32);
    other.fill(Qt::white);
    QtCanvas d(other);
    d.SetBackgroundColor(COLORREF::Rgb(255, 255, 0));
    // The clip and the text rectangle both apply, which leaves x 50 to 149 and y 10 to 14.
    d.SetClip(Rect{0, 0, 150, 15});
    d.DrawText("1 V", Rect{50, 10, 160, 40}, TextAlign::Right);
    QCOMPARE(other.pixel(149, 10), qRgb(255, 255, 0));
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        if (other.pixel(x, y) != qRgb(255, 255, 255)) QVERIFY(x >= 50 && x < 150 && y >= 10 && y < 15);
  }

  void textGrowsWithTheTextScale() {
    // The opaque box behind the text is as wide and high as the text: twice as large at
    // a text scale of 2, as on a screen of two pixels to each pixel of the font.
    const auto box = [](double scale) {
      QImage image(400, 120, QImage::Format_RGB32);
      image.fill(Qt::white);
      QtCanvas c(image, scale);
      c.SetBackgroundColor(COLORREF::Rgb(255, 255, 0));
      c.DrawText("100 s", Rect{0, 0, 400, 120}, TextAlign::Left);
      // The box's extent: the bounds of the background pixels the glyphs leave.
      QRect bounds;
      // Uniting a null rectangle with another gives the other, so the first yellow pixel starts
      // the bounds.
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x)
          if (image.pixel(x, y) == qRgb(255, 255, 0)) bounds |= QRect(x, y, 1, 1);
      const QSize size = bounds.size();
      return size;
    };
    const QSize one = box(1), two = box(2);
    QVERIFY(one.width() > 10 && one.height() > 5);
    // A few pixels of slack, since font sizes are rounded and do not double exactly.
    QVERIFY2(std::abs(two.width() - 2 * one.width()) <= 3,
             qPrintable(QString("%1 %2").arg(one.width()).arg(two.width())));
    QVERIFY2(std::abs(two.height() - 2 * one.height()) <= 3,
             qPrintable(QString("%1 %2").arg(one.height()).arg(two.height())));
  }

  void anImagesPixelRatioLeavesTextWhereItsPixelsSay() {
    // An image with a pixel ratio, as a drawing for a scaled screen has: the text lands on
    // the image's own pixels, as on an image without one.
    const auto drawn = [](double ratio) {
      QImage image(400, 120, QImage::Format_RGB32);
      image.setDevicePixelRatio(ratio);
      image.fill(Qt::white);
      QtCanvas c(image, 2);
      c.SetBackgroundColor(COLORREF::Rgb(255, 255, 0));
      c.SetClip(Rect{0, 0, 300, 100});
      c.DrawText("100 s", Rect{150, 40, 400, 120}, TextAlign::Center);
      // Set back to 1 so that the comparison below rests on the pixels alone.
      image.setDevicePixelRatio(1);
      return image;
    };
    const QImage plain = drawn(1);
    int box = 0;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 400; ++x) {
        if (plain.pixel(x, y) == qRgb(255, 255, 255)) continue;
        QVERIFY2(x >= 150 && x < 300 && y >= 40 && y < 100, qPrintable(QString("%1,%2").arg(x).arg(y)));
        box += plain.pixel(x, y) == qRgb(255, 255, 0);
      }
    // Shows that the text's box was really drawn; otherwise blank images would pass as equal.
    QVERIFY(box > 100);
    for (const double ratio : {2.0, 1.5}) QCOMPARE(drawn(ratio), plain);
  }

  void systemColoursComeFromThePalette() {
    const QPalette saved = QGuiApplication::palette();
    QPalette p = saved;
    p.setColor(QPalette::Button, QColor(1, 2, 3));
    p.setColor(QPalette::Base, QColor(4, 5, 6));
    p.setColor(QPalette::Text, QColor(7, 8, 9));
    QGuiApplication::setPalette(p);
    QImage image(10, 10, QImage::Format_RGB32);
    QtCanvas c(image);
    // The palette is restored before the checks, as a failed QCOMPARE leaves the function at once
    // and would pass the changed palette on to other tests. It also means the canvas has to read
    // its colours when it is made.
    QGuiApplication::setPalette(saved);
    QCOMPARE(c.GetSystemColor(SystemColor::ButtonFace), COLORREF::Rgb(1, 2, 3));
    QCOMPARE(c.GetSystemColor(SystemColor::Window), COLORREF::Rgb(4, 5, 6));
    QCOMPARE(c.GetSystemColor(SystemColor::WindowText), COLORREF::Rgb(7, 8, 9));
  }
};

QTEST_MAIN(QtCanvasTest)
#include "qt_canvas_test.moc"
