#include "print/page_document.h"

#include <algorithm>
#include <cmath>

#include "common/table_columns.h"
#include "print/page_setup.h"
#include "print/page_text.h"

namespace marvane {

namespace {

constexpr int kTabChars = 10;
constexpr int kColumnGapChars = 2;

// Each column's width: its widest text, heading or cell.
std::vector<std::int32_t> ColumnWidths(const PageCanvas& canvas, const PageTable& table) {
  std::vector<std::int32_t> widths(TableColumns(table.headings, table.rows), 0);
  for (std::size_t c = 0; c < table.headings.size(); ++c) widths[c] = canvas.TextExtent(table.headings[c]);
  for (const std::vector<std::string>& row : table.rows)
    for (std::size_t c = 0; c < widths.size() && c < row.size(); ++c)
      widths[c] = std::max(widths[c], canvas.TextExtent(row[c]));
  return widths;
}

std::int32_t ColumnGap(const PageCanvas& canvas) { return kColumnGapChars * canvas.GetTextMetrics().averageCharWidth; }

std::vector<std::int32_t> ColumnLefts(const PageCanvas& canvas, const PageTable& table, std::int32_t left,
                                      std::int32_t gap) {
  const std::vector<std::int32_t> widths = ColumnWidths(canvas, table);
  std::vector<std::int32_t> lefts;
  std::int32_t x = left;
  for (std::int32_t w : widths) {
    lefts.push_back(x);
    x += w + gap;
  }
  lefts.push_back(x - gap);  // the table's right end
  return lefts;
}

// The pieces of doc placed down pages whose text ends at bottom.
DocumentLayout Place(const PageCanvas& canvas, const PageDocument& doc, const Rect& frame, std::int32_t bottom) {
  const TextMetrics m = canvas.GetTextMetrics();
  const std::int32_t line = std::max(m.height, 1);
  DocumentLayout layout;
  std::size_t page = 0;
  std::int32_t y = frame.top;
  const auto put = [&](PlacedPiece piece) {
    if (y + piece.height > bottom && y > frame.top) {
      ++page;
      y = frame.top;
    }
    piece.page = page;
    piece.top = y;
    y += piece.height;
    layout.pieces.push_back(piece);
  };
  for (std::size_t b = 0; b < doc.blocks.size(); ++b) {
    if (b > 0 && y > frame.top) y += line;  // a blank line between blocks
    layout.columns.emplace_back();
    const PageBlock& block = doc.blocks[b];
    if (const auto* lines = std::get_if<PageLines>(&block)) {
      for (std::size_t i = 0; i < lines->lines.size(); ++i) put({PlacedPiece::Line, b, i, 0, 0, line});
    } else if (const auto* table = std::get_if<PageTable>(&block)) {
      layout.columns.back() = ColumnLefts(canvas, *table, frame.left, ColumnGap(canvas));
      // The title and the headings stay with the first row.
      const bool headed = !table->headings.empty();
      const std::int32_t head = (table->title.empty() ? 0 : line) + (headed ? line : 0);
      if (y + head + (table->rows.empty() ? 0 : line) > bottom && y > frame.top) {
        ++page;
        y = frame.top;
      }
      if (!table->title.empty()) put({PlacedPiece::TableTitle, b, 0, 0, 0, line});
      if (headed) put({PlacedPiece::TableHeadings, b, 0, 0, 0, line});
      for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const std::size_t before = page;
        if (y + line > bottom && y > frame.top) {
          ++page;
          y = frame.top;
        }
        if (page != before && headed) put({PlacedPiece::TableHeadings, b, 0, 0, 0, line});
        put({PlacedPiece::TableRow, b, r, 0, 0, line});
      }
    } else {
      const auto& picture = std::get<PagePicture>(block);
      const double wanted = std::max(picture.heightShare, 0.05) * frame.width();
      const std::int32_t height = static_cast<std::int32_t>(std::lround(std::min<double>(wanted, bottom - frame.top)));
      put({PlacedPiece::Picture, b, 0, 0, 0, std::max(height, line)});
    }
  }
  layout.pages = page + 1;
  return layout;
}

std::int32_t LineHeight(const PageCanvas& canvas) { return std::max(canvas.GetTextMetrics().height, 1); }

}  // namespace

PageDocument SplitWideTables(const PageCanvas& canvas, const PageDocument& doc, const Rect& frame) {
  const Rect r = frame.Normalized();
  const std::int32_t gap = ColumnGap(canvas);
  PageDocument out;
  for (const PageBlock& block : doc.blocks) {
    const auto* table = std::get_if<PageTable>(&block);
    const std::vector<std::int32_t> widths =
        table && table->headings.size() > 1 ? ColumnWidths(canvas, *table) : std::vector<std::int32_t>{};
    std::int32_t whole = -gap;
    for (std::int32_t w : widths) whole += w + gap;
    if (widths.empty() || r.left + whole <= r.right) {
      out.blocks.push_back(block);
      continue;
    }
    // Parts of the first column and as many more as fit, at least one more each.
    std::size_t next = 1;
    while (next < widths.size()) {
      std::vector<std::size_t> columns{0};
      std::int32_t x = r.left + widths[0];
      while (next < widths.size() && (columns.size() == 1 || x + gap + widths[next] <= r.right)) {
        x += gap + widths[next];
        columns.push_back(next++);
      }
      PageTable part;
      part.title = columns[1] == 1 || table->title.empty() ? table->title : table->title + ", continued";
      for (std::size_t c : columns) part.headings.push_back(table->headings[c]);
      for (const std::vector<std::string>& row : table->rows) {
        std::vector<std::string>& cells = part.rows.emplace_back();
        for (std::size_t c : columns) cells.push_back(c < row.size() ? row[c] : std::string());
      }
      out.blocks.emplace_back(std::move(part));
    }
  }
  return out;
}

