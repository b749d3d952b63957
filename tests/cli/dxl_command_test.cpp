// `dxl`: converted trees exported as DXL files that validate against the Domino DTD,
// with the index, the folder of every document, and the documents that cannot be
// exported named while the rest are written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../notes/dxl/dxl_parsed.h"
#include "cli/convert_command.h"
#include "cli/dxl_command.h"
#include "mail/mail_parts.h"
#include "mime/mime_message.h"
#include "notes/lnapi/notes_store_reader.h"
#include "platform/ascii_case.h"
#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace {

// Binary mode keeps every byte, CR included; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CCommandResult {
    // Stays -1 until a command has run and returned its exit code.
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};

template <typename Run>
CCommandResult RunCommand(Run run, std::vector<std::string> args)
{
    std::ostringstream out;
    std::ostringstream err;
    CCommandResult result;
    result.nExit = run(args, out, err);
    result.strOut = out.str();
    result.strErr = err.str();
    return result;
}

// Converts the fixture tree and then the hostile one into one new database.
std::string ConvertFixtures(const CScratchDir& scratch, bool bHtml)
{
    // The first run creates a database under the scratch folder; FindNewDatabase locates it so the
    // second run can add the dxl-hostile tree with --existing. --html goes to both runs so all
    // documents share one body mode, and EXPECT rather than ASSERT lets the path still be returned
    // for the caller to check.
    std::vector<std::string> args = {ConversionTreePath(), "--new", scratch.Path()};
    if (bHtml)
        args.push_back("--html");
    const CCommandResult first = RunCommand(RunConvertCommand, args);
    EXPECT_EQ(first.nExit, 0) << first.strErr;
    const std::string strDatabase = FindNewDatabase(scratch.Path());
    args = {std::string(ORVANE_TEST_DATA_DIR) + "/dxl-hostile", "--existing", strDatabase};
    if (bHtml)
        args.push_back("--html");
    const CCommandResult second = RunCommand(RunConvertCommand, args);
    EXPECT_EQ(second.nExit, 0) << second.strErr;
    return strDatabase;
}

// index.txt as file name -> (count, folder)
std::map<std::string, std::pair<int, std::string>> ReadIndex(const std::string& strOutDir)
{
    std::map<std::string, std::pair<int, std::string>> mapIndex;
    std::istringstream lines(ReadFile(strOutDir + "/index.txt"));
    std::string strLine;
    std::getline(lines, strLine);  // heading
    // Each line after the heading is file name, tab, count, tab, folder, the folder being
    // everything after the second tab: "dxl-hostile-Hostile.dxl\t2\tdxl-hostile\\Hostile" maps
    // that file name to {2, "dxl-hostile\\Hostile"}. A count that is not a number makes std::stoi
    // throw; a repeated file name keeps its last line.
    while (std::getline(lines, strLine)) {
        const size_t nTab1 = strLine.find('\t');
        const size_t nTab2 = strLine.find('\t', nTab1 + 1);
        mapIndex[strLine.substr(0, nTab1)] = {std::stoi(strLine.substr(nTab1 + 1, nTab2 - nTab1 - 1)),
                                              strLine.substr(nTab2 + 1)};
    }
    return mapIndex;
}

