// `dxl`: converted trees exported as DXL files that validate against the Domino DTD,
// with the index, the folder of every document, and the documents that cannot be
// exported named while the rest are written.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../notes/dxl/dxl_parsed.h"
#include "cli/convert_command.h"
#include "cli/dxl_command.h"
#include "mail/mail_parts.h"
#include "mime/mime_message.h"
#include "lnapi_test_support.h"
#include "writer_test_support.h"

namespace {

std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CCommandResult {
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
    if (::stat(strDtd.c_str(), &info) != 0 || std::system("xmllint --version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the Domino DTD (" << strDtd << ") or xmllint is missing";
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
        EXPECT_TRUE(strXml.starts_with("<?xml version='1.0' encoding='utf-8'?>\n<database "
                                       "xmlns='http://www.lotus.com/dxl' version='9.0' maintenanceversion='1.0'>"));
        EXPECT_EQ(strXml.find("<!DOCTYPE"), std::string::npos);
        const CXmlDocPtr pDoc = ParseXml(strXml);
        ASSERT_TRUE(pDoc) << strFile;
        const std::vector<xmlNode*> documents = FindElements(xmlDocGetRootElement(pDoc.get()), "document");
        EXPECT_EQ(static_cast<int>(documents.size()), entry.first) << strFile;
        nDocuments += entry.first;
        for (xmlNode* pDocument : documents) {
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
            EXPECT_EQ(vecRefs, vecFileNames) << strFile;
            if (!FindElements(pDocument, "mime").empty()) {
                EXPECT_TRUE(bHtml && !FindItemElement(pDocument, "Body") && vecFileNames.empty()) << strFile;
            }
        }
    }
    EXPECT_EQ(nDocuments, 9);  // 7 of the fixture tree, 2 hostile ones
    EXPECT_TRUE(mapIndex.contains("no-folder.dxl"));
    EXPECT_TRUE(mapIndex.contains("tree-conversion-Inbox.dxl"));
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
    EXPECT_EQ(outer[0]->GetFieldParameter("Content-Type", "type"), "text/html");
    const auto& related = outer[0]->GetChildren();
    ASSERT_EQ(related.size(), 2u);
    EXPECT_EQ(GetPartBareMediaType(*related[0]), "text/html");
    EXPECT_NE(std::string(related[0]->GetContentView()).find("src=\"cid:logo.1@example.org\""), std::string::npos);
    EXPECT_EQ(GetPartBareMediaType(*related[1]), "image/png");
    EXPECT_STREQ(related[1]->GetFieldValue("Content-ID"), "<logo.1@example.org>");
    EXPECT_EQ(std::string(related[1]->GetContentView()), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(GetPartBareMediaType(*outer[1]), "application/pdf");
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
    LNNotesSession session;
    ASSERT_EQ(session.Initialize(), LNNOERROR);
    LNDatabase database;
    ASSERT_EQ(session.GetDatabase(strDatabase, &database), LNNOERROR);
    ASSERT_EQ(database.Open(), LNNOERROR) << database.GetLastErrorText();
    LNViewFolder folder;
    ASSERT_EQ(database.GetViewFolder(strFolder, &folder), LNNOERROR);
    LNDocument document;
    ASSERT_EQ(database.CreateDocument(&document), LNNOERROR);
    std::ofstream(strScratchFile, std::ios::binary) << "binary";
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
    CScratchDir scratch;
    const CCommandResult converted =
        RunCommand(RunConvertCommand, {std::string(ORVANE_TEST_DATA_DIR) + "/dxl-refused", "--new", scratch.Path()});
    ASSERT_EQ(converted.nExit, 0) << converted.strErr;
    const std::string strDatabase = FindNewDatabase(scratch.Path());
    AddDocumentWithAttachmentName(strDatabase, "dxl-refused", "bad\x01name.bin", scratch.Join("attachment.bin"));
    const std::string strOutDir = scratch.Join("dxl");
    const CCommandResult result = RunCommand(RunDxlCommand, {strDatabase, strOutDir});
    EXPECT_EQ(result.nExit, 0) << result.strErr;
    EXPECT_EQ(ReadIndex(strOutDir).at("dxl-refused.dxl").first, 2);
    EXPECT_NE(ReadFile(strOutDir + "/dxl-refused.dxl").find("name='bad\xE2\x90\x81name.bin'"), std::string::npos);
}

TEST(DxlCommand, RefusesBadUsageAndAFolderThatIsNotEmpty)
{
    EXPECT_EQ(RunCommand(RunDxlCommand, {"only-one"}).nExit, 2);
    EXPECT_EQ(RunCommand(RunDxlCommand, {"a.nsf", "--out"}).nExit, 2);

    CScratchDir scratch;
    ASSERT_EQ(RunCommand(RunConvertCommand, {ConversionTreePath(), "--new", scratch.Path()}).nExit, 0);
    const std::string strOutDir = scratch.Join("dxl");
    ASSERT_EQ(::mkdir(strOutDir.c_str(), 0700), 0);
    std::ofstream(strOutDir + "/index.txt") << "mine";
    const CCommandResult result = RunCommand(RunDxlCommand, {FindNewDatabase(scratch.Path()), strOutDir});
    EXPECT_EQ(result.nExit, 1);
    EXPECT_NE(result.strErr.find("not empty"), std::string::npos) << result.strErr;
    EXPECT_EQ(ReadFile(strOutDir + "/index.txt"), "mine");

    const CCommandResult missing = RunCommand(RunDxlCommand, {scratch.Join("none.nsf"), scratch.Join("out")});
    EXPECT_EQ(missing.nExit, 1);
    EXPECT_FALSE(std::filesystem::exists(scratch.Join("out")));
}

} // namespace
