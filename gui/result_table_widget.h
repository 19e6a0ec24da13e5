#pragma once
// A table of results (the calibration's standards and samples, a sequence's results) in a
// read-only QTableWidget: its headings over aligned columns, each cell as the core gives it;
// and the lines of a fit above such tables ("Slope\t56.7 mV/decade") in a text box.

#include "calibration/calibration_report.h"

class QPlainTextEdit;
class QString;
class QTableWidget;
class QWidget;

namespace marvane {

// A table widget for results: not editable, nothing to select, no row numbers, no wrap,
// the last column taking the width left; objectName as given.
QTableWidget* NewResultTableWidget(QWidget* parent, const char* objectName);

// Fills widget with table: its headings (without them as many columns as its longest
// row, the header hidden), a row of cells a row (missing cells left empty),
// its title as the tip, the columns as wide as their headings and cells.
void FillResultTableWidget(QTableWidget* widget, const ResultTable& table);

// Shows lines of a label, a tab and values in box, with one tab stop past the widest label
// (the text before a line's first tab), so that the values stand in one column whatever
// the labels' lengths.
void ShowTabbedLines(QPlainTextEdit* box, const QString& text);

}  // namespace marvane
