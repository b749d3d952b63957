#pragma once
// The conversion run: opens or creates the target database, walks the checked items of
// the folder tree, writes one document per .eml file of each visited folder and reports
// every step to its host as log entries. Runs on whatever thread calls ConversionWorker
// (the desktop program's worker, the command line's main thread); it starts no thread.

#include <string>
#include <vector>

#include "foldertree/message_scan.h"
#include "notes/conversion_host.h"
#include "notes/conversion_log.h"
#include "notes/filed_messages.h"
#include "notes/lnapi/ln_view_folder.h"
#include "notes/prepared_document.h"
#include "notes/target_database.h"

class CFolderTree;
struct CFolderTreeItem;
class CMailConverter;

struct CConversionResult {
    bool DatabaseOpened = false;  // false: "Database not created", nothing was written
    std::string FailureReason;  // why the database could not be created or opened
    std::string DatabasePath;   // the database the run wrote into (or tried to)
    // New database: the run folder made for it, ending in "/" (the name it would have had
    // when none could be made); the completion line names it. Existing database: empty.
    std::string RunFolder;
    // The running flag was cleared before the walk ended; when it was cleared before the
    // database was opened, none was opened or made (DatabaseOpened false, no failure).
    bool Stopped = false;
    // The database could not be completed at its close (a full disk): its documents are
    // kept, the last ones only in the file DatabasePath + "-wal", which must stay beside it.
    bool DatabaseIncomplete = false;
    CConversionCounts Counts;      // the counts of the log's message entries
};

class CConversionRun {
public:
    // The run reads the tree's check states as its walk reaches each item. All four must
    // outlive the run.
    CConversionRun(CConversionHost& host, CMailConverter& converter, const CFolderTree& tree,
                   const CConversionSettings& settings);

    // The whole run, from opening the database to the closing message box, ending with
    // the running flag cleared. The caller sets the flag before (a flag cleared by then
    // is a Stop: the run writes nothing and ends as a stopped run does). The session must
    // have been prepared (CMailConverter::PrepareSession).
    CConversionResult ConversionWorker();

    // The walk: pFirstItem whatever its check state, then every checked item after it
    // in pre-order, while the running flag is set. folder is reassigned item by item.
    void ConvertCheckedFolders(CFolderTreeItem* pFirstItem, LNViewFolder& folder);

    // The .eml files of the item's folder, in name order, while the running flag is set.
    void ConvertFolder(LNViewFolder folder, CFolderTreeItem* pItem);

private:
    // A message as the writer takes it: read, parsed and its document prepared.
    struct CPreparedMessage {
        CScannedMessage Scanned;
        CPreparedDocument Document;  // views into Scanned's message
    };

    // Runs on the reading threads: reads only the converter's settings.
    [[nodiscard]] CPreparedMessage PrepareScannedMessage(CScannedMessage&& scanned) const;
    [[nodiscard]] bool OpenTargetDatabase(CConversionResult& result);
    // The message files of pFirstItem and of the items checked after it, as the walk
    // would visit them now.
    [[nodiscard]] int64_t CountMessagesToConvert(CFolderTreeItem* pFirstItem) const;
    void ConvertFile(const std::string& strPath, const CPreparedMessage& message, LNViewFolder& folder);
    void ConvertReadMessage(const std::string& strPath, const CPreparedMessage& prepared, LNViewFolder& folder);
    void LogFileFailure(const std::string& strPath, const std::u16string& strReason);
    void Log(CConversionLogEntry entry);

    CConversionHost& m_host;
    CMailConverter& m_converter;
    const CFolderTree& m_tree;
    const CConversionSettings& m_settings;
    int m_nFolderCounter = 0;
    std::u16string m_strFolderError;  // why the current item's folder could not be had; empty: it is open
    CConversionCounts m_counts;
    CConversionProgress m_progress;
    CFiledMessages m_filed;  // of the folder being filled, when the run skips existing messages
};

// Runs a whole conversion (CConversionRun::ConversionWorker).
CConversionResult ConversionWorker(CConversionHost& host, CMailConverter& converter, const CFolderTree& tree,
                                   const CConversionSettings& settings);
