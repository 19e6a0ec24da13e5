#pragma once
// A printout made of blocks - lines of text, tables and pictures - laid out down the page
// frame and on as many pages as it needs. A table's columns are as wide as their widest
// text (heading or cell) measured in the print font, plus a gap of two average character
// widths, so every heading stands whole over its column whatever the tab stops. A table
// that goes on over a page break repeats its headings at the top of the next page. A
// picture keeps its height and moves to the next page whole when it does not fit.
//
// A table without headings (a list of labels and their values) has no headings' line and
// no rule, and its columns are as many as its longest row's cells.
//
// A table with headings wider than the frame is printed in parts, one below the other:
// each part as many of the columns as fit, after the table's first column (the rows'
// names), which every part repeats; the parts after the first are titled "TITLE,
// continued". So no column is cut off at the frame's edge, and every value stands under
// its own heading.
//
// A document of more than one page carries "Page n of N" centred on the last line of
// each page's frame.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/settings.h"
#include "print/page_canvas.h"
#include "print/print_job.h"

namespace marvane {

// Lines of text, written as they are (no prefix characters), tabs every 10 average widths.
struct PageLines {
  std::vector<std::string> lines;
};
struct PageTable {
  std::string title;  // a line above the table, none when empty
  std::vector<std::string> headings;
  std::vector<std::vector<std::string>> rows;  // cells beyond the headings (if any) are not shown
};
// A picture drawn into its rectangle on the page: the frame's width, heightShare of it high.
struct PagePicture {
  std::function<void(PageCanvas&, const Rect&)> draw;
  double heightShare = 0.6;
};
using PageBlock = std::variant<PageLines, PageTable, PagePicture>;

struct PageDocument {
  std::vector<PageBlock> blocks;
};

// Where a piece of the document stands: its page (from 0) and its top.
struct PlacedPiece {
  enum Kind { Line, TableTitle, TableHeadings, TableRow, Picture } kind;
  std::size_t block = 0;
  std::size_t index = 0;  // line or row within the block
  std::size_t page = 0;
  std::int32_t top = 0;
  std::int32_t height = 0;
};

struct DocumentLayout {
  std::vector<PlacedPiece> pieces;
  std::size_t pages = 1;
  // Per table block (others empty): the left of each column.
  std::vector<std::vector<std::int32_t>> columns;
};

// doc with each table with headings wider than frame (measured with the canvas's selected
// font) made the parts that fit, as above; the other blocks as they are.
PageDocument SplitWideTables(const PageCanvas& canvas, const PageDocument& doc, const Rect& frame);

// Lays doc out in frame with the canvas's selected font's measures (its tables as they are:
// SplitWideTables first for tables that must fit).
DocumentLayout LayOutDocument(const PageCanvas& canvas, const PageDocument& doc, const Rect& frame);

// "Page 2 of 3".
std::string PageNumberText(std::size_t page, std::size_t pages);

// Draws page (from 0) of the laid-out document; the font is selected before.
void DrawDocumentPage(PageCanvas& canvas, const PageDocument& doc, const DocumentLayout& layout, std::size_t page,
                      const Rect& frame, const LOGFONT& font);

// The page loop of a printout in the page frame: one job under title on the default
// printer, each page drawn by drawPage in the frame and print font of display, until it
// answers that no page follows (or the job is cancelled or fails); then the printed
// status.
using FramedPage = std::function<bool(PrintJob& job, PageCanvas& page, const Rect& frame, const LOGFONT& font)>;
void PrintFramedPages(PrinterService& printers, PrintJobHost& host, std::string_view title,
                      const DisplaySettings& display, const FramedPage& drawPage);

// Prints doc as one job under title on the default printer, in the page frame and print
// font of display, its wide tables split (SplitWideTables), with the abort dialog and the
// printed status.
void PrintDocumentPages(PrinterService& printers, PrintJobHost& host, std::string_view title, const PageDocument& doc,
                        const DisplaySettings& display);

}  // namespace marvane
