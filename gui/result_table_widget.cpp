/*
 * Builds the read-only tables that show results, fills them from a ResultTable, and lines up label
 * and value texts in a text box by placing its tab stop.
 */
#include "result_table_widget.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTableWidget>
#include <algorithm>

#include "common/table_columns.h"
#include "qt_text.h"

namespace marvane {

QTableWidget* NewResultTableWidget(QWidget* parent, const char* objectName) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(objectName);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionMode(QAbstractItemView::NoSelection);
  table->verticalHeader()->setVisible(false);
  table->horizontalHeader()->setStretchLastSection(true);
  table->setWordWrap(false);
  return table;
}

void FillResultTableWidget(QTableWidget* widget, const ResultTable& table) {
  // Drops the old items and headings but not the table's size, so both counts are set anew below.
  // Cells past the end of a short row get no item and show empty.
  widget->clear();
  widget->setColumnCount(static_cast<int>(TableColumns(table.headings, table.rows)));
  widget->setRowCount(static_cast<int>(table.rows.size()));
  QStringList headings;
  for (const std::string& h : table.headings) headings << QtText(h);
  widget->setHorizontalHeaderLabels(headings);
  widget->horizontalHeader()->setVisible(!table.headings.empty());
  widget->setToolTip(QtText(table.title));
  for (int r = 0; r < widget->rowCount(); ++r) {
    const std::vector<std::string>& row = table.rows[static_cast<std::size_t>(r)];
    for (int c = 0; c < widget->columnCount() && c < static_cast<int>(row.size()); ++c)
      widget->setItem(r, c, new QTableWidgetItem(QtText(row[static_cast<std::size_t>(c)])));
  }
  // Whole headings and cells; the last column takes what is left.
  widget->resizeColumnsToContents();
}

void ShowTabbedLines(QPlainTextEdit* box, const QString& text) {
  box->setPlainText(text);
  const QFontMetricsF metrics(box->font());
  // Only lines with a label before the tab count: "Slope\t56.7" has its tab at 5 and gives the
  // width of "Slope", while a line without a tab (-1) or starting with one (0) is passed over. The
  // two spaces added below keep the widest label short of the stop; a label reaching it would push
  // its value to the next one.
  qreal widest = 0;
  for (const QString& line : text.split('\n'))
    if (const qsizetype tab = line.indexOf('\t'); tab > 0)
      widest = std::max(widest, metrics.horizontalAdvance(line.left(tab)));
  box->setTabStopDistance(widest + metrics.horizontalAdvance(QStringLiteral("  ")));
}

}  // namespace marvane
