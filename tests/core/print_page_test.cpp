// The printed pages: page settings and their edits, the frame and font on a device, the
// graph page (frame, ticks, zero lines, header, curve) and the text layout of the
// report page (lines, tab stops, prefix characters).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph_test_support.h"
#include "page_test_support.h"
#include "print/graph_page.h"
#include "print/page_setup.h"
#include "print/page_text.h"

using namespace marvane;
using marvane::test::FakePage;
using marvane::test::PathCall;

namespace {

const COLORREF kBlack = COLORREF::Rgb(0, 0, 0);
const COLORREF kWhite = COLORREF::Rgb(255, 255, 255);
const COLORREF kBlue = COLORREF::Rgb(0, 0, 255);
const COLORREF kGreen = COLORREF::Rgb(0, 160, 0);

// The default frame on a 300 dpi printer.
constexpr int kLeft = 236, kTop = 118, kRight = 2126, kBottom = 2953;
constexpr int kYh = 354, kYm = 1535;

Real48 R48(double v) { return Real48::Saturating(v); }

// The graph scene of the screen tests (default method, "0" .. "100 s", "-1" .. "1 V")
// with the page settings and the data file's name.
struct GraphFixture : marvane::test::GraphScene {
  GraphFixture() { display = DefaultDisplaySettings(); }
  GraphPrintout Page() const {
    return GraphPrintout{display, method, timeAxis, potentialAxis, series, fileName, untitled};
  }
  DisplaySettings display;
  std::string fileName;
  bool untitled = true;
};

bool Black(FakePage& page, int x, int y) { return page.raster().PixelAt(x, y) == kBlack; }

}  // namespace

// --- Page settings -------------------------------------------------------------------

TEST(PageSettings, AreTheEightyTwoBytesOfDisplaySettingsInOrder) {
  DisplaySettings d = DefaultDisplaySettings();
  PageSettings p = PageSettingsOf(d);
  EXPECT_EQ(p.frameWidth.ToDouble(), 16);
  EXPECT_EQ(p.frameHeight.ToDouble(), 24);
  EXPECT_EQ(p.leftMargin.ToDouble(), 2);
  EXPECT_EQ(p.topMargin.ToDouble(), 1);
  EXPECT_EQ(p.printFont.lfFaceName.str(), "Times New Roman");
  p.frameWidth = R48(12.5);
  p.printLineColor = kBlue;
  StorePageSettings(d, p);
  EXPECT_EQ(d.frameWidth.ToDouble(), 12.5);
  EXPECT_EQ(d.printLineColor, kBlue);
  DisplaySettings expected = DefaultDisplaySettings();
  expected.frameWidth = R48(12.5);
  expected.printLineColor = kBlue;
  EXPECT_EQ(d, expected);  // nothing outside the block changed
}

TEST(PageSettings, EditsShowOneDecimal) {
  EXPECT_EQ(PageLengthText(R48(16)), "16.0");
  EXPECT_EQ(PageLengthText(R48(2.25)), "2.2");  // half to even
  EXPECT_EQ(PageLengthText(R48(-0.5)), "-0.5");
}

TEST(PageSettings, OkTakesSizesOfAtLeastOneAndAnyMargin) {
  struct Case {
    const char *width, *height, *left, *top;
    double w, h, l, t;
  };
  const Case cases[] = {
      {"0.5", "24", "2", "1", 16, 24, 2, 1},         // a width below 1 keeps the old width
      {"1", "0.99", "0", "-3", 1, 24, 0, -3},        // 1 is taken; margins take 0 and below
      {"abc", "", "abc", "", 16, 24, 0, 0},          // not numbers: sizes kept, margins 0
      {"2.5", "30", "1.5 cm", "2.", 2.5, 30, 0, 2},  // a unit is not a number
      // only the first 20 characters of an edit count: 18 blanks and "2." of "2.5"
      {"                  2.5", "24", "2", "1", 2, 24, 2, 1},
  };
  for (const Case& c : cases) {
    PageSettings p = PageSettingsOf(DefaultDisplaySettings());
    TakePageEdits(p, c.width, c.height, c.left, c.top);
    EXPECT_EQ(p.frameWidth.ToDouble(), c.w) << c.width;
    EXPECT_EQ(p.frameHeight.ToDouble(), c.h) << c.height;
    EXPECT_EQ(p.leftMargin.ToDouble(), c.l) << c.left;
    EXPECT_EQ(p.topMargin.ToDouble(), c.t) << c.top;
  }
}

