#include "notes/dxl/dxl_export.h"

#include "notes/dxl/dxl_document.h"

#include "notes/lnapi/notes_store_reader.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::string_view kFileStart = "<?xml version='1.0' encoding='utf-8'?>\n"
                                        "<database xmlns='http://www.lotus.com/dxl' version='9.0' "
                                        "maintenanceversion='1.0'>\n";
constexpr std::string_view kFileEnd = "</database>\n";
// Output is handed to the file once this much has gathered (one large document may
// pass it on its own).
constexpr size_t kWriteChunkBytes = 1 << 20;

struct CFileCloser {
    void operator()(FILE* pFile) const { (void)std::fclose(pFile); }
};

std::string SystemError(const std::string& strPath, int nErrno)
{
    return strPath + ": " + std::strerror(nErrno);
}

bool IsEmptyDirectory(const std::string& strPath)
{
    std::unique_ptr<DIR, int (*)(DIR*)> pDir(::opendir(strPath.c_str()), ::closedir);
    if (!pDir)
        return false;
    while (const dirent* pEntry = ::readdir(pDir.get())) {
        const std::string_view name = pEntry->d_name;
        if (name != "." && name != "..")
            return false;
    }
    return true;
}

bool PrepareOutputFolder(const std::string& strOutDir, std::string* pstrError)
{
    if (::mkdir(strOutDir.c_str(), 0777) == 0)
        return true;
    if (errno != EEXIST) {
        *pstrError = SystemError(strOutDir, errno);
        return false;
    }
    struct stat info {};
    if (::lstat(strOutDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        *pstrError = strOutDir + ": exists and is not a folder";
        return false;
    }
    if (!IsEmptyDirectory(strOutDir)) {
        *pstrError = strOutDir + ": the folder is not empty (the export never overwrites files)";
        return false;
    }
    return true;
}

// One output file: created exclusively, written in large pieces, every write checked.
class CDxlOutputFile {
public:
    bool Create(const std::string& strPath, std::string* pstrError)
    {
        m_strPath = strPath;
        const int nFd = ::open(strPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (nFd < 0 || !(m_pFile = std::unique_ptr<FILE, CFileCloser>(::fdopen(nFd, "w")))) {
            *pstrError = SystemError(strPath, errno);
            if (nFd >= 0)
                ::close(nFd);
            return false;
        }
        return true;
    }

    std::string& Buffer() { return m_strBuffer; }

    bool FlushIfFull(std::string* pstrError)
    {
        return m_strBuffer.size() < kWriteChunkBytes || Flush(pstrError);
    }

    bool Flush(std::string* pstrError)
    {
        if (!m_strBuffer.empty() && std::fwrite(m_strBuffer.data(), 1, m_strBuffer.size(), m_pFile.get()) != m_strBuffer.size()) {
            *pstrError = SystemError(m_strPath, errno);
            return false;
        }
        m_strBuffer.clear();
        return true;
    }

    bool Close(std::string* pstrError)
    {
        if (!Flush(pstrError))
            return false;
        FILE* pFile = m_pFile.release();
        if (std::fclose(pFile) != 0) {
            *pstrError = SystemError(m_strPath, errno);
            return false;
        }
        return true;
    }

private:
    std::string m_strPath;
    std::unique_ptr<FILE, CFileCloser> m_pFile;
    std::string m_strBuffer;
};

class CDxlExportRun {
public:
    CDxlExportRun(CNotesStoreReader& reader, const std::string& strOutDir, CDxlExportReport& report,
                  std::string& strError)
        : m_readerStore(reader), m_strOutDir(strOutDir), m_reportExport(report), m_strError(strError)
    {
    }

    bool WriteFile(const std::string& strFileName, const std::string& strFolderName,
                   const std::vector<std::string>& vecUnids)
    {
        CDxlOutputFile file;
        if (!file.Create(m_strOutDir + "/" + strFileName, &m_strError))
            return false;
        file.Buffer() += kFileStart;
        int64_t nWritten = 0;
        for (const std::string& strUnid : vecUnids) {
            if (m_readerStore.ReadDocument(strUnid, true, &m_docCurrent) != LNNOERROR)
                return ReadFailure();
            std::string strRefusal;
            if (!AppendDxlDocument(m_docCurrent, strFolderName, file.Buffer(), &strRefusal)) {
                m_reportExport.Refused.push_back(strRefusal);
                continue;
            }
            ++nWritten;
            if (!file.FlushIfFull(&m_strError))
                return false;
        }
        file.Buffer() += kFileEnd;
        if (!file.Close(&m_strError))
            return false;
        m_reportExport.Files.push_back({strFileName, strFolderName, nWritten});
        m_reportExport.DocumentsWritten += nWritten;
        return true;
    }

    bool ReadFailure()
    {
        m_strError = m_readerStore.GetLastErrorText();
        return false;
    }

private:
    CNotesStoreReader& m_readerStore;
    const std::string& m_strOutDir;
    CDxlExportReport& m_reportExport;
    std::string& m_strError;
    CStoredDocument m_docCurrent;  // reused, so its buffers are too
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

bool WriteIndex(const std::string& strOutDir, const CDxlExportReport& report, std::string* pstrError)
{
    CDxlOutputFile file;
    if (!file.Create(strOutDir + "/" + std::string(kDxlIndexFileName), pstrError))
        return false;
    file.Buffer() = FormatDxlIndex(report.Files);
    return file.Close(pstrError);
}

} // namespace

bool ExportDxl(CNotesStoreReader& reader, const std::string& strOutDir, CDxlExportReport* pReport,
               std::string* pstrError)
{
    std::string strError;
    CDxlExportReport report;
    const auto fail = [&](std::string strWhy) {
        *pstrError = std::move(strWhy);
        *pReport = std::move(report);
        return false;
    };
    std::vector<CStoredFolder> vecFolders;
    std::vector<CUnidKey> vecUnfiled;
    {
        std::vector<std::string> vecAllUnids;
        if (reader.ListFolders(&vecFolders) != LNNOERROR || reader.ListDocuments(&vecAllUnids) != LNNOERROR)
            return fail(reader.GetLastErrorText());
        vecUnfiled.resize(vecAllUnids.size());
        for (size_t i = 0; i < vecAllUnids.size(); ++i)
            if (!MakeUnidKey(vecAllUnids[i], &vecUnfiled[i]))
                return fail("the database holds a document id of an unknown form: " + vecAllUnids[i]);
    }
    if (!PrepareOutputFolder(strOutDir, &strError))
        return fail(strError);

    CDxlExportRun run(reader, strOutDir, report, strError);
    CDxlFileNamer namer;
    std::vector<CUnidKey> vecFiled;
    for (const CStoredFolder& folder : vecFolders) {
        const std::string& strFolderName = folder.Name.GetBytes();
        std::vector<std::string> vecUnids;
        if (reader.ListFolderDocuments(strFolderName, &vecUnids) != LNNOERROR)
            return fail(reader.GetLastErrorText());
        if (!run.WriteFile(namer.MakeFileName(strFolderName), strFolderName, vecUnids))
            return fail(strError);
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
    if (!run.WriteFile(std::string(kDxlNoFolderFileName), "", vecUnfiledUnids))
        return fail(strError);
    if (!WriteIndex(strOutDir, report, &strError))
        return fail(strError);
    *pReport = std::move(report);
    return true;
}
