#include "caption_bar.h"

#include <QHBoxLayout>
#include <QLabel>

CCaptionBar::CCaptionBar(QWidget* pParent) : QFrame(pParent)
{
    setObjectName(QStringLiteral("CaptionBar"));
    setFrameShape(QFrame::NoFrame);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("CaptionBarText"));
    m_pLabel->setTextFormat(Qt::PlainText);
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* pLayout = new QHBoxLayout(this);
    pLayout->setContentsMargins(10, 4, 10, 4);
    pLayout->addWidget(m_pLabel);
}

void CCaptionBar::SetText(const QString& strText)
{
    m_strText = strText;
    UpdateShownText();
}

void CCaptionBar::resizeEvent(QResizeEvent* pEvent)
{
    QFrame::resizeEvent(pEvent);
    UpdateShownText();
}

void CCaptionBar::UpdateShownText()
{
    // A single line: line breaks inside folder names must not make the bar grow.
    QString strLine = m_strText;
    strLine.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString strShown =
        m_pLabel->fontMetrics().elidedText(strLine, Qt::ElideRight, m_pLabel->width());
    m_pLabel->setText(strShown);
    // Tooltips guess the text format: markup of our own around the escaped text
    // makes a folder name always show as the plain text it is.
    m_pLabel->setToolTip(strShown == strLine
                             ? QString()
                             : QStringLiteral("<p style='white-space:pre'>%1</p>")
                                   .arg(strLine.toHtmlEscaped()));
}
