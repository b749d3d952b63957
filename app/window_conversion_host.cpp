#include "window_conversion_host.h"

#include "log_list.h"
#include "main_frame.h"
#include "orvane_tarnwick_app.h"

#include <QMetaObject>
#include <QThread>

namespace {

QString FromUtf16(const std::u16string& strText)
{
    return QString::fromUtf16(strText.data(), static_cast<qsizetype>(strText.size()));
}

}  // namespace

CWindowConversionHost::CWindowConversionHost(CMainFrame& frame) : QObject(&frame), m_Frame(frame)
{
    setObjectName(QStringLiteral("WindowConversionHost"));
}

template <typename Fn>
void CWindowConversionHost::RunOnWindowThread(Fn&& fn)
{
    if (QThread::currentThread() == thread())
        fn();
    else
        QMetaObject::invokeMethod(this, std::forward<Fn>(fn), Qt::BlockingQueuedConnection);
}

bool CWindowConversionHost::IsRunning() const
{
    return COrvaneTarnwickApp::Get()->GetProcessRunning() != 0;
}

void CWindowConversionHost::SetRunning(bool bRunning)
{
    COrvaneTarnwickApp::Get()->SetProcessRunning(bRunning ? 1 : 0);
}

void CWindowConversionHost::AppendLogEntry(const CConversionLogEntry& entry)
{
    RunOnWindowThread([&] { m_Frame.m_pLogList->GetLog().AppendEntry(CLogEntry::FromConversion(entry)); });
}

void CWindowConversionHost::ShowProgress(bool bShow)
{
    RunOnWindowThread([&] {
        if (bShow) {
            m_Frame.SetProgressRange(0, 1000);
            m_Frame.SetProgressPos(0);
            m_Frame.ShowProgress(true);
            m_Frame.StartActivityTimer();
        } else {
            m_Frame.KillActivityTimer();
            m_Frame.ShowProgress(false);
        }
    });
}

void CWindowConversionHost::ShowMessageBox(const std::u16string& strText, const std::u16string& strCaption,
                                           ConversionMessageIcon icon)
{
    const EMessageIcon eIcon = icon == ConversionMessageIcon::None ? EMessageIcon::None : EMessageIcon::Information;
    m_Frame.ShowMessageBox(FromUtf16(strText), eIcon, EMessageButtons::Ok, FromUtf16(strCaption));
}
