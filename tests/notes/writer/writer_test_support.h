#pragma once
// Helpers of the tests of the document writer, the conversion run and the convert and
// dump commands: a host that records what a run reports, and the content of a database
// read back through the read interface.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "notes/conversion_host.h"
#include "notes/lnapi/lnapi.h"
#include "scoped_env.h"

// Records log lines, closing boxes and changes of the running flag. Clears the running
// flag (a Stop) once nStopAfterMessages message entries were appended, when not negative.
class CRecordingHost : public CConversionHost {
public:
    bool IsRunning() const override { return m_bRunning; }
    void SetRunning(bool bRunning) override;
    void AppendLogEntry(const CConversionLogEntry& entry) override;
    void ShowProgress(bool bShow) override { m_vecProgressShown.push_back(bShow); }
    void ReportProgress(const CConversionProgress& progress) override { m_lastProgress = progress; }
    void ShowClosingMessage(EConversionClosing closing) override { m_vecClosings.push_back(closing); }

    int64_t m_nStopAfterMessages = -1;
    bool m_bRunning = false;
    std::vector<bool> m_vecRunningChanges;
    std::vector<CConversionLogEntry> m_vecEntries;
    std::vector<std::string> m_vecLines;  // UTF-8
    std::vector<EConversionClosing> m_vecClosings;
    std::vector<bool> m_vecProgressShown;
    CConversionProgress m_lastProgress;
};

// What a database holds, read back: its title, and each folder's documents (folders by
// their full names).
struct CDatabaseContent {
    std::string strTitle;
    std::vector<std::string> vecFolderNames;  // in the reader's order
    std::map<std::string, std::vector<CStoredDocument>> mapFolders;
    std::vector<std::string> vecAllUnids;
};

// Reads the whole database at strPath (attachment bytes included when bWithContent);
// fails when it does not open, does not pass integrity_check, or cannot be read.
[[nodiscard]] ::testing::AssertionResult ReadDatabaseContent(const std::string& strPath, CDatabaseContent& content,
                                                             bool bWithContent = false);

// The first item of that name (nullptr when none).
[[nodiscard]] const LNItem* FindItem(const CStoredDocument& document, const std::string& strName);
// The first value of a text item; "<missing>" when the document has no such item.
[[nodiscard]] std::string ItemText(const CStoredDocument& document, const std::string& strName);
// Item names and, in their places, "@" + each attachment's name, in document order.
[[nodiscard]] std::vector<std::string> DocumentLayout(const CStoredDocument& document);

// The fixture tree the conversion tests share: tests/data/tree-conversion.
[[nodiscard]] std::string ConversionTreePath();
// Copies a folder tree (files and folders) to strTarget, which must not exist.
void CopyFolderTree(const std::string& strSource, const std::string& strTarget);
// The one "EML2NSFConversion_*/output.nsf" below strDestination; "" when there is not
// exactly one.
[[nodiscard]] std::string FindNewDatabase(const std::string& strDestination);

// The address space this process has mapped now, in bytes.
[[nodiscard]] int64_t GetMappedBytes();

// Lowers this process's address-space limit for the life of the object, so that a large
// allocation fails as it does on a machine short of memory. Not for sanitizer builds,
// which map far more than any such limit leaves.
class CAddressSpaceLimit {
public:
    explicit CAddressSpaceLimit(int64_t nBytes);
    ~CAddressSpaceLimit();
    CAddressSpaceLimit(const CAddressSpaceLimit&) = delete;
    CAddressSpaceLimit& operator=(const CAddressSpaceLimit&) = delete;
    [[nodiscard]] bool IsSet() const { return m_bSet; }

private:
    rlimit m_old{};
    bool m_bSet = false;
};
