/*
 * Gives the whole application one look in three layers: the Fusion style, a palette built from
 * that style's standard palette with fixed colours, and an application style sheet. The sheet
 * picks widgets by object name (for example #StatusBar or #AboutBox, which the widgets set with
 * setObjectName) and tool buttons by a ribbonButton property. A widget gets those rules only when
 * its name or property matches.
 */
#include "app_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Selectors starting with # match a widget's objectName. The QToolButton[ribbonButton="true"]
// rules apply only to tool buttons whose ribbonButton property is true. Subcontrol rules such as
// ::chunk, ::tab and ::title restyle parts of progress bars, tab bars and dock titles.
const char* const kStyleSheet = R"(
QMainWindow { background: #293955; }
QMainWindow::separator { background: #293955; width: 5px; height: 5px; }

QDockWidget { color: #ffffff; }
QDockWidget::title {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #52668a, stop:1 #3f5377);
    padding: 5px 8px; text-align: left;
}
#FolderListPane { background: #ffffff; }
#RibbonPanelScroll, #RibbonPanelStrip { background: transparent; }
#MainView { background: #ffffff; border: 1px solid #8e9bb3; }

#CaptionBar {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfefe, stop:1 #e4e9f1);
    border-bottom: 1px solid #9dabc1;
}
#CaptionBarText { color: #1e395b; font-weight: bold; }

#StatusBar { background: #293955; color: #ffffff; min-height: 24px; }
#StatusBar::item { border: none; }
#StatusTitlePane { color: #ffffff; padding-left: 6px; }
#StatusProgress {
    border: 1px solid #8796b0; border-radius: 2px; background: #eef2f8;
}
#StatusProgress::chunk {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #7dbbf5, stop:1 #2f7ed8);
}

#OutputTabs::pane { border: none; }
#OutputTabs QTabBar { background: #293955; }
#OutputTabs QTabBar::tab {
    background: #4b5f82; color: #ffffff; padding: 4px 16px; margin-right: 2px;
    border: none; border-bottom-left-radius: 3px; border-bottom-right-radius: 3px;
}
#OutputTabs QTabBar::tab:selected { background: #ffffff; color: #1e395b; }
#OutputTabs QTabBar::tab:hover:!selected { background: #5d7299; }
#LogList { border: 1px solid #8e9bb3; background: #ffffff; }

#RibbonPanel {
    border: 1px solid #b3bfd2; border-radius: 3px;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fbfcfd, stop:1 #e7ecf3);
}
#RibbonPanelLabel {
    color: #3b4a63; padding: 2px 10px 3px 10px;
    border-top: 1px solid #c3ccdb;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dde3ec, stop:1 #ced7e4);
    border-bottom-left-radius: 3px; border-bottom-right-radius: 3px;
}
QToolButton[ribbonButton="true"] {
    color: #1e2a3c; border: 1px solid transparent; border-radius: 3px; padding: 3px 5px 2px 5px;
    background: transparent;
}
QToolButton[ribbonButton="true"]:hover {
    border-color: #e5c365;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fff8dc, stop:1 #ffe39a);
}
QToolButton[ribbonButton="true"]:pressed {
    border-color: #c49a3c;
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffd67a, stop:1 #fbc257);
}
QToolButton[ribbonButton="true"]:focus { border: 1px dotted #1e395b; }
QToolButton[ribbonButton="true"]:disabled { color: #98a2b3; }

QToolTip {
    color: #1e2a3c; background: #ffffff; border: 1px solid #8e9bb3; padding: 4px;
}
#AboutBox { background: #f4f6fa; }
)";

}  // namespace

void ApplyVisualManagerStyle(QApplication& app)
{
    // QStyleFactory returns null when Fusion is not available, and the current style then stays.
    // QApplication takes ownership of the style it is given.
    if (QStyle* pStyle = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(pStyle);

    // Starting from the style's standard palette keeps every role not set below at the style's
    // default.
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xee, 0xf1, 0xf6));
    palette.setColor(QPalette::WindowText, QColor(0x1e, 0x2a, 0x3c));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xf3, 0xf6, 0xfa));
    palette.setColor(QPalette::Text, QColor(0x1e, 0x2a, 0x3c));
    palette.setColor(QPalette::Button, QColor(0xe9, 0xed, 0xf3));
    palette.setColor(QPalette::ButtonText, QColor(0x1e, 0x2a, 0x3c));
    palette.setColor(QPalette::Highlight, QColor(0x33, 0x7a, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, Qt::white);
    palette.setColor(QPalette::ToolTipText, QColor(0x1e, 0x2a, 0x3c));
    palette.setColor(QPalette::Link, QColor(0x0b, 0x57, 0xb5));
    QApplication::setPalette(palette);
    // Set last. Where a sheet rule and the palette both colour the same widget, the sheet's rule
    // wins. The raw literal is plain bytes, read as UTF-8.
    app.setStyleSheet(QString::fromUtf8(kStyleSheet));
}
