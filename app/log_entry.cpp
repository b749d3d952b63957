/*
 * Makes log entries stamped with the current local time and turns each kind into the text of its
 * log line. Texts that come with an entry pass through EscapeLogText, while the fixed wording does
 * not. A conversion entry carries its own CConversionLogEntry and is formatted by the conversion
 * log's FormatLogLine.
 */
#include "log_entry.h"

#include "notes/conversion_log.h"

#include <QLocale>

CLogEntry CLogEntry::Make(ELogEntryKind eKind, QString strText, long long nCount)
{
    return {eKind, QDateTime::currentDateTime(), std::move(strText), nCount, {}};
}

CLogEntry CLogEntry::FromConversion(CConversionLogEntry entry)
{
    return {ELogEntryKind::Conversion, QDateTime::currentDateTime(), {}, 0, std::move(entry)};
}

// Month abbreviation, day, year, then hours, minutes and seconds in parentheses. Because AP is
// present, the hours are on a 12-hour clock.
QString FormatRunTimeStamp(const QDateTime& time)
{
    // The C locale's month names and AM/PM are the English ones; the user's own
    // locale must not turn "Mar" into "Mär".
    return QLocale::c().toString(time, QStringLiteral("MMM-dd-yyyy(hh-mm-ss-AP)"));
}

namespace {

QString Escaped(const QString& strText)
{
    // Reads the QString's UTF-16 units as char16_t in place; only the escaped result is copied
    // back.
    const std::u16string strEscaped =
        EscapeLogText(std::u16string_view(reinterpret_cast<const char16_t*>(strText.utf16()), size_t(strText.size())));
    return QString::fromUtf16(strEscaped.data(), qsizetype(strEscaped.size()));
}

} // namespace

QString FormatLogLine(const CLogEntry& entry)
{
    switch (entry.Kind) {
    case ELogEntryKind::Text:
        break;
    case ELogEntryKind::SourceFolderSelected:
        return Escaped(entry.Text) + QStringLiteral(" folder is selected for conversion.");
    case ELogEntryKind::ConversionStarts:
        return QStringLiteral("Orvane EML file conversion process starts.  ") + FormatRunTimeStamp(entry.Time);
    case ELogEntryKind::FolderScanning:
        return QStringLiteral("Please wait while ") + Escaped(entry.Text) + QStringLiteral(" folder is scanning....");
    case ELogEntryKind::ScanTotal:
        // The split form appears only when a filter hid rows. With Count 300 and Shown 120 the
        // line ends "120 shown of 300". A negative Shown, or one that is not below Count, gives
        // the plain total.
        if (entry.Shown >= 0 && entry.Shown < entry.Count)
            return QStringLiteral("Total number of email items: %1 shown of %2").arg(entry.Shown).arg(entry.Count);
        return QStringLiteral("Total number of email items: ") + QString::number(entry.Count);
    case ELogEntryKind::FolderNotRead:
        return QStringLiteral("Could not read folder: ") + Escaped(entry.Text);
    case ELogEntryKind::FileNotRead:
        return QStringLiteral("Could not read file: ") + Escaped(entry.Text);
    case ELogEntryKind::Conversion: {
        const std::u16string strLine = FormatLogLine(entry.Conversion);
        return QString::fromUtf16(strLine.data(), qsizetype(strLine.size()));
    }
    case ELogEntryKind::DatabaseFailure:
        return QStringLiteral("The database could not be created or opened: ") + Escaped(entry.Text);
    }
    // The Text kind, and any value the switch does not name, shows just its escaped text.
    return Escaped(entry.Text);
}
