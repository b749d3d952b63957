// One document as DXL, read back by libxml2: items in order, the text Body as
// paragraphs, attachments as $FILE items whose bytes decode to the stored ones and that
// the Body refers to, an HTML Body as a MIME stream, and refusals that name the document.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "dxl_parsed.h"
#include "mime/mime_message.h"
#include "notes/dxl/dxl_document.h"

namespace {

// Thirty-two hexadecimal digits, the only form the exporter accepts for an id; each exported
// document's noteinfo unid attribute is compared against it, and the refusal rows break it while
// keeping its length.
constexpr const char* kUnid = "0123456789ABCDEF0123456789ABCDEF";

// Builds a CStoredDocument in call order. Items and attachments draw from one shared position
// counter, so a chain such as Text, Attachment, Text yields positions 1, 2, 3. The exporter places
// $FILE items by those positions, and the item-order test depends on that.
class CDocumentBuilder {
public:
    // Created and Modified are fixed so that every attachment's created and modified stamps are
    // the same in every run. SetDate takes month, day and year in that order, as the expected
    // stamps confirm.
    CDocumentBuilder()
    {
        m_document.Unid = kUnid;
        EXPECT_EQ(m_document.Created.SetDate(3, 4, 2015), LNNOERROR);
        EXPECT_EQ(m_document.Created.SetTime(7, 0, 0, 0), LNNOERROR);
        EXPECT_EQ(m_document.Created.SetUtcOffset(0), LNNOERROR);
        // Modified is a copy of Created, so the two timestamps of each attachment carry the same
        // value.
        m_document.Modified = m_document.Created;
    }

    // Each value is moved into the LNText as one entry, in order, so {"one", "two"} becomes a
    // two-entry list. Every item asks for the summary flag, and the exporter may still write it
    // without one.
    CDocumentBuilder& Text(const char* pszName, std::vector<std::string> values)
    {
        LNText text;
        for (std::string& value : values)
            text << LNString(std::move(value));
        return Add(LNItem::MakeText(pszName, text, LNITEMFLAGS_SUMMARY));
    }
    CDocumentBuilder& Date(const char* pszName, const LNDatetime& value)
    {
        LNDatetimes dates;
        EXPECT_EQ(dates.SetValue(value), LNNOERROR);
        return Add(LNItem::MakeDatetimes(pszName, dates, LNITEMFLAGS_SUMMARY));
    }
    // Stores the bytes unchanged under the given type. The HTML tests pass type 21 and call this
    // several times with the name Body, and the exporter joins those pieces in position order.
    CDocumentBuilder& Raw(const char* pszName, LNITEMTYPE nType, std::string bytes)
    {
        return Add(LNItem::MakeRaw(pszName, nType, std::move(bytes), 8));
    }
    // The media type and content id default to empty. The inline-picture rows fill them, and an
    // empty content id never ties the picture to the HTML.
    CDocumentBuilder& Attachment(std::string strName, std::string bytes, std::string strMediaType = {},
                                 std::string strContentId = {})
    {
        // The size is taken before the bytes are moved into the shared string, because after the
        // move the source string may be empty.
        const auto nSize = static_cast<int64_t>(bytes.size());
        LNAttachment attachment(LNString(std::move(strName)), nSize, m_document.Created, m_document.Modified,
                                std::make_shared<const std::string>(std::move(bytes)));
        // Pre-increment, so the first entry of a document gets position 1 whether it is an item or
        // an attachment.
        attachment.SetPosition(++m_nPosition);
        attachment.SetPartInfo(std::move(strMediaType), std::move(strContentId));
        m_document.Attachments.push_back(std::move(attachment));
        return *this;
    }
    // Lets a refusal row store an id of the right length that holds control characters.
    CDocumentBuilder& SetUnid(std::string strUnid)
    {
        m_document.Unid = std::move(strUnid);
        return *this;
    }
    const CStoredDocument& Get() const { return m_document; }

private:
    // Common tail of Text, Date and Raw; the position is set here so that items share the counter
    // with Attachment.
    CDocumentBuilder& Add(LNItem item)
    {
        item.SetPosition(++m_nPosition);
        m_document.Items.push_back(std::move(item));
        return *this;
    }

