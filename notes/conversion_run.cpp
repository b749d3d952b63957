#include "conversion_run.h"

#include <ctime>
#include <exception>
#include <new>

#include "foldertree/folder_listing.h"
#include "foldertree/folder_tree.h"
#include "foldertree/message_scan.h"
#include "mail/mail_record.h"
#include "notes/mail_converter.h"
#include "notes/notes_folder_name.h"
#include "platform/in_order_work.h"
#include "platform/read_file.h"
#include "platform/utf_convert.h"

CConversionRun::CConversionRun(CConversionHost& host, CMailConverter& converter, const CFolderTree& tree,
                               const CConversionSettings& settings)
    : m_host(host), m_converter(converter), m_tree(tree), m_settings(settings)
{
}

namespace {

CConversionLogEntry MakeEntry(EConversionLogKind kind)
{
    CConversionLogEntry entry;
    entry.Kind = kind;
    return entry;
}

// Why the messages of a folder that could not be found or made are not saved.
std::u16string FolderErrorText(LNSTATUS nStatus)
{
    if (nStatus == LNERR_DATABASE_BUSY)
        return u"the database is busy";
    return Utf8ToUtf16(LNGetErrorMessageText(nStatus));
}

} // namespace

void CConversionRun::Log(CConversionLogEntry entry)
{
    m_counts.Count(entry);
    m_host.AppendLogEntry(entry);
}

bool CConversionRun::OpenTargetDatabase(CConversionResult& result)
{
    LNNotesSession& session = m_converter.NotesSession;
    if (m_settings.UseExistingDatabase) {
        Log(MakeEntry(EConversionLogKind::OpeningExistingDatabase));
        result.DatabasePath = m_settings.DestinationPath;
        return OpenExistingDatabase(session, result.DatabasePath, m_converter.TargetDatabase,
                                    result.FailureReason)
            == LNNOERROR;
    }

    std::string strDestination = m_settings.DestinationPath;
    if (!strDestination.empty() && strDestination.back() != '/')
        strDestination += '/';
    const std::time_t now = std::time(nullptr);
    std::tm localTime{};
    localtime_r(&now, &localTime);
    result.RunFolder = BuildRunFolderPath(strDestination, localTime);
    Log(MakeEntry(EConversionLogKind::CreatingDatabase));
    const std::string strTemplate = GetTemplatePath();
    bool bCreated = false;
    if (strTemplate.empty()) {
        result.FailureReason = "Cannot find the folder of the running program, where the template sample.nsf lives";
    } else {
        bCreated = CreateRunDatabase(session, strTemplate, strDestination, localTime, result.RunFolder,
                                     m_converter.TargetDatabase, result.FailureReason)
            == LNNOERROR;
    }
    result.DatabasePath = result.RunFolder + kNewDatabaseFileName;
    return bCreated;
}

CConversionResult CConversionRun::ConversionWorker()
{
    CConversionResult result;
    m_counts = {};
    m_converter.SaveBodyAsHtml = m_settings.SaveAsHtml ? 1 : 0;

    if (!m_host.IsRunning()) {
        // Stopped before the database was opened: nothing is made for a run that
        // writes nothing, not even an empty database.
        result.Stopped = true;
        m_host.SetRunning(false);
        return result;
    }
    LNNotesSession threadSession;
    (void)threadSession.InitThread();
    if (!OpenTargetDatabase(result)) {
        m_host.ShowClosingMessage(EConversionClosing::DatabaseNotCreated);
        (void)threadSession.TermThread();
        Log(MakeEntry(EConversionLogKind::DatabaseNotCreated));
        m_host.SetRunning(false);
        return result;
    }
    result.DatabaseOpened = true;

    m_progress = {};
    m_progress.MessagesTotal = CountMessagesToConvert(m_tree.GetRootItem());
    m_host.ShowProgress(true);
    m_nFolderCounter = 0;
    LNViewFolder folder;
    ConvertCheckedFolders(m_tree.GetRootItem(), folder);
    result.Stopped = !m_host.IsRunning();

    result.DatabaseIncomplete = m_converter.TargetDatabase.Close() == LNERR_DATABASE_INCOMPLETE;
    if (!m_settings.UseExistingDatabase)
        ReleaseRunFolder(result.RunFolder);
    m_host.ShowProgress(false);
    (void)threadSession.TermThread();
    m_host.SetRunning(false);

    CConversionLogEntry counts = MakeEntry(EConversionLogKind::RunCounts);
    counts.Counts = m_counts;
    Log(counts);
    // A stopped run's last line says so, as its closing box does.
    CConversionLogEntry completed =
        MakeEntry(result.Stopped ? EConversionLogKind::RunStopped : EConversionLogKind::RunCompleted);
    completed.Path = Utf8ToUtf16(m_settings.UseExistingDatabase ? m_settings.DestinationPath : result.RunFolder);
    Log(completed);
    if (result.DatabaseIncomplete) {
        CConversionLogEntry incomplete = MakeEntry(EConversionLogKind::DatabaseIncomplete);
        incomplete.Path = Utf8ToUtf16(result.DatabasePath);
        Log(incomplete);
    }
    result.Counts = m_counts;
    m_host.ShowClosingMessage(result.DatabaseIncomplete ? EConversionClosing::SavingIncomplete
                                                        : EConversionClosing::SavingCompleted);
    return result;
}

