#pragma once
// A table of results (the calibration's standards and samples, a sequence's results) in a
// read-only QTableWidget: its headings over aligned columns, each cell as the core gives it.

#include "calibration/calibration_report.h"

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

}  // namespace marvane
