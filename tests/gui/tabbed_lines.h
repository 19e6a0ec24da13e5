#pragma once
// The fit's lines in a text box ("Slope\t56.7 mV/decade"): their values stand in one
// column when every label (the text before a line's first tab) ends before the tab stop.

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QString>

// The first line whose label reaches the box's tab stop; empty when every label ends before it.
inline QString LineWithLabelPastTabStop(const QPlainTextEdit& box) {
  const QFontMetricsF metrics(box.font());
  for (const QString& line : box.toPlainText().split('\n'))
    if (const qsizetype tab = line.indexOf('\t');
        tab > 0 && metrics.horizontalAdvance(line.left(tab)) >= box.tabStopDistance())
      return line;
  return {};
}