int64_t CConversionRun::CountMessagesToConvert(CFolderTreeItem* pFirstItem) const
{
    int64_t nCount = 0;
    // listed as the conversion lists them, so that a mailbox file counts its messages
    CMessageScan scan;
    for (CFolderTreeItem* pItem = pFirstItem; pItem; pItem = m_tree.NextCheckedItem(pItem)) {
        if (m_tree.GetItemData(pItem) == 1
            && scan.List(m_tree.GetItemFolderPath(pItem), nullptr, m_tree.GetMessageFileRule()))
            nCount += static_cast<int64_t>(scan.GetCount());
    }
    return nCount;
}

void CConversionRun::ConvertCheckedFolders(CFolderTreeItem* pFirstItem, LNViewFolder& folder)
{
    std::vector<std::string> vecTexts;
    std::vector<CFolderTreeItem*> vecItems;
    for (CFolderTreeItem* pItem = pFirstItem; pItem && m_host.IsRunning(); pItem = m_tree.NextCheckedItem(pItem)) {
        if (!m_tree.GetItemTextChain(pItem, vecTexts, vecItems))
            continue;
        const std::u16string strName = BuildNotesFolderName(vecTexts);
        if (strName.empty())
            continue;
        CConversionLogEntry entry = MakeEntry(EConversionLogKind::ProcessingFolder);
        entry.FolderName = strName;
        Log(entry);
        for (const CSkippedFiles& skipped : m_tree.GetItemSkippedFiles(pItem)) {
            CConversionLogEntry skippedEntry = MakeEntry(m_tree.GetMessageFileRule() == EMessageFileRule::EmlName
                                                             ? EConversionLogKind::FilesSkippedByName
                                                             : EConversionLogKind::FilesNotMessages);
            skippedEntry.Path = Utf8ToUtf16(skipped.FolderPath);
            skippedEntry.FileCount = skipped.Count;
            Log(skippedEntry);
        }
        std::u16string strNameApart;
        const LNSTATUS nFolder = GetFolderForItem(m_converter.TargetDatabase, strName, folder, m_nFolderCounter,
                                                  &strNameApart);
        m_strFolderError = nFolder == LNNOERROR ? std::u16string() : FolderErrorText(nFolder);
        if (!strNameApart.empty()) {
            CConversionLogEntry renamed = MakeEntry(EConversionLogKind::FolderNamedApart);
            renamed.FolderName = strNameApart;
            Log(renamed);
        }
        if (m_settings.SkipExisting && m_strFolderError.empty()) {
            std::string strError;
            // a folder whose documents cannot be read is filled as without the choice:
            // nothing is lost, at worst a message is there twice
            (void)m_filed.Load(m_converter.TargetDatabase, folder.GetName().GetBytes(), strError);
        }
        m_progress.FolderName = strName;
        ConvertFolder(folder, pItem);
        try {
            (void)folder.Save(0);
        } catch (LNSTATUS) {
            // the folder's entries were stored as they were added; only its modification
            // time is lost
        }
        (void)folder.Close();
    }
}

namespace {

// The messages a conversion reads ahead of the one being written: its records hold
// whole messages, so they are read one at a time, a few per processor ahead.
CMessageScanOptions MakeConversionScanOptions(const CMailRecordNeeds& needs, const CMailReadOptions& read)
{
    CMessageScanOptions options;
    options.Needs = needs;
    options.Read = read;
    options.Work.BlockSize = 1;
    options.Work.BlocksAhead = std::size_t{2} * CountUsableProcessors();
    return options;
}

} // namespace

