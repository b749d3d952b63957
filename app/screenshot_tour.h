#pragma once
// A picture of the window at work, for the project's documentation: opens a folder
// of mail, lists the first folder that holds a message with an attachment, previews
// that message and saves the window as a PNG.

#include <QString>

#include <functional>

class CMainFrame;

// Runs the tour from the event loop; fnDone gets the exit status (0: saved).
void StartScreenshotTour(CMainFrame& frame, const QString& strMailFolder, const QString& strPicture,
                         std::function<void(int)> fnDone);