// --- Frame and font on a device --------------------------------------------------------

TEST(PageFrame, DefaultsOnPrintersOfSomeResolutions) {
  const PageSettings p = PageSettingsOf(DefaultDisplaySettings());
  // 300 / 2.54 = 118.11: 2 cm = 236.2, 18 cm = 2125.98, 1 cm = 118.1, 25 cm = 2952.76
  EXPECT_EQ(PageFrame(p, 300, 300), (Rect{236, 118, 2126, 2953}));
  // 600 / 2.54 = 236.22: 472.4, 4251.97, 236.2, 5905.5 (above the half: 5905.51)
  EXPECT_EQ(PageFrame(p, 600, 600), (Rect{472, 236, 4252, 5906}));
  // 300 x 600: each direction has its own resolution
  EXPECT_EQ(PageFrame(p, 300, 600), (Rect{236, 236, 2126, 5906}));
}

TEST(PageFrame, RoundsHalvesToEvenAndStaysWithinPageCoordinates) {
  PageSettings p = PageSettingsOf(DefaultDisplaySettings());
  // 127 dpi is 50 pixels a centimetre exactly.
  p.leftMargin = R48(0.25);  // 12.5 -> 12
  p.frameWidth = R48(0.5);   // 0.75 cm: 37.5 -> 38
  p.topMargin = R48(1.25);   // 62.5 -> 62
  p.frameHeight = R48(0.5);  // 1.75 cm: 87.5 -> 88
  EXPECT_EQ(PageFrame(p, 127, 127), (Rect{12, 62, 38, 88}));
  p.frameWidth = R48(1e30);
  p.leftMargin = R48(-1e30);
  EXPECT_EQ(PageFrame(p, 300, 300).left, -kPageCoordinateLimit);
  EXPECT_EQ(PageFrame(p, 300, 300).right, 0);  // -1e30 + 1e30
}

TEST(PrinterFont, HeightScalesWithTheResolutionOtherFieldsStay) {
  const LOGFONT stored = DefaultDisplaySettings().printFont;
  ASSERT_EQ(stored.lfHeight.get(), 12);
  EXPECT_EQ(PrinterFont(stored, 300).lfHeight.get(), 36);
  EXPECT_EQ(PrinterFont(stored, 100).lfHeight.get(), 12);
  LOGFONT f = stored;
  f.lfHeight.set(-17);
  f.lfWeight.set(700);
  f.lfItalic = 1;
  LOGFONT scaled = PrinterFont(f, 300);
  EXPECT_EQ(scaled.lfHeight.get(), -51);
  scaled.lfHeight.set(-17);
  EXPECT_EQ(scaled, f);
  f.lfHeight.set(5);  // 150 dpi: 7.5 -> 8
  EXPECT_EQ(PrinterFont(f, 150).lfHeight.get(), 8);
  f.lfHeight.set(3);  // 4.5 -> 4
  EXPECT_EQ(PrinterFont(f, 150).lfHeight.get(), 4);
}

// --- Graph page --------------------------------------------------------------------------

TEST(GraphPage, LayoutOfTheDefaultFrame) {
  const GraphPageLayout layout = LayoutGraphPage(Rect{kLeft, kTop, kRight, kBottom});
  EXPECT_EQ(layout.titleBottom, kYh);  // 118 + 2835 div 12
  EXPECT_EQ(layout.graphTop, kYm);     // 3071 div 2
  EXPECT_EQ(layout.graphArea(), (Rect{kLeft, kYm, kRight, kBottom}));
}