void CConversionRun::ConvertFolder(LNViewFolder folder, CFolderTreeItem* pItem)
{
    CMessageScan scan;
    if (!scan.List(m_tree.GetItemFolderPath(pItem), nullptr, m_tree.GetMessageFileRule())) {
        // unreadable, or removed or renamed since the tree was filled: its messages are
        // not converted, and the run must say so
        CConversionLogEntry entry = MakeEntry(EConversionLogKind::FolderNotRead);
        entry.Path = Utf8ToUtf16(scan.GetFolder());
        Log(entry);
    }
    m_progress.FilesInFolder = static_cast<int64_t>(scan.GetCount());
    m_progress.FileInFolder = 0;
    // While the store writes one message, the next ones are read, parsed and made into
    // documents on the other processors; a Stop ends the folder after the message being
    // written, and those read ahead are neither written nor logged.
    (void)scan.RunMaking(
        MakeConversionScanOptions(m_converter.GetRecordNeeds(), m_settings.Read), {},
        [this](CScannedMessage&& message) { return PrepareScannedMessage(std::move(message)); },
        [&](CPreparedMessage&& message, bool) {
            if (!m_host.IsRunning())
                return false;
            ConvertFile(scan.GetPath(message.Scanned.Index), message, folder);
            ++m_progress.FileInFolder;
            ++m_progress.MessagesDone;
            m_progress.Counts = m_counts;
            m_host.ReportProgress(m_progress);
            return true;
        });
}

CConversionRun::CPreparedMessage CConversionRun::PrepareScannedMessage(CScannedMessage&& scanned) const
{
    CPreparedMessage message;
    message.Scanned = std::move(scanned);
    CMailRecord& record = message.Scanned.Record;
    if (!message.Scanned.IsRead() || !record.IsWhole())
        return message;
    try {
        message.Document = m_converter.PrepareMessage(record);
        // the document holds the texts now; the attachments' bytes stay in the message
        record.Bodies = {};
    } catch (...) {
        // the message fails when its turn comes, as if it had failed there
        message.Scanned.Failure = std::current_exception();
    }
    return message;
}

void CConversionRun::ConvertFile(const std::string& strPath, const CPreparedMessage& message, LNViewFolder& folder)
{
    // Whatever one message does (memory running out on a huge or strangely built one
    // included) fails that message only; the run goes on with the next file.
    try {
        if (message.Scanned.Failure)
            std::rethrow_exception(message.Scanned.Failure);
        ConvertReadMessage(strPath, message, folder);
    } catch (const std::bad_alloc&) {
        LogFileFailure(strPath, u"not enough memory to convert the message");
    } catch (const std::exception& error) {
        LogFileFailure(strPath, Utf8ToUtf16(error.what()));
    } catch (...) {
        LogFileFailure(strPath, u"an unexpected error stopped its conversion");
    }
}

void CConversionRun::LogFileFailure(const std::string& strPath, const std::u16string& strReason)
{
    // The summary may be what failed: the line names the file instead.
    CConversionLogEntry entry = MakeEntry(EConversionLogKind::MessageNotSaved);
    entry.ErrorText = strReason + u" (" + Utf8ToUtf16(strPath) + u")";
    Log(std::move(entry));
}

void CConversionRun::ConvertReadMessage(const std::string& strPath, const CPreparedMessage& prepared,
                                        LNViewFolder& folder)
{
    const CScannedMessage& message = prepared.Scanned;
    if (message.Status != EReadFileStatus::Ok) {
        CConversionLogEntry entry = MakeEntry(EConversionLogKind::FileNotRead);
        entry.Path = Utf8ToUtf16(strPath);
        // worded as the listing words it
        if (message.Status == EReadFileStatus::TooLarge)
            entry.ErrorText = Utf8ToUtf16(DescribeReadFileStatus(message.Status));
        Log(entry);
        return;
    }
    // one record of the message, for the document and for the log line alike
    const CMailRecord& record = message.Record;
    CConversionLogEntry entry;
    entry.Subject = record.Subject.value_or(std::u16string());
    entry.Sender = record.From.value_or(std::u16string());
    if (m_strFolderError.empty() && m_settings.SkipExisting && m_filed.Take(record.Digest)) {
        entry.Kind = EConversionLogKind::MessageAlreadyStored;
        Log(std::move(entry));
        return;
    }
    // without its own folder a message is not written at all, so never misfiled
    const int nConverted = m_strFolderError.empty() ? m_converter.WriteMessage(record, prepared.Document, folder, &entry.ErrorText)
                                                           : 0;
    if (!m_strFolderError.empty())
        entry.ErrorText = m_strFolderError;
    entry.Kind = nConverted ? EConversionLogKind::MessageSaved : EConversionLogKind::MessageNotSaved;
    Log(std::move(entry));
}

CConversionResult ConversionWorker(CConversionHost& host, CMailConverter& converter, const CFolderTree& tree,
                                   const CConversionSettings& settings)
{
    return CConversionRun(host, converter, tree, settings).ConversionWorker();
}
