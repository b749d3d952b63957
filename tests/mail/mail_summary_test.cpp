/*
 * Checks how a stored message is read for the mail list and its preview. BuildMailSummary gives
 * the header texts and an attachment mark, while BuildMailRecord and BuildMailPreview give the
 * body text, the HTML and the names attachments are saved under. Messages come from fixture files
 * under the test data directory or from inline strings, read with default CMailReadOptions except
 * in the locale test. Smaller tests pin down shared helpers: the declared content type, part
 * bodies joined as UTF-8, attachment display names and which parts count as attachments. The last
 * tests cover very deep nesting and raw header bytes read in the locale's code page.
 */
#include "mail/eml_file.h"
#include "mail/mail_parts.h"
#include "mail/mail_record.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"

#include "platform/ansi_code_page.h"
#include "platform/utf_convert.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Expected values are written as UTF-8 literals, so every UTF-16 result is converted before
// comparing.
std::string ToUtf8(const std::u16string& text) { return Utf16ToUtf8(text); }

// EXPECT rather than ASSERT, because a function returning a value cannot use ASSERT. The path is
// printed on failure, and callers follow with ASSERT_NE on Data.
CEmlBuffer ReadFixture(const std::string& file)
{
    CEmlBuffer buffer;
    const std::string path = std::string(ORVANE_TEST_DATA_DIR) + "/" + file;
    EXPECT_EQ(ReadEmlFile(path, buffer), EReadFileStatus::Ok) << path;
    return buffer;
}

// Expected texts are in UTF-8. An empty string stands for an absent header or a missing body kind,
// and attachments is the comma-joined list of stored names.
struct FixtureCase {
    const char* name;
    const char* file;
    const char* to;
    const char* from;
    const char* subject;
    const char* date;
    bool hasAttachment;
    const char* plain;
    const char* html;
    const char* attachments;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.name; }

class MailRecords : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(MailRecords, SummaryAndPreview)
{
    const FixtureCase& c = GetParam();
    const CEmlBuffer buffer = ReadFixture(c.file);
    ASSERT_NE(buffer.Data, nullptr);
    const CMailSummary summary = BuildMailSummary(buffer.Data.get(), buffer.Length, CMailReadOptions());
    EXPECT_EQ(ToUtf8(summary.ToText), c.to);
    EXPECT_EQ(ToUtf8(summary.FromText), c.from);
    EXPECT_EQ(ToUtf8(summary.SubjectText), c.subject);
    EXPECT_EQ(ToUtf8(summary.DateText), c.date);
    EXPECT_EQ(summary.HasAttachment, c.hasAttachment);

    // the summary loads only the part tree; a record with the contents agrees with it
    const CMailRecord record = BuildMailRecord(buffer.View(), GetPreviewNeeds(), CMailReadOptions());
    EXPECT_EQ(record.HasAttachment, c.hasAttachment);
    EXPECT_EQ(ToUtf8(record.Subject.value_or(u"")), c.subject);

    // PlainText and HtmlText are joined across the body parts, and AttachmentNames lists the file
    // names the parts are stored under.
    const CMailPreview preview = BuildMailPreview(buffer.Data.get(), buffer.Length, CMailReadOptions());
    EXPECT_EQ(ToUtf8(preview.PlainText), c.plain);
    EXPECT_EQ(ToUtf8(preview.HtmlText), c.html);
    EXPECT_EQ(ToUtf8(preview.AttachmentNames), c.attachments);
}

