#pragma once
// The choices the window remembers for the user between runs, kept with the
// application look in the user's settings (QSettings of the application): the last
// source folder, temp folder, output options, which files are messages and the code
// page of text without a charset. They prefill the Open and output options dialogs.

class CWindowState;

// Puts the remembered choices into state. A value never stored leaves state's as it
// is. A temp folder that no longer exists is dropped (the workspace is made under it
// at once); a source folder that is gone is kept (the Open dialog shows only one that
// exists); an unusable code page label is dropped.
void LoadWindowSettings(CWindowState& state);

// Stores state's choices and writes them out at once, so that a process ended later
// without a word keeps them.
void SaveWindowSettings(const CWindowState& state);
