#pragma once
// Numbers shared by the main window and its parts: the ribbon's command ids and
// the ids of the window's own controls and timer.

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
