/*
 * Keeps the tallies of a conversion run and turns each log entry into the English line shown for
 * it. CConversionCounts::Count adds one entry to the tallies. FormatLogLine chooses the wording by
 * the entry's Kind and passes every text taken from a message, a folder or a path through
 * EscapeLogText, so control characters appear as visible escapes instead of breaking the line. The
 * RunCounts line reads the tallies back and adds the skip figures only when they are nonzero.
 */
#include "conversion_log.h"

#include "platform/utf_convert.h"

#include <string_view>

// Entries for skipped batches add their FileCount, while each message entry counts as one.
// FileNotRead and FolderNotRead both go to nUnreadable, so an unreadable folder adds one no matter
// how many files it held. Kinds not listed, such as folder, database and run lines, change
// nothing.
void CConversionCounts::Count(const CConversionLogEntry& entry)
{
    if (entry.Kind == EConversionLogKind::FilesSkippedByName) {
        nSkippedByName += entry.FileCount;
        return;
    }
    if (entry.Kind == EConversionLogKind::FilesNotMessages) {
        nNotMessages += entry.FileCount;
        return;
    }
    const EConversionLogKind kind = entry.Kind;
    switch (kind) {
    case EConversionLogKind::MessageSaved: ++nConverted; break;
    case EConversionLogKind::MessageNotSaved: ++nFailed; break;
    case EConversionLogKind::MessageAlreadyStored: ++nSkipped; break;
    case EConversionLogKind::FileNotRead:
    case EConversionLogKind::FolderNotRead: ++nUnreadable; break;
    default: break;
    }
}

