// The graph setup dialog: its controls, the sample as it shows on screen, the partition
// check, Cancel and OK, mouse and keyboard reaching every control. Controls are found by
// their object names, as the template names them.

#include "graph_setup_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "dialog_controls.h"
#include "draw/raster_canvas.h"
#include "graph/graph_setup.h"

using namespace marvane;

namespace {

// The sample's rectangle in the dialog: (136, 38) up to, not including, (234, 128).
constexpr int kLeft = 136, kTop = 38, kRight = 234, kBottom = 128;

QLineEdit* Partition(QWidget& d) { return Edit(d, 101); }

QRgb Rgb(COLORREF c) { return qRgb(c.red(), c.green(), c.blue()); }

// What the dialog shows, as the screen gets it: the dialog with all its children.
QImage Shown(QWidget& dialog) { return dialog.grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool Is(const QImage& img, int x, int y, COLORREF c) { return (img.pixel(x, y) & 0xFFFFFF) == (Rgb(c) & 0xFFFFFF); }

// Pixels of colour c on the sample's grid lines (rows 61, 105 and columns 161, 209).
int GridPixels(const QImage& img, COLORREF c) {
  int n = 0;
  for (int y : {61, 105})
    for (int x = 137; x < 234; ++x) n += Is(img, x, y, c);
  for (int x : {161, 209})
    for (int y = 39; y < 128; ++y) n += Is(img, x, y, c);
  return n;
}

int Count(const QImage& img, COLORREF c) {
  int n = 0;
  for (int y = kTop; y < kBottom; ++y)
    for (int x = kLeft; x < kRight; ++x) n += Is(img, x, y, c);
  return n;
}

// The sample drawn by the core's raster canvas, in dialog coordinates.
RasterCanvas ExpectedSample(const GraphStyle& style) {
  RasterCanvas canvas(kRight, kBottom);
  DrawStylePreview(canvas, style);
  return canvas;
}

// Sample pixels on screen that differ from the core's drawing, at most a few.
QStringList SampleDifferences(const QImage& shown, const GraphStyle& style) {
  const RasterCanvas expected = ExpectedSample(style);
  QStringList d;
  for (int y = kTop; y < kBottom && d.size() < 5; ++y)
    for (int x = kLeft; x < kRight && d.size() < 5; ++x)
      if (!Is(shown, x, y, expected.PixelAt(x, y)))
        d << QString("(%1,%2) %3 not %4")
                 .arg(x)
                 .arg(y)
                 .arg(shown.pixel(x, y) & 0xFFFFFF, 6, 16, QChar('0'))
                 .arg(Rgb(expected.PixelAt(x, y)) & 0xFFFFFF, 6, 16, QChar('0'));
  return d;
}

bool ShowActive(QWidget& dialog) {
  dialog.show();
  dialog.activateWindow();
  return QTest::qWaitForWindowActive(&dialog);
}

}  // namespace

class GraphSetupDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithTheStyleAndDrawsTheSampleLater() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog dialog(style);
    QCOMPARE(Partition(dialog)->text(), QString("10"));
    QVERIFY(Radio(dialog, 104)->isChecked());
    QVERIFY(!Radio(dialog, 103)->isChecked());
    QCOMPARE(dialog.windowTitle(), QString("Graph setup"));
    auto* timer = dialog.findChild<QTimer*>("previewTimer");
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->interval(), 500);
    QCOMPARE(Count(Shown(dialog), style.lineColor), 0);  // nothing drawn yet
    dialog.show();
    QVERIFY(QTest::qWaitFor([&] { return Count(Shown(dialog), style.lineColor) > 90; }, 3000));
    const QImage img = Shown(dialog);
    QVERIFY(Is(img, 136, 38, COLORREF::Rgb(0, 0, 0)));  // black frame
    QVERIFY(Is(img, 137, 83, style.lineColor));         // the sine starts here
    const int dots = GridPixels(img, style.markColor);
    QVERIFY(dots > 20);
    QVERIFY(dots < 2 * (2 * 97 + 2 * 89) * 3 / 4);  // dotted: gaps in the background colour
  }

  // The group box around the sample must not tint it: every pixel on screen is the one
  // the core draws, white 255 included.
  void theSampleShowsItsExactColours() {
    const std::pair<COLORREF, COLORREF> cases[] = {
        {COLORREF::Rgb(255, 255, 255), COLORREF::Rgb(255, 0, 0)},
        {COLORREF::Rgb(255, 255, 224), COLORREF::Rgb(0, 0, 255)},
        {COLORREF::Rgb(0, 0, 0), COLORREF::Rgb(1, 254, 3)},
    };
    for (auto [background, line] : cases) {
      GraphStyle style = DefaultDisplaySettings().graphStyle;
      style.backgroundColor = background;
      style.lineColor = line;
      style.markStyle.set(PS_DASH);
      GraphSetupDialog dialog(style);
      dialog.show();
      QVERIFY(QTest::qWaitFor([&] { return Count(Shown(dialog), line) > 90; }, 3000));
      const QImage img = Shown(dialog);
      QCOMPARE(SampleDifferences(img, style), QStringList{});
      QVERIFY(Is(img, 140, 45, background));
      QVERIFY(Is(img, 161, 40, style.markColor));  // a dash of the vertical grid line
    }
  }

  void noneHidesTheGridButKeepsFrameAndCurve() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog dialog(style);
    dialog.show();
    QTest::mouseClick(Radio(dialog, 103), Qt::LeftButton);
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_NULL});
    const QImage img = Shown(dialog);
    QCOMPARE(GridPixels(img, style.markColor), 0);
    QVERIFY(Count(img, style.lineColor) > 90);
    QVERIFY(Is(img, 233, 127, COLORREF::Rgb(0, 0, 0)));
    QTest::mouseClick(Radio(dialog, 106), Qt::LeftButton);
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_SOLID});
    QCOMPARE(style.markStyle.get(), std::int16_t{PS_DOT});  // only the copy changes
  }

  // A click at the middle of the partition edit lands on the edit, as the dialog is
  // stacked, and puts the focus there; likewise for the other controls.
  void clicksReachTheControls() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog dialog(style);
    int chooserRuns = 0;
    dialog.setColorHook([&](COLORREF, std::array<COLORREF, 16>&) -> std::optional<COLORREF> {
      ++chooserRuns;
      return std::nullopt;
    });
    QVERIFY(ShowActive(dialog));
    Button(dialog, "lineColorButton")->setFocus();
    const char* names[] = {"partitionEdit", "dashLineRadio", "markColorButton", "cancel"};
    for (const char* name : names) {
      QWidget* control = Control<QWidget>(dialog, name);
      const QPoint centre = control->mapTo(&dialog, control->rect().center());
      QWidget* hit = dialog.childAt(centre);
      QCOMPARE(hit ? hit->objectName() : QString("nothing"), QString(name));
      if (QString(name) == "cancel") break;  // a click would close the dialog
      QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&dialog, centre));
      QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(), QString(name));
    }
    QCOMPARE(chooserRuns, 1);                                        // from the click on markColorButton
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_DASH});  // from the click on dashLineRadio
    // The edit takes typing after the click.
    QWidget* edit = Partition(dialog);
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
    Partition(dialog)->selectAll();
    QTest::keyClicks(edit, "25");
    QCOMPARE(Partition(dialog)->text(), QString("25"));
  }

  // Tab walks the controls as they stand: the mark type group (one stop, at its checked
  // button), the partition, the colour buttons top down, then Cancel and OK from left to
  // right, and round again; Shift+Tab walks back. Inside the group the arrow keys move.
  void tabFollowsTheControlsAsTheyStand() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;  // "dots" checked
    GraphSetupDialog dialog(style);
    QVERIFY(ShowActive(dialog));
    const auto focused = [] {
      return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    QCOMPARE(focused(), QString("dotsRadio"));  // the first stop takes the focus on opening
    QStringList walked{focused()};
    for (int i = 0; i < 7; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      walked << focused();
    }
    QCOMPARE(walked, (QStringList{"dotsRadio", "partitionEdit", "lineColorButton", "markColorButton",
                                  "backgroundColorButton", "cancel", "ok", "dotsRadio"}));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(focused(), QString("ok"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focused(), QString("dashLineRadio"));
    QVERIFY(Radio(dialog, 105)->isChecked());
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_DASH});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(focused(), QString("dashLineRadio"));  // the stop moved with the check
  }

  void partitionOutsideTwoTo255IsRefused() {
    const std::pair<const char*, bool> cases[] = {{"1", false},   {"256", false}, {"abc", false}, {"", false},
                                                  {"12 ", false}, {"2", true},    {"255", true},  {" 7", true}};
    for (auto [text, accepted] : cases) {
      GraphStyle style = DefaultDisplaySettings().graphStyle;
      GraphSetupDialog dialog(style);
      QStringList shown;
      dialog.setBoxHook([&](const QString& t, const QString& caption) { shown << t + "|" + caption; });
      Partition(dialog)->setText(text);
      QTest::mouseClick(Button(dialog, "ok"), Qt::LeftButton);
      QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
      if (accepted) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(QString::number(style.axisParts.get()), QString(text).trimmed());
      } else {
        QCOMPARE(shown, QStringList{"Invalid value of parts|Graph setup"});
        QCOMPARE(style.axisParts.get(), std::int16_t{10});
        QCOMPARE(Partition(dialog)->text(), QString(text));  // stays as typed
      }
    }
  }

  void colourChoiceReachesTheStyleOnlyThroughOk() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    const COLORREF blue = COLORREF::Rgb(0, 0, 255);
    {
      GraphSetupDialog dialog(style);
      dialog.show();
      dialog.setColorHook([&](COLORREF initial, std::array<COLORREF, 16>& custom) -> std::optional<COLORREF> {
        [&] { QCOMPARE(initial, COLORREF::Rgb(255, 0, 0)); }();
        custom[3] = blue;
        return blue;
      });
      QTest::mouseClick(Button(dialog, "lineColorButton"), Qt::LeftButton);
      QCOMPARE(dialog.copy().lineColor, blue);
      QVERIFY(Count(Shown(dialog), blue) > 90);
      QTest::mouseClick(Button(dialog, "cancel"), Qt::LeftButton);
      QCOMPARE(dialog.result(), int{QDialog::Rejected});
    }
    QCOMPARE(style.lineColor, COLORREF::Rgb(255, 0, 0));
    QCOMPARE(style.customColors[3], COLORREF::Rgb(255, 255, 255));
    {
      GraphSetupDialog dialog(style);
      dialog.setColorHook([&](COLORREF, std::array<COLORREF, 16>&) -> std::optional<COLORREF> { return std::nullopt; });
      QTest::mouseClick(Button(dialog, "backgroundColorButton"), Qt::LeftButton);  // chooser cancelled: colour kept
      QCOMPARE(dialog.copy().backgroundColor, COLORREF::Rgb(255, 255, 255));
      dialog.setColorHook([&](COLORREF, std::array<COLORREF, 16>&) -> std::optional<COLORREF> { return blue; });
      QTest::mouseClick(Button(dialog, "markColorButton"), Qt::LeftButton);
      QTest::mouseClick(Button(dialog, "ok"), Qt::LeftButton);
    }
    QCOMPARE(style.markColor, blue);
  }
};

QTEST_MAIN(GraphSetupDialogTest)
#include "graph_setup_dialog_test.moc"
