/*
 * Mirrors a run's progress on the status bar's progress bar and on the caption. Begin saves their
 * current state, and each Report overwrites both. End restores the saved state only after at least
 * one Report, so a run that never reported leaves them untouched.
 */
#include "run_progress_display.h"

#include "caption_bar.h"

#include <QProgressBar>

#include <algorithm>

namespace {

constexpr int kBarEnd = 1000;

}  // namespace

CRunProgressDisplay::CRunProgressDisplay(QProgressBar* pBar, CCaptionBar* pCaption) : m_pBar(pBar), m_pCaption(pCaption)
{
}

void CRunProgressDisplay::Begin()
{
    m_strCaptionBefore = m_pCaption->GetText();
    m_strFormatBefore = m_pBar->format();
    m_bTextVisibleBefore = m_pBar->isTextVisible();
    m_bReported = false;
}

void CRunProgressDisplay::Report(qint64 nDone, qint64 nTotal, const QString& strText)
{
    m_bReported = true;
    // nOf is at least 1 and at least nDone, so there is no division by zero and no value past the
    // end. For example, 12 of 40 gives 300, and 5 of 0 gives 1000.
    const qint64 nOf = std::max({nTotal, nDone, qint64{1}});
    // The texts first: whoever watches the bar's value sees them with it.
    m_pCaption->SetText(strText);
    // The bar reads "%" as the start of a placeholder.
    QString strFormat = strText;
    m_pBar->setFormat(strFormat.replace(QLatin1Char('%'), QStringLiteral("%%")));
    m_pBar->setTextVisible(true);
    m_pBar->setRange(0, kBarEnd);
    m_pBar->setValue(static_cast<int>(std::max<qint64>(nDone, 0) * kBarEnd / nOf));
}

void CRunProgressDisplay::End()
{
    if (!m_bReported)
        return;
    m_pBar->setFormat(m_strFormatBefore);
    m_pBar->setTextVisible(m_bTextVisibleBefore);
    m_pCaption->SetText(m_strCaptionBefore);
    m_bReported = false;
}