namespace {

// Widens each byte to one UTF-16 unit, which is exact only for ASCII, as the std::to_string output
// it is given always is.
std::u16string AsciiToWide(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string MessageName(const CConversionLogEntry& entry)
{
    return EscapeLogText(entry.Subject) + u"[" + EscapeLogText(entry.Sender) + u"]";
}

bool IsControlCharacter(char16_t ch)
{
    // Flags the C0 controls, DEL and the C1 range 0x7F–0x9F, plus whatever IsLayoutControl
    // reports.
    return ch < 0x20 || (ch >= 0x7F && ch <= 0x9F) || IsLayoutControl(ch);
}

// Writes the most significant digit first. For example, 0x1B with 2 digits gives "1" at shift 4
// and then "B" at shift 0. Higher digits beyond nDigits are dropped.
void AppendHex(std::u16string& strOut, unsigned nValue, int nDigits)
{
    constexpr std::u16string_view kDigits = u"0123456789ABCDEF";
    for (int nShift = (nDigits - 1) * 4; nShift >= 0; nShift -= 4)
        strOut += kDigits[(nValue >> nShift) & 0xF];
}

// "1 file", "3 files": the lines about skipped files are ours, so they read as English.
std::u16string CountOfFiles(int64_t nCount)
{
    // Zero reads "0 files"; only exactly one takes the singular.
    return AsciiToWide(std::to_string(nCount)) + (nCount == 1 ? u" file" : u" files");
}

// What a run left out, only when it left something out, so that the counts line of a run
// that took every message reads as it always has.
std::u16string FormatSkipCounts(const CConversionCounts& counts)
{
    // For example, nSkipped 2 and nNotMessages 1 give ", 2 skipped, 1 file skipped as no
    // messages".
    std::u16string strText;
    if (counts.nSkipped > 0)
        strText += u", " + AsciiToWide(std::to_string(counts.nSkipped)) + u" skipped";
    if (counts.nSkippedByName > 0)
        strText += u", " + CountOfFiles(counts.nSkippedByName) + u" skipped by name";
    if (counts.nNotMessages > 0)
        strText += u", " + CountOfFiles(counts.nNotMessages) + u" skipped as no messages";
    return strText;
}

} // namespace

std::u16string EscapeLogText(std::u16string_view strText)
{
    std::u16string strOut;
    // The reserved size is only a lower bound, since each escape turns one unit into two to six.
    strOut.reserve(strText.size());
    for (const char16_t ch : strText) {
        if (!IsControlCharacter(ch)) {
            strOut += ch;
            continue;
        }
        switch (ch) {
        case u'\t': strOut += u"\\t"; break;
        case u'\r': strOut += u"\\r"; break;
        case u'\n': strOut += u"\\n"; break;
        default:
            if (ch <= 0xFF) {
                strOut += u"\\x";
                AppendHex(strOut, ch, 2);
            } else {
                strOut += u"\\u";
                AppendHex(strOut, ch, 4);
            }
        }
    }
    return strOut;
}

std::u16string FormatLogLine(const CConversionLogEntry& entry)
{
    switch (entry.Kind) {
    case EConversionLogKind::OpeningExistingDatabase:
        return u"Opening existing NSF Database.";
    case EConversionLogKind::CreatingDatabase:
        return u"Creating NSF Database.";
    case EConversionLogKind::DatabaseNotCreated:
        return u"Database not created.";
    case EConversionLogKind::ProcessingFolder:
        return u"Processing folder: " + EscapeLogText(entry.FolderName);
    case EConversionLogKind::FolderNamedApart:
        return u"Notes folder names ignore letter case, so this folder is saved as: " + EscapeLogText(entry.FolderName);
    case EConversionLogKind::MessageSaved:
        // "%s %s" of the name and " is saving....": two blanks before "is"
        return MessageName(entry) + u" " + u" is saving....";
    case EConversionLogKind::MessageNotSaved:
        return MessageName(entry) + u" could not be saved: " + EscapeLogText(entry.ErrorText);
    case EConversionLogKind::MessageAlreadyStored:
        return MessageName(entry) + u" is already in the database.";
    case EConversionLogKind::FilesSkippedByName:
        return u"Skipped " + CountOfFiles(entry.FileCount) + u" not named .eml in: "
            + EscapeLogText(entry.Path);
    case EConversionLogKind::FileNotRead:
        // The reason is added in parentheses only when one was given.
        if (!entry.ErrorText.empty())
            return u"Could not read file: " + EscapeLogText(entry.Path) + u" (" + EscapeLogText(entry.ErrorText) + u")";
        return u"Could not read file: " + EscapeLogText(entry.Path);
    case EConversionLogKind::FolderNotRead:
        return u"Could not read folder: " + EscapeLogText(entry.Path);
    case EConversionLogKind::FilesNotMessages:
        return u"Skipped " + CountOfFiles(entry.FileCount) + u" that do not read as messages in: "
            + EscapeLogText(entry.Path);
    case EConversionLogKind::RunCounts:
        // Converted, failed and unreadable are always printed, even when zero; the skip parts
        // follow only when present.
        return u"Converted " + AsciiToWide(std::to_string(entry.Counts.nConverted)) + u" messages, "
            + AsciiToWide(std::to_string(entry.Counts.nFailed)) + u" failed, "
            + AsciiToWide(std::to_string(entry.Counts.nUnreadable)) + u" could not be read" + FormatSkipCounts(entry.Counts)
            + u".";
    case EConversionLogKind::RunCompleted:
        return u"Saving process completed, destination folder path is: " + EscapeLogText(entry.Path);
    case EConversionLogKind::RunStopped:
        return u"Saving process stopped before its end, destination folder path is: " + EscapeLogText(entry.Path);
    case EConversionLogKind::DatabaseIncomplete: {
        const std::u16string strPath = EscapeLogText(entry.Path);
        // For a Path of "/x/mail.nsf" this names "/x/mail.nsf-wal" as the file that must stay
        // beside "/x/mail.nsf".
        return u"The database is incomplete: " + strPath + u"-wal holds its last documents and must stay beside "
            + strPath + u".";
    }
    }
    // Reached only for a Kind outside the listed values, which yields an empty line.
    return {};
}
