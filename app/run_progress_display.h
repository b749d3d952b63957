#pragma once
// A conversion run's progress where the user looks: the status bar's progress bar
// shows the share of messages done with the run's progress text ("12 of 40 messages,
// about 0:05 left"), and the caption bar shows the same text. Both return to what
// they showed before once the run ends. Window's thread only.

#include <QString>
#include <QtGlobal>

class CCaptionBar;
class QProgressBar;

class CRunProgressDisplay {
public:
    // Neither is owned; both outlive the display.
    CRunProgressDisplay(QProgressBar* pBar, CCaptionBar* pCaption);

    // Remembers what the bar and the caption show before the run reports.
    void Begin();
    // nDone of nTotal (a total below nDone counts as nDone), told by strText.
    void Report(qint64 nDone, qint64 nTotal, const QString& strText);
    // Gives the bar its own text back and the caption what it showed at Begin.
    void End();

private:
    QProgressBar* m_pBar;
    CCaptionBar* m_pCaption;
    QString m_strCaptionBefore;
    QString m_strFormatBefore;
    bool m_bTextVisibleBefore = false;
    bool m_bReported = false;
};