// Validates the files with xmllint against the Domino DTD; skips the test when either is missing.
void ExpectValidAgainstDtd(const std::vector<std::string>& vecFiles)
{
    const std::string strDtd = std::string(ORVANE_DXL_DIR) + "/domino_9_0_1.dtd";
    struct stat info {};
    // The DTD is looked for with stat and xmllint by running its --version; GTEST_SKIP here marks
    // the test skipped but returns from this helper only, which is why every caller calls it last.
    if (::stat(strDtd.c_str(), &info) != 0 || std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the Domino DTD (" << strDtd << ") or xmllint is missing";
    // One xmllint run checks all files; paths are single-quoted for the shell, --nonet stops any
    // network fetch, --noout prints only problems, and a zero exit means every file is valid.
    std::string strCommand = "xmllint --noout --nonet --dtdvalid '" + strDtd + "'";
    for (const std::string& strFile : vecFiles)
        strCommand += " '" + strFile + "'";
    EXPECT_EQ(std::system((strCommand + " 2>&1").c_str()), 0) << strCommand;
}

class DxlExport : public ::testing::TestWithParam<bool> {};

TEST_P(DxlExport, EveryFileValidatesAndCarriesEveryDocumentWithItsFolder)
{
    const bool bHtml = GetParam();
    CScratchDir scratch;
    const std::string strDatabase = ConvertFixtures(scratch, bHtml);
    ASSERT_FALSE(strDatabase.empty());
    const std::string strOutDir = scratch.Join("dxl");
    const CCommandResult result = RunCommand(RunDxlCommand, {strDatabase, strOutDir});
    ASSERT_EQ(result.nExit, 0) << result.strErr;

    const auto mapIndex = ReadIndex(strOutDir);
    int nDocuments = 0;
    std::vector<std::string> vecFiles;
    for (const auto& [strFile, entry] : mapIndex) {
        vecFiles.push_back(strOutDir + "/" + strFile);
        const std::string strXml = ReadFile(vecFiles.back());
        // Every file must start with this exact XML declaration and database element and carry no
        // DOCTYPE, since validation supplies the DTD through --dtdvalid.
        EXPECT_TRUE(strXml.starts_with("<?xml version='1.0' encoding='utf-8'?>\n<database "
                                       "xmlns='http://www.lotus.com/dxl' version='9.0' maintenanceversion='1.0'>"));
        EXPECT_EQ(strXml.find("<!DOCTYPE"), std::string::npos);
        const CXmlDocPtr pDoc = ParseXml(strXml);
        ASSERT_TRUE(pDoc) << strFile;
        const std::vector<xmlNode*> documents = FindElements(xmlDocGetRootElement(pDoc.get()), "document");
        // The count column of the index must equal the document elements actually in the file; the
        // counts summed over all files are checked after the loop.
        EXPECT_EQ(static_cast<int>(documents.size()), entry.first) << strFile;
        nDocuments += entry.first;
        for (xmlNode* pDocument : documents) {
            // Each exported document carries a $OrvaneFolder item whose text must equal the folder
            // column of its file's index line.
            xmlNode* pFolderItem = FindItemElement(pDocument, "$OrvaneFolder");
            ASSERT_TRUE(pFolderItem);
            EXPECT_EQ(ReadDxlText(pFolderItem), entry.second) << strFile;
            // every reference names a $FILE of its document
            std::vector<std::string> vecFileNames;
            for (xmlNode* pFile : FindElements(pDocument, "file"))
                vecFileNames.push_back(GetAttribute(pFile, "name"));
            std::vector<std::string> vecRefs;
            for (xmlNode* pRef : FindElements(pDocument, "attachmentref"))
                vecRefs.push_back(GetAttribute(pRef, "name"));
            // Comparing the lists in order requires one attachmentref per file element, with the
            // same names in the same order.
            EXPECT_EQ(vecRefs, vecFileNames) << strFile;
            if (!FindElements(pDocument, "mime").empty()) {
                // A mime element is accepted only in HTML mode, and then the document has no Body
                // item and no file element, its attachments travelling inside the MIME stream.
                EXPECT_TRUE(bHtml && !FindItemElement(pDocument, "Body") && vecFileNames.empty()) << strFile;
            }
        }
    }
    EXPECT_EQ(nDocuments, 9);  // 7 of the fixture tree, 2 hostile ones
    EXPECT_TRUE(mapIndex.contains("no-folder.dxl"));
    EXPECT_TRUE(mapIndex.contains("tree-conversion-Inbox.dxl"));
    // The folder column keeps the backslash of the nested folder path, while the file name joins
    // the same parts with a hyphen.
    EXPECT_EQ(mapIndex.at("dxl-hostile-Hostile.dxl"), std::make_pair(2, std::string("dxl-hostile\\Hostile")));

    ExpectValidAgainstDtd(vecFiles);
}

INSTANTIATE_TEST_SUITE_P(BodyModes, DxlExport, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("html") : std::string("text"); });

