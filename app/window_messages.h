#pragma once
// Numbers shared by the main window and everything that talks to it: the custom
// window messages (the platform's first user message plus an offset), the ribbon's
// command ids and the ids of the window's own controls and timer.

#include <cstdint>

// wParam and lParam of a message and the handler's result keep the widths they
// have on the platform the numbers come from: pointer-sized.
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline constexpr unsigned WM_USER = 1024;

// Folder tree click: wParam hit flags, lParam the clicked tree item.
inline constexpr unsigned WM_FOLDER_SELECTED = WM_USER + 150;      // 1174
// Right button on a folder tree with items: wParam hit flags, lParam the item. No handler.
inline constexpr unsigned WM_FOLDER_CONTEXT = WM_USER + 152;       // 1176
// Message grid click: wParam the row id.
inline constexpr unsigned WM_MESSAGE_ROW_CLICKED = WM_USER + 165;  // 1189
// Right button on a message row: wParam the row id. No handler.
inline constexpr unsigned WM_MESSAGE_ROW_CONTEXT = WM_USER + 170;  // 1194
// The keyboard's current message row, once the keys rest: wParam the row id. It
// previews as a click does, but while work runs it is dropped without a word.
inline constexpr unsigned WM_MESSAGE_ROW_CURRENT = WM_USER + 171;  // 1195
// wParam is the tab index: 0 "Log Window", 1 "File Viewer".
inline constexpr unsigned WM_SHOW_OUTPUT_TAB = WM_USER + 179;      // 1203
// Carries the caption text (CMainFrame::SendCaptionText).
inline constexpr unsigned WM_SET_CAPTION_TEXT = WM_USER + 181;     // 1205
// Carries the page's path (CMainFrame::SendPreviewLocation).
inline constexpr unsigned WM_SHOW_PREVIEW_PAGE = WM_USER + 182;    // 1206
// Carries a log entry (CMainFrame::SendLogEntry).
inline constexpr unsigned WM_APPEND_LOG_LINE = WM_USER + 183;      // 1207

// Ribbon commands.
inline constexpr int ID_RIBBON_OPEN = 313;
inline constexpr int ID_RIBBON_STOP = 314;
inline constexpr int ID_RIBBON_SAVE = 315;
inline constexpr int ID_RIBBON_SEARCH = 316;
inline constexpr int ID_RIBBON_EXPORT = 343;
inline constexpr int ID_RIBBON_LOG = 317;
inline constexpr int ID_RIBBON_HELP = 322;
inline constexpr int ID_RIBBON_ABOUT = 323;

// Handled, but issued by no control: shown once during creation.
inline constexpr int ID_VIEW_CAPTION_BAR = 221;
inline constexpr int ID_VIEW_APPLOOK_FIRST = 210;
inline constexpr int ID_VIEW_APPLOOK_LAST = 218;
inline constexpr int ID_VIEW_APPLOOK_DEFAULT = 215;

inline constexpr int ID_STATUSBAR_TITLE_PANE = 120;
inline constexpr int ID_STATUS_PROGRESS = 337;
inline constexpr int ID_ACTIVITY_TIMER = 1000;
inline constexpr int kActivityTimerPeriodMs = 100;