std::string PageNumberText(std::size_t page, std::size_t pages) {
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

DocumentLayout LayOutDocument(const PageCanvas& canvas, const PageDocument& doc, const Rect& frame) {
  const Rect r = frame.Normalized();
  DocumentLayout layout = Place(canvas, doc, r, r.bottom);
  // More than one page: the frame's last line is kept for the page number.
  if (layout.pages > 1) layout = Place(canvas, doc, r, r.bottom - LineHeight(canvas));
  return layout;
}

void DrawDocumentPage(PageCanvas& canvas, const PageDocument& doc, const DocumentLayout& layout, std::size_t page,
                      const Rect& frame, const LOGFONT& font) {
  const Rect r = frame.Normalized();
  const auto textMode = [&] {
    canvas.SelectFont(font);
    canvas.SetTextColor(COLORREF::Rgb(0, 0, 0));
    canvas.SetClip(r);
  };
  textMode();
  const TextMetrics m = canvas.GetTextMetrics();
  for (const PlacedPiece& piece : layout.pieces) {
    if (piece.page != page) continue;
    const PageBlock& block = doc.blocks[piece.block];
    switch (piece.kind) {
      case PlacedPiece::Line:
        TabbedTextOut(canvas, {r.left, piece.top}, std::get<PageLines>(block).lines[piece.index],
                      kTabChars * m.averageCharWidth, r.left);
        break;
      case PlacedPiece::TableTitle:
        canvas.TextOut({r.left, piece.top}, std::get<PageTable>(block).title);
        break;
      case PlacedPiece::TableHeadings:
      case PlacedPiece::TableRow: {
        const auto& table = std::get<PageTable>(block);
        const std::vector<std::int32_t>& lefts = layout.columns[piece.block];
        const std::vector<std::string>& cells =
            piece.kind == PlacedPiece::TableHeadings ? table.headings : table.rows[piece.index];
        for (std::size_t c = 0; c + 1 < lefts.size() && c < cells.size(); ++c)
          canvas.TextOut({lefts[c], piece.top}, cells[c]);
        if (piece.kind == PlacedPiece::TableHeadings) {
          // A rule under the headings, as wide as the table.
          const std::int32_t y = piece.top + piece.height - 1;
          canvas.SetPen(Pen::Solid(COLORREF::Rgb(0, 0, 0)));
          canvas.MoveTo({r.left, y});
          canvas.LineTo({lefts.back(), y});
        }
        break;
      }
      case PlacedPiece::Picture:
        canvas.ClearClip();
        std::get<PagePicture>(block).draw(canvas, Rect{r.left, piece.top, r.right, piece.top + piece.height});
        textMode();
        break;
    }
  }
  if (layout.pages > 1) {
    const std::int32_t line = LineHeight(canvas);
    DrawCenteredLine(canvas, PageNumberText(page + 1, layout.pages), {r.left, r.bottom - line, r.right, r.bottom},
                     font);
  }
  canvas.ClearClip();
}

void PrintFramedPages(PrinterService& printers, PrintJobHost& host, std::string_view title,
                      const DisplaySettings& display, const FramedPage& drawPage) {
  PrintJob job(printers, host);
  if (!job.BeginDocument(std::string(title))) return;
  const PageSettings settings = PageSettingsOf(display);
  std::size_t pages = 0;
  bool more = true;
  while (more) {
    more = false;
    if (PageCanvas* page = job.page()) {
      const LOGFONT font = PrinterFont(settings.printFont, page->PixelsPerInchY());
      const Rect frame = PageFrame(settings, page->PixelsPerInchX(), page->PixelsPerInchY());
      page->SetTextColor(COLORREF::Rgb(0, 0, 0));
      more = drawPage(job, *page, frame, font);
    }
    job.EndPage();
    if (job.jobStatus() < 0) break;
    ++pages;
  }
  job.EndDocument();
  if (job.jobStatus() >= 0) host.SetStatusText(PrintedStatusText(pages, job.printerName()));
}

void PrintDocumentPages(PrinterService& printers, PrintJobHost& host, std::string_view title, const PageDocument& doc,
                        const DisplaySettings& display) {
  PageDocument fitted;
  DocumentLayout layout;
  bool laidOut = false;
  std::size_t next = 0;
  PrintFramedPages(printers, host, title, display,
                   [&](PrintJob& job, PageCanvas& page, const Rect& frame, const LOGFONT& font) {
                     page.SelectFont(font);
                     if (!laidOut) {  // every page measures alike
                       fitted = SplitWideTables(page, doc, frame);
                       layout = LayOutDocument(page, fitted, frame);
                     }
                     laidOut = true;
                     if (!job.AbortProcedure()) return false;
                     DrawDocumentPage(page, fitted, layout, next, frame, font);
                     return ++next < layout.pages;
                   });
}

}  // namespace marvane
