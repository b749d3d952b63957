/*
 * Prints a Notes database as indented text: a header with counts, then each folder with its
 * documents, then the documents no folder listed. RunDumpCommand opens a CNotesStoreReader and
 * reads the title, the folders and the full document list. It then walks the folders in the order
 * ListFolders gave them, reading each document into one CStoredDocument and printing it with
 * DumpDocument. DumpDocument's item and attachment callbacks run through ForEachStoredPart. Text
 * values go through FormatDumpValue, which cuts them at kDumpValueChars characters and writes them
 * as JSON strings. The first reader failure ends the dump with the reader's last error text.
 */
#include "cli/dump_command.h"

#include "cli/cli_command.h"
#include "cli/cli_json.h"

#include "notes/lnapi/notes_store_reader.h"
#include "notes/lnapi/stored_document_walk.h"
#include "platform/utf_convert.h"

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

namespace {

// Where the cut of a text of UTF-8 bytes falls after nChars characters (a character is
// a lead byte with its continuation bytes).
size_t CutAfterChars(std::string_view utf8, size_t nChars)
{
    size_t nPos = 0;
    for (size_t nSeen = 0; nPos < utf8.size(); ++nPos) {
        // The post-increment compares the number of lead bytes seen before this one, so the loop
        // stops on the lead byte of character nChars+1 and never parts a character from its
        // continuation bytes. Example: "héllo" is h C3 A9 l l o; with nChars 2 the loop counts h
        // and C3, skips A9, and stops at the first l, giving 3, the cut after "hé".
        if ((static_cast<unsigned char>(utf8[nPos]) & 0xC0) != 0x80 && nSeen++ == nChars)
            break;
    }
    // When the text has no more than nChars characters the loop runs to the end and this is
    // utf8.size(), which FormatDumpValue takes to mean the value was not cut.
    return nPos;
}

// Several values are joined with ", ". Each text value passes FormatDumpValue, so each is quoted
// and cut on its own. Raw bytes are shown as one value, and an item of no kind gives an empty
// string.
std::string FormatItemValue(const LNItem& item)
{
    switch (item.GetKind()) {
    case LNITEMKIND_TEXT:
    case LNITEMKIND_TEXT_LIST: {
        std::string strOut;
        for (const LNString& strValue : item.GetText().GetValues()) {
            if (!strOut.empty())
                strOut += ", ";
            strOut += FormatDumpValue(strValue.GetBytes());
        }
        return strOut;
    }
    case LNITEMKIND_DATETIMES: {
        std::string strOut;
        for (const LNDatetime& value : item.GetDatetimes().GetValues()) {
            if (!strOut.empty())
                strOut += ", ";
            // Date-times are printed as GetText gives them, neither quoted nor cut.
            strOut += value.GetText();
        }
        return strOut;
    }
    case LNITEMKIND_RAW:
        return FormatDumpValue(item.GetRawBytes());
    case LNITEMKIND_NONE:
        break;
    }
    return {};
}

std::string DescribeItemKind(const LNItem& item)
{
    switch (item.GetKind()) {
    case LNITEMKIND_TEXT: return "text";
    case LNITEMKIND_TEXT_LIST: return "text list";
    case LNITEMKIND_DATETIMES: return "date-time";
    case LNITEMKIND_RAW:
        // The raw type number and full byte count are printed here because the value that follows
        // may be cut.
        return "raw type " + std::to_string(item.GetRawType()) + ", " + std::to_string(item.GetRawBytes().size())
            + " bytes";
    case LNITEMKIND_NONE: break;
    }
    return "none";
}

void DumpDocument(const CStoredDocument& document, std::ostream& out)
{
    out << "  Document " << document.Unid << '\n';
    ForEachStoredPart(
        document,
        [&](const LNItem& item) {
            // The item name is printed as its bytes, unquoted. Only the value goes through
            // FormatDumpValue.
            std::string strLine = "    " + item.GetName().GetBytes() + " (" + DescribeItemKind(item) + "): ";
            strLine += FormatItemValue(item);
            out << strLine << '\n';
        },
        [&](const LNAttachment& attachment, size_t) {
            std::string strLine = "    Attachment ";
            // The attachment name is quoted as a JSON string but not cut, since it does not pass
            // FormatDumpValue.
            AppendJsonString(strLine, std::string_view(attachment.GetAttachmentName().GetBytes()));
            out << strLine << ", " << attachment.GetSize() << " bytes\n";
        });
}

// Every reader step reports through here, so each read failure gives the same line: the database
// path and the reader's last error, with exit status kCliExitFailure.
int ReadFailure(std::ostream& err, const std::string& strPath, const CNotesStoreReader& reader)
{
    PrintCliError(err, strPath, reader.GetLastErrorText());
    return kCliExitFailure;
}

} // namespace

