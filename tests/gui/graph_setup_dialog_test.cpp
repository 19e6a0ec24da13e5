// The graph setup dialog: its controls, the sample, the partition check, Cancel and OK.

#include "graph_setup_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "ui_GRAPH_SETUP.h"

using namespace marvane;

namespace {

QRgb Rgb(COLORREF c) { return qRgb(c.red(), c.green(), c.blue()); }

// Pixels of colour c on the sample's grid lines (rows 61, 83, 105 and columns 161, 185, 209).
int GridPixels(const QImage& img, COLORREF c) {
  int n = 0;
  for (int y : {61, 105})
    for (int x = 137; x < 234; ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (Rgb(c) & 0xFFFFFF);
  for (int x : {161, 209})
    for (int y = 39; y < 128; ++y) n += (img.pixel(x, y) & 0xFFFFFF) == (Rgb(c) & 0xFFFFFF);
  return n;
}

int Count(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 38; y < 128; ++y)
    for (int x = 136; x < 234; ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
  return n;
}

}  // namespace

class GraphSetupDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void opensWithTheStyleAndDrawsTheSampleLater() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog dialog(style);
    QCOMPARE(dialog.ui().e101->text(), QString("10"));
    QVERIFY(dialog.ui().r104->isChecked());
    QVERIFY(!dialog.ui().r103->isChecked());
    QCOMPARE(dialog.windowTitle(), QString("Graph setup"));
    QVERIFY(dialog.previewTimer()->isSingleShot());
    QCOMPARE(dialog.previewTimer()->interval(), 500);
    QCOMPARE(Count(dialog.preview(), qRgb(255, 0, 0)), 0);  // nothing drawn yet
    dialog.show();
    QVERIFY(QTest::qWaitFor([&] { return Count(dialog.preview(), qRgb(255, 0, 0)) > 90; }, 3000));
    const QImage& img = dialog.preview();
    QCOMPARE(img.pixel(136, 38) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);        // black frame
    QCOMPARE(img.pixel(140, 45) & 0xFFFFFF, qRgb(255, 255, 255) & 0xFFFFFF);  // white inside
    QCOMPARE(img.pixel(137, 83) & 0xFFFFFF, qRgb(255, 0, 0) & 0xFFFFFF);      // the sine starts here
    const int dots = GridPixels(img, style.markColor);
    QVERIFY(dots > 20);
    QVERIFY(dots < 2 * (2 * 97 + 2 * 89) * 3 / 4);  // dotted: gaps in the background colour
  }

  void noneHidesTheGridButKeepsFrameAndCurve() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog dialog(style);
    QTest::mouseClick(dialog.ui().r103, Qt::LeftButton);
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_NULL});
    QCOMPARE(GridPixels(dialog.preview(), style.markColor), 0);
    QVERIFY(Count(dialog.preview(), qRgb(255, 0, 0)) > 90);
    QCOMPARE(dialog.preview().pixel(233, 127) & 0xFFFFFF, qRgb(0, 0, 0) & 0xFFFFFF);
    QTest::mouseClick(dialog.ui().r106, Qt::LeftButton);
    QCOMPARE(dialog.copy().markStyle.get(), std::int16_t{PS_SOLID});
    QCOMPARE(style.markStyle.get(), std::int16_t{PS_DOT});  // only the copy changes
  }

  void partitionOutsideTwoTo255IsRefused() {
    const std::pair<const char*, bool> cases[] = {{"1", false},   {"256", false}, {"abc", false}, {"", false},
                                                  {"12 ", false}, {"2", true},    {"255", true},  {" 7", true}};
    for (auto [text, accepted] : cases) {
      GraphStyle style = DefaultDisplaySettings().graphStyle;
      GraphSetupDialog dialog(style);
      QStringList shown;
      dialog.setBoxHook([&](const QString& t, const QString& caption) { shown << t + "|" + caption; });
      dialog.ui().e101->setText(text);
      QTest::mouseClick(dialog.ui().ok, Qt::LeftButton);
      QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
      if (accepted) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(QString::number(style.axisParts.get()), QString(text).trimmed());
      } else {
        QCOMPARE(shown, QStringList{"Invalid value of parts|Graph setup"});
        QCOMPARE(style.axisParts.get(), std::int16_t{10});
        QCOMPARE(dialog.ui().e101->text(), QString(text));  // stays as typed
      }
    }
  }

  void colourChoiceReachesTheStyleOnlyThroughOk() {
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    const COLORREF blue = COLORREF::Rgb(0, 0, 255);
    {
      GraphSetupDialog dialog(style);
      dialog.setColorHook([&](COLORREF initial, std::array<COLORREF, 16>& custom) -> std::optional<COLORREF> {
        [&] { QCOMPARE(initial, COLORREF::Rgb(255, 0, 0)); }();
        custom[3] = blue;
        return blue;
      });
      QTest::mouseClick(dialog.ui().b107, Qt::LeftButton);
      QCOMPARE(dialog.copy().lineColor, blue);
      QVERIFY(Count(dialog.preview(), Rgb(blue)) > 90);
      QTest::mouseClick(dialog.ui().cancel, Qt::LeftButton);
      QCOMPARE(dialog.result(), int{QDialog::Rejected});
    }
    QCOMPARE(style.lineColor, COLORREF::Rgb(255, 0, 0));
    QCOMPARE(style.customColors[3], COLORREF::Rgb(255, 255, 255));
    {
      GraphSetupDialog dialog(style);
      dialog.setColorHook([&](COLORREF, std::array<COLORREF, 16>&) -> std::optional<COLORREF> { return std::nullopt; });
      QTest::mouseClick(dialog.ui().b109, Qt::LeftButton);  // chooser cancelled: colour kept
      QCOMPARE(dialog.copy().backgroundColor, COLORREF::Rgb(255, 255, 255));
      dialog.setColorHook([&](COLORREF, std::array<COLORREF, 16>&) -> std::optional<COLORREF> { return blue; });
      QTest::mouseClick(dialog.ui().b108, Qt::LeftButton);
      QTest::mouseClick(dialog.ui().ok, Qt::LeftButton);
    }
    QCOMPARE(style.markColor, blue);
  }
};

QTEST_MAIN(GraphSetupDialogTest)
#include "graph_setup_dialog_test.moc"