// An HTML body showing a picture by its Content-ID: the database keeps the picture's
// media type and Content-ID, and the export puts the picture beside the HTML in a
// multipart/related inside the multipart/mixed that carries the real attachment.
TEST(DxlCommand, InlinePictureGoesWithTheHtmlInAMultipartRelated)
{
    CScratchDir scratch;
    // One HTML message from dxl-inline goes into a new database, which is read back through
    // CNotesStoreReader before any export.
    const CCommandResult converted = RunCommand(
        RunConvertCommand, {std::string(ORVANE_TEST_DATA_DIR) + "/dxl-inline", "--new", scratch.Path(), "--html"});
    ASSERT_EQ(converted.nExit, 0) << converted.strErr;
    const std::string strDatabase = FindNewDatabase(scratch.Path());

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(strDatabase), LNNOERROR) << reader.GetLastErrorText();
    std::vector<std::string> vecUnids;
    ASSERT_EQ(reader.ListDocuments(&vecUnids), LNNOERROR);
    ASSERT_EQ(vecUnids.size(), 1u);
    CStoredDocument stored;
    ASSERT_EQ(reader.ReadDocument(vecUnids[0], false, &stored), LNNOERROR);
    // The stored order puts the inline picture first with its Content-ID and the PDF second with
    // an empty one.
    ASSERT_EQ(stored.Attachments.size(), 2u);
    EXPECT_EQ(stored.Attachments[0].GetMediaType(), "image/png");
    EXPECT_EQ(stored.Attachments[0].GetContentId(), "logo.1@example.org");
    EXPECT_EQ(stored.Attachments[1].GetMediaType(), "application/pdf");
    EXPECT_EQ(stored.Attachments[1].GetContentId(), "");
    reader.Close();

    const std::string strOutDir = scratch.Join("dxl");
    const CCommandResult result = RunCommand(RunDxlCommand, {strDatabase, strOutDir});
    ASSERT_EQ(result.nExit, 0) << result.strErr;
    const std::string strFile = strOutDir + "/dxl-inline-Inbox.dxl";
    const CXmlDocPtr pDoc = ParseXml(ReadFile(strFile));
    ASSERT_TRUE(pDoc);
    const std::vector<xmlNode*> mime = FindElements(xmlDocGetRootElement(pDoc.get()), "mime");
    ASSERT_EQ(mime.size(), 1u);
    // The mime element's text becomes a stream by putting a CR before every LF, the same step
    // ReadMimeStream performs for the corpus test.
    std::string strStream;
    for (const char c : ReadDxlText(mime[0])) {
        if (c == '\n')
            strStream += '\r';  // a MIME reader takes the canonical CR LF
        strStream += c;
    }
    CMimeMessage message;
    ASSERT_GT(message.Load(strStream.data(), static_cast<int64_t>(strStream.size())), 0);
    EXPECT_EQ(GetPartBareMediaType(message), "multipart/mixed");
    const auto& outer = message.GetChildren();
    ASSERT_EQ(outer.size(), 2u);
    EXPECT_EQ(GetPartBareMediaType(*outer[0]), "multipart/related");
    // The related part's type parameter names its root part's media type, text/html.
    EXPECT_EQ(outer[0]->GetFieldParameter("Content-Type", "type"), "text/html");
    const auto& related = outer[0]->GetChildren();
    ASSERT_EQ(related.size(), 2u);
    EXPECT_EQ(GetPartBareMediaType(*related[0]), "text/html");
    // The HTML points at the picture as cid: plus the bare ID, while the picture's Content-ID
    // header wraps the same ID in angle brackets.
    EXPECT_NE(std::string(related[0]->GetContentView()).find("src=\"cid:logo.1@example.org\""), std::string::npos);
    EXPECT_EQ(GetPartBareMediaType(*related[1]), "image/png");
    EXPECT_STREQ(related[1]->GetFieldValue("Content-ID"), "<logo.1@example.org>");
    EXPECT_EQ(std::string(related[1]->GetContentView()), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(GetPartBareMediaType(*outer[1]), "application/pdf");
    // A part without a Content-ID header gives nullptr from GetFieldValue, so the PDF must carry
    // none.
    EXPECT_EQ(outer[1]->GetFieldValue("Content-ID"), nullptr);
    EXPECT_EQ(std::string(outer[1]->GetContentView()), "%PDF-1.4\n");
    ExpectValidAgainstDtd({strFile});
}

