// The printout of text, tables and pictures: columns by measured widths, page breaks,
// page numbers and pictures, on a fake page whose font is 36 pixels high and 18 wide.

#include "print/page_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_test_support.h"
#include "print/page_setup.h"

using namespace marvane;
using marvane::test::FakePage;

namespace {

constexpr int kLeft = 236, kTop = 118, kRight = 2126, kBottom = 2953;
const Rect kFrame{kLeft, kTop, kRight, kBottom};
constexpr int kLine = 36, kChar = 18;

LOGFONT Font() { return PrinterFont(DefaultDisplaySettings().printFont, 300); }

// Lays doc out and draws one page of it on a fresh fake page.
struct Printed {
  explicit Printed(const PageDocument& doc, std::size_t pageIndex = 0, Rect frame = kFrame) : page(2200, 3000) {
    page.SelectFont(Font());
    layout = LayOutDocument(page, doc, frame);
    DrawDocumentPage(page, doc, layout, pageIndex, frame, Font());
  }
  // Where text was written, or {-1, -1}.
  Point At(const std::string& text) const {
    for (const test::TextCall& t : page.texts())
      if (t.text == text) return t.at;
    return {-1, -1};
  }
  FakePage page;
  DocumentLayout layout;
};

PageTable Standards() {
  return PageTable{"Standards",
                   {"Concentration [mol/L]", "Peaks", "Mean height [mV]", "SD [mV]"},
                   {{"1e-05", "3", "101.25", "0.4"}, {"0.0001", "3", "160.5", "0.31"}}};
}

TEST(PageDocument, TableColumnsAreAsWideAsTheirWidestTextAndHeadingsStandWhole) {
  PageDocument doc;
  doc.blocks.emplace_back(PageLines{{"Calibration: nitrate.cal"}});
  doc.blocks.emplace_back(Standards());
  Printed p(doc);
  EXPECT_EQ(p.At("Calibration: nitrate.cal"), (Point{kLeft, kTop}));
  // A blank line between the blocks, then the title, the headings and the rows.
  const int title = kTop + 2 * kLine;
  EXPECT_EQ(p.At("Standards"), (Point{kLeft, title}));
  // Each column starts after the widest text of the one before and a gap of two widths.
  const int c1 = kLeft + 21 * kChar + 2 * kChar;  // "Concentration [mol/L]"
  const int c2 = c1 + 5 * kChar + 2 * kChar;      // "Peaks"
  const int c3 = c2 + 16 * kChar + 2 * kChar;     // "Mean height [mV]"
  EXPECT_EQ(p.At("Concentration [mol/L]"), (Point{kLeft, title + kLine}));
  EXPECT_EQ(p.At("Peaks"), (Point{c1, title + kLine}));
  EXPECT_EQ(p.At("Mean height [mV]"), (Point{c2, title + kLine}));
  EXPECT_EQ(p.At("SD [mV]"), (Point{c3, title + kLine}));
  // Every cell under its own heading.
  EXPECT_EQ(p.At("1e-05"), (Point{kLeft, title + 2 * kLine}));
  EXPECT_EQ(p.At("101.25"), (Point{c2, title + 2 * kLine}));
  EXPECT_EQ(p.At("0.31"), (Point{c3, title + 3 * kLine}));
  // A rule under the headings as wide as the table, and no page number on a single page.
  const int ruleY = title + 2 * kLine - 1;
  EXPECT_EQ(p.page.raster().PixelAt(kLeft + 1, ruleY), COLORREF::Rgb(0, 0, 0));
  EXPECT_EQ(p.page.raster().PixelAt(c3 + 6 * kChar, ruleY), COLORREF::Rgb(0, 0, 0));
  EXPECT_NE(p.page.raster().PixelAt(c3 + 8 * kChar, ruleY), COLORREF::Rgb(0, 0, 0));
  EXPECT_EQ(p.layout.pages, 1u);
  for (const test::TextCall& t : p.page.texts()) EXPECT_EQ(t.text.find("Page "), std::string::npos) << t.text;
}

TEST(PageDocument, AWideCellWidensItsColumn) {
  PageTable table{"", {"File", "Role"}, {{"a-very-long-file-name.wvd", "standard"}}};
  PageDocument doc;
  doc.blocks.emplace_back(table);
  Printed p(doc);
  EXPECT_EQ(p.At("File"), (Point{kLeft, kTop}));  // no title line
  EXPECT_EQ(p.At("Role"), (Point{kLeft + 25 * kChar + 2 * kChar, kTop}));
  EXPECT_EQ(p.At("standard"), (Point{kLeft + 25 * kChar + 2 * kChar, kTop + kLine}));
}

TEST(PageDocument, ATableWithoutHeadingsIsLabelsAndValuesInColumns) {
  // The labels' column as wide as the widest label; no headings' line and no rule.
  PageDocument doc;
  doc.blocks.emplace_back(
      PageTable{"Calibration: line", {}, {{"Slope S:", "59.00 mV/decade"}, {"Limit of detection:", "2e-05", "x"}}});
  Printed p(doc);
  const int values = kLeft + 19 * kChar + 2 * kChar;  // "Limit of detection:"
  EXPECT_EQ(p.At("Calibration: line"), (Point{kLeft, kTop}));
  EXPECT_EQ(p.At("Slope S:"), (Point{kLeft, kTop + kLine}));
  EXPECT_EQ(p.At("59.00 mV/decade"), (Point{values, kTop + kLine}));
  EXPECT_EQ(p.At("2e-05"), (Point{values, kTop + 2 * kLine}));
  // As many columns as the longest row.
  EXPECT_EQ(p.At("x"), (Point{values + 15 * kChar + 2 * kChar, kTop + 2 * kLine}));
  for (int y = kTop; y < kTop + 3 * kLine; ++y)
    EXPECT_NE(p.page.raster().PixelAt(values - kChar, y), COLORREF::Rgb(0, 0, 0));

  // Over a page break nothing is repeated: the rows go on at the next page's top.
  PageDocument longer;
  PageLines lines;
  for (int i = 0; i < 75; ++i) lines.lines.push_back("line");
  longer.blocks.emplace_back(lines);
  longer.blocks.emplace_back(PageTable{"", {}, {{"a:", "1"}, {"b:", "2"}, {"c:", "3"}}});
  EXPECT_EQ(Printed(longer, 0).At("a:").y, kTop + 76 * kLine);
  Printed second(longer, 1);
  ASSERT_EQ(second.layout.pages, 2u);
  EXPECT_EQ(second.At("a:").y, -1);  // the last line above the page number on page 1
  EXPECT_EQ(second.At("b:"), (Point{kLeft, kTop}));
  EXPECT_EQ(second.At("c:").y, kTop + kLine);
}

TEST(PageDocument, LongDocumentsBreakWithPageNumbersAndRepeatTheHeadings) {
  // The frame holds 78 lines; with the page number's line kept, 77.
  PageDocument doc;
  PageLines lines;
  for (int i = 0; i < 70; ++i) lines.lines.push_back("line " + std::to_string(i));
  doc.blocks.emplace_back(lines);
  PageTable table{"Samples", {"Name", "Concentration"}, {}};
  for (int i = 0; i < 20; ++i) table.rows.push_back({"s" + std::to_string(i), std::to_string(i)});
  doc.blocks.emplace_back(table);

  Printed first(doc, 0);
  ASSERT_EQ(first.layout.pages, 2u);
  const int lastLine = kBottom - kLine;  // the page number's line
  EXPECT_EQ(first.At("Page 1 of 2").y, lastLine);
  EXPECT_EQ(first.At("Page 1 of 2").x, kLeft + (kRight - kLeft - 11 * kChar) / 2);
  for (const test::TextCall& t : first.page.texts()) {
    if (t.text != "Page 1 of 2") {
      EXPECT_LE(t.at.y + kLine, lastLine) << t.text;
    }
  }
  // 70 lines, a blank, the title and headings, then rows while they fit above the page number.
  const int rowsOnFirst = (lastLine - (kTop + 73 * kLine)) / kLine;
  EXPECT_EQ(first.At("s" + std::to_string(rowsOnFirst - 1)).y, kTop + (73 + rowsOnFirst - 1) * kLine);
  EXPECT_EQ(first.At("s" + std::to_string(rowsOnFirst)).y, -1);

  Printed second(doc, 1);
  EXPECT_EQ(second.At("Page 2 of 2").y, lastLine);
  EXPECT_EQ(second.At("Name"), (Point{kLeft, kTop}));  // the headings again
  EXPECT_EQ(second.At("s" + std::to_string(rowsOnFirst)).y, kTop + kLine);
  EXPECT_EQ(second.At("line 0").y, -1);
}

TEST(PageDocument, APictureTakesTheFrameWidthAndMovesWholeToTheNextPage) {
  std::vector<Rect> drawnAt;
  PagePicture picture{[&](PageCanvas& page, const Rect& area) {
                        drawnAt.push_back(area);
                        page.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
                        page.Rectangle(area, COLORREF::Rgb(255, 255, 255));
                      },
                      0.5};
  PageDocument doc;
  doc.blocks.emplace_back(PageLines{{"a", "b"}});
  doc.blocks.emplace_back(picture);
  {
    Printed p(doc);
    ASSERT_EQ(drawnAt.size(), 1u);
    const int top = kTop + 3 * kLine;
    EXPECT_EQ(drawnAt[0], (Rect{kLeft, top, kRight, top + (kRight - kLeft) / 2}));
    EXPECT_EQ(p.page.raster().PixelAt(kLeft, top + 10), COLORREF::Rgb(0, 0, 0));  // its frame on the page
  }
  // Lines that leave too little room: the picture goes on to page 2, at its top.
  PageLines many;
  for (int i = 0; i < 60; ++i) many.lines.push_back("x");
  doc.blocks[0] = many;
  drawnAt.clear();
  Printed first(doc, 0);
  EXPECT_TRUE(drawnAt.empty());
  Printed second(doc, 1);
  ASSERT_EQ(drawnAt.size(), 1u);
  EXPECT_EQ(drawnAt[0].top, kTop);
  EXPECT_EQ(second.At("Page 2 of 2").y, kBottom - kLine);
}

// Eleven columns of 9 characters after the names: with gaps of two, nine fit in the frame
// of 105 characters beside the names' 5, the other two go into a second part below.
PageTable WideTable() {
  PageTable table{"Results", {"Name"}, {}};
  for (int c = 1; c <= 11; ++c)
    table.headings.push_back("Column " + std::string(c < 10 ? "0" : "") + std::to_string(c));
  for (const char* name : {"River", "Well"}) {
    std::vector<std::string>& row = table.rows.emplace_back(std::vector<std::string>{name});
    for (int c = 1; c <= 11; ++c) row.push_back(std::string(1, name[0]) + std::to_string(c));
  }
  return table;
}

TEST(PageDocument, ATableWiderThanTheFrameIsPrintedInPartsThatRepeatItsNames) {
  PageDocument doc;
  doc.blocks.emplace_back(PageLines{{"Sequence: river.csv"}});
  doc.blocks.emplace_back(WideTable());
  FakePage page(2200, 3000);
  page.SelectFont(Font());
  const PageDocument fitted = SplitWideTables(page, doc, kFrame);
  ASSERT_EQ(fitted.blocks.size(), 3u);
  EXPECT_EQ(std::get<PageLines>(fitted.blocks[0]).lines, std::get<PageLines>(doc.blocks[0]).lines);
  const auto& first = std::get<PageTable>(fitted.blocks[1]);
  const auto& second = std::get<PageTable>(fitted.blocks[2]);
  EXPECT_EQ(first.title, "Results");
  EXPECT_EQ(second.title, "Results, continued");
  ASSERT_EQ(first.headings.size(), 10u);
  EXPECT_EQ(first.headings.back(), "Column 09");
  EXPECT_EQ(second.headings, (std::vector<std::string>{"Name", "Column 10", "Column 11"}));
  EXPECT_EQ(first.rows[1], (std::vector<std::string>{"Well", "W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8", "W9"}));
  EXPECT_EQ(second.rows[0], (std::vector<std::string>{"River", "R10", "R11"}));

  // On the page every text ends within the frame, each value under its own heading.
  Printed p(fitted);
  for (const test::TextCall& t : p.page.texts())
    EXPECT_LE(t.at.x + static_cast<int>(t.text.size()) * kChar, kRight) << t.text;
  EXPECT_EQ(p.At("R9").x, p.At("Column 09").x);
  EXPECT_EQ(p.At("R10").x, p.At("Column 10").x);
  EXPECT_GT(p.At("R10").y, p.At("W9").y);

  // A table that fits, and a list of labels and values however wide, stay as they are.
  PageDocument fits;
  fits.blocks.emplace_back(Standards());
  fits.blocks.emplace_back(PageTable{"", {}, {{"Note:", std::string(120, 'x')}}});
  const PageDocument kept = SplitWideTables(page, fits, kFrame);
  ASSERT_EQ(kept.blocks.size(), 2u);
  EXPECT_EQ(std::get<PageTable>(kept.blocks[0]).headings, Standards().headings);
  EXPECT_EQ(std::get<PageTable>(kept.blocks[1]).rows, std::get<PageTable>(fits.blocks[1]).rows);
}

TEST(PageDocument, PageNumberText) {
  EXPECT_EQ(PageNumberText(1, 1), "Page 1 of 1");
  EXPECT_EQ(PageNumberText(2, 12), "Page 2 of 12");
}

}  // namespace