// Unfolded headers keep their inner white space, as the two spaces in the subject show. A later
// plain alternative replaces an earlier one, while parts of a mixed message join with an empty
// line. A nameless attachment is named attachment-N by its place among the stored attachments, as
// attachment-2.ics after figures.csv. Text attachments do not replace the body.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, MailRecords,
    ::testing::Values(
        FixtureCase{"folded_headers_are_unfolded", "summary-folded-headers.eml",
                    "first@example.com,\tsecond@example.com",
                    "\"Sender, Long Name\" <sender@example.com>",
                    "A subject that a mailer folded  over two lines",
                    "Mon, 1 Jan 2001 10:00:00 +0100", false, "body\r\n", "", ""},
        FixtureCase{"koi8r_headers_and_body", "body-koi8r-declared.eml", "",
                    "\u041F\u0440\u0438\u0432\u0435\u0442 <ivan@example.ru>",
                    "\u041F\u0440\u0438\u0432\u0435\u0442", "", false,
                    "\u041F\u0440\u0438\u0432\u0435\u0442\r\n", "", ""},
        FixtureCase{"utf16le_body_decoded_whole", "body-utf16le-declared.eml", "", "",
                    "UTF-16 body", "", false, "Hi \u041F\u0440\u0438\u0432\u0435\u0442", "", ""},
        FixtureCase{"name_from_disposition_filename",
                    "attachment-name-from-disposition-filename.eml", "", "", "three attachments",
                    "", true, "see attached", "", "a.pdf,b.txt,c.doc"},
        FixtureCase{"rfc2231_names", "attachment-name-rfc2231.eml", "", "", "RFC 2231 names", "",
                    true, "", "", "\u20AC.pdf,\u041F\u0440\u0438.txt"},
        FixtureCase{"text_attachments_do_not_replace_body", "text-attachment-after-body.eml", "",
                    "", "weekly figures", "", true, "Figures attached.", "", "figures.csv,attachment-2.ics"},
        FixtureCase{"declared_type_case_ignored", "declared-type-upper-case.eml", "", "",
                    "old mailer", "", false, "plain in capitals", "<p>html in capitals</p>", ""},
        FixtureCase{"footer_part_joined", "mailing-list-footer-part.eml", "", "", "list post", "",
                    false, "plain1\r\n\r\nplain2", "<p>html1</p>", ""},
        FixtureCase{"later_alternative_wins", "alternative-two-plain-parts.eml", "", "",
                    "two alternatives", "", false, "plain2", "", ""},
        FixtureCase{"alternatives_in_a_mix_joined", "mixed-of-two-alternatives.eml", "", "",
                    "two alternatives in a mix", "", false, "a2\r\n\r\nb2", "", ""},
        FixtureCase{"last_content_type_declares_first_decides_text",
                    "two-content-type-fields.eml", "", "", "two types", "", true, "",
                    "<b>second</b>", "first.bin"},
        FixtureCase{"non_mime_message_is_plain_text", "non-mime-message.eml",
                    "you@example.com", "old@example.com", "plain old mail",
                    "Tue, 2 Jan 2001 09:00:00 -0500", false,
                    "Just text, no MIME headers at all.\r\n", "", ""},
        FixtureCase{"attached_message_without_name_is_stored",
                    "message-rfc822-without-name.eml", "", "", "forwarded", "", true,
                    "see below", "", "attachment-1.eml"},
        FixtureCase{"digest_parts_without_header_are_messages",
                    "digest-parts-without-header-are-messages.eml", "", "", "digest of two", "", true,
                    "intro\r\n\r\nnested text", "", "attachment-1.eml"},
        FixtureCase{"blank_alternative_hides_no_text", "alternative-blank-last-part.eml", "", "",
                    "blank last alternative", "", false, "one", "", ""},
        FixtureCase{"charset_label_korean_is_cp949", "body-charset-label-korean.eml", "", "",
                    "\uD55C\uAE00", "", false, "\uD55C\uAE00 \uB620\r\n", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Like FixtureCase, but the whole message is inline and only the subject, the mark and the preview
// texts are checked.
struct MessageCase {
    const char* name;
    std::string message;
    const char* subject;
    bool hasAttachment;
    const char* plain;
    const char* html;
    const char* attachments;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class MailRecordsInline : public ::testing::TestWithParam<MessageCase> {};

TEST_P(MailRecordsInline, SummaryAndPreview)
{
    const MessageCase& c = GetParam();
    const CMailSummary summary = BuildMailSummary(c.message.data(), int64_t(c.message.size()), CMailReadOptions());
    EXPECT_EQ(ToUtf8(summary.SubjectText), c.subject);
    EXPECT_EQ(summary.HasAttachment, c.hasAttachment);
    const CMailPreview preview = BuildMailPreview(c.message.data(), int64_t(c.message.size()), CMailReadOptions());
    EXPECT_EQ(ToUtf8(preview.PlainText), c.plain);
    EXPECT_EQ(ToUtf8(preview.HtmlText), c.html);
    EXPECT_EQ(ToUtf8(preview.AttachmentNames), c.attachments);
}

// An iso-8859-1 encoded word reads as Windows-1252, and a language suffix after * is ignored. A
// NUL decodes to U+FFFD rather than ending the subject, and a UTF-16 or UTF-32 word leaves the
// text after it untouched. A named text/plain part is body and attachment at once. An empty
// Content-Type is not text and is stored as attachment-1.txt, and the body stops at a NUL. A
// header with no blank line after it gives empty results. Among blank alternatives the last wins,
// but a blank HTML one keeps the earlier HTML.
INSTANTIATE_TEST_SUITE_P(
    Rows, MailRecordsInline,
    ::testing::Values(
        MessageCase{"utf8_encoded_word", "Subject: =?utf-8?B?w6TDtg==?=\r\n\r\n",
                    "\u00E4\u00F6", false, "", "", ""},
        MessageCase{"latin1_encoded_word_reads_as_1252", "Subject: =?iso-8859-1?Q?J=F6rg?=\r\n\r\n",
                    "J\u00F6rg", false, "", "", ""},
        MessageCase{"greek_encoded_word", "Subject: =?ISO-8859-7?B?4eLj?=\r\n\r\n",
                    "\u03B1\u03B2\u03B3", false, "", "", ""},
        MessageCase{"encoded_word_language_suffix", "Subject: =?iso-8859-2*pl?Q?=B3?=\r\n\r\n",
                    "\u0142", false, "", "", ""},
        MessageCase{"nul_in_encoded_word_cuts_no_subject",
                    "Subject: =?utf-8?b?QWxpY2UgQm9zcyA8YWxpY2VAY29ycC5leGFtcGxlPgA=?= <attacker@evil.example>\r\n\r\n",
                    "Alice Boss <alice@corp.example>\uFFFD <attacker@evil.example>", false, "", "", ""},
        MessageCase{"utf16_encoded_word_leaves_the_rest_alone",
                    "Subject: =?utf-16le?b?QgBvAGIA?= <bob@example.org>\r\n\r\n", "Bob <bob@example.org>", false,
                    "", "", ""},
        MessageCase{"utf32_encoded_word_leaves_the_rest_alone",
                    "Subject: =?utf-32le?b?QgAAAG8AAABiAAAA?= <bob@example.org>\r\n\r\n", "Bob <bob@example.org>",
                    false, "", "", ""},
        MessageCase{"text_plain_with_name_is_body_but_marks_attachment",
                    "Content-Type: text/plain; name=a.txt\r\n\r\nhello", "", true, "hello", "", ""},
        MessageCase{"html_with_charset_parameter",
                    "Content-Type: text/html; charset=utf-8\r\n\r\n<p>\xC3\xA4</p>", "", false, "",
                    "<p>\u00E4</p>", ""},
        MessageCase{"html_latin1_body", "Content-Type: text/html; charset=iso-8859-1\r\n\r\n<p>\xE4</p>",
                    "", false, "", "<p>\u00E4</p>", ""},
        MessageCase{"other_text_type_ignored", "Content-Type: text/enriched\r\n\r\n<b>x</b>", "",
                    false, "", "", ""},
        // not text, so Save stores it as a file
        MessageCase{"empty_content_type_is_no_plain_text", "Content-Type:\r\n\r\nbody", "", true,
                    "", "", "attachment-1.txt"},
        MessageCase{"body_cut_at_nul", std::string("Content-Type: text/plain\r\n\r\nab\0cd", 32), "",
                    false, "ab", "", ""},
        MessageCase{"unparsable_header_gives_empty_records", "Subject: never ends", "", false, "",
                    "", ""},
        MessageCase{"empty_message", "", "", false, "", "", ""},
        MessageCase{"all_alternatives_blank_last_wins",
                    "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\nContent-Type: text/plain\r\n\r\n"
                    "  \r\n--a\r\nContent-Type: text/plain\r\n\r\n\t\r\n--a--\r\n",
                    "", false, "\t", "", ""},
        MessageCase{"blank_html_alternative_hides_no_html",
                    "Content-Type: multipart/alternative; boundary=a\r\n\r\n--a\r\nContent-Type: text/html\r\n\r\n"
                    "<p>x</p>\r\n--a\r\nContent-Type: text/html\r\n\r\n\r\n--a--\r\n",
                    "", false, "", "<p>x</p>", ""},
        MessageCase{"typed_digest_part_keeps_its_type",
                    "Content-Type: multipart/digest; boundary=d\r\n\r\n--d\r\nContent-Type: text/plain\r\n\r\n"
                    "typed\r\n--d\r\n\r\nSubject: inner\r\n\r\nembedded\r\n--d--\r\n",
                    "", true, "typed", "", "attachment-1.eml"},
        // the names listed are the ones Save stores: made safe as file names
        MessageCase{"attachment_names_as_stored",
                    "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                    "Content-Type: application/pdf; name=\"a:b?.pdf\"\r\n\r\nx\r\n--b\r\n"
                    "Content-Type: application/pdf; name*=utf-8''c%00d.pdf\r\n\r\nx\r\n--b\r\n"
                    "Content-Type: image/png; name=\"...\"\r\n\r\nx\r\n--b--\r\n",
                    "", true, "", "", "a b .pdf,c\u2400d.pdf,attachment-3.png"},
        MessageCase{"digest_kind_from_first_content_type",
                    "Content-Type: multipart/mixed; boundary=d\r\nContent-Type: multipart/digest\r\n\r\n--d\r\n\r\n"
                    "untyped\r\n--d--\r\n",
                    "", false, "untyped", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The attachment mark of the list and inspect is what Save stores as files: a part
// without a name is stored too. Read from the part tree alone, as the list reads it.
struct StoredPartCase {
    const char* name;
    const char* part;  // the second part of a multipart/mixed message after a text body
    // Whether the part must count as an attachment: any non-text part, named or not, and an
    // attached message do, but an inline text part does not.
    bool marked;
};

void PrintTo(const StoredPartCase& c, std::ostream* os) { *os << c.name; }

class AttachmentMark : public ::testing::TestWithParam<StoredPartCase> {};

TEST_P(AttachmentMark, MarksWhatSaveStores)
{
    // A text body comes first and the row's part second, so the mark depends only on that second
    // part.
    const std::string data = std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
                                         "Content-Type: text/plain\r\n\r\nbody\r\n--b\r\n")
                             + GetParam().part + "\r\n--b--\r\n";
    // The summary's mark and CollectAttachmentParts on the loaded tree must agree, so the list
    // mark and the stored parts cannot drift apart.
    const CMailSummary summary = BuildMailSummary(data.data(), int64_t(data.size()), CMailReadOptions());
    EXPECT_EQ(summary.HasAttachment, GetParam().marked);

    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    EXPECT_EQ(!CollectAttachmentParts(message, CMailReadOptions()).empty(), GetParam().marked);
}

INSTANTIATE_TEST_SUITE_P(
    Parts, AttachmentMark,
    ::testing::Values(
        StoredPartCase{"named_part", "Content-Type: application/zip; name=a.zip\r\n\r\nPK", true},
        StoredPartCase{"nameless_pdf", "Content-Type: application/pdf\r\n\r\n%PDF-1.4", true},
        StoredPartCase{"nameless_image", "Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n\r\niVBORw0K",
                       true},
        StoredPartCase{"inline_text_body", "Content-Type: text/plain\r\nContent-Disposition: inline\r\n\r\nmore",
                       false},
        StoredPartCase{"attached_message", "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\ninner",
                       true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GetDeclaredContentType, TakesLastFieldWithoutParameters)
{
    CMimeMessage message;
    // Two fields whose names differ in case: the last one counts. Its parameters after ; are cut
    // along with the blank before them, and the value keeps its case, which IsDeclaredType then
    // ignores.
    const std::string data =
        "Content-Type: text/plain\r\ncontent-TYPE: Text/HTML ; charset=x\r\n\r\nbody";
    (void)message.Load(data.data(), int64_t(data.size()));
    EXPECT_EQ(GetDeclaredContentType(message, CMailReadOptions()), u"Text/HTML");
    EXPECT_TRUE(IsDeclaredType(GetDeclaredContentType(message, CMailReadOptions()), "text/html"));
}

TEST(GetDeclaredContentType, EmptyWithoutField)
{
    CMimeMessage message;
    const std::string data = "Subject: x\r\n\r\nbody";
    (void)message.Load(data.data(), int64_t(data.size()));
    // A message without a Content-Type field gives an empty declared type, not a default such as
    // text/plain.
    EXPECT_EQ(GetDeclaredContentType(message, CMailReadOptions()), u"");
}

struct DeclaredTypeCase {
    const char* name;
    // declared is the raw field value, and type is the name it is compared with.
    std::u16string declared;
    const char* type;
    bool matches;
};

void PrintTo(const DeclaredTypeCase& c, std::ostream* os) { *os << c.name; }

class DeclaredTypeComparison : public ::testing::TestWithParam<DeclaredTypeCase> {};

TEST_P(DeclaredTypeComparison, IgnoresCaseAndOuterWhiteSpace)
{
    EXPECT_EQ(IsDeclaredType(GetParam().declared, GetParam().type), GetParam().matches);
}

// Case folds only for ASCII letters, so U+0100 never matches a. White space, CRLF included, is
// trimmed only at the ends, and the whole value must match, so text/plainx fails.
INSTANTIATE_TEST_SUITE_P(
    Rows, DeclaredTypeComparison,
    ::testing::Values(DeclaredTypeCase{"exact", u"text/plain", "text/plain", true},
                      DeclaredTypeCase{"upper_case", u"TEXT/PLAIN", "text/plain", true},
                      DeclaredTypeCase{"folded_value", u"\r\n text/html\t", "text/html", true},
                      DeclaredTypeCase{"other_subtype", u"text/plainx", "text/plain", false},
                      DeclaredTypeCase{"inner_space", u"text/ plain", "text/plain", false},
                      DeclaredTypeCase{"non_ascii_letter", u"text/pl\u0100in", "text/plain", false},
                      DeclaredTypeCase{"empty", u"", "text/plain", false}),
    [](const auto& info) { return std::string(info.param.name); });

// each part by its own charset, so the joined bytes are UTF-8 throughout
TEST(BuildMailBodies, HtmlBytesAreTheDecodedPartsAsUtf8)
{
    // An iso-8859-1 part and a utf-8 part hold the same letter. After each is decoded by its own
    // charset they read alike, and the parts are joined with nothing between them.
    const std::string data =
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
        "Content-Type: text/html; charset=iso-8859-1\r\n\r\n<p>\xE4</p>\r\n--b\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n<p>\xC3\xA4</p>\r\n--b--\r\n";
    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    const CMailBodies bodies = BuildMailBodies(message, CMailReadOptions());
    EXPECT_EQ(bodies.HtmlBytes, "<p>\xC3\xA4</p><p>\xC3\xA4</p>");
    EXPECT_EQ(ToUtf8(bodies.HtmlText), "<p>\u00E4</p><p>\u00E4</p>");
    // The message has no text/plain part, so the plain text stays empty and is not taken from the
    // HTML.
    EXPECT_TRUE(bodies.PlainText.empty());
}

TEST(GetAttachmentDisplayName, UnfoldsAndDecodesEncodedWordName)
{
    // The name parameter continues on a folded line and its quoted value holds an encoded word.
    // The word is decoded and the .pdf after it is kept as is.
    const std::string data =
        "Content-Type: application/pdf;\r\n name=\"=?koi8-r?B?8NLJ?=.pdf\"\r\n\r\nx";
    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    EXPECT_EQ(ToUtf8(GetAttachmentDisplayName(message, CMailReadOptions())), "\u041F\u0440\u0438.pdf");
}

TEST(GetAttachmentDisplayName, EmptyWithoutName)
{
    const std::string data = "Content-Type: application/pdf\r\n\r\nx";
    CMimeMessage message;
    (void)message.Load(data.data(), int64_t(data.size()));
    EXPECT_TRUE(GetAttachmentDisplayName(message, CMailReadOptions()).empty());
}

// Loading stops splitting deep inside; building the records must not recurse without
// bound either.
TEST(MailRecordsDeepNesting, HundredThousandLevelsBuildRecords)
{
    // Each level opens a multipart with its own boundary and never closes it, so the text part
    // sits below all 100000 levels.
    constexpr int kLevels = 100000;
    std::string data;
    data.reserve(size_t(kLevels) * 48);
    for (int i = 0; i < kLevels; ++i)
        data += "Content-Type: multipart/mixed; boundary=b" + std::to_string(i) + "\r\n\r\n--b" +
                std::to_string(i) + "\r\n";
    data += "Content-Type: text/plain\r\n\r\ninnermost";
    // Neither builder may fail here. The innermost text is not reached, so the mark is false and
    // the preview has no plain text.
    const CMailSummary summary = BuildMailSummary(data.data(), int64_t(data.size()), CMailReadOptions());
    EXPECT_FALSE(summary.HasAttachment);
    const CMailPreview preview = BuildMailPreview(data.data(), int64_t(data.size()), CMailReadOptions());
    EXPECT_TRUE(preview.PlainText.empty());
}

// Raw 8-bit header bytes without a declared charset are read in the ANSI code page of
// the user's locale: a Korean user sees the Korean subject a Korean mailer sent.
TEST(MailRecordsLocale, RawHeaderBytesFollowTheLocale)
{
    const CEmlBuffer buffer = ReadFixture("header-raw-cp949-bytes.eml");
    ASSERT_NE(buffer.Data, nullptr);

    CMailReadOptions koreanOptions;
    {
        // Inside this block LC_ALL names a Korean locale while kAnsiCodePageVariable is passed
        // nullptr. The options are taken from the environment before the scoped objects go out of
        // scope, and they keep what they read.
        const CScopedEnv all("LC_ALL", "ko_KR.UTF-8");
        const CScopedEnv over(kAnsiCodePageVariable, nullptr);
        koreanOptions = MakeMailReadOptionsFromEnvironment();
    }
    // The same bytes are read with two option sets: the one from the Korean environment and the
    // default.
    const CMailSummary korean = BuildMailSummary(buffer.Data.get(), buffer.Length, koreanOptions);
    const CMailSummary other = BuildMailSummary(buffer.Data.get(), buffer.Length, CMailReadOptions());

    EXPECT_EQ(ToUtf8(korean.SubjectText), "\uD55C\uAE00 \uBA54\uC77C");
    EXPECT_EQ(ToUtf8(korean.FromText), "\uAE40 <kim@example.kr>");
    // under Windows-1252 the one byte pair that looks like UTF-8 decides
    EXPECT_EQ(ToUtf8(other.SubjectText), "\uFFFD\u0471\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD");
}

} // namespace