// The converter makes every attachment name safe, but a database written by another
// tool (or an older version) may hold a name XML cannot carry: such a document is
// planted through the store itself.
void AddDocumentWithAttachmentName(const std::string& strDatabase, const std::string& strFolder,
                                   const std::string& strAttachmentName, const std::string& strScratchFile)
{
    // Opens a session and the database, looks up the named folder and creates a Memo document; an
    // ASSERT failure here returns only from this helper.
    LNNotesSession session;
    ASSERT_EQ(session.Initialize(), LNNOERROR);
    LNDatabase database;
    ASSERT_EQ(session.GetDatabase(strDatabase, &database), LNNOERROR);
    ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
    LNViewFolder folder;
    ASSERT_EQ(database.GetViewFolder(strFolder, &folder), LNNOERROR);
    LNDocument document;
    ASSERT_EQ(database.CreateDocument(&document), LNNOERROR);
    // The temporary stream is flushed and closed at the end of this statement, before
    // CreateAttachment reads the file.
    std::ofstream(strScratchFile, std::ios::binary) << "binary";
    // The LN calls in this block report errors by throwing an LNSTATUS, which the catch turns into
    // a test failure carrying its message text.
    try {
        LNText form;
        form << LNString("Memo");
        document.CreateItem("Form", form);
        document.CreateAttachment(strScratchFile, strAttachmentName, 0);
        document.Save();
        folder.FolderAddDocument(document);
    } catch (LNSTATUS nStatus) {
        FAIL() << "planting the document failed: " << LNGetErrorMessageText(nStatus);
    }
    ASSERT_EQ(database.Close(), LNNOERROR);
}

// an older converter stored such names; the export repairs them and keeps the document
TEST(DxlCommand, RepairsAnAttachmentNameXmlCannotCarry)
{
    // A database converted from dxl-refused gets one more document planted in that folder, whose
    // attachment name holds the control byte \x01 that XML 1.0 cannot carry.
    CScratchDir scratch;
    const CCommandResult converted =
        RunCommand(RunConvertCommand, {std::string(ORVANE_TEST_DATA_DIR) + "/dxl-refused", "--new", scratch.Path()});
    ASSERT_EQ(converted.nExit, 0) << converted.strErr;
    const std::string strDatabase = FindNewDatabase(scratch.Path());
    AddDocumentWithAttachmentName(strDatabase, "dxl-refused", "bad\x01name.bin", scratch.Join("attachment.bin"));
    const std::string strOutDir = scratch.Join("dxl");
    const CCommandResult result = RunCommand(RunDxlCommand, {strDatabase, strOutDir});
    // The export must still succeed, list the planted document among the folder's 2, and write the
    // name with the control byte replaced by the UTF-8 sequence in the expected attribute.
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(ReadIndex(strOutDir).at("dxl-refused.dxl").first, 2);
    EXPECT_NE(ReadFile(strOutDir + "/dxl-refused.dxl").find("name='bad\xE2\x90\x81name.bin'"), std::string::npos);
}

// What one real import must not meet, checked over real messages nobody here wrote.

size_t CountReplacementChars(std::string_view text)
{
    // Counts the UTF-8 form of U+FFFD, the bytes EF BF BD; each search resumes 3 bytes after a
    // match, so matches never overlap.
    size_t nCount = 0;
    for (size_t nPos = text.find("\xEF\xBF\xBD"); nPos != std::string_view::npos;
         nPos = text.find("\xEF\xBF\xBD", nPos + 3))
        ++nCount;
    return nCount;
}

// U+FFFD in the stored document: the export may carry these, never add any.
size_t CountStoredReplacementChars(const CStoredDocument& document)
{
    // Sums matches over every item's raw bytes, every text value of every item and every
    // attachment name, giving the figure the export's count is held against.
    size_t nCount = 0;
    for (const LNItem& item : document.Items) {
        nCount += CountReplacementChars(item.GetRawBytes());
        for (const LNString& value : item.GetText().GetValues())
            nCount += CountReplacementChars(value.GetBytes());
    }
    for (const LNAttachment& attachment : document.Attachments)
        nCount += CountReplacementChars(attachment.GetAttachmentName().GetBytes());
    return nCount;
}

// The MIME stream of a <mime> element, with the canonical CR LF a MIME reader takes.
std::string ReadMimeStream(const xmlNode* pMime)
{
    // Puts a CR before each LF, e.g. "a\nb" becomes "a\r\nb".
    std::string strStream;
    for (const char c : ReadDxlText(pMime)) {
        if (c == '\n')
            strStream += '\r';
        strStream += c;
    }
    return strStream;
}

