/*
 * Exercises the MIME body tree, in which CMimeBody and CMimeMessage load raw message bytes and
 * split multiparts into child parts. Loading also decodes transfer encodings and classifies parts
 * as text, attachment or embedded message, and Store writes a tree back to bytes. Each test loads
 * through LoadFrom and inspects the result through ContentOf and LeafContents, which turn absent
 * content into nullopt or a "<null>" marker so it differs from empty content. Split rows read
 * fixture files or inline data and check the preamble, the direct children and how many bytes Load
 * reports as consumed. Later groups cover the nesting limit kMaxMultipartDepth, creating and
 * erasing children, the body-part class registry, Store with its length bound and capacity, and
 * LoadStructure, which must give Load's tree without content.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "mime/mime_coder_registry.h"
#include "mime/mime_message.h"
#include "mime_test_util.h"

namespace {

// Loads from an exactly sized copy, as the callers hand over their file buffers.
int64_t LoadFrom(CMimeBody& body, std::string_view bytes)
{
    CExactBuffer buffer(bytes);
    // Returns Load's result, the number of bytes consumed, which the tests compare against lengths
    // and offsets in the data.
    return body.Load(buffer.Data(), buffer.Length());
}

std::optional<std::string> ContentOf(const CMimeBody& part)
{
    // No content at all becomes nullopt, which the rows keep apart from an empty string.
    if (!part.GetContent()) return std::nullopt;
    // The content buffer also carries a NUL one past its length; this byte is checked but left out
    // of the returned string.
    EXPECT_EQ(part.GetContent()[part.GetContentLength()], '\0');
    return std::string(part.GetContent(), static_cast<size_t>(part.GetContentLength()));
}

std::vector<std::string> LeafContents(const CMimeBody& body)
{
    std::vector<const CMimeBody*> leaves;
    // CollectLeafParts both fills the vector and returns a count, and the two have to agree.
    const int nCount = body.CollectLeafParts(leaves);
    EXPECT_EQ(static_cast<size_t>(nCount), leaves.size());
    std::vector<std::string> contents;
    // Leaves without content read as "<null>", so the expected lists can show them.
    for (const CMimeBody* pLeaf : leaves) contents.push_back(ContentOf(*pLeaf).value_or("<null>"));
    return contents;
}

using Strings = std::vector<std::string>;

} // namespace

// ---------------------------------------------------------------- splitting multiparts

struct SplitCase {
    const char* name;
    std::string data;               // "fixture:NAME" reads tests/data/NAME
    // This is the multipart's own content, the preamble before its first delimiter, or nullopt
    // where there is none.
    std::optional<std::string> preamble;
    Strings children;               // contents of the direct children
    // With "this epilogue", for example, Load must return the offset where that text begins, so
    // the bytes after the close delimiter line are not counted as consumed.
    std::string consumedUpTo;       // Load returns the offset of this text; empty: the whole length
};

class MultipartSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(MultipartSplit, GivesPartsAndConsumedLength)
{
    const SplitCase& row = GetParam();
    // The prefix "fixture:" is eight characters long, so substr(8) leaves the file name.
    const std::string data = row.data.starts_with("fixture:") ? ReadFixture(row.data.substr(8)) : row.data;
    ASSERT_FALSE(data.empty());
    CMimeMessage message;
    const int64_t nLoaded = LoadFrom(message, data);
    // find gives the first occurrence, so the consumedUpTo text must not appear earlier in the
    // data; a missing text gives npos and fails the next assertion.
    const size_t nExpected = row.consumedUpTo.empty() ? data.size() : data.find(row.consumedUpTo);
    ASSERT_NE(nExpected, std::string::npos);
    EXPECT_EQ(nLoaded, static_cast<int64_t>(nExpected));
    EXPECT_EQ(ContentOf(message), row.preamble);
    Strings children;
    // Only the direct children are listed here; unlike LeafContents, nested parts are not
    // flattened.
    for (const auto& pChild : message.GetChildren()) children.push_back(ContentOf(*pChild).value_or("<null>"));
    EXPECT_EQ(children, row.children);
}

// The preamble keeps the CRLF before the first delimiter. Without a boundary parameter, or with a
// boundary that never occurs, the body stays the multipart's content with no children. Without a
// close delimiter the last part runs to the data end, CRLF included. A delimiter line with more
// characters after the boundary still splits, text after a delimiter on its line is ignored, and a
// part that is only a header, or ends inside it, has no content.
INSTANTIATE_TEST_SUITE_P(Rows, MultipartSplit, ::testing::Values(
    SplitCase{"delimiter_right_after_header", "fixture:multipart-delimiter-right-after-header.eml",
              std::nullopt, {"one", "two"}, "this epilogue"},
    SplitCase{"preamble_keeps_the_line_end_before_the_delimiter", "fixture:multipart-preamble-and-epilogue.eml",
              "This is a preamble.\r\n", {"body"}, "epilogue"},
    SplitCase{"no_boundary_parameter_keeps_the_body", "fixture:multipart-without-boundary.eml",
              "--b\r\nContent-Type: text/plain\r\n\r\nlost\r\n--b--\r\n", {}, ""},
    SplitCase{"missing_close_delimiter_runs_to_the_end", "fixture:multipart-missing-close-delimiter.eml",
              std::nullopt, {"one", "two\r\n"}, ""},
    SplitCase{"empty_part_right_before_a_delimiter", "fixture:multipart-empty-part-before-delimiter.eml",
              std::nullopt, {"<null>", "second"}, ""},
    SplitCase{"value_folded_onto_next_line_still_splits", "fixture:content-type-folded-onto-next-line.eml",
              std::nullopt, {"inside"}, ""},
    SplitCase{"boundary_that_never_occurs", "Content-Type: multipart/mixed; boundary=zz\r\n\r\n--b\r\n\r\nx\r\n",
              "--b\r\n\r\nx\r\n", {}, ""},
    SplitCase{"boundary_matches_a_longer_delimiter_line",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--bx\r\n\r\ntwo\r\n--b--\r\n",
              std::nullopt, {"one", "two"}, ""},
    SplitCase{"text_after_delimiter_on_its_line_ignored",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b  junk\r\n\r\none\r\n--b--  end\r\n",
              std::nullopt, {"one"}, ""},
    SplitCase{"delimiter_without_line_end_stops_loading",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b",
              std::nullopt, {"one"}, ""},
    SplitCase{"close_delimiter_without_line_end",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b--",
              std::nullopt, {"one"}, ""},
    SplitCase{"header_ending_at_data_end_has_no_content",
              "Content-Type: multipart/mixed; boundary=b\r\n", std::nullopt, {}, ""},
    SplitCase{"part_that_is_only_a_header_line",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nX-A: 1\r\n\r\n--b\r\nX-B: 2\r\n\r\nz\r\n--b--\r\n",
              std::nullopt, {"<null>", "z"}, ""},
    SplitCase{"part_ending_inside_its_header",
              "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nX-A: 1\r\n--b\r\nX-B\r\n--b--\r\n",
              std::nullopt, {"<null>", "<null>"}, ""}),
    CRowName());

TEST(MultipartSplit, EmptyPartEndsAtItsOwnData)
{
    // the part's bytes end right after its header line: no blank line may be read beyond them
    CMimeBody part;
    // "Content-Type: text/plain" is 24 bytes and the CRLF makes 26. Load consumes that header line
    // and records one field. It leaves the content null rather than looking for a blank line past
    // the end.
    EXPECT_EQ(LoadFrom(part, "Content-Type: text/plain\r\n"), 26);
    EXPECT_EQ(part.GetContent(), nullptr);
    EXPECT_EQ(part.GetFields().size(), 1u);

    CMimeBody unfinished;
    // Without a line end the header cannot be parsed, so Load returns 0 and keeps no field.
    EXPECT_EQ(LoadFrom(unfinished, "Content-Type: text/plain"), 0);
    EXPECT_EQ(unfinished.GetContent(), nullptr);
    EXPECT_TRUE(unfinished.GetFields().empty());

    CMimeMessage message;
    LoadFrom(message, ReadFixture("multipart-empty-part-before-delimiter.eml"));
    ASSERT_EQ(message.GetChildren().size(), 2u);
    EXPECT_EQ(message.GetChildren()[0]->GetFields().size(), 1u);
    // The empty first part does not disturb the second one, whose Content-Type is still read.
    EXPECT_STREQ(message.GetChildren()[1]->GetContentType(), "text/plain");
}

TEST(MultipartSplit, NestedPartsListedDepthFirst)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("multipart-nested-alternative.eml"));
    EXPECT_STREQ(message.GetFrom(), "Ann <ann@example.org>");
    EXPECT_STREQ(message.GetTo(), "Bob <bob@example.org>");
    EXPECT_STREQ(message.GetSubject(), "nested");
    // The walk is depth first, so both leaves of the nested alternative come before the PDF part
    // at the top level.
    EXPECT_EQ(LeafContents(message), (Strings{"plain text", "<p>html text</p>", "%PDF-1.4\n"}));

    std::vector<CMimeBody*> leaves;
    EXPECT_EQ(message.CollectLeafParts(leaves), 3);
    EXPECT_TRUE(leaves[0]->IsText());
    EXPECT_FALSE(leaves[0]->IsAttachment());
    EXPECT_FALSE(leaves[2]->IsText());
    EXPECT_TRUE(leaves[2]->IsAttachment());
    EXPECT_EQ(leaves[2]->GetName(), "report.pdf");
    // That is nine bytes: the eight characters of %PDF-1.4 plus the newline.
    EXPECT_EQ(leaves[2]->GetContentLength(), 9);
    ASSERT_EQ(message.GetChildren().size(), 2u);
    // There are two top-level children, and the first is a multipart with two children of its own.
    EXPECT_EQ(message.GetChildren()[0]->GetChildren().size(), 2u);
}

TEST(MultipartSplit, NoBoundaryGivesNoLeaves)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("multipart-without-boundary.eml"));
    // The unsplit body stays the multipart's content, and a multipart without children is not
    // counted as a leaf.
    EXPECT_TRUE(LeafContents(message).empty());
}

TEST(BodyPart, MessageWithoutContentTypeIsItsOwnTextLeaf)
{
    CMimeMessage message;
    const std::string data = "Subject: s\r\n\r\nHello\r\n";
    // Load consumes every byte, and the message itself acts as the single text leaf.
    EXPECT_EQ(LoadFrom(message, data), static_cast<int64_t>(data.size()));
    EXPECT_TRUE(message.IsText());
    EXPECT_FALSE(message.IsAttachment());
    EXPECT_EQ(LeafContents(message), Strings{"Hello\r\n"});
    std::string text = "old";
    // GetText returns the byte count, 7 for Hello plus CRLF, and replaces the string's old value.
    EXPECT_EQ(message.GetText(text), 7);
    EXPECT_EQ(text, "Hello\r\n");
}

TEST(BodyPart, GetTextKeepsNulBytesAndLeavesTheStringWithoutContent)
{
    CMimeBody part;
    LoadFrom(part, std::string("X: 1\r\n\r\na\0b", 11));
    std::string text;
    // The data is 11 bytes: an 8-byte header with its blank line, then three content bytes with a
    // NUL in the middle, and all three are returned.
    EXPECT_EQ(part.GetText(text), 3);
    EXPECT_EQ(text, std::string("a\0b", 3));

    CMimeBody empty;
    LoadFrom(empty, "X: 1\r\n\r\n");
    text = "kept";
    // With no content, GetText returns 0 and does not touch the caller's string.
    EXPECT_EQ(empty.GetText(text), 0);
    EXPECT_EQ(text, "kept");
}

TEST(BodyPart, TransferEncodingsDecodedAtLoad)
{
    CMimeBody base64;
    // The encoding name is matched regardless of case, and the CRLF inside the base64 text is
    // skipped.
    LoadFrom(base64, "Content-Transfer-Encoding: BASE64\r\n\r\nSGVs\r\nbG8=\r\n");
    EXPECT_EQ(ContentOf(base64), "Hello");

    CMimeBody qp;
    // The =CRLF at the end of the first line is a soft line break and is removed, while the final
    // CRLF stays in the content.
    LoadFrom(qp, "Content-Transfer-Encoding: quoted-printable\r\n\r\ncaf=E9 =\r\nau lait\r\n");
    EXPECT_EQ(ContentOf(qp), "caf\xe9 au lait\r\n");

    CMimeMessage spaced;
    LoadFrom(spaced, ReadFixture("base64-attachment-with-spaces.eml"));
    ASSERT_EQ(spaced.GetChildren().size(), 1u);
    // The spaces inside the fixture's base64 text do not disturb the decode.
    EXPECT_EQ(ContentOf(*spaced.GetChildren()[0]), "Hello, world!");
    EXPECT_EQ(spaced.GetChildren()[0]->GetName(), "hello.bin");
}

TEST(BodyPart, AttachedMessageIsNeitherTextNorAttachmentAndNotSplit)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("message-rfc822-attached.eml"));
    ASSERT_EQ(message.GetChildren().size(), 1u);
    const CMimeBody& inner = *message.GetChildren()[0];
    // A message/rfc822 part is kept whole: its multipart header is not split, so that inner header
    // starts its content.
    EXPECT_EQ(inner.GetMediaType(), MediaMessage);
    EXPECT_FALSE(inner.IsText());
    EXPECT_FALSE(inner.IsAttachment());
    EXPECT_TRUE(inner.GetChildren().empty());
    EXPECT_TRUE(ContentOf(inner).value_or("").starts_with("Subject: inner\r\nContent-Type: multipart/mixed"));
}

TEST(BodyPart, UntypedPartsOfADigestAreMessages)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("digest-parts-without-header-are-messages.eml"));
    std::vector<const CMimeBody*> leaves;
    ASSERT_EQ(message.CollectLeafParts(leaves), 3);
    // "intro" has no Content-Type but sits in a multipart/mixed: plain text
    EXPECT_TRUE(leaves[0]->IsText());
    EXPECT_FALSE(leaves[0]->IsDigestMessage());
    // a direct child of the digest without Content-Type: an embedded message, not split
    EXPECT_TRUE(leaves[1]->IsDigestMessage());
    EXPECT_EQ(leaves[1]->GetMediaType(), MediaMessage);
    EXPECT_FALSE(leaves[1]->IsText());
    EXPECT_FALSE(leaves[1]->IsAttachment());
    // An untyped digest child keeps its own header lines as part of its content.
    EXPECT_EQ(ContentOf(*leaves[1]), "From: x@y\r\nSubject: one\r\n\r\nmsg one");
    // a multipart inside the digest starts over: its untyped child is text again
    EXPECT_TRUE(leaves[2]->IsText());
    EXPECT_FALSE(leaves[2]->IsDigestMessage());
    // the top message has no parent, however its header reads
    EXPECT_FALSE(message.IsDigestMessage());
}

struct AttachmentPartCase {
    const char* name;
    std::string header;
    bool bText;
    bool bAttachment;
};

class BodyPartAttachment : public ::testing::TestWithParam<AttachmentPartCase> {};

TEST_P(BodyPartAttachment, NameOrDispositionMakesAnAttachment)
{
    CMimeBody part;
    // The row's header ends with a CRLF, and the added CRLF makes the blank line before the
    // content.
    LoadFrom(part, GetParam().header + "\r\ncontent\r\n");
    EXPECT_EQ(part.IsText(), GetParam().bText);
    EXPECT_EQ(part.IsAttachment(), GetParam().bAttachment);
}

// A name parameter, a filename parameter or an attachment disposition makes a part an attachment,
// and a text part stays text either way. An inline part without a name is no attachment, and
// message/rfc822 is neither text nor attachment.
INSTANTIATE_TEST_SUITE_P(Rows, BodyPartAttachment, ::testing::Values(
    AttachmentPartCase{"plain_text", "Content-Type: text/plain\r\n", true, false},
    AttachmentPartCase{"text_with_name", "Content-Type: text/plain; name=a.txt\r\n", true, true},
    AttachmentPartCase{"text_with_attachment_disposition",
                       "Content-Type: text/plain\r\nContent-Disposition: attachment\r\n", true, true},
    AttachmentPartCase{"inline_with_filename", "Content-Type: image/png\r\nContent-Disposition: inline; filename=p.png\r\n",
                       false, true},
    AttachmentPartCase{"inline_without_name", "Content-Type: image/png\r\nContent-Disposition: inline\r\n", false, false},
    AttachmentPartCase{"rfc2231_name_only", "Content-Type: application/pdf; name*=utf-8''r.pdf\r\n", false, true},
    AttachmentPartCase{"attached_message", "Content-Type: message/rfc822\r\n", false, false}),
    CRowName());

TEST(BodyPart, AttachedTextFileIsAnAttachment)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("text-part-disposition-attachment.eml"));
    std::vector<const CMimeBody*> leaves;
    ASSERT_EQ(message.CollectLeafParts(leaves), 2);
    EXPECT_FALSE(leaves[0]->IsAttachment());
    EXPECT_TRUE(leaves[1]->IsText());
    EXPECT_TRUE(leaves[1]->IsAttachment());
    EXPECT_EQ(ContentOf(*leaves[1]), "an attached text file");
}

TEST(BodyPart, Rfc2231FilenameSections)
{
    CMimeMessage message;
    LoadFrom(message, ReadFixture("rfc2231-filename-continuations.eml"));
    ASSERT_EQ(message.GetChildren().size(), 1u);
    const CMimeBody& part = *message.GetChildren()[0];
    std::string charset;
    // GetAttachmentName joins the RFC 2231 sections and reports their charset through the pointer.
    // GetName and GetFilename return empty here because the fixture gives only the starred form.
    EXPECT_EQ(part.GetAttachmentName(&charset), "\xe2\x82\xac price list.pdf");
    EXPECT_EQ(charset, "utf-8");
    EXPECT_EQ(part.GetName(), "");
    EXPECT_EQ(part.GetFilename(), "");
    EXPECT_TRUE(part.IsAttachment());
}

TEST(MimeMessage, NamedFieldsFindTheFirstFieldIgnoringCase)
{
    CMimeMessage message;
    LoadFrom(message, "cc: first\r\nCC: second\r\nbcc: hidden\r\nDate: Mon, 1 Jan 2001 10:00:00 +0100\r\n\r\n");
    // Lookup ignores case and takes the first of duplicate fields, so "first" wins over "second";
    // absent fields give nullptr.
    EXPECT_STREQ(message.GetCc(), "first");
    EXPECT_STREQ(message.GetBcc(), "hidden");
    EXPECT_STREQ(message.GetDate(), "Mon, 1 Jan 2001 10:00:00 +0100");
    EXPECT_EQ(message.GetFrom(), nullptr);
    EXPECT_EQ(message.GetTo(), nullptr);
    EXPECT_EQ(message.GetSubject(), nullptr);
}

TEST(MimeMessage, UnparsableHeaderKeepsFieldsSoFar)
{
    CMimeMessage message;
    // The second line has no line end, so Load returns 0, yet the Subject parsed before it is
    // kept.
    EXPECT_EQ(LoadFrom(message, "Subject: kept\r\nFrom: lost"), 0);
    EXPECT_STREQ(message.GetSubject(), "kept");
    EXPECT_EQ(message.GetContent(), nullptr);
    EXPECT_TRUE(message.GetChildren().empty());
}

// ---------------------------------------------------------------- nesting depth

namespace {

// depth multiparts, each the only part of the one above; the innermost holds a text part.
std::string NestedMultiparts(int nDepth)
{
    std::string data;
    data.reserve(static_cast<size_t>(nDepth) * 64 + 64);
    for (int i = 0; i < nDepth; ++i) {
        // The boundaries run b0x, b1x and so on. The trailing x keeps b1x from being a prefix of
        // b10x, since a delimiter line with extra characters after the boundary still splits.
        const std::string boundary = "b" + std::to_string(i) + "x";
        data += "Content-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n--" + boundary + "\r\n";
    }
    data += "Content-Type: text/plain\r\n\r\ndeep";
    // The close delimiters go in reverse order, each after a CRLF, so the innermost multipart
    // closes first. For depth 2 the tail is deep, CRLF, --b1x--, CRLF, --b0x--, CRLF.
    for (int i = nDepth - 1; i >= 0; --i) data += "\r\n--b" + std::to_string(i) + "x--";
    data += "\r\n";
    return data;
}

int TreeDepth(const CMimeBody& body, const CMimeBody** ppDeepest)
{
    int nDepth = 0;
    const CMimeBody* pPart = &body;
    // Follows only the first child at each level, counting the steps, and returns the last part
    // reached through ppDeepest.
    while (!pPart->GetChildren().empty()) {
        pPart = pPart->GetChildren().front().get();
        ++nDepth;
    }
    *ppDeepest = pPart;
    return nDepth;
}

} // namespace

TEST(MultipartDepth, SplitsUpToTheLimit)
{
    CMimeMessage message;
    const std::string data = NestedMultiparts(kMaxMultipartDepth);
    EXPECT_EQ(LoadFrom(message, data), static_cast<int64_t>(data.size()));
    const CMimeBody* pDeepest = nullptr;
    // There are multiparts at levels 0 to kMaxMultipartDepth - 1 and the text leaf at level
    // kMaxMultipartDepth, and every multipart is split.
    EXPECT_EQ(TreeDepth(message, &pDeepest), kMaxMultipartDepth);
    EXPECT_EQ(LeafContents(message), Strings{"deep"});
}

TEST(MultipartDepth, DeeperMultipartKeepsItsBytes)
{
    CMimeMessage message;
    const std::string data = NestedMultiparts(kMaxMultipartDepth + 1);
    LoadFrom(message, data);
    const CMimeBody* pDeepest = nullptr;
    EXPECT_EQ(TreeDepth(message, &pDeepest), kMaxMultipartDepth);
    // With one multipart more than the limit, the part at the limit is still a multipart but is
    // not split, so it keeps its body as content and the tree has no leaves.
    EXPECT_EQ(pDeepest->GetMediaType(), MediaMultipart);
    // This literal names boundary b100x, which belongs to the part at the limit only when
    // kMaxMultipartDepth is 100.
    EXPECT_EQ(ContentOf(*pDeepest), "--b100x\r\nContent-Type: text/plain\r\n\r\ndeep\r\n--b100x--");
    EXPECT_TRUE(LeafContents(message).empty());
}

TEST(MultipartDepth, HundredThousandLevelsLoadWithoutDeepRecursion)
{
    const std::string data = NestedMultiparts(100'000);
    CMimeMessage message;
    // Even 100000 levels are consumed to the data end, while the tree still stops at the limit.
    EXPECT_EQ(LoadFrom(message, data), static_cast<int64_t>(data.size()));
    const CMimeBody* pDeepest = nullptr;
    EXPECT_EQ(TreeDepth(message, &pDeepest), kMaxMultipartDepth);
    const std::string content = ContentOf(*pDeepest).value_or("");
    EXPECT_TRUE(content.starts_with("--b100x\r\nContent-Type: multipart/mixed; boundary=b101x\r\n"));
    EXPECT_TRUE(content.ends_with("\r\n--b101x--\r\n--b100x--"));   // up to the parent's closing delimiter
}

// ---------------------------------------------------------------- building and storing

TEST(BodyTree, CreateInsertAndErase)
{
    CMimeBody root;
    CMimeBody* pB = root.CreatePart("text");
    // The second argument names the child to insert before, so the image part goes first.
    CMimeBody* pA = root.CreatePart("image", pB);
    CMimeBody* pC = root.CreatePart("");
    CMimeBody stranger;
    CMimeBody* pD = root.CreatePart("text", &stranger);   // not a child: appended
    ASSERT_EQ(root.GetChildren().size(), 4u);
    EXPECT_EQ(root.GetChildren()[0].get(), pA);
    EXPECT_EQ(root.GetChildren()[1].get(), pB);
    EXPECT_EQ(root.GetChildren()[2].get(), pC);
    EXPECT_EQ(root.GetChildren()[3].get(), pD);
    root.ErasePart(pB);
    // Erasing a part that is not a child changes nothing: four children minus pB leaves three.
    root.ErasePart(&stranger);
    EXPECT_EQ(root.GetChildren().size(), 3u);
    root.DeleteAllParts();
    EXPECT_TRUE(root.GetChildren().empty());
}

TEST(BodyTree, PartClassesByMainType)
{
    struct CImagePart : CMimeBody {};
    CMimeCoderRegistry registry;
    registry.RegisterBodyPart("image", [] { return std::unique_ptr<CMimeBody>(std::make_unique<CImagePart>()); });
    // Main-type lookup ignores case, so IMAGE finds the factory registered for image.
    EXPECT_NE(dynamic_cast<CImagePart*>(registry.CreateBodyPart("IMAGE").get()), nullptr);
    // An empty type, an unregistered one, a full type/subtype and a longer name all fall back to a
    // plain CMimeBody. So the key is the exact main type.
    for (std::string_view type : {"", "text", "image/png", "images"}) {
        const auto pPart = registry.CreateBodyPart(type);
        const CMimeBody& part = *pPart;
        EXPECT_EQ(typeid(part), typeid(CMimeBody)) << type;
    }
    EXPECT_FALSE(CMimeCoderRegistry::Instance().HasBodyPartClasses());   // every loaded child is a plain part
}

TEST(BodyTree, AllocateAndFreeContent)
{
    CMimeBody part;
    EXPECT_TRUE(part.AllocateContent(10));
    EXPECT_NE(part.GetContent(), nullptr);
    EXPECT_EQ(part.GetContentLength(), 10);
    // A negative size fails and also drops the earlier ten-byte buffer, leaving a null pointer and
    // length 0.
    EXPECT_FALSE(part.AllocateContent(-1));
    EXPECT_EQ(part.GetContent(), nullptr);
    EXPECT_EQ(part.GetContentLength(), 0);
    EXPECT_TRUE(part.AllocateContent(3));
    part.FreeContent();
    EXPECT_EQ(part.GetContent(), nullptr);
    EXPECT_EQ(part.GetContentLength(), 0);
}

TEST(BodyStore, RoundTripsATree)
{
    CMimeMessage original;
    const std::string data =
        "Subject: =?utf-8?Q?caf=C3=A9?=\r\n"
        "Content-Type: multipart/mixed; boundary=\"sep\"\r\n\r\n"
        "--sep\r\nContent-Type: text/plain\r\n\r\nhello\r\n"
        "--sep\r\nContent-Type: application/octet-stream; name=x.bin\r\nContent-Transfer-Encoding: base64\r\n\r\n"
        "AAECAwQF\r\n"
        "--sep--\r\n";
    LoadFrom(original, data);
    // GetStoreLength is an upper bound. Store returns the bytes it actually wrote, at most that
    // bound, and the string is cut to that length.
    const int64_t nBound = original.GetStoreLength();
    std::string stored(static_cast<size_t>(nBound), '\0');
    const int64_t nStored = original.Store(stored.data(), nBound);
    ASSERT_GT(nStored, 0);
    EXPECT_LE(nStored, nBound);
    stored.resize(static_cast<size_t>(nStored));

    CMimeMessage reloaded;
    LoadFrom(reloaded, stored);
    // After the round trip, the Subject reads as the decoded UTF-8 bytes.
    EXPECT_STREQ(reloaded.GetSubject(), "caf\xc3\xa9");
    // The base64 part comes back as its six raw bytes, and both trees give the same leaves.
    EXPECT_EQ(LeafContents(reloaded), (Strings{"hello", std::string("\0\1\2\3\4\5", 6)}));
    EXPECT_EQ(LeafContents(reloaded), LeafContents(original));
}

TEST(BodyStore, ChildrenNeedABoundary)
{
    CMimeBody root;
    CMimeHeaderField field;
    field.SetFieldName("Content-Type");
    field.SetValue("multipart/mixed");
    root.GetFields().push_back(field);
    root.CreatePart("text");
    std::string out(256, '\0');
    // A multipart Content-Type without a boundary parameter cannot separate children, so Store
    // returns -1.
    EXPECT_EQ(root.Store(out.data(), 256), -1);
}

TEST(BodyStore, StopsWhereRoomRunsOut)
{
    CMimeMessage message;
    LoadFrom(message, "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n--b--\r\n");
    const int64_t nFull = message.GetStoreLength();
    // Every capacity from 0 to the full length is tried, and Store never reports more bytes than
    // it was given.
    for (int64_t nCapacity = 0; nCapacity <= nFull; ++nCapacity) {
        // Four guard bytes sit past the capacity and must still read #### afterwards, so no write
        // went beyond the capacity.
        std::string out(static_cast<size_t>(nCapacity) + 4, '#');
        const int64_t n = message.Store(out.data(), nCapacity);
        EXPECT_LE(n, nCapacity);
        EXPECT_EQ(out.substr(static_cast<size_t>(nCapacity)), "####");
    }
}

// ---------------------------------------------------------------- structure only

namespace {

// Every part in pre-order: its depth, its fields and how many children it has.
std::vector<std::string> DescribeTree(const CMimeBody& part, int nDepth = 0)
{
    // The format is depth, a colon, Name=Value; for each field, then the child count. For example,
    // a depth-1 part with field X of value 1 and no children gives 1:X=1;0.
    std::string line = std::to_string(nDepth) + ":";
    for (const CMimeHeaderField& field : part.GetFields())
        line += std::string(field.GetFieldName()) + "=" + std::string(field.GetValue()) + ";";
    line += std::to_string(part.GetChildren().size());
    std::vector<std::string> lines{line};
    for (const auto& pChild : part.GetChildren()) {
        const std::vector<std::string> child = DescribeTree(*pChild, nDepth + 1);
        lines.insert(lines.end(), child.begin(), child.end());
    }
    return lines;
}

bool HasNoContent(const CMimeBody& part)
{
    // A part counts as empty only with both a null pointer and a zero length, and the same must
    // hold for each child recursively.
    if (part.GetContent() != nullptr || part.GetContentLength() != 0)
        return false;
    for (const auto& pChild : part.GetChildren()) {
        if (!HasNoContent(*pChild))
            return false;
    }
    return true;
}

} // namespace

// LoadStructure gives the fields and the part tree of Load, and no content at all.
TEST(LoadStructure, GivesTheTreeOfLoadWithoutContent)
{
    for (const char* pszFixture :
         {"multipart-nested-alternative.eml", "multipart-preamble-and-epilogue.eml", "multipart-without-boundary.eml",
          "multipart-missing-close-delimiter.eml", "digest-parts-without-header-are-messages.eml",
          "base64-attachment-with-spaces.eml", "non-mime-message.eml", "message-rfc822-attached.eml"}) {
        SCOPED_TRACE(pszFixture);
        const std::string bytes = ReadFixture(pszFixture);
        CMimeMessage full;
        CMimeMessage structure;
        CExactBuffer buffer(bytes);
        const int64_t nFull = full.Load(buffer.Data(), buffer.Length());
        // LoadStructure must give the same return value and the same fields and tree as Load on
        // the same buffer. HasNoContent then confirms that no part at any depth has content.
        EXPECT_EQ(structure.LoadStructure(buffer.Data(), buffer.Length()), nFull);
        EXPECT_EQ(DescribeTree(structure), DescribeTree(full));
        EXPECT_TRUE(HasNoContent(structure));
    }
}
