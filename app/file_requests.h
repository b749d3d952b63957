#pragma once
// What a command asks of a file dialog: plain records, so the code that names its
// files (the report, the log) needs no widget to say so.

#include <QString>

struct CSaveFileRequest {
    QString Filter;         // one filter, e.g. "Text Files (*.TXT)"
    QString DefaultSuffix;  // added when the name the user typed has none
    QString SuggestedName{};  // the name the dialog starts with; empty: none
};

struct COpenFileRequest {
    QString Filter;         // one filter, e.g. ".nsf Files (*.nsf *.NSF)"
    QString DefaultSuffix;  // tried when the name the user typed has none
};

struct CFolderRequest {
    QString Title;
    bool AllowNewFolder = false;  // the chooser offers to make a new folder
};