// Every picture an HTML part shows by "cid:" that the stream carries must stand beside
// that HTML in a multipart/related; returns the Content-IDs that do not. Adds the U+FFFD
// of the HTML to *pnReplacements.
void CheckHtmlParts(const CMimeBody& part, const CMimeBody* pParent, std::vector<std::string>* pvecStray,
                    size_t* pnReplacements, const std::map<std::string, const CMimeBody*>& mapById)
{
    // Children are visited first, each with this part as its parent, so every text/html part
    // anywhere in the tree is checked against its direct container.
    for (const auto& pChild : part.GetChildren())
        CheckHtmlParts(*pChild, &part, pvecStray, pnReplacements, mapById);
    if (GetPartBareMediaType(part) != "text/html")
        return;
    const std::string_view html = part.GetContentView();
    *pnReplacements += CountReplacementChars(html);
    for (size_t nPos = html.find("cid:"); nPos != std::string_view::npos; nPos = html.find("cid:", nPos + 4)) {
        const size_t nEnd = html.find_first_of("\"' >)", nPos + 4);
        const std::string strId = ToLowerAscii(html.substr(nPos + 4, nEnd - nPos - 4));
        const auto it = mapById.find(strId);
        if (it == mapById.end())
            continue;  // the message itself lacks the picture
        // Beside means the direct parent is a multipart/related and one of its children is the
        // very part that carries the Content-ID.
        const bool bBeside = pParent && GetPartBareMediaType(*pParent) == "multipart/related"
            && std::any_of(pParent->GetChildren().begin(), pParent->GetChildren().end(),
                           [&](const auto& pSibling) { return pSibling.get() == it->second; });
        if (!bBeside)
            pvecStray->push_back(strId);
    }
}

void CollectContentIds(const CMimeBody& part, std::map<std::string, const CMimeBody*>* pmapById)
{
    // One pair of angle brackets is stripped when the value is wrapped in them and longer than two
    // characters, so <a@b> becomes a@b while <> stays as is; keys are lowercased, and a Content-ID
    // repeated in the tree keeps the part met last in this parent-first walk.
    if (const char* pszId = part.GetFieldValue("Content-ID")) {
        std::string strId = pszId;
        if (strId.size() > 2 && strId.front() == '<' && strId.back() == '>')
            strId = strId.substr(1, strId.size() - 2);
        (*pmapById)[ToLowerAscii(strId)] = &part;
    }
    for (const auto& pChild : part.GetChildren())
        CollectContentIds(*pChild, pmapById);
}

class DxlRealMessages : public ::testing::TestWithParam<bool> {};

