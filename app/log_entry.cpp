#include "log_entry.h"

#include <QLocale>

CLogEntry CLogEntry::Make(ELogEntryKind eKind, QString strText, long long nCount)
{
    return {eKind, QDateTime::currentDateTime(), std::move(strText), nCount};
}

QString FormatRunTimeStamp(const QDateTime& time)
{
    // The C locale's month names and AM/PM are the English ones; the user's own
    // locale must not turn "Mar" into "Mär".
    return QLocale::c().toString(time, QStringLiteral("MMM-dd-yyyy(hh-mm-ss-AP)"));
}

QString FormatLogLine(const CLogEntry& entry)
{
    switch (entry.Kind) {
    case ELogEntryKind::Text:
        break;
    case ELogEntryKind::SourceFolderSelected:
        return entry.Text + QStringLiteral(" folder is selected for conversion.");
    case ELogEntryKind::ConversionStarts:
        return QStringLiteral("Orvane EML file conversion process starts.  ") + FormatRunTimeStamp(entry.Time);
    case ELogEntryKind::FolderScanning:
        return QStringLiteral("Please wait while ") + entry.Text + QStringLiteral(" folder is scanning....");
    case ELogEntryKind::ScanTotal:
        return QStringLiteral("Total number of email items: ") + QString::number(entry.Count);
    }
    return entry.Text;
}
