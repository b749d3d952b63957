#pragma once
// The table of the HTML report as a grid shows it.

#include "html_report.h"

class QTableView;

// What the grid shows now: its visible columns in display order (a column that shows
// a picture instead of a title is named by its accessible text), and its shown rows in
// display order, each cell's displayed text.
[[nodiscard]] CHtmlReportTable ReadHtmlReportTable(const QTableView& grid);
