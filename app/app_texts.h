#pragma once
// Texts of the application shell that more than one window or layer shows.

#include <QString>

// The product's name, and the caption of the program's message boxes.
inline const QString kStrAppTitle = QStringLiteral("Orvane EML to NSF Converter");
inline const QString kStrMessageCaption = kStrAppTitle + QStringLiteral(" v2.0");

inline const QString kStrSettingsOrganization = QStringLiteral("OrvaneEMLtoNSFconvFullv2.0");
inline const QString kStrDesktopFileName = QStringLiteral("orvane-eml2nsf");

// Every long action, folder click and row click refuses with this while one runs.
inline const QString kStrBusyRefusal =
    QStringLiteral("Please stop the running process to continue the process.");
// Instead, once Stop is confirmed and only the stopped worker's last steps remain.
inline const QString kStrStoppedFinishing = QStringLiteral("The stopped process is finishing; please wait.");
inline const QString kStrCloseRefusal =
    QStringLiteral("Please stop the running process to close the application.");
// The boxes that close a Save (EConversionClosing).
inline const QString kStrDatabaseNotCreated = QStringLiteral("Database not created");
inline const QString kStrSavingCompleted = QStringLiteral("Saving process completed.");
inline const QString kStrSavingIncomplete = QStringLiteral(
    "Saving process completed, but the database is incomplete: its file ending in \"-wal\" holds the last "
    "documents and must stay beside it.");
// First lines of the box that ends a Save which did not convert every message.
inline const QString kStrSaveStopped = QStringLiteral("Saving process stopped before its end.");
inline const QString kStrSaveWithProblems =
    QStringLiteral("Saving process completed, but not every message was saved: see the log.");
inline const QString kStrSaveStoppedBeforeStart =
    QStringLiteral("Saving process stopped before the database was opened; nothing was written.");
inline const QString kStrNoSourceFolder = QStringLiteral("Please select EML file to recover data.");
inline const QString kStrNoFoldersChecked = QStringLiteral("Please select folder(s) to save.");
