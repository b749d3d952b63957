#pragma once
// The program's one visual style (every application look id gives it): colours of
// a dark-blue frame with light panes, the ribbon, panes, tabs and tooltips.

class QApplication;

void ApplyVisualManagerStyle(QApplication& app);