TEST_P(DxlRealMessages, ExportWholeValidAndWithinNotesLimits)
{
    // Converts the whole corpus in the chosen body mode, exports it, then checks every exported
    // document against the summary size limits, its MIME structure and its stored counterpart.
    std::error_code ec;
    if (!std::filesystem::is_directory(ORVANE_CORPUS_DIR, ec))
        GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS_DIR;
    CScratchDir scratch;
    std::vector<std::string> args = {ORVANE_CORPUS_DIR, "--new", scratch.Path()};
    if (GetParam())
        args.push_back("--html");
    const CCommandResult converted = RunCommand(RunConvertCommand, args);
    // Exit code 2 is what bad usage returns, as the last test shows; any other code is accepted,
    // so a conversion ending with 1 still has its database exported and checked.
    ASSERT_NE(converted.nExit, 2) << converted.strErr;
    const std::string strDatabase = FindNewDatabase(scratch.Path());
    const std::string strOutDir = scratch.Join("dxl");
    const CCommandResult result = RunCommand(RunDxlCommand, {strDatabase, strOutDir});
    ASSERT_EQ(result.nExit, 0) << result.strErr;

    CNotesStoreReader reader;
    ASSERT_EQ(reader.Open(strDatabase), LNNOERROR) << reader.GetLastErrorText();
    std::vector<std::string> vecStored;
    ASSERT_EQ(reader.ListDocuments(&vecStored), LNNOERROR);
    std::set<std::string> setExported;
    std::vector<std::string> vecFiles;
    for (const auto& [strFile, entry] : ReadIndex(strOutDir)) {
        vecFiles.push_back(strOutDir + "/" + strFile);
        const CXmlDocPtr pDoc = ParseXml(ReadFile(vecFiles.back()));
        ASSERT_TRUE(pDoc) << strFile;
        for (xmlNode* pDocument : FindElements(xmlDocGetRootElement(pDoc.get()), "document")) {
            const std::string strUnid = GetAttribute(FindElements(pDocument, "noteinfo").at(0), "unid");
            setExported.insert(strUnid);
            size_t nSummaryBytes = 0;
            size_t nReplacements = 0;
            // Only direct item children of the document are measured; every item's text is scanned
            // for U+FFFD, but only items marked summary='true' count toward the limits.
            for (xmlNode* pItem = pDocument->children; pItem; pItem = pItem->next) {
                if (pItem->type != XML_ELEMENT_NODE || std::string_view(reinterpret_cast<const char*>(pItem->name)) != "item"
                    || !FindElements(pItem, "object").empty())
                    continue;  // an attachment's data is no summary data
                const std::string strText = ReadDxlText(pItem);
                nReplacements += CountReplacementChars(strText);
                if (GetAttribute(pItem, "summary") != "true")
                    continue;
                // Each summary item is estimated as its text bytes plus 2 per text value, at least
                // one: three values totalling 100 bytes count 106. One item may reach 30 KiB and
                // all summary items of a document 60 KiB.
                const size_t nValues = std::max<size_t>(FindElements(pItem, "text").size(), 1);
                const size_t nBytes = strText.size() + 2 * nValues;
                EXPECT_LE(nBytes, 30u * 1024) << strUnid << " " << GetAttribute(pItem, "name");
                nSummaryBytes += nBytes;
            }
            EXPECT_LE(nSummaryBytes, 60u * 1024) << strUnid;
            for (xmlNode* pMime : FindElements(pDocument, "mime")) {
                const std::string strStream = ReadMimeStream(pMime);
                CMimeMessage message;
                ASSERT_GT(message.Load(strStream.data(), static_cast<int64_t>(strStream.size())), 0) << strUnid;
                std::map<std::string, const CMimeBody*> mapById;
                CollectContentIds(message, &mapById);
                std::vector<std::string> vecStray;
                CheckHtmlParts(message, nullptr, &vecStray, &nReplacements, mapById);
                // gtest streams the message only when the check fails, so front() is read only
                // when vecStray has an entry.
                EXPECT_TRUE(vecStray.empty()) << strUnid << ": cid:" << vecStray.front();
            }
            CStoredDocument stored;
            ASSERT_EQ(reader.ReadDocument(strUnid, false, &stored), LNNOERROR) << strUnid;
            // Replacement characters found in the export, in item text and in HTML parts, must not
            // outnumber those already in the stored document.
            EXPECT_LE(nReplacements, CountStoredReplacementChars(stored)) << strUnid;
        }
    }
    // The UNIDs found across all files must equal the stored documents, so no stored document is
    // left out of the export.
    EXPECT_EQ(setExported, std::set<std::string>(vecStored.begin(), vecStored.end()));
    ExpectValidAgainstDtd(vecFiles);
}

INSTANTIATE_TEST_SUITE_P(BodyModes, DxlRealMessages, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("html") : std::string("text"); });

TEST(DxlCommand, RefusesBadUsageAndAFolderThatIsNotEmpty)
{
    // One argument alone, or --out without a value, is bad usage and returns 2.
    EXPECT_EQ(RunCommand(RunDxlCommand, {"only-one"}).nExit, 2);
    EXPECT_EQ(RunCommand(RunDxlCommand, {"a.nsf", "--out"}).nExit, 2);

    CScratchDir scratch;
    ASSERT_EQ(RunCommand(RunConvertCommand, {ConversionTreePath(), "--new", scratch.Path()}).nExit, 0);
    const std::string strOutDir = scratch.Join("dxl");
    // An output folder that already holds a file makes the export fail with 1 and a "not empty"
    // message, and that file keeps its contents.
    ASSERT_EQ(::mkdir(strOutDir.c_str(), 0700), 0);
    std::ofstream(strOutDir + "/index.txt") << "mine";
    const CCommandResult result = RunCommand(RunDxlCommand, {FindNewDatabase(scratch.Path()), strOutDir});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("not empty"), std::string::npos) << result.strErr;
    EXPECT_EQ(ReadFile(strOutDir + "/index.txt"), "mine");

    // A database that does not exist also returns 1, and the output folder is never created.
    const CCommandResult missing = RunCommand(RunDxlCommand, {scratch.Join("none.nsf"), scratch.Join("out")});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.Join("out")));
}

} // namespace
