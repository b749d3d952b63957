#pragma once
// Pictures of the window at work, for the project's documentation: opens a folder
// of mail, lists the first folder that holds a message with an attachment, previews
// that message and saves the window as a PNG; then, when asked, checks every folder,
// saves them into a new database under the temp folder (the output options dialog
// answered as a user does) and saves the window with the finished run's log.

#include <QString>

#include <functional>

class CMainFrame;

// Runs the tour from the event loop; fnDone gets the exit status (0: saved).
// strConversionPicture empty: no conversion.
void StartScreenshotTour(CMainFrame& frame, const QString& strMailFolder, const QString& strPicture,
                         const QString& strConversionPicture, std::function<void(int)> fnDone);
