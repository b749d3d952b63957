#pragma once
// Texts of the application shell that more than one window or layer shows.

#include <QString>

inline const QString kStrAppTitle = QStringLiteral("Orvane EML to NSF Converter");
// Caption of the program's message boxes.
inline const QString kStrMessageCaption = QStringLiteral("Orvane EML to NSF Converter v2.0");

inline const QString kStrSettingsOrganization = QStringLiteral("OrvaneEMLtoNSFconvFullv2.0");
inline const QString kStrDesktopFileName = QStringLiteral("orvane-eml2nsf");

// Every long action, folder click and row click refuses with this while one runs.
inline const QString kStrBusyRefusal =
    QStringLiteral("Please stop the running process to continue the process.");
inline const QString kStrCloseRefusal =
    QStringLiteral("Please stop the running process to close the application.");
inline const QString kStrNoSourceFolder = QStringLiteral("Please select EML file to recover data.");
inline const QString kStrNoFoldersChecked = QStringLiteral("Please select folder(s) to save.");