    CStoredDocument m_document;
    // The last position handed out; it starts at 0 so the first entry gets 1.
    int64_t m_nPosition = 0;
};

// The document's DXL inside a <database>, parsed; fails the test when it is refused or
// not well-formed.
struct CExported {
    // Kept so that a failed parse can print the exact text in its failure message.
    std::string strXml;
    // Owns the parse tree that pDocument points into, so it must outlive every use of pDocument.
    CXmlDocPtr pDoc;
    // Stays null when the parse fails, which is why every test asserts on it before reading.
    xmlNode* pDocument = nullptr;
};

// AppendDxlDocument appends only a document element to the string it is given, so the test
// supplies the enclosing root and its default namespace to make a parseable file. The folder
// argument is written into $OrvaneFolder. When the document is refused, the closing tag is still
// appended, so the parse still runs.
CExported Export(const CStoredDocument& document, const std::string& strFolder = "Archive\\Inbox")
{
    CExported exported;
    exported.strXml = "<database xmlns='http://www.lotus.com/dxl'>";
    std::string strError;
    EXPECT_TRUE(AppendDxlDocument(document, strFolder, CMailReadOptions(), exported.strXml, &strError)) << strError;
    exported.strXml += "</database>";
    exported.pDoc = ParseXml(exported.strXml);
    EXPECT_TRUE(exported.pDoc) << exported.strXml;
    if (exported.pDoc) {
        // Searches from the root and expects exactly one document element, so a second one written
        // by mistake fails the test.
        const std::vector<xmlNode*> documents = FindElements(xmlDocGetRootElement(exported.pDoc.get()), "document");
        EXPECT_EQ(documents.size(), 1u);
        exported.pDocument = documents.empty() ? nullptr : documents.front();
    }
    return exported;
}

// Lists the direct element children in document order. Items appear by their name attribute and
// any other element appears as "<name>", so a memo reads {"<noteinfo>", "From", ...}. Text and
// whitespace nodes are skipped.
std::vector<std::string> ItemNames(xmlNode* pDocument)
{
    std::vector<std::string> vecNames;
    for (xmlNode* pChild = pDocument->children; pChild; pChild = pChild->next)
        if (pChild->type == XML_ELEMENT_NODE)
            vecNames.push_back(std::string(reinterpret_cast<const char*>(pChild->name)) == "item"
                                   ? GetAttribute(pChild, "name")
                                   : "<" + std::string(reinterpret_cast<const char*>(pChild->name)) + ">");
    return vecNames;
}

// The offset is in seconds: -5 * 3600 is -18000, and it appears as the -05 suffix of the exported
// stamp.
LNDatetime PostedDate(int nOffset)
{
    LNDatetime value;
    EXPECT_EQ(value.SetDate(1, 12, 2015), LNNOERROR);
    EXPECT_EQ(value.SetTime(11, 20, 30, 0), LNNOERROR);
    EXPECT_EQ(value.SetUtcOffset(nOffset), LNNOERROR);
    return value;
}

// Form is written as the document's form attribute and not as an item. The attachment, added
// between PostedDate and Type, comes out as a $FILE item at that same place, and $OrvaneFolder is
// appended after all stored items.
TEST(DxlDocument, KeepsTheItemOrderAndNamesTheFolder)
{
    CDocumentBuilder builder;
    builder.Text("Form", {"Memo"}).Text("From", {"a@example.org"}).Text("Subject", {"Hello"})
        .Date("PostedDate", PostedDate(-5 * 3600)).Attachment("a.txt", "A").Text("Type", {"Memo"})
        .Text("Body", {"text"}).Text("Categories", {"one", "two"});
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    EXPECT_EQ(GetAttribute(exported.pDocument, "form"), "Memo");
    EXPECT_EQ(ItemNames(exported.pDocument),
              (std::vector<std::string>{"<noteinfo>", "From", "Subject", "PostedDate", "$FILE", "Type", "Body",
                                        "Categories", "$OrvaneFolder"}));
    EXPECT_EQ(GetAttribute(FindElements(exported.pDocument, "noteinfo")[0], "unid"), kUnid);
    EXPECT_EQ(ReadDxlText(FindItemElement(exported.pDocument, "$OrvaneFolder")), "Archive\\Inbox");
    EXPECT_EQ(ReadDxlText(FindItemElement(exported.pDocument, "PostedDate")), "20150112T112030,00-05");
    // A list item holds one text element per stored value, in the stored order.
    const std::vector<xmlNode*> listValues = FindElements(FindItemElement(exported.pDocument, "Categories"), "text");
    ASSERT_EQ(listValues.size(), 2u);
    EXPECT_EQ(ReadDxlText(listValues[1]), "two");
}

TEST(DxlDocument, TextItemsRoundTripWithLineBreaksAsBreaks)
{
    // The string mixes multi-byte UTF-8, the CDATA end marker, markup characters, control
    // characters and a tab; all of it must read back byte for byte from one Subject text.
    const std::string strHostile = std::string("Re: \xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE5\xA0\xB1\xE5\x91\x8A ]]> <&>") +
                                   "\x01\x1B" + "\xEF\xBF\xBF" + "\tend";
    CDocumentBuilder builder;
    // Holds the three line-end forms, CR LF, LF and CR, each of which must become a break.
    builder.Text("Subject", {strHostile}).Text("SendTo", {"line one\r\nline two\nthree\rfour"});
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    EXPECT_EQ(ReadDxlText(FindItemElement(exported.pDocument, "Subject")), strHostile);
    xmlNode* pSendTo = FindItemElement(exported.pDocument, "SendTo");
    // Three line ends give three break elements, and each reads back as a single LF.
    EXPECT_EQ(FindElements(pSendTo, "break").size(), 3u);
    EXPECT_EQ(ReadDxlText(pSendTo), "line one\nline two\nthree\nfour");
}

// in a monospace font, as mail programs show plain text, so columns stay aligned
TEST(DxlDocument, TextBodyIsOneParagraphPerLineWithItsBlanks)
{
    CDocumentBuilder builder;
    // Four line ends give five paragraphs: the blank line gives an empty paragraph, and the final
    // CR LF gives a trailing empty one.
    builder.Text("Body", {"first\r\n\r\n    indented ]]> \x02\r\n\tlast\r\n"});
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    const std::vector<xmlNode*> pars = FindElements(FindItemElement(exported.pDocument, "Body"), "par");
    std::vector<std::string> vecLines;
    for (xmlNode* pPar : pars)
        vecLines.push_back(ReadDxlText(pPar));
    EXPECT_EQ(vecLines, (std::vector<std::string>{"first", "", "    indented ]]> \x02", "\tlast", ""}));
    // Index 2 is the indented line. It keeps its leading spaces and sits in one fixed-pitch font
    // element.
    EXPECT_EQ(GetAttribute(pars[2], "keepindentation"), "true");
    const std::vector<xmlNode*> fonts = FindElements(pars[2], "font");
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(GetAttribute(fonts[0], "pitch"), "fixed");
}

TEST(DxlDocument, AttachmentsAreFileItemsThatTheBodyRefersTo)
{
    std::string strBinary;
    // The char cast wraps i * 7 modulo 256. Since 7 is odd, the first 256 steps reach every byte
    // value, including NUL, and the content must decode back unchanged.
    for (int i = 0; i < 1000; ++i)
        strBinary += static_cast<char>(i * 7);
    CDocumentBuilder builder;
    builder.Text("Form", {"Memo"}).Attachment("report.pdf", strBinary).Attachment("\xE5\xA0\xB1 'x'.txt", "")
        .Attachment("REPORT.pdf", "second of the same name").Text("Body", {"see attached"});
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    const std::vector<xmlNode*> files = FindElements(exported.pDocument, "file");
    ASSERT_EQ(files.size(), 3u);
    const std::vector<std::string> vecContents = {strBinary, "", "second of the same name"};
    std::vector<std::string> vecFileNames;
    for (size_t i = 0; i < files.size(); ++i) {
        vecFileNames.push_back(GetAttribute(files[i], "name"));
        EXPECT_EQ(GetAttribute(files[i], "size"), std::to_string(vecContents[i].size()));
        const std::vector<xmlNode*> data = FindElements(files[i], "filedata");
        ASSERT_EQ(data.size(), 1u);
        // Each filedata holds base64 text whose decoding must equal the stored bytes; the file
        // name is printed on failure.
        EXPECT_EQ(DecodeBase64Text(ReadDxlText(data[0])), vecContents[i]) << vecFileNames.back();
        EXPECT_EQ(ReadDxlText(FindElements(files[i], "created")[0]), "20150304T070000,00+00");
    }
    // the importer could not tell two files of one name apart
    EXPECT_EQ(vecFileNames, (std::vector<std::string>{"report.pdf", "\xE5\xA0\xB1 'x'.txt", "REPORT-2.pdf"}));
    // The Body's references must use the exported names, including the renamed REPORT-2.pdf, in
    // the same order as the file elements.
    std::vector<std::string> vecRefs;
    for (xmlNode* pRef : FindElements(FindItemElement(exported.pDocument, "Body"), "attachmentref"))
        vecRefs.push_back(GetAttribute(pRef, "name"));
    EXPECT_EQ(vecRefs, vecFileNames);
}

TEST(DxlDocument, HtmlBodyIsAMimeStreamCarryingTheAttachments)
{
    // raw pieces as the writer stores a long body; "]]>" and a bare LF must survive
    const std::string strHtml = "<html><body><p>caf\xC3\xA9 ]]> =3D </p>\n<pre>  x\r\n</pre>" + std::string(70000, 'h') +
                                "</body></html>";
    CDocumentBuilder builder;
    // The attachment is built with an explicit length of 3, so its leading NUL is kept as content.
    // The Body is split at 0, 32768 and 65536.
    builder.Text("Form", {"Memo"}).Attachment("\xD0\xBE\xD1\x82\xD1\x87\xD1\x91\xD1\x82.bin", std::string("\0\xFF\x01", 3))
        .Text("Type", {"Memo"}).Raw("Body", 21, strHtml.substr(0, 32768)).Raw("Body", 21, strHtml.substr(32768, 32768))
        .Raw("Body", 21, strHtml.substr(65536));
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    // The three Body pieces become one mime element, placed before Type although they were added
    // after it. No $FILE item appears because the attachment travels inside the stream.
    EXPECT_EQ(ItemNames(exported.pDocument), (std::vector<std::string>{"<noteinfo>", "<mime>", "Type", "$OrvaneFolder"}));

    const std::vector<xmlNode*> mime = FindElements(exported.pDocument, "mime");
    ASSERT_EQ(mime.size(), 1u);
    // the parser gave LF line ends; a MIME reader takes the canonical CR LF
    std::string strStream;
    // XML parsing folds every CR LF and lone CR into LF, so putting a CR before each LF gives CR
    // LF throughout and never CR CR LF.
    for (const char c : ReadDxlText(mime[0])) {
        if (c == '\n')
            strStream += '\r';
        strStream += c;
    }
    CMimeMessage message;
    ASSERT_GT(message.Load(strStream.data(), static_cast<int64_t>(strStream.size())), 0);
    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    // Two leaves, the HTML first and the attachment second; the HTML must match exactly, including
    // its lone LF and its CR LF.
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(std::string(leaves[0]->GetContentView()), strHtml);
    EXPECT_EQ(std::string(leaves[1]->GetContentView()), std::string("\0\xFF\x01", 3));
    // readers without RFC 2231 get the encoded-word form of the name
    EXPECT_NE(strStream.find("name=\"=?UTF-8?B?"), std::string::npos);
    // Besides the encoded-word name, the RFC 2231 filename* parameter carries the same name
    // percent-encoded.
    EXPECT_NE(strStream.find("filename*=UTF-8''%D0%BE"), std::string::npos);
}

// Applies the same LF to CR LF conversion as the test above. It reads the first mime element
// without checking that one exists, so callers must first assert that the document was exported
// with an HTML Body.
std::string ReadMimeStream(const CExported& exported)
{
    std::string strStream;
    for (const char c : ReadDxlText(FindElements(exported.pDocument, "mime")[0])) {
        if (c == '\n')
            strStream += '\r';
        strStream += c;
    }
    return strStream;
}

// Without attachments the stream is not multipart, so the message's own content is the HTML, and
// its CR LF must survive unchanged.
TEST(DxlDocument, SinglePartHtmlBodyDecodesToTheStoredBytes)
{
    const std::string strHtml = "<p>a</p>\r\n<p>b</p>";
    CDocumentBuilder builder;
    builder.Raw("Body", 21, strHtml);
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    const std::string strStream = ReadMimeStream(exported);
    CMimeMessage message;
    ASSERT_GT(message.Load(strStream.data(), static_cast<int64_t>(strStream.size())), 0);
    EXPECT_EQ(std::string(message.GetContentView()), strHtml);
}

// Which attachment goes with the HTML in a multipart/related, and how its header reads.
struct CInlineCase {
    // Used only as the test's name.
    const char* pszName;
    const char* pszHtml;
    // Stored on the attachment together with pszContentId, and checked by the rows for how they
    // reach the picture's header.
    const char* pszMediaType;
    const char* pszContentId;
    const char* pszTopType;    // the stream's own Content-Type, up to its parameters
    const char* pszPartHeader; // a line of the picture's header
};

// Each row stores one picture and one HTML Body; only the stream's top type and the picture's
// header lines differ between rows.
class DxlInlinePicture : public ::testing::TestWithParam<CInlineCase> {};

TEST_P(DxlInlinePicture, GoesWithTheHtmlOnlyWhenItShowsIt)
{
    const CInlineCase& row = GetParam();
    CDocumentBuilder builder;
    builder.Attachment("p.png", "\x89PNG", row.pszMediaType, row.pszContentId).Raw("Body", 21, row.pszHtml);
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    const std::string strStream = ReadMimeStream(exported);
    // The top type is matched as a prefix straight after the MIME-Version line, so
    // "multipart/mixed" also matches when parameters follow it.
    EXPECT_NE(strStream.find(std::string("MIME-Version: 1.0\r\nContent-Type: ") + row.pszTopType), std::string::npos)
        << strStream;
    // The CR LF on both sides makes the row's text match a whole header line and not part of a
    // longer one.
    EXPECT_NE(strStream.find(std::string("\r\n") + row.pszPartHeader + "\r\n"), std::string::npos) << strStream;
    CMimeMessage message;
    ASSERT_GT(message.Load(strStream.data(), static_cast<int64_t>(strStream.size())), 0);
    std::vector<const CMimeBody*> leaves;
    message.CollectLeafParts(leaves);
    // In every row the HTML is the first leaf and the picture the second, whether the stream is
    // related or mixed.
    ASSERT_EQ(leaves.size(), 2u);
    EXPECT_EQ(std::string(leaves[0]->GetContentView()), row.pszHtml);
    EXPECT_EQ(std::string(leaves[1]->GetContentView()), "\x89PNG");
}

// shown matches "CID:" in capitals and writes the id in angle brackets. prefix shows that "a@bc"
// does not count as "a@b". no_id shows that an empty id never matches, even against an empty cid:.
// The last row's media type holds a line break and is replaced by application/octet-stream, while
// its unquoted src still makes the stream related.
INSTANTIATE_TEST_SUITE_P(Rows, DxlInlinePicture, ::testing::Values(
    CInlineCase{"shown", "<img src=\"CID:a@b\">", "image/png", "a@b", "multipart/related; type=\"text/html\"",
                "Content-ID: <a@b>"},
    CInlineCase{"id_not_shown", "<p>no picture</p>", "image/png", "a@b", "multipart/mixed",
                "Content-Disposition: attachment; filename=\"p.png\""},
    CInlineCase{"id_only_a_prefix_of_the_shown_one", "<img src=\"cid:a@bc\">", "image/png", "a@b",
                "multipart/mixed", "Content-Type: image/png; name=\"p.png\""},
    CInlineCase{"no_id", "<img src=\"cid:\">", "image/png", "", "multipart/mixed",
                "Content-Disposition: attachment; filename=\"p.png\""},
    CInlineCase{"media_type_that_would_break_the_header", "<img src=cid:a@b>", "image/png\r\nX-Evil: 1", "a@b",
                "multipart/related", "Content-Type: application/octet-stream; name=\"p.png\""}),
    [](const auto& info) { return std::string(info.param.pszName); });

TEST(DxlDocument, RecipientsAreOneEntryPerAddressAndBigItemsLeaveTheSummary)
{
    std::string strSendTo = "\"S\xC3\xB6rensen, Jr.\" <s@example.org>";
    // Appends entries until the value reaches 40 * 1024 bytes. Each entry names the current size,
    // so entries differ, and the count ends far above the 100 that the test asserts.
    while (strSendTo.size() < 40 * 1024)
        strSendTo += ", \"User " + std::to_string(strSendTo.size()) + "\" <u@example.org>";
    CDocumentBuilder builder;
    // Summary sizes: Subject at 31 KB loses the summary on its own, while Keywords and Topic at 29
    // KB each keep it. Extra at 3 KB would take the kept summary data past 60 KB (29 + 29 + 3 =
    // 61), so it is the one that loses it.
    builder.Text("From", {"a@example.org"}).Text("SendTo", {strSendTo}).Text("CopyTo", {"b@example.org, c@example.org"})
        .Text("Subject", {std::string(31 * 1024, 's')}).Text("Keywords", {std::string(29 * 1024, 'k')})
        .Text("Topic", {std::string(29 * 1024, 't')}).Text("Extra", {std::string(3 * 1024, 'e')});
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    xmlNode* pSendTo = FindItemElement(exported.pDocument, "SendTo");
    const std::vector<xmlNode*> entries = FindElements(pSendTo, "text");
    ASSERT_GT(entries.size(), 100u);
    // The comma inside the quoted display name does not split the address, so the first entry is
    // the whole quoted name with its address.
    EXPECT_EQ(ReadDxlText(entries[0]), "\"S\xC3\xB6rensen, Jr.\" <s@example.org>");
    EXPECT_EQ(GetAttribute(pSendTo, "summary"), "<none>") << "40 KB is past the limit of one summary item";
    EXPECT_EQ(FindElements(FindItemElement(exported.pDocument, "CopyTo"), "text").size(), 2u);
    EXPECT_EQ(GetAttribute(FindItemElement(exported.pDocument, "CopyTo"), "summary"), "true");
    EXPECT_EQ(GetAttribute(FindItemElement(exported.pDocument, "Subject"), "summary"), "<none>");
    EXPECT_EQ(GetAttribute(FindItemElement(exported.pDocument, "Keywords"), "summary"), "true");
    EXPECT_EQ(GetAttribute(FindItemElement(exported.pDocument, "Topic"), "summary"), "true");
    EXPECT_EQ(GetAttribute(FindItemElement(exported.pDocument, "Extra"), "summary"), "<none>")
        << "the document's summary data would pass 60 KB";
}

// With attachments but no Body item, the exporter writes a Body of attachmentref elements, one per
// attachment in the order they were added; the one for b.png holds one png element.
TEST(DxlDocument, AttachmentsWithoutTextBodyGetABodyOfTheirReferences)
{
    CDocumentBuilder builder;
    builder.Text("Subject", {"s"}).Attachment("a.pdf", "A").Attachment("b.png", "B");
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    const std::vector<xmlNode*> refs = FindElements(FindItemElement(exported.pDocument, "Body"), "attachmentref");
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(GetAttribute(refs[1], "name"), "b.png");
    EXPECT_EQ(FindElements(refs[1], "png").size(), 1u);
}

struct RepairedNameCase {
    const char* name;
    // The name bytes stored on the attachment; each row holds one flaw.
    std::string stored;
    std::string exported;
};

void PrintTo(const RepairedNameCase& row, std::ostream* pOut) { *pOut << row.name; }

class DxlRepairedAttachmentName : public ::testing::TestWithParam<RepairedNameCase> {};

// Each row runs twice. Without an HTML Body the repaired name must appear on the $FILE element.
// With one, the attachment goes into the MIME stream, and the test checks only that the document
// is still exported with a filename parameter.
TEST_P(DxlRepairedAttachmentName, KeepsTheDocument)
{
    for (const bool bHtml : {false, true}) {
        CDocumentBuilder builder;
        builder.Attachment(GetParam().stored, "x");
        if (bHtml)
            builder.Raw("Body", 21, "<p>x</p>");
        const CExported exported = Export(builder.Get());
        ASSERT_TRUE(exported.pDocument);
        if (bHtml) {
            EXPECT_NE(ReadMimeStream(exported).find("filename"), std::string::npos);
            continue;
        }
        const std::vector<xmlNode*> files = FindElements(exported.pDocument, "file");
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(GetAttribute(files[0], "name"), GetParam().exported);
    }
}

// A noncharacter becomes an underscore, while the escape character and the byte that is not UTF-8
// each become the multi-byte sequence shown; the rest of each name, with its extension, is kept.
INSTANTIATE_TEST_SUITE_P(Rows, DxlRepairedAttachmentName, ::testing::Values(
    RepairedNameCase{"noncharacter", "a\xEF\xBF\xBE.txt", "a_.txt"},
    RepairedNameCase{"escape", "a\x1B.txt", "a\xE2\x90\x9B.txt"},
    RepairedNameCase{"not_utf8", "caf\xE9.txt", "caf\xEF\xBF\xBD.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DxlDocument, HtmlBodyInAnotherCharsetIsDecodedToUtf8)
{
    CDocumentBuilder builder;
    // The single byte \xE9 is not UTF-8. A text item holding it is refused (see the text_not_utf8
    // row), while an HTML Body holding it is decoded and exported.
    builder.Raw("Body", 21, "<p>caf\xE9</p>");
    const CExported exported = Export(builder.Get());
    ASSERT_TRUE(exported.pDocument);
    // Only substrings are searched, so the LF to CR LF conversion is not needed here.
    const std::string strStream = ReadDxlText(FindElements(exported.pDocument, "mime")[0]);
    EXPECT_NE(strStream.find("charset=UTF-8"), std::string::npos);
    EXPECT_NE(strStream.find("caf=C3=A9"), std::string::npos) << strStream;
}

struct RefusalCase {
    const char* name;
    // Built while the rows are instantiated, through MakeRefused, so each row carries its own
    // finished document.
    CStoredDocument document;
    const char* reason;
};

// ctest and failure messages name a row by its name, not its bytes
void PrintTo(const RefusalCase& row, std::ostream* pOut) { *pOut << row.name; }

// Lets a row fill a fresh builder with one lambda expression; the document is returned as a copy
// of the builder's contents.
CStoredDocument MakeRefused(const std::function<void(CDocumentBuilder&)>& fill)
{
    CDocumentBuilder builder;
    fill(builder);
    return builder.Get();
}

class DxlRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(DxlRefusal, NamesTheDocumentAndWritesNothing)
{
    // Pre-filled so the test can show that a refusal appends nothing, not even part of a document.
    std::string strOut = "kept";
    std::string strError;
    EXPECT_FALSE(AppendDxlDocument(GetParam().document, "Inbox", CMailReadOptions(), strOut, &strError));
    EXPECT_EQ(strOut, "kept");
    // The error must name the document with DescribeDocumentId and also hold the row's reason
    // text.
    EXPECT_NE(strError.find(DescribeDocumentId(GetParam().document.Unid)), std::string::npos) << strError;
    EXPECT_NE(strError.find(GetParam().reason), std::string::npos) << strError;
}

INSTANTIATE_TEST_SUITE_P(Rows, DxlRefusal, ::testing::Values(
    RefusalCase{"control_character_in_item_name",
                MakeRefused([](CDocumentBuilder& b) { b.Text("Sub\x01ject", {"x"}); }), "item name"},
    RefusalCase{"unid_holding_control_characters",
                MakeRefused([](CDocumentBuilder& b) { b.SetUnid(std::string(31, 'A') + "\x01").Text("Body", {"x"}); }),
                "universal ID"},
    RefusalCase{"text_not_utf8", MakeRefused([](CDocumentBuilder& b) { b.Text("Subject", {"caf\xE9"}); }),
                "not UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