std::string FormatDumpValue(std::string_view utf8)
{
    const size_t nCut = CutAfterChars(utf8, kDumpValueChars);
    std::string strOut;
    // raw item bytes need not be UTF-8: through UTF-16, each ill-formed byte becomes U+FFFD
    AppendJsonString(strOut, std::u16string_view(Utf8ToUtf16(utf8.substr(0, nCut))));
    // The suffix counts bytes, not characters. Example: a 200-character ASCII value shows its
    // first 160 characters, then " ... (200 bytes)".
    if (nCut < utf8.size())
        strOut += " ... (" + std::to_string(utf8.size()) + " bytes)";
    return strOut;
}

int RunDumpCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    // An argument that is empty or starts with '-' is refused, so an option is never opened as a
    // database path.
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        PrintCliError(err, "dump", "give exactly one DATABASE");
        err << "usage: " << kCliProgramName << " dump DATABASE\n";
        return kCliExitUsage;
    }
    const std::string& strPath = args[0];
    CNotesStoreReader reader;
    if (reader.Open(strPath) != LNNOERROR)
        return ReadFailure(err, strPath, reader);

    std::string strTitle;
    std::string strReplicaId;
    std::vector<CStoredFolder> vecFolders;
    std::vector<std::string> vecAllDocuments;
    // The three reads are chained with ||, so once one fails the later ones are not attempted and
    // the reader's last error is the one that failed.
    if (reader.GetTitle(&strTitle, &strReplicaId) != LNNOERROR || reader.ListFolders(&vecFolders) != LNNOERROR
        || reader.ListDocuments(&vecAllDocuments) != LNNOERROR)
        return ReadFailure(err, strPath, reader);

    out << "Database: " << strPath << '\n';
    out << "Title: " << FormatDumpValue(strTitle) << '\n';
    out << "Replica ID: " << strReplicaId << '\n';
    out << "Documents: " << vecAllDocuments.size() << '\n';
    out << "Folders: " << vecFolders.size() << '\n';

    // Holds every UNID printed under some folder. A document filed in two folders is printed under
    // each, and under neither in the unfiled list.
    std::set<std::string> setListed;
    CStoredDocument document;
    // Returns false at the first document that cannot be read, leaving that failure as the
    // reader's last error for ReadFailure.
    auto dumpDocuments = [&](const std::vector<std::string>& vecUnids) {
        for (const std::string& strUnid : vecUnids) {
            if (reader.ReadDocument(strUnid, false, &document) != LNNOERROR)
                return false;
            DumpDocument(document, out);
        }
        return true;
    };
    for (const CStoredFolder& folder : vecFolders) {
        std::vector<std::string> vecUnids;
        if (reader.ListFolderDocuments(folder.Name.GetBytes(), &vecUnids) != LNNOERROR)
            return ReadFailure(err, strPath, reader);
        out << "Folder " << FormatDumpValue(folder.Name.GetBytes()) << ": " << vecUnids.size()
            << (vecUnids.size() == 1 ? " document\n" : " documents\n");
        if (!dumpDocuments(vecUnids))
            return ReadFailure(err, strPath, reader);
        setListed.insert(vecUnids.begin(), vecUnids.end());
    }

    std::vector<std::string> vecUnfiled;
    // copy_if keeps the order ListDocuments gave, so the unfiled documents follow the store's own
    // listing.
    std::copy_if(vecAllDocuments.begin(), vecAllDocuments.end(), std::back_inserter(vecUnfiled),
                 [&](const std::string& strUnid) { return !setListed.contains(strUnid); });
    out << "In no folder: " << vecUnfiled.size() << (vecUnfiled.size() == 1 ? " document\n" : " documents\n");
    if (!dumpDocuments(vecUnfiled))
        return ReadFailure(err, strPath, reader);
    // The output stream is checked only after everything is written, so a failed write turns an
    // otherwise complete dump into kCliExitFailure.
    return CheckOutputWritten(out, err) ? kCliExitOk : kCliExitFailure;
}
