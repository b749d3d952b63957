#include "conversion_log.h"

#include <string_view>

void CConversionCounts::Count(ConversionLogKind kind)
{
    switch (kind) {
    case ConversionLogKind::MessageSaved: ++nConverted; break;
    case ConversionLogKind::MessageNotSaved: ++nFailed; break;
    case ConversionLogKind::FileNotRead: ++nUnreadable; break;
    default: break;
    }
}

namespace {

std::u16string AsciiToWide(std::string_view text)
{
    return std::u16string(text.begin(), text.end());
}

std::u16string MessageName(const CConversionLogEntry& entry)
{
    return entry.Subject + u"[" + entry.Sender + u"]";
}

} // namespace

std::u16string FormatLogLine(const CConversionLogEntry& entry)
{
    switch (entry.Kind) {
    case ConversionLogKind::OpeningExistingDatabase:
        return u"Opening existing NSF Database.";
    case ConversionLogKind::CreatingDatabase:
        return u"Creating NSF Database.";
    case ConversionLogKind::DatabaseNotCreated:
        return u"Database not created.";
    case ConversionLogKind::ProcessingFolder:
        return u"Processing folder: " + entry.FolderName;
    case ConversionLogKind::MessageSaved:
        // "%s %s" of the name and " is saving....": two blanks before "is"
        return MessageName(entry) + u" " + u" is saving....";
    case ConversionLogKind::MessageNotSaved:
        return MessageName(entry) + u" could not be saved: " + entry.ErrorText;
    case ConversionLogKind::FileNotRead:
        return u"Could not read file: " + entry.Path;
    case ConversionLogKind::RunCounts:
        return u"Converted " + AsciiToWide(std::to_string(entry.Counts.nConverted)) + u" messages, "
            + AsciiToWide(std::to_string(entry.Counts.nFailed)) + u" failed, "
            + AsciiToWide(std::to_string(entry.Counts.nUnreadable)) + u" could not be read.";
    case ConversionLogKind::RunCompleted:
        return u"Saving process completed, destination folder path is: " + entry.Path;
    }
    return {};
}
