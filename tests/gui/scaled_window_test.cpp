// The main window on a screen that shows it enlarged (run with QT_SCALE_FACTOR=2): the
// graph is drawn in the screen's own pixels, so its lines are one screen pixel wide, the
// mouse lands on the screen pixel under it, and the graph still fits the controls. The
// drawings of the calibration window, the valve editor and the graph setup dialog are
// drawn in the screen's pixels as well.

#include <QApplication>
#include <QLabel>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <vector>

#include "calibration_runs.h"
#include "calibration_window.h"
#include "client_area.h"
#include "data/data_file.h"
#include "fake_window.h"
#include "graph_setup_dialog.h"
#include "measure_window.h"
#include "valves/valve_diagram.h"
#include "valves_dialog.h"
#include "workspace/commands.h"

using namespace marvane;

namespace {

// The lengths of the runs of marked entries.
std::vector<int> Runs(const std::vector<bool>& marked) {
  std::vector<int> runs;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (!marked[i]) continue;
    if (i == 0 || !marked[i - 1]) runs.push_back(0);
    ++runs.back();
  }
  return runs;
}

// Whether each pixel of shot along row at (or column at, when vertical) from from up to
// to differs from background.
std::vector<bool> Marked(const QImage& shot, bool vertical, int at, int from, int to, QRgb background) {
  std::vector<bool> marked;
  for (int i = from; i < to; ++i) marked.push_back((vertical ? shot.pixel(at, i) : shot.pixel(i, at)) != background);
  return marked;
}

}  // namespace

class ScaledWindowTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<MeasureWindow> window_;

  ClientArea* Client() { return window_->clientArea(); }
  const Rect& Plot() { return window_->controller().workspace().graph.plotRect(); }
  QString Text(int id) { return qobject_cast<QLabel*>(window_->control(id))->text(); }

  // The lines of one direction inside the plot of a shot: for each column (vertical) or
  // row, whether it differs from the background over at least a quarter of the plot.
  std::vector<bool> Lines(const QImage& shot, bool vertical) {
    const Rect& r = Plot();
    const QRgb background = shot.pixel(r.left + 1, r.top + 1);
    const int across0 = vertical ? r.left + 1 : r.top + 1, across1 = vertical ? r.right : r.bottom;
    const int along0 = vertical ? r.top + 1 : r.left + 1, along1 = vertical ? r.bottom : r.right;
    std::vector<bool> lines;
    for (int a = across0; a < across1; ++a) {
      int marked = 0;
      for (int b = along0; b < along1; ++b) marked += (vertical ? shot.pixel(a, b) : shot.pixel(b, a)) != background;
      lines.push_back(marked * 4 >= along1 - along0);
    }
    return lines;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_STATE_HOME", (dir_->path() + "/state").toUtf8());
    window_ = std::make_unique<MeasureWindow>(std::filesystem::path(dir_->path().toStdString()));
    window_->setBoxHook([](const std::string&, const std::string&, std::uint16_t) { return int{IDCANCEL}; });
    window_->resize(900, 620);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->SetUp();
  }
  void cleanup() { window_.reset(); }

  void theScreenShowsTheWindowEnlarged() { QCOMPARE(Client()->devicePixelRatioF(), 2.0); }

  void theSurfaceHasEveryScreenPixel() {
    QCOMPARE(window_->surfaceImage().size(), Client()->size() * 2);
    // The plot's fixed margins grow with the controls; its size is the screen's.
    const Rect& r = Plot();
    QCOMPARE(r.left, 140);
    QCOMPARE(r.top, 200);
    QCOMPARE(r.right, Client()->width() * 2 - 40);
    QCOMPARE(r.bottom, Client()->height() * 2 - 50);
  }

  void gridLinesAreOneScreenPixelWide() {
    const QImage shot = Client()->grab().toImage();
    QCOMPARE(shot.size(), Client()->size() * 2);
    for (const bool vertical : {true, false}) {
      const std::vector<int> runs = Runs(Lines(shot, vertical));
      // The grid splits the plot into parts; between them lie the lines.
      QVERIFY2(runs.size() >= 3, vertical ? "vertical" : "horizontal");
      for (const int run : runs) QCOMPARE(run, 1);
    }
  }

  void theFrameIsOneScreenPixelWide() {
    const QImage shot = Client()->grab().toImage();
    const Rect& r = Plot();
    const int y = (r.top + r.bottom) / 2 + 3;
    QCOMPARE(QColor(shot.pixel(r.left, y)), QColor(Qt::black));
    QVERIFY(QColor(shot.pixel(r.left + 1, y)) != QColor(Qt::black));
    QVERIFY(QColor(shot.pixel(r.left - 1, y)) != QColor(Qt::black));
  }

  void theDialogsDrawingsHaveEveryScreenPixel() {
    test::FakeWindow fakeWindow;
    WindowPorts ports = fakeWindow.ports();
    Workspace ws = test::StartedWorkspace();
    CalibrationWindow logic(ws, ports);
    CalibrationWindowDialog calibration(logic);
    calibration.resize(900, 640);
    ValveProgram program = DefaultValveProgram();
    CompiledValves valves;
    ValvesDialog valvesDialog(program, valves);
    GraphStyle style = DefaultDisplaySettings().graphStyle;
    GraphSetupDialog graphSetup(style);
    for (QDialog* d : std::initializer_list<QDialog*>{&calibration, &valvesDialog, &graphSetup}) {
      d->show();
      QVERIFY(QTest::qWaitForWindowExposed(d));
    }
    auto* sampleTimer = graphSetup.findChild<QTimer*>("previewTimer");
    QVERIFY(QTest::qWaitFor([&] { return valvesDialog.editor().hasDiagram() && !sampleTimer->isActive(); }, 3000));

    auto* plot = calibration.findChild<QWidget*>("plot");
    auto* sample = graphSetup.findChild<QWidget*>("sample");
    const QPoint at = sample->pos();
    const Rect& box = kValveDiagramBox;
    // Each drawing: the widget that shows it, the image it is drawn on, the part of the
    // widget (logical pixels) inside which its frame lies, and a row and a column of the
    // widget that cross the frame and no text, meeting on the drawing's background.
    const struct {
      const char* name;
      QWidget* shown;
      const QImage& image;
      QRect frame;
      QPoint probe;
    } drawings[] = {
        // With no standards the plot is its frame, a line of text at its top.
        {"calibration plot", plot, calibration.plotImage(), plot->rect(), QPoint(60, plot->height() / 2)},
        {"valve diagram", &valvesDialog, valvesDialog.surface(), QRect(box.left, box.top, box.width(), box.height()),
         QPoint(300, 100)},
        // Column 208 meets the sine wave at its lowest, where it runs flat.
        {"graph sample", sample, graphSetup.sampleImage(), QRect(136, 38, 98, 90).translated(-at),
         QPoint(208, 50) - at},
    };
    for (const auto& d : drawings) {
      QCOMPARE(d.image.size(), d.shown->size() * 2);
      QCOMPARE(d.image.devicePixelRatio(), 2.0);
      const QImage shot = d.shown->grab().toImage();
      QCOMPARE(shot.size(), d.shown->size() * 2);
      const QRect f(d.frame.topLeft() * 2, d.frame.size() * 2);
      const QRgb background = shot.pixel(d.probe * 2);
      const std::vector<int> across = Runs(Marked(shot, false, d.probe.y() * 2, f.left(), f.right() + 1, background));
      const std::vector<int> down = Runs(Marked(shot, true, d.probe.x() * 2, f.top(), f.bottom() + 1, background));
      // The frame's two sides each way and any line between, every one a screen pixel
      // wide, sharp against the background.
      QVERIFY2(across.size() >= 2 && down.size() >= 2, d.name);
      for (const std::vector<int>& runs : {across, down})
        for (const int run : runs) QVERIFY2(run == 1, d.name);
    }
  }

  void theControlsStayAboveThePlot() {
    int lowest = 0;
    for (const ToolbarControl& c : ToolbarControls()) lowest = std::max(lowest, c.y + c.h);
    QVERIFY(lowest * 2 <= Plot().top);
  }

  void theMouseLandsOnTheScreenPixelUnderIt() {
    // A flat curve, one point a second over the 100 s of the time axis.
    PointSeries points;
    for (int i = 0; i <= 100; ++i) points.Append(DataPoint::Make(i, 0.5));
    const std::vector<std::uint8_t> bytes = EncodeDataFile(points, DefaultMethodRecord());
    const std::filesystem::path file = std::filesystem::path(dir_->path().toStdString()) / "curve.wvd";
    {
      std::ofstream out(file, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    window_->setFileHook([&](FileDialogRequest&, bool) { return std::optional<FileChoice>(FileChoice{file, 1}); });
    window_->menuAction(CM_OPEN)->trigger();
    // The logical point over the screen pixel of 30 s: that pixel, halved.
    const Rect& r = Plot();
    const double perSecond = r.width() / 100.0;
    const QPoint at(static_cast<int>((r.left + 30 * perSecond) / 2), (r.top + r.bottom) / 4);
    QTest::mouseClick(Client(), Qt::LeftButton, Qt::NoModifier, at);
    QCOMPARE(Text(ST_TIME), QString("30.0 s"));
    QCOMPARE(ClientArea::SurfacePixel(QPointF(at), 2), at * 2);
    QCOMPARE(ClientArea::SurfacePixel(QPointF(10.75, 3.25), 2), QPoint(21, 6));
    QCOMPARE(ClientArea::SurfacePixel(QPointF(10.75, 3.25), 1.5), QPoint(16, 4));
  }
};

QTEST_MAIN(ScaledWindowTest)
#include "scaled_window_test.moc"