TEST(GraphPage, FrameDividersAndPotentialZeroLine) {
  GraphFixture f;
  FakePage page(2200, 3000);
  PrintFrame(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  ASSERT_FALSE(page.pens().empty());
  for (const Pen& pen : page.pens()) EXPECT_EQ(pen, Pen::Solid(kBlack));
  // The outline on columns kLeft and kRight - 1, rows kTop and kBottom - 1, white inside.
  for (int y : {kTop, 1000, kBottom - 1}) EXPECT_TRUE(Black(page, kLeft, y) && Black(page, kRight - 1, y)) << y;
  for (int x : {kLeft, 1000, kRight - 1}) EXPECT_TRUE(Black(page, x, kTop) && Black(page, x, kBottom - 1)) << x;
  EXPECT_FALSE(Black(page, kLeft - 1, 1000));
  EXPECT_FALSE(Black(page, kRight, 1000));
  EXPECT_EQ(page.raster().PixelAt(1000, 1000), kWhite);
  // Dividers at yh and ym, the zero line of -1 .. 1 V at 2953 - Round(708.75) = 2244.
  for (int y : {kYh, kYm, 2244}) {
    EXPECT_TRUE(Black(page, kLeft + 1, y) && Black(page, 1000, y) && Black(page, kRight - 1, y)) << y;
    EXPECT_FALSE(Black(page, 1000, y - 1) || Black(page, 1000, y + 1)) << y;
  }
  // A time axis from 0 has no time zero line: between the ticks the graph area is clear.
  for (int x = kLeft + 12; x < kRight - 12; ++x) EXPECT_FALSE(Black(page, x, 2000)) << x;
}

TEST(GraphPage, TicksWithoutTimeZeroStartAtTheRightEdge) {
  GraphFixture f;
  FakePage page(2200, 3000);
  PrintFrame(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  // dx = 189, tx = ty = 11; x_i = 2126 - 189 i: 1937, 1748, ... 236.
  for (int i = 1; i <= 9; ++i) {
    const int x = kRight - 189 * i;
    // down from ym: rows 1535 .. 1545 (the end pixel at 1546 left out)
    EXPECT_TRUE(Black(page, x, kYm + 10)) << i;
    EXPECT_FALSE(Black(page, x, kYm + 11)) << i;
    // up from kBottom: rows 2953 .. 2943
    EXPECT_TRUE(Black(page, x, kBottom - 10)) << i;
    EXPECT_FALSE(Black(page, x, kBottom - 11)) << i;
    // across the zero line at 2244: rows 2233 .. 2254
    EXPECT_TRUE(Black(page, x, 2233) && Black(page, x, 2254)) << i;
    EXPECT_FALSE(Black(page, x, 2232) || Black(page, x, 2255)) << i;
    EXPECT_FALSE(Black(page, x + 1, kYm + 5)) << i;
  }
  // y_i on the zero line's grid: dy = 141.75, yA = Round(2244 + 6 dy) = Round(3094.5) = 3094;
  // y_i = 3094 - Round(i dy): 2810 (i = 2), 2669, 2527, 2385, 2244, 2102, 1960, 1818, 1676.
  for (int y : {2810, 2669, 2527, 2385, 2102, 1960, 1818, 1676}) {
    EXPECT_TRUE(Black(page, kLeft + 10, y)) << y;   // from the left edge, pointing right
    EXPECT_FALSE(Black(page, kLeft + 11, y)) << y;  // end pixel kLeft + tx left out
    EXPECT_TRUE(Black(page, kRight - 10, y)) << y;  // from the right edge, pointing left
    EXPECT_FALSE(Black(page, kRight - 11, y)) << y;
    EXPECT_FALSE(Black(page, kLeft + 10, y + 1)) << y;
  }
}

TEST(GraphPage, TimeZeroInsideTheRangeAnchorsTheTicks) {
  GraphFixture f;
  f.SetAxes("-50", "50 s", "0", "2 V");  // no potential zero line: 0 is an end
  FakePage page(2200, 3000);
  PrintFrame(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  // x0 = 236 + Round(945) = 1181, drawn from kBottom up to ym (rows 2953 .. 1536)
  EXPECT_TRUE(Black(page, 1181, 2000) && Black(page, 1181, 1536) && Black(page, 1181, kBottom - 12));
  EXPECT_FALSE(Black(page, 1180, 2000) || Black(page, 1182, 2000));
  // xA = Round(1181 + 6 * 189) = 2315; x_i = 2315 - 189 i: 2126, 1937, ... 1181, ... 425.
  for (int x : {1937, 1748, 1559, 1370, 992, 803, 614, 425}) {
    EXPECT_TRUE(Black(page, x, kYm + 10)) << x;
    EXPECT_FALSE(Black(page, x + 1, kYm + 10)) << x;
  }
  EXPECT_FALSE(Black(page, kRight - 189 * 1 - 95, kYm + 5));  // nothing between the ticks
  // Without a potential zero the vertical ticks count from kBottom: y_i = 2953 - Round(141.75 i).
  // Across the time zero line: columns 1170 .. 1191 at row 2811 (i = 1: 2953 - 142).
  EXPECT_TRUE(Black(page, 1170, 2811) && Black(page, 1191, 2811));
  EXPECT_FALSE(Black(page, 1169, 2811) || Black(page, 1192, 2811));
  // The horizontal zero line is absent: row 2244 is clear away from the ticks.
  EXPECT_FALSE(Black(page, 700, 2244));
}

TEST(GraphPage, HeaderLines) {
  GraphFixture f;
  f.method.description[0].set("1996.03.07");
  f.method.description[1].set("9:05:07");
  f.method.description[2].set("Nitrate standard");
  f.method.description[3].set("A. Operator");
  f.method.description[4].set("first comment");
  f.method.description[9].set("last comment");
  f.method.potentialShift = R48(0.0125);
  f.method.damping.set(50);
  f.method.period = R48(0.5);
  f.SetAxes("10", "2 min", "-500", "500 mV");  // the shift in mV with the axis's 1 decimal
  ASSERT_EQ(f.potentialAxis.unitName, "mV");
  ASSERT_EQ(f.potentialAxis.decimals, 1);

  EXPECT_EQ(HeaderLine(f.Page(), 0), "File:");
  f.untitled = false;
  f.fileName = "run1.wvd";
  EXPECT_EQ(HeaderLine(f.Page(), 0), "File:     run1.wvd");
  f.fileName = "/home/lab/data/run2.wvd";
  EXPECT_EQ(HeaderLine(f.Page(), 0), "File:     run2.wvd");
  f.fileName = "C:\\DATA\\RUN3.WVD";
  EXPECT_EQ(HeaderLine(f.Page(), 0), "File:     RUN3.WVD");

  const std::vector<std::string> expected = {"File:     RUN3.WVD",
                                             "Date:     1996.03.07",
                                             "Time:     9:05:07",
                                             "Name:     Nitrate standard",
                                             "Operator: A. Operator",
                                             "first comment",
                                             "",
                                             "",
                                             "",
                                             "",
                                             "last comment",
                                             "Potential shift: 12.5 mV",
                                             "Damping:  50 %",
                                             "Period:   0.5 s",
                                             "X Axis:   10 .. 2 min",
                                             "Y Axis:   -500 .. 500 mV"};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(HeaderLine(f.Page(), i), expected[static_cast<std::size_t>(i)]) << i;
  f.method.description[3].set("");
  EXPECT_EQ(HeaderLine(f.Page(), 4), "Operator: ");
}

TEST(GraphPage, HeaderBlockAndTitlePlaces) {
  GraphFixture f;
  f.display.printTextColor = kBlue;
  FakePage page(2200, 3000);
  const LOGFONT font = PrinterFont(f.display.printFont, 300);
  PrintHeader(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom}, font);
  ASSERT_EQ(page.texts().size(), 17u);
  // Title: 7 characters of 18 pixels centred in (236, 118, 2126, 354), 36 high.
  const auto& title = page.texts()[0];
  EXPECT_EQ(title.text, "Marvane");
  EXPECT_EQ(title.at, (Point{236 + (1890 - 126) / 2, 118 + (236 - 36) / 2}));
  EXPECT_EQ(title.clip, (Rect{kLeft, kTop, kRight, kYh}));
  // lh = 2835 / 46 = 61.63; x = 236 + 1890 div 30 = 299; y_i = 118 + Round(61.63 (i + 5)).
  const int ys[16] = {426, 488, 549, 611, 673, 734, 796, 858, 919, 981, 1042, 1104, 1166, 1227, 1289, 1351};
  for (int i = 0; i < 16; ++i) {
    const auto& t = page.texts()[static_cast<std::size_t>(i) + 1];
    EXPECT_EQ(t.at, (Point{299, ys[i]})) << i;
    EXPECT_EQ(t.text, HeaderLine(f.Page(), i));
    EXPECT_EQ(t.font.lfHeight.get(), 36);
    EXPECT_EQ(t.color, kBlue);
    EXPECT_TRUE(t.clipped);
    EXPECT_EQ(t.clip, (Rect{kLeft, kTop, kRight, kBottom}));
  }
  EXPECT_LT(ys[15] + 36, kYm);  // the block ends above the graph area
}

TEST(GraphPage, CurveMapsPointsIntoTheGraphArea) {
  GraphFixture f;
  f.display.printLineColor = kGreen;
  for (auto [t, v] : {std::pair{0.0, -1.0}, {50.0, 0.0}, {100.0, 1.0}}) f.series.Append(DataPoint::Make(t, v));
  FakePage page(2200, 3000);
  PrintCurve(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  EXPECT_EQ(page.pens().back(), Pen::Solid(kGreen));
  EXPECT_EQ(page.clip(), (Rect{kLeft, kYm, kRight, kBottom}));
  // sx = 18.9, sy = 708.75: (50 s, 0 V) at (1181, 2953 - Round(708.75)), (100 s, 1 V) at
  // (2126, 2953 - Round(1417.5)) = (2126, 1535).
  const std::vector<PathCall> expected = {
      {PathCall::Move, {236, 2953}}, {PathCall::Line, {1181, 2244}}, {PathCall::Line, {2126, 1535}}};
  EXPECT_EQ(page.path(), expected);
  EXPECT_EQ(page.raster().PixelAt(1181, 2244), kGreen);

  // The shift moves the curve: 0 V + 0.5 V is 2953 - Round(1063.125) = 1890.
  f.method.potentialShift = R48(0.5);
  FakePage shifted(2200, 3000);
  PrintCurve(shifted, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  EXPECT_EQ(shifted.path()[1].p, (Point{1181, 1890}));
}

TEST(GraphPage, FarPointsAreCutAtPageCoordinatesNotWrapped) {
  GraphFixture f;
  f.SetAxes("0", "1 s", "-1", "1 V");           // a zoom into a long run: 1890 pixels a second
  f.series.Append(DataPoint::Make(0.5, 0));     // (1181, 2244)
  f.series.Append(DataPoint::Make(100, 1));     // (189236, 1535)
  f.series.Append(DataPoint::Make(200, -1));    // (378236, 2953)
  f.series.Append(DataPoint::Make(300, 2000));  // far above
  FakePage page(2200, 3000);
  PrintCurve(page, f.Page(), Rect{kLeft, kTop, kRight, kBottom});
  for (const PathCall& c : page.path()) {
    EXPECT_LE(std::abs(c.p.x), kPageCoordinateLimit);
    EXPECT_LE(std::abs(c.p.y), kPageCoordinateLimit);
  }
  // The segment leaving the page keeps its direction: at column 2100 the true line from
  // (1181, 2244) to (189236, 1535) lies at 2244 - 709 * 919 / 188055 = 2240.5.
  int rows = 0, at = 0;
  for (int y = kYm; y < kBottom; ++y)
    if (page.raster().PixelAt(2100, y) == kBlack) ++rows, at = y;
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(at == 2240 || at == 2241) << at;
  // Nothing else of the curve shows in the graph area (no line wrapped back onto it).
  int drawn = 0;
  for (int y = kYm; y < kBottom; ++y)
    for (int x = kLeft; x < kRight; ++x) drawn += page.raster().PixelAt(x, y) == kBlack;
  EXPECT_EQ(drawn, 2126 - 1181);
}

TEST(GraphPage, WholePageOrCurveAlone) {
  GraphFixture f;
  f.series.Append(DataPoint::Make(10, 0.1));
  f.series.Append(DataPoint::Make(20, 0.2));
  FakePage whole(2200, 3000);
  DrawGraphPage(whole, f.Page(), false);
  EXPECT_EQ(whole.rectangles(), (std::vector<Rect>{Rect{kLeft, kTop, kRight, kBottom}}));
  EXPECT_EQ(whole.texts().size(), 17u);
  EXPECT_FALSE(whole.clipped());

  FakePage curve(2200, 3000);
  DrawGraphPage(curve, f.Page(), true);
  EXPECT_TRUE(curve.rectangles().empty());
  EXPECT_TRUE(curve.texts().empty());
  EXPECT_EQ(curve.path().size(), 2u);
  EXPECT_EQ(curve.raster().PixelAt(kLeft, kTop), kWhite);
  EXPECT_EQ(curve.raster().PixelAt(1000, kYm), kWhite);
}

// --- Text layout ---------------------------------------------------------------------

TEST(PageText, PrefixCharacters) {
  struct Case {
    const char* line;
    const char* shown;
    std::vector<std::size_t> underlined;
  };
  const Case cases[] = {
      {"Date && time:", "Date & time:", {}},
      {"Op&erator", "Operator", {2}},
      {"&&&x", "&x", {1}},
      {"&a&b", "ab", {0, 1}},
      {"end&", "end", {}},
      {"", "", {}},
  };
  for (const Case& c : cases) {
    const PrefixedLine p = ResolvePrefixes(c.line);
    EXPECT_EQ(p.text, c.shown) << c.line;
    EXPECT_EQ(p.underlined, c.underlined) << c.line;
  }
}

TEST(PageText, LinesEndAtCrLfOrALoneCrOrLf) {
  using V = std::vector<std::string_view>;
  EXPECT_EQ(SplitLines("a\r\nb\r\n"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\nb"), (V{"a", "b"}));
  EXPECT_EQ(SplitLines("a\r\r\nb"), (V{"a", "", "b"}));
  EXPECT_EQ(SplitLines("\r\n"), (V{""}));
  EXPECT_EQ(SplitLines(""), V{});
}

TEST(PageText, TabStopsEveryTenAverageWidthsFromTheLeft) {
  EXPECT_EQ(NextTabStop(308, 236, 180), 416);
  EXPECT_EQ(NextTabStop(416, 236, 180), 596);  // on a stop: on to the next
  EXPECT_EQ(NextTabStop(236, 236, 180), 416);
  EXPECT_EQ(NextTabStop(100, 236, 180), 236);  // left of the origin
  EXPECT_EQ(NextTabStop(300, 236, 0), 300);

  FakePage page(2200, 3000);
  const LOGFONT font = PrinterFont(DefaultDisplaySettings().printFont, 300);  // 36 high, 18 wide
  const std::string text = "Peak\tTime\tHeight\tArea\r\n1\t45.7\t123.4\t2.346\r\n0123456789\tX";
  DrawPageText(page, SplitLines(text), 0, Rect{kLeft, kTop, kRight, kBottom}, font, 10);
  struct Expect {
    const char* text;
    Point at;
  };
  const Expect expected[] = {
      {"Peak", {236, 118}},       {"Time", {416, 118}}, {"Height", {596, 118}}, {"Area", {776, 118}},
      {"1", {236, 154}},          {"45.7", {416, 154}}, {"123.4", {596, 154}},  {"2.346", {776, 154}},
      {"0123456789", {236, 190}}, {"X", {596, 190}},  // 180 wide: ends on a stop, goes to the next
  };
  ASSERT_EQ(page.texts().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(page.texts()[i].text, expected[i].text);
    EXPECT_EQ(page.texts()[i].at, expected[i].at) << expected[i].text;
    EXPECT_EQ(page.texts()[i].clip, (Rect{kLeft, kTop, kRight, kBottom}));
  }
  EXPECT_FALSE(page.clipped());
}

TEST(PageText, PrefixedCharacterIsWrittenUnderlined) {
  FakePage page(600, 400, 100, 100);
  const LOGFONT font = DefaultDisplaySettings().printFont;  // 12 high, 6 wide
  DrawPageText(page, SplitLines("Op&erator:  A&&B"), 0, Rect{10, 20, 500, 300}, font, 10);
  ASSERT_EQ(page.texts().size(), 3u);
  EXPECT_EQ(page.texts()[0].text, "Op");
  EXPECT_EQ(page.texts()[1].text, "e");
  EXPECT_EQ(page.texts()[1].at, (Point{22, 20}));
  EXPECT_EQ(page.texts()[1].font.lfUnderline, 1);
  EXPECT_EQ(page.texts()[0].font.lfUnderline, 0);
  EXPECT_EQ(page.texts()[2].text, "rator:  A&B");
  EXPECT_EQ(page.texts()[2].at, (Point{28, 20}));
  EXPECT_EQ(page.texts()[2].font.lfUnderline, 0);

  // A character of several bytes is underlined whole.
  FakePage accented(600, 400, 100, 100);
  DrawPageText(accented, SplitLines("J&\xC3\xB6rg"), 0, Rect{10, 20, 500, 300}, font, 10);
  ASSERT_EQ(accented.texts().size(), 3u);
  EXPECT_EQ(accented.texts()[1].text, "\xC3\xB6");
  EXPECT_EQ(accented.texts()[1].font.lfUnderline, 1);
  EXPECT_EQ(accented.texts()[2].text, "rg");
}

TEST(PageText, LinesThatDoNotFitAreLeftForTheNextPage) {
  FakePage page(600, 400, 100, 100);
  const LOGFONT font = DefaultDisplaySettings().printFont;  // 12 high
  const std::vector<std::string_view> lines = {"a", "b", "c", "d", "e"};
  // 30 pixels hold two whole lines (20 .. 32, 32 .. 44); the third would end at 56 > 50.
  PageTextResult r = DrawPageText(page, lines, 0, Rect{10, 20, 500, 50}, font, 10);
  EXPECT_EQ(r.linesDrawn, 2u);
  EXPECT_FALSE(r.stopped);
  r = DrawPageText(page, lines, 2, Rect{10, 20, 500, 50}, font, 10);
  EXPECT_EQ(r.linesDrawn, 2u);
  EXPECT_EQ(page.TextLines(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(page.texts()[2].at, (Point{10, 20}));  // the next page starts at the top again
  // A frame lower than one line still takes one line, so every page makes progress.
  r = DrawPageText(page, lines, 4, Rect{10, 20, 500, 25}, font, 10);
  EXPECT_EQ(r.linesDrawn, 1u);
}

TEST(PageText, StopsWhenTheAbortProcedureSaysSo) {
  FakePage page(600, 400, 100, 100);
  int calls = 0;
  const PageTextResult r = DrawPageText(page, {"a", "b", "c", "d"}, 0, Rect{10, 20, 500, 300},
                                        DefaultDisplaySettings().printFont, 10, [&] { return ++calls <= 2; });
  EXPECT_TRUE(r.stopped);
  EXPECT_EQ(r.linesDrawn, 2u);
  EXPECT_EQ(calls, 3);
}

// --- Recorded pages ------------------------------------------------------------------

TEST(RecordedPage, ReplaysWhatWasDrawnOnIt) {
  GraphFixture f;
  f.untitled = false;
  f.fileName = "run1.wvd";
  for (int k = 0; k < 50; ++k) f.series.Append(DataPoint::Make(2.0 * k, std::sin(k / 5.0)));
  const auto draw = [&](PageCanvas& page) {
    DrawGraphPage(page, f.Page(), false);
    DrawPageText(page, SplitLines("Op&erator\ta\r\nb"), 0, Rect{kLeft, kTop, kRight, kBottom}, f.display.printFont, 10);
  };
  FakePage direct(2200, 3000);
  draw(direct);

  const marvane::test::FakeMetrics metrics;
  RecordedPage recorded(metrics);
  draw(recorded);
  EXPECT_EQ(recorded.PixelsPerInchY(), 300);
  EXPECT_GT(recorded.size(), 50u);
  FakePage replayed(2200, 3000);
  recorded.Replay(replayed);

  EXPECT_EQ(replayed.path(), direct.path());
  EXPECT_EQ(replayed.rectangles(), direct.rectangles());
  EXPECT_EQ(replayed.pens(), direct.pens());
  ASSERT_EQ(replayed.texts().size(), direct.texts().size());
  for (std::size_t i = 0; i < direct.texts().size(); ++i) {
    EXPECT_EQ(replayed.texts()[i].text, direct.texts()[i].text);
    EXPECT_EQ(replayed.texts()[i].at, direct.texts()[i].at);
    EXPECT_EQ(replayed.texts()[i].font, direct.texts()[i].font);
    EXPECT_EQ(replayed.texts()[i].clip, direct.texts()[i].clip);
  }
  int differing = 0;
  for (int y = 0; y < 3000; y += 3)
    for (int x = 0; x < 2200; x += 3) differing += replayed.raster().PixelAt(x, y) != direct.raster().PixelAt(x, y);
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(replayed.raster().PixelAt(kLeft, kTop), kBlack);
}
