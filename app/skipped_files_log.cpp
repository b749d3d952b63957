#include "skipped_files_log.h"

#include "foldertree/folder_tree.h"
#include "platform/utf_convert.h"

std::vector<CLogEntry> ListSkippedFiles(const CFolderTree& tree)
{
    const EConversionLogKind kind = tree.GetMessageFileRule() == EMessageFileRule::EmlName
                                        ? EConversionLogKind::FilesSkippedByName
                                        : EConversionLogKind::FilesNotMessages;
    std::vector<CLogEntry> vEntries;
    for (CFolderTreeItem* pItem = tree.GetRootItem(); pItem != nullptr; pItem = tree.GetNextItem(pItem)) {
        for (const CSkippedFiles& skipped : tree.GetItemSkippedFiles(pItem)) {
            CConversionLogEntry entry;
            entry.Kind = kind;
            entry.Path = Utf8ToUtf16(skipped.FolderPath);
            entry.FileCount = skipped.Count;
            vEntries.push_back(CLogEntry::FromConversion(std::move(entry)));
        }
    }
    return vEntries;
}
