#include "notes/dxl/dxl_export.h"

#include "notes/dxl/dxl_document.h"
#include "notes/dxl/dxl_read_ahead.h"
#include "notes/dxl/dxl_xml_check.h"

#include "notes/lnapi/notes_store_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <optional>
#include <system_error>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kFileStart = "<?xml version='1.0' encoding='utf-8'?>\n"
                                        "<database xmlns='http://www.lotus.com/dxl' version='9.0' "
                                        "maintenanceversion='1.0'>\n";
constexpr std::string_view kFileEnd = "</database>\n";
// Output is handed to the file once this much has gathered.
constexpr size_t kWriteChunkBytes = 1 << 20;

std::string SystemError(std::string_view strWhat, int nErrno)
{
    return std::string(strWhat) + ": " + std::strerror(nErrno);
}

// A file descriptor, closed when it goes.
class CFd {
public:
    CFd() = default;
    explicit CFd(int nFd) : m_nFd(nFd) {}
    ~CFd() { Reset(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    CFd(CFd&& other) noexcept : m_nFd(std::exchange(other.m_nFd, -1)) {}
    CFd& operator=(CFd&& other) noexcept
    {
        Reset();
        m_nFd = std::exchange(other.m_nFd, -1);
        return *this;
    }
    [[nodiscard]] int Get() const { return m_nFd; }
    [[nodiscard]] bool IsOpen() const { return m_nFd >= 0; }
    // Hands the descriptor to the caller, who closes it.
    [[nodiscard]] int Release() { return std::exchange(m_nFd, -1); }
    void Reset()
    {
        if (m_nFd >= 0)
            (void)::close(m_nFd);
        m_nFd = -1;
    }

private:
    int m_nFd = -1;
};

bool IsEmptyDirectory(int nDirFd)
{
    const int nDup = ::openat(nDirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nDup < 0)
        return false;
    std::unique_ptr<DIR, int (*)(DIR*)> pDir(::fdopendir(nDup), ::closedir);
    if (!pDir) {
        (void)::close(nDup);
        return false;
    }
    while (const dirent* pEntry = ::readdir(pDir.get())) {
        const std::string_view name = pEntry->d_name;
        if (name != "." && name != "..")
            return false;
    }
    return true;
}

// OUT_DIR, opened once: a folder swapped for a link later cannot redirect a file.
// Another user's folder, or one others may write to, is refused: they could read or
// replace the files before Notes imports them.
bool OpenOutputFolder(const std::string& strOutDir, CFd* pDir, std::string* pstrError)
{
    const bool bCreated = ::mkdir(strOutDir.c_str(), 0755) == 0;
    if (!bCreated && errno != EEXIST) {
        *pstrError = SystemError(strOutDir, errno);
        return false;
    }
    CFd dir(::open(strOutDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir.IsOpen()) {
        *pstrError = errno == ENOTDIR || errno == ELOOP ? strOutDir + ": exists and is not a folder"
                                                        : SystemError(strOutDir, errno);
        return false;
    }
    struct stat info {};
    if (::fstat(dir.Get(), &info) != 0) {
        *pstrError = SystemError(strOutDir, errno);
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *pstrError = strOutDir + ": the folder belongs to another user";
        return false;
    }
    if (bCreated && (info.st_mode & 022) != 0)
        (void)::fchmod(dir.Get(), info.st_mode & 0755);  // a umask that lets the group write
    else if ((info.st_mode & 022) != 0) {
        *pstrError = strOutDir + ": others may write to the folder";
        return false;
    }
    if (!IsEmptyDirectory(dir.Get())) {
        *pstrError = strOutDir + ": the folder is not empty (the export never overwrites files)";
        return false;
    }
    *pDir = std::move(dir);
    return true;
}

// A written file, read again by isWellFormed (unset: IsWellFormedXmlStream).
bool IsWellFormedXmlFile(int nDirFd, const std::string& strName, const std::function<bool(int)>& isWellFormed)
{
    CFd file(::openat(nDirFd, strName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file.IsOpen())
        return false;
    return isWellFormed ? isWellFormed(file.Get()) : IsWellFormedXmlStream(file.Get());
}

// One output file inside the output folder: created exclusively under its partial
// name, written in large pieces, every write checked; Finish checks it and gives it its
// name, and a file that is not finished is removed when this goes. Close and Publish
// are Finish in two steps, for a file checked in between by someone else.
class CDxlOutputFile {
public:
    explicit CDxlOutputFile(int nDirFd) : m_nDirFd(nDirFd) {}
    ~CDxlOutputFile() { Discard(); }
    CDxlOutputFile(const CDxlOutputFile&) = delete;
    CDxlOutputFile& operator=(const CDxlOutputFile&) = delete;

    bool Create(const std::string& strName, std::string* pstrError)
    {
        m_strName = strName;
        m_strPartialName = strName + std::string(kDxlPartialSuffix);
        m_fd = CFd(::openat(m_nDirFd, m_strPartialName.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!m_fd.IsOpen()) {
            *pstrError = SystemError(m_strPartialName, errno);
            return false;
        }
        return true;
    }

    std::string& Buffer() { return m_strBuffer; }
    [[nodiscard]] int64_t GetSize() const { return m_nWritten + static_cast<int64_t>(m_strBuffer.size()); }
    [[nodiscard]] const std::string& GetName() const { return m_strName; }
    [[nodiscard]] const std::string& GetPartialName() const { return m_strPartialName; }

    // For CDxlDrain: hands the text on once a chunk has gathered. A failure is kept and
    // reported by the next Flush.
    void Drain(std::string& text)
    {
        if (text.size() >= kWriteChunkBytes)
            (void)WriteOut(text);
    }

    bool Flush(std::string* pstrError)
    {
        if (!WriteOut(m_strBuffer) || m_nErrno != 0) {
            *pstrError = SystemError(m_strPartialName, m_nErrno);
            return false;
        }
        return true;
    }

    // Drops what was written from nMark on: a document that failed halfway.
    bool RollBack(int64_t nMark, std::string* pstrError)
    {
        if (m_nWritten <= nMark) {
            m_strBuffer.resize(static_cast<size_t>(nMark - m_nWritten));
            return true;
        }
        m_strBuffer.clear();
        if (::ftruncate(m_fd.Get(), nMark) != 0 || ::lseek(m_fd.Get(), nMark, SEEK_SET) != nMark) {
            *pstrError = SystemError(m_strPartialName, errno);
            return false;
        }
        m_nWritten = nMark;
        return true;
    }

    // Writes out the rest and closes the file, still under its partial name.
    bool Close(std::string* pstrError)
    {
        if (!Flush(pstrError))
            return false;
        // released first: the descriptor must be closed once, its number may be reused
        if (::close(m_fd.Release()) != 0) {
            *pstrError = SystemError(m_strPartialName, errno);
            return false;
        }
        return true;
    }

    // Gives the closed file its name.
    bool Publish(std::string* pstrError)
    {
        if (::renameat2(m_nDirFd, m_strPartialName.c_str(), m_nDirFd, m_strName.c_str(), RENAME_NOREPLACE) != 0) {
            *pstrError = SystemError(m_strName, errno);
            return false;
        }
        m_bFinished = true;
        return true;
    }

    // For a file that is not XML: named without a check.
    bool Finish(std::string* pstrError) { return Close(pstrError) && Publish(pstrError); }

private:
    bool WriteOut(std::string& text)
    {
        size_t nDone = 0;
        while (nDone < text.size() && m_nErrno == 0) {
            const ssize_t nWritten = ::write(m_fd.Get(), text.data() + nDone, text.size() - nDone);
            if (nWritten < 0 && errno == EINTR)
                continue;
            if (nWritten <= 0)
                m_nErrno = nWritten < 0 ? errno : EIO;
            else
                nDone += static_cast<size_t>(nWritten);
        }
        m_nWritten += static_cast<int64_t>(nDone);
        text.clear();
        return m_nErrno == 0;
    }

    void Discard()
    {
        if (m_bFinished || m_strPartialName.empty())
            return;
        m_fd.Reset();
        (void)::unlinkat(m_nDirFd, m_strPartialName.c_str(), 0);
    }

    int m_nDirFd;
    CFd m_fd;
    std::string m_strName;
    std::string m_strPartialName;
    std::string m_strBuffer;
    int64_t m_nWritten = 0;
    int m_nErrno = 0;
    bool m_bFinished = false;
};

class CDxlExportRun {
public:
    CDxlExportRun(CNotesStoreReader& reader, int nDirFd, const CDxlExportOptions& options, CDxlExportReport& report,
                  std::string& strError)
        : m_readerStore(reader), m_nDirFd(nDirFd), m_options(options), m_reportExport(report), m_strError(strError)
    {
    }

    // The folder's documents in one or more parts.
    bool WriteFolder(CDxlFileNamer& namer, const std::string& strFolderName, const std::vector<std::string>& vecUnids)
    {
        size_t nNext = 0;
        int nPart = 1;
        CDxlReadAhead readAhead(m_readerStore, vecUnids);
        do {
            const std::string strFileName = strFolderName.empty()
                ? (nPart == 1 ? std::string(kDxlNoFolderFileName)
                              : namer.MakeFileName("no-folder\\part" + std::to_string(nPart)))
                : namer.MakePartFileName(strFolderName, nPart);
            ++nPart;
            if (!WritePart(strFileName, strFolderName, vecUnids, readAhead, &nNext))
                return false;
        } while (nNext < vecUnids.size());
        return true;
    }

    // Waits for the check of the last part written and names that part; after a
    // failure, the part waiting is finished as it would have been before it. False,
    // with the reason in *pstrError, when the check failed (the part is then removed)
    // or the part cannot be named.
    bool FinishCheckedPart(std::string* pstrError)
    {
        if (!m_pendingPart)
            return true;
        CPendingPart part = std::move(*m_pendingPart);
        m_pendingPart.reset();
        if (!part.WellFormed.get()) {
            *pstrError = Describe(*part.File, part.File->GetName() + ": the written file is not well-formed XML");
            return false;
        }
        if (!part.File->Publish(pstrError)) {
            *pstrError = Describe(*part.File, *pstrError);
            return false;
        }
        m_reportExport.Files.push_back(std::move(part.Entry));
        m_reportExport.DocumentsWritten += m_reportExport.Files.back().DocumentCount;
        return true;
    }

    // The reason the export ends with after strWhy: a part still being checked came
    // before, so its failure is the one to report.
    std::string SettleAfterFailure(std::string strWhy)
    {
        std::string strEarlier;
        return FinishCheckedPart(&strEarlier) ? strWhy : strEarlier;
    }

private:
    // A written part whose check runs on a second thread while the next part is written.
    struct CPendingPart {
        std::unique_ptr<CDxlOutputFile> File;
        CDxlIndexEntry Entry;
        // last: it goes first, so the check has ended before the file may be removed
        std::future<bool> WellFormed;
    };

    bool IsStopped() const { return m_options.IsStopRequested && m_options.IsStopRequested(); }

    // Starts the check of a closed part once the part before it has passed its own.
    bool CheckAside(std::unique_ptr<CDxlOutputFile> pFile, CDxlIndexEntry entry)
    {
        std::string strEarlier;
        if (!FinishCheckedPart(&strEarlier))
            return Fail(*pFile, strEarlier);
        auto check = [nDirFd = m_nDirFd, strName = pFile->GetPartialName(), isWellFormed = m_options.IsWellFormed] {
            return IsWellFormedXmlFile(nDirFd, strName, isWellFormed);
        };
        std::future<bool> wellFormed;
        try {
            wellFormed = std::async(std::launch::async, check);
        } catch (const std::system_error&) {
            wellFormed = std::async(std::launch::deferred, check);  // no thread to be had: checked when waited for
        }
        m_pendingPart = CPendingPart{std::move(pFile), std::move(entry), std::move(wellFormed)};
        return true;
    }

    bool WritePart(const std::string& strFileName, const std::string& strFolderName,
                   const std::vector<std::string>& vecUnids, CDxlReadAhead& readAhead, size_t* pnNext)
    {
        auto pFile = std::make_unique<CDxlOutputFile>(m_nDirFd);
        CDxlOutputFile& file = *pFile;
        if (!file.Create(strFileName, &m_strError))
            return false;
        file.Buffer() += kFileStart;
        const CDxlDrain drain = [&file](std::string& text) { file.Drain(text); };
        int64_t nWritten = 0;
        while (*pnNext < vecUnids.size() && nWritten < m_options.MaxPartDocuments
               && file.GetSize() < m_options.MaxPartBytes) {
            if (IsStopped())
                return Fail(file, "the export was stopped");
            const std::string& strUnid = vecUnids[(*pnNext)++];
            const int64_t nMark = file.GetSize();
            std::string strRefusal;
            bool bWritten = false;
            CDxlReadAhead::CResult read = readAhead.Next();
            if (!read.Read && !read.OutOfMemory)
                return Fail(file, read.Error);
            try {
                bWritten = !read.OutOfMemory
                    && AppendDxlDocument(read.Document, strFolderName, m_options.Read, file.Buffer(), &strRefusal, drain);
            } catch (const std::bad_alloc&) {
                read.Document = CStoredDocument();
                read.OutOfMemory = true;
                if (!file.RollBack(nMark, &m_strError))
                    return Fail(file, m_strError);
            }
            if (read.OutOfMemory)  // one document too large for the memory left fails alone
                strRefusal = "document " + DescribeDocumentId(strUnid) + ": not enough memory to export it";
            if (!bWritten) {
                m_reportExport.Refused.push_back(strRefusal);
                continue;
            }
            ++nWritten;
            if (file.Buffer().size() >= kWriteChunkBytes && !file.Flush(&m_strError))
                return Fail(file, m_strError);
        }
        file.Buffer() += kFileEnd;
        if (!file.Close(&m_strError))
            return Fail(file, m_strError);
        return CheckAside(std::move(pFile), {strFileName, strFolderName, nWritten});
    }

    static std::string Describe(const CDxlOutputFile& file, std::string strWhy)
    {
        return std::move(strWhy) + " (the unfinished " + file.GetName() + " was removed)";
    }

    bool Fail(const CDxlOutputFile& file, std::string strWhy)
    {
        m_strError = Describe(file, std::move(strWhy));
        return false;
    }

    CNotesStoreReader& m_readerStore;
    int m_nDirFd;
    const CDxlExportOptions& m_options;
    CDxlExportReport& m_reportExport;
    std::string& m_strError;
    std::optional<CPendingPart> m_pendingPart;  // last: its check ends before the rest goes
};

// A document's universal ID held in 32 bytes instead of a string of its own, so the ids
// of every document cost little while the files are written.
using CUnidKey = std::array<char, 32>;

bool MakeUnidKey(const std::string& strUnid, CUnidKey* pKey)
{
    if (strUnid.size() != pKey->size())
        return false;
    std::copy(strUnid.begin(), strUnid.end(), pKey->begin());
    return true;
}

bool WriteIndex(int nDirFd, const CDxlExportReport& report, std::string* pstrError)
{
    CDxlOutputFile file(nDirFd);
    if (!file.Create(std::string(kDxlIndexFileName), pstrError))
        return false;
    file.Buffer() = FormatDxlIndex(report.Files);
    return file.Finish(pstrError);
}

} // namespace

bool ExportDxl(CNotesStoreReader& reader, const std::string& strOutDir, CDxlExportReport* pReport,
               std::string* pstrError, const CDxlExportOptions& options)
{
    std::string strError;
    CDxlExportReport report;
    const auto fail = [&](std::string strWhy) {
        *pstrError = std::move(strWhy);
        *pReport = std::move(report);
        return false;
    };
    // one state of the database for the whole export, read under one lock
    if (reader.BeginSnapshot() != LNNOERROR)
        return fail(reader.GetLastErrorText());
    const std::unique_ptr<CNotesStoreReader, void (*)(CNotesStoreReader*)> endSnapshot(
        &reader, [](CNotesStoreReader* pReader) { pReader->EndSnapshot(); });
    std::vector<CStoredFolder> vecFolders;
    std::vector<CUnidKey> vecUnfiled;
    {
        std::vector<std::string> vecAllUnids;
        if (reader.ListFolders(&vecFolders) != LNNOERROR || reader.ListDocuments(&vecAllUnids) != LNNOERROR)
            return fail(reader.GetLastErrorText());
        vecUnfiled.reserve(vecAllUnids.size());
        for (const std::string& strUnid : vecAllUnids) {
            CUnidKey key{};
            if (MakeUnidKey(strUnid, &key))
                vecUnfiled.push_back(key);
            else
                report.Refused.push_back("document " + DescribeDocumentId(strUnid)
                                         + ": its universal ID is not 32 hexadecimal digits");
        }
    }
    CFd dir;
    if (!OpenOutputFolder(strOutDir, &dir, &strError))
        return fail(strError);

    PrepareXmlChecks();
    CDxlExportRun run(reader, dir.Get(), options, report, strError);
    const auto failRun = [&](std::string strWhy) { return fail(run.SettleAfterFailure(std::move(strWhy))); };
    CDxlFileNamer namer;
    std::vector<CUnidKey> vecFiled;
    for (const CStoredFolder& folder : vecFolders) {
        const std::string& strFolderName = folder.Name.GetBytes();
        std::vector<std::string> vecUnids;
        if (reader.ListFolderDocuments(strFolderName, &vecUnids) != LNNOERROR)
            return failRun(reader.GetLastErrorText());
        // a document whose id is of an unknown form was named above, once
        std::erase_if(vecUnids, [](const std::string& strUnid) { return strUnid.size() != CUnidKey().size(); });
        if (!run.WriteFolder(namer, strFolderName, vecUnids))
            return failRun(strError);
        for (const std::string& strUnid : vecUnids) {
            CUnidKey key{};
            if (MakeUnidKey(strUnid, &key))
                vecFiled.push_back(key);
        }
    }
    std::sort(vecFiled.begin(), vecFiled.end());
    std::erase_if(vecUnfiled, [&](const CUnidKey& key) {
        return std::binary_search(vecFiled.begin(), vecFiled.end(), key);
    });
    vecFiled = {};
    // still in the order the documents were first saved, as the database lists them
    std::vector<std::string> vecUnfiledUnids;
    for (const CUnidKey& key : vecUnfiled)
        vecUnfiledUnids.emplace_back(key.begin(), key.end());
    if (!run.WriteFolder(namer, "", vecUnfiledUnids))
        return failRun(strError);
    if (!run.FinishCheckedPart(&strError))
        return fail(strError);
    if (!WriteIndex(dir.Get(), report, &strError))
        return fail(strError);
    *pReport = std::move(report);
    return true;
}
