/*
 * Converts one mail message at a time with CMailConverter into a database freshly created from the
 * template for each test, then reads the stored document back. The checks cover item order, header
 * values, PostedDate under several TZ rules, attachment names and bytes, and the HTML or text
 * Body. They also cover failures for a message too big for the memory left and for a full
 * database. MailConverterTest's SetUp prepares the session, creates output.nsf and opens the
 * folder Test. Its Convert helper writes one message into that folder and reads back the last
 * document listed there. Most cases are table rows built with Crlf and Mixed.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lnapi_test_support.h"
#include "mail/eml_file.h"
#include "mail/mail_parts.h"
#include "mime/mime_code.h"
#include "mime/mime_message.h"
#include "notes/mail_converter.h"
#include "notes/target_database.h"
#include "platform/sha256.h"
#include "platform/utf_convert.h"
#include "writer_test_support.h"

namespace {

// LF line ends as CR LF, as a mail file has them.
std::string Crlf(std::string_view text)
{
    // Precondition: the text uses bare LF line ends. A CR already in front of an LF is kept and
    // gets a second CR, giving CR CR LF.
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// A multipart/mixed message of the given headers and parts (each part: its header
// lines, a blank line, its body).
std::string Mixed(std::string_view headers, const std::vector<std::string>& parts)
{
    // The boundary is always b0, so no part may contain a line starting with --b0. For example,
    // headers "Subject: a\n" with one part "X" give the Subject line, MIME-Version, the
    // Content-Type line, a blank line, --b0, X, and the closing --b0--, each ending in CR LF.
    std::string message = Crlf(headers) + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
    for (const std::string& part : parts)
        message += "--b0\r\n" + Crlf(part) + "\r\n";
    return message + "--b0--\r\n";
}

class MailConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // PrepareSession must come first, because CreateNewDatabase takes the converter's
        // NotesSession and stores the opened database in the converter's TargetDatabase.
        m_converter.PrepareSession();
        std::string strError;
        ASSERT_EQ(CreateNewDatabase(m_converter.NotesSession, GetTemplatePath(), m_dir.Join("output.nsf"),
                                    m_converter.TargetDatabase, strError),
                  LNNOERROR)
            << strError;
        int nCounter = 0;
        // Convert later finds its document by listing this folder by its name, Test.
        ASSERT_EQ(GetFolderForItem(m_converter.TargetDatabase, u"Test", m_folder, nCounter), LNNOERROR);
        ASSERT_TRUE(m_folder.IsOpen());
    }
    // Converts the message and reads its document back (attachment bytes included).
    CStoredDocument Convert(const std::string& message, int nSaveBodyAsHtml = 0)
    {
        // This is set on every call because one test may call Convert several times with the same
        // converter and need different modes.
        m_converter.SaveBodyAsHtml = nSaveBodyAsHtml;
        std::u16string strError;
        // ConvertMessage reports 1 for a written message. The failure tests further down call it
        // directly, expect 0 and read the error text.
        EXPECT_EQ(m_converter.ConvertMessage(message.data(), static_cast<int64_t>(message.size()), CMailReadOptions(), m_folder, &strError),
                  1)
            << Utf16ToUtf8(strError);
        CStoredDocument document;
        CNotesStoreReader reader;
        std::vector<std::string> vecUnids;
        // A separate reader attaches to the converter's open database and takes the last UNID the
        // folder lists. Tests that convert twice into the same folder depend on that being the
        // document just written, namely the digest test and the TMPDIR loop.
        if (reader.Attach(m_converter.TargetDatabase) != LNNOERROR
            || reader.ListFolderDocuments("Test", &vecUnids) != LNNOERROR || vecUnids.empty()) {
            ADD_FAILURE() << "no document in the folder: " << reader.GetLastErrorText();
            return document;
        }
        EXPECT_EQ(reader.ReadDocument(vecUnids.back(), true, &document), LNNOERROR) << reader.GetLastErrorText();
        return document;
    }

    // Members are destroyed in reverse order, so the folder and the converter with its database go
    // before the scratch directory that holds output.nsf.
    CScratchDir m_dir;
    CMailConverter m_converter;
    LNViewFolder m_folder;
};

// --- item order -------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    std::string message;
    // Item names in stored order; an attachment appears as @ followed by its stored name.
    std::vector<std::string> layout;
};

class DocumentItems : public MailConverterTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(DocumentItems, ComeInTheirOrder)
{
    EXPECT_EQ(DocumentLayout(Convert(GetParam().message)), GetParam().layout);
}

// Form and Type appear even for zero input bytes, and $OrvaneDigest is always last, with
// $MessageID just before it when present. Header items take a fixed order (From, CopyTo,
// BlindCopyTo, Subject, SendTo, PostedDate) whatever order the message uses. Attachments go
// between the headers and Type. The png is the third part but the second attachment, so it is
// named attachment-2.png.
INSTANTIATE_TEST_SUITE_P(Rows, DocumentItems, ::testing::Values(
    LayoutCase{"zero_bytes", "", {"Form", "Type", "$OrvaneDigest"}},
    LayoutCase{"no_header_field", Crlf("\nJust a body.\n"), {"Form", "Type", "Body", "$OrvaneDigest"}},
    LayoutCase{"every_header_in_another_order",
               Crlf("Date: Mon, 12 Jan 2015 10:20:30 +0100\nTo: a@example.org\nSubject: s\nBCC: b@example.org\n"
                    "CC: c@example.org\nFrom: f@example.org\n\nBody text\n"),
               {"Form", "From", "CopyTo", "BlindCopyTo", "Subject", "SendTo", "PostedDate", "Type", "Body", "$OrvaneDigest"}},
    LayoutCase{"attachments_before_type",
               Mixed("Subject: files\n", {"Content-Type: text/plain\n\nsee files",
                                          "Content-Type: application/pdf; name=\"a.pdf\"\n\n%PDF",
                                          "Content-Type: image/png\n\npng"}),
               {"Form", "Subject", "@a.pdf", "@attachment-2.png", "Type", "Body", "$OrvaneDigest"}},
    LayoutCase{"present_but_empty_header", Crlf("Subject:\n\nx\n"), {"Form", "Subject", "Type", "Body", "$OrvaneDigest"}},
    LayoutCase{"html_only_gives_text_body", Crlf("Content-Type: text/html\n\n<p>Hi</p>\n"), {"Form", "Type", "Body", "$OrvaneDigest"}},
    LayoutCase{"message_id_and_digest_last", Crlf("Message-ID: <a.1@example.org>\nSubject: s\n\nx\n"),
               {"Form", "Subject", "Type", "Body", "$MessageID", "$OrvaneDigest"}},
    LayoutCase{"no_usable_body", Crlf("Subject: s\nContent-Type: text/plain\n\n"), {"Form", "Subject", "Type", "$OrvaneDigest"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailConverterTest, FormAndTypeAreMemo)
{
    const CStoredDocument document = Convert(Crlf("Subject: s\n\nbody\n"));
    EXPECT_EQ(ItemText(document, "Form"), "Memo");
    EXPECT_EQ(ItemText(document, "Type"), "Memo");
    // Beyond the text, the kind and the exact flag value of Form are fixed.
    const LNItem* pForm = FindItem(document, "Form");
    ASSERT_NE(pForm, nullptr);
    EXPECT_EQ(pForm->GetKind(), LNITEMKIND_TEXT);
    EXPECT_EQ(pForm->GetFlags(), 4u);
}

TEST_F(MailConverterTest, IdentityItemsHoldMessageIdAndDigestOfTheBytes)
{
    // The Message-ID is folded onto a second line. The stored value has the fold and its leading
    // space removed.
    const std::string message = Crlf("Message-ID:\n <thread.7@example.org>\nSubject: s\n\nx\n");
    const CStoredDocument document = Convert(message);
    EXPECT_EQ(ItemText(document, "$MessageID"), "<thread.7@example.org>");
    // The digest covers the exact bytes handed to ConvertMessage, that is, the message after Crlf.
    EXPECT_EQ(ItemText(document, "$OrvaneDigest"), Sha256Hex(message));
    // Adding one byte must change the digest. This second Convert writes another document into the
    // folder, and that newer document is the one read back.
    EXPECT_NE(ItemText(Convert(message + "y"), "$OrvaneDigest"), Sha256Hex(message));
}

// --- header values ----------------------------------------------------------------

struct HeaderCase {
    const char* name;
    std::string headers;  // LF line ends
    std::string item;
    std::string value;    // UTF-8
};

class HeaderItem : public MailConverterTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderItem, HoldsTheDecodedUnfoldedValue)
{
    // The header text has no line end of its own; the "\n" added here ends its last line.
    const CStoredDocument document = Convert(Crlf(GetParam().headers + "\nbody\n"));
    EXPECT_EQ(ItemText(document, GetParam().item), GetParam().value);
    const LNItem* pItem = FindItem(document, GetParam().item);
    ASSERT_NE(pItem, nullptr);
    // An address list with several addresses still gives one text value.
    EXPECT_EQ(pItem->GetText().GetCount(), 1) << "one value, never split";
}

// Unfolding removes only the CR LF and keeps the whitespace that follows it. So "Weekly report", a
// line end, then " for week 12" becomes "Weekly report for week 12", and a folding tab stays a
// tab. Field names match in any case. When a field repeats, the first one is kept. A present but
// empty CC still gives an empty CopyTo. To, CC and BCC go to SendTo, CopyTo and BlindCopyTo.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderItem, ::testing::Values(
    HeaderCase{"folded_subject", "Subject: Weekly report\n for week 12", "Subject", "Weekly report for week 12"},
    HeaderCase{"folded_with_tab", "Subject: a\n\tb", "Subject", "a\tb"},
    HeaderCase{"utf8_encoded_word", "Subject: =?utf-8?B?w6TDtg==?=", "Subject", "\xC3\xA4\xC3\xB6"},
    HeaderCase{"latin1_encoded_word", "From: =?iso-8859-1?Q?J=F6rg?= <j@example.de>", "From",
               "J\xC3\xB6rg <j@example.de>"},
    HeaderCase{"koi8r_encoded_word", "Subject: =?koi8-r?B?8NLJ18XU?=", "Subject",
               "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
    HeaderCase{"raw_utf8_bytes", "Subject: Gr\xC3\xBC\xC3\x9F" "e", "Subject", "Gr\xC3\xBC\xC3\x9F" "e"},
    HeaderCase{"address_list_not_split", "To: Ann <a@example.org>,\n Bob <b@example.org>", "SendTo",
               "Ann <a@example.org>, Bob <b@example.org>"},
    HeaderCase{"first_field_wins", "Subject: one\nSubject: two", "Subject", "one"},
    HeaderCase{"empty_cc", "CC:", "CopyTo", ""},
    HeaderCase{"bcc", "BCC: hidden@example.org", "BlindCopyTo", "hidden@example.org"},
    HeaderCase{"field_name_case", "cc: lower@example.org", "CopyTo", "lower@example.org"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- PostedDate ---------------------------------------------------------------------

struct DateCase {
    const char* name;
    const char* tz;  // POSIX zone rules, so that no zone database is needed
    std::string date;
    // The exact GetText form of the stored datetime: date, T, time, then the signed offset as
    // hh:mm.
    std::string stored;
};

class PostedDate : public MailConverterTest, public ::testing::WithParamInterface<DateCase> {};

// the header's own offset when it has one, else the workstation's local time
TEST_P(PostedDate, IsTheInstantWithTheHeadersOwnZone)
{
    // TZ must be set before Convert, because rows with an unknown zone or no zone are stored in
    // the workstation's local time.
    const CScopedEnv tz("TZ", GetParam().tz);
    const CStoredDocument document = Convert(Crlf("Date: " + GetParam().date + "\n\nx\n"));
    const LNItem* pItem = FindItem(document, "PostedDate");
    ASSERT_NE(pItem, nullptr);
    ASSERT_EQ(pItem->GetKind(), LNITEMKIND_DATETIMES);
    ASSERT_EQ(pItem->GetDatetimes().GetCount(), 1);
    EXPECT_EQ(pItem->GetDatetimes()[0].GetText(), GetParam().stored);
}

// In POSIX rules the sign is inverted, so EET-2 is two hours east of UTC with no daylight saving.
constexpr const char* kUtcPlus2 = "EET-2";
// One hour east, with daylight saving from the last Sunday of March at the default 02:00 to the
// last Sunday of October at 03:00.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// Five and a half hours east, to check offsets that are not whole hours.
constexpr const char* kIndia = "IST-5:30";

// With an explicit offset, the wall time and that offset are kept as written, even when TZ is +2.
// EST is stored as -05:00. The zone -0000 counts as unknown and gives local time: 00:30 UTC on 29
// March is 01:30+01:00, before the change at 01:00 UTC, while 01:30 UTC is 03:30+02:00. A time
// with no zone is read as UTC and shown locally, so 10:20:30 plus 5:30 gives 15:50:30+05:30. A
// two-digit year 15 becomes 2015, a missing seconds field becomes 00, and the trailing comment is
// ignored.
INSTANTIATE_TEST_SUITE_P(Rows, PostedDate, ::testing::Values(
    DateCase{"east_offset", kUtcPlus2, "Mon, 12 Jan 2015 10:20:30 +0100", "2015-01-12T10:20:30+01:00"},
    DateCase{"west_offset", kUtcPlus2, "Mon, 12 Jan 2015 10:20:30 -0500", "2015-01-12T10:20:30-05:00"},
    DateCase{"gmt", kUtcPlus2, "Mon, 12 Jan 2015 10:20:30 GMT", "2015-01-12T10:20:30+00:00"},
    DateCase{"ut", kUtcPlus2, "Mon, 12 Jan 2015 10:20:30 UT", "2015-01-12T10:20:30+00:00"},
    DateCase{"est", kUtcPlus2, "Mon, 12 Jan 2015 10:20:30 EST", "2015-01-12T10:20:30-05:00"},
    DateCase{"summer_offset", kUtcPlus2, "Fri, 12 Jun 2015 10:20:30 +0200", "2015-06-12T10:20:30+02:00"},
    DateCase{"no_weekday_no_seconds", kUtcPlus2, "12 Jan 2015 10:20 +0000", "2015-01-12T10:20:00+00:00"},
    DateCase{"two_digit_year_and_comment", kUtcPlus2, "Mon, 12 Jan 15 10:20:30 +0000 (UTC)",
             "2015-01-12T10:20:30+00:00"},
    DateCase{"folded_date", "UTC0", "Mon, 12 Jan 2015\n 10:20:30 +0000", "2015-01-12T10:20:30+00:00"},
    DateCase{"unknown_zone_before_daylight_saving", kBerlin, "Sun, 29 Mar 2015 00:30:00 -0000",
             "2015-03-29T01:30:00+01:00"},
    DateCase{"unknown_zone_after_daylight_saving", kBerlin, "Sun, 29 Mar 2015 01:30:00 -0000",
             "2015-03-29T03:30:00+02:00"},
    DateCase{"half_hour_zone", kIndia, "Mon, 12 Jan 2015 10:20:30 +0530", "2015-01-12T10:20:30+05:30"},
    DateCase{"no_zone_is_local", kIndia, "Mon, 12 Jan 2015 10:20:30", "2015-01-12T15:50:30+05:30"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailConverterTest, UnreadableDateGivesTheTimeOfConversion)
{
    const CScopedEnv tz("TZ", kUtcPlus2);
    const std::time_t before = std::time(nullptr);
    // An unreadable Date still yields a PostedDate rather than no item.
    const CStoredDocument document = Convert(Crlf("Date: someday soon\n\nx\n"));
    const std::time_t after = std::time(nullptr);
    const LNItem* pItem = FindItem(document, "PostedDate");
    ASSERT_NE(pItem, nullptr);
    const LNDatetime& value = pItem->GetDatetimes()[0];
    // The fallback time carries the workstation's offset from TZ: 7200 seconds here.
    EXPECT_EQ(value.GetUtcOffset(), 7200);
    int64_t nSeconds = 0;
    ASSERT_EQ(value.GetUnixTime(&nSeconds), LNNOERROR);
    // The stored instant must fall between two clock readings taken around the conversion, both in
    // whole seconds.
    EXPECT_GE(nSeconds, before);
    EXPECT_LE(nSeconds, after);
}

// --- attachments --------------------------------------------------------------------

struct AttachmentCase {
    const char* name;
    std::vector<std::string> parts;
    std::vector<std::pair<std::string, std::string>> stored;  // name, bytes
    std::string body;                                          // "<missing>" when none
};

class Attachments : public MailConverterTest, public ::testing::WithParamInterface<AttachmentCase> {};

TEST_P(Attachments, AreStoredWithTheirNamesAndBytes)
{
    // Every row's message has Subject "a" and is multipart/mixed around the row's parts.
    const CStoredDocument document = Convert(Mixed("Subject: a\n", GetParam().parts));
    std::vector<std::pair<std::string, std::string>> stored;
    for (const LNAttachment& attachment : document.Attachments) {
        stored.emplace_back(attachment.GetAttachmentName().GetBytes(), attachment.GetContent());
        // The recorded size must equal the length of the bytes actually stored.
        EXPECT_EQ(attachment.GetSize(), static_cast<int64_t>(attachment.GetContent().size()));
    }
    EXPECT_EQ(stored, GetParam().stored);
    EXPECT_EQ(ItemText(document, "Body"), GetParam().body);
}

using Stored = std::vector<std::pair<std::string, std::string>>;

// Duplicate names are both kept. A name comes from Content-Disposition when Content-Type has none.
// Base64 decoding skips the space inside "SGVs bG8=". RFC 2231 values are percent-decoded, and
// continuations are joined in order. Each of | : * ? becomes a space. Only the last path component
// is kept. Quotes, NUL and control characters become three-byte visible characters, and a trailing
// dot becomes "_". An unusable name like ".." falls back to the numbered name. A text part with an
// attachment disposition is no body, while a named text part without one stays the body.
INSTANTIATE_TEST_SUITE_P(Rows, Attachments, ::testing::Values(
    AttachmentCase{"duplicate_names_both_kept",
                   {"Content-Type: application/pdf; name=\"r.pdf\"\n\none",
                    "Content-Type: application/pdf; name=\"r.pdf\"\n\ntwo"},
                   Stored{{"r.pdf", "one"}, {"r.pdf", "two"}}, "<missing>"},
    AttachmentCase{"disposition_filename_only",
                   {"Content-Type: application/pdf\nContent-Disposition: attachment; filename=\"b.pdf\"\n\nbb"},
                   Stored{{"b.pdf", "bb"}}, "<missing>"},
    AttachmentCase{"base64_content_decoded",
                   {"Content-Type: application/octet-stream; name=\"h.bin\"\nContent-Transfer-Encoding: base64\n\n"
                    "SGVs bG8="},
                   Stored{{"h.bin", "Hello"}}, "<missing>"},
    AttachmentCase{"rfc2231_name",
                   {"Content-Type: text/csv\nContent-Disposition: attachment; filename*=utf-8''%E2%82%AC%20rates.csv"
                    "\n\n1,2"},
                   Stored{{"\xE2\x82\xAC rates.csv", "1,2"}}, "<missing>"},
    AttachmentCase{"rfc2231_continuations",
                   {"Content-Type: application/octet-stream\nContent-Disposition: attachment;\n"
                    " filename*0*=utf-8''caf%C3%A9;\n filename*1=\".txt\"\n\nc"},
                   Stored{{"caf\xC3\xA9.txt", "c"}}, "<missing>"},
    AttachmentCase{"encoded_word_name",
                   {"Content-Type: application/pdf; name=\"=?utf-8?B?R3LDvMOfZQ==?=.pdf\"\n\ng"},
                   Stored{{"Gr\xC3\xBC\xC3\x9F" "e.pdf", "g"}}, "<missing>"},
    AttachmentCase{"picture_without_name", {"Content-Type: image/png\n\npng"}, Stored{{"attachment-1.png", "png"}},
                   "<missing>"},
    AttachmentCase{"forwarded_message",
                   {"Content-Type: text/plain\n\nsee below", "Content-Type: message/rfc822\n\nSubject: inner\n\nhi"},
                   Stored{{"attachment-1.eml", "Subject: inner\r\n\r\nhi"}}, "see below"},
    AttachmentCase{"unsafe_characters_blanked",
                   {"Content-Type: application/octet-stream; name=\"a|b:c*?.txt\"\n\nu"},
                   Stored{{"a b c  .txt", "u"}}, "<missing>"},
    AttachmentCase{"path_gives_its_last_component",
                   {"Content-Type: image/png\nContent-Disposition: attachment; filename=\"C:\\TEMP\\nsmailEG.png\"\n\np",
                    "Content-Type: image/png; name=\"../../etc/x.png\"\n\nq"},
                   Stored{{"nsmailEG.png", "p"}, {"x.png", "q"}}, "<missing>"},
    AttachmentCase{"double_quote_shown",
                   {"Content-Type: application/octet-stream\nContent-Disposition: attachment; "
                    "filename*=utf-8''say%22hi%22.txt\n\nq"},
                   Stored{{"say\xEF\xBC\x82hi\xEF\xBC\x82.txt", "q"}}, "<missing>"},
    AttachmentCase{"quoted_pair_read_then_made_safe",
                   {"Content-Type: application/octet-stream\nContent-Disposition: attachment; "
                    "filename=\"x\\\"y.txt\"\n\nq"},
                   Stored{{"x\xEF\xBC\x82y.txt", "q"}}, "<missing>"},
    AttachmentCase{"nul_in_the_name_is_not_its_end",
                   {"Content-Type: application/octet-stream\nContent-Disposition: attachment; "
                    "filename*=utf-8''a%00b.exe\n\nn",
                    "Content-Type: application/octet-stream; name=\"=?utf-8?Q?c=00d.txt?=\"\n\nm"},
                   // an encoded word's NUL is U+FFFD before the name is made
                   Stored{{"a\xE2\x90\x80" "b.exe", "n"}, {"c\xEF\xBF\xBD" "d.txt", "m"}}, "<missing>"},
    AttachmentCase{"controls_and_trailing_dots_shown",
                   {"Content-Type: application/octet-stream; name=\"=?utf-8?Q?a=09b=1B=07=7F.?=\"\n\nc"},
                   Stored{{"a\xE2\x90\x89" "b\xE2\x90\x9B\xE2\x90\x87\xE2\x90\xA1_", "c"}}, "<missing>"},
    AttachmentCase{"dot_dot_falls_back",
                   {"Content-Type: application/octet-stream; name=\"..\"\n\nd"}, Stored{{"attachment-1.bin", "d"}},
                   "<missing>"},
    AttachmentCase{"numbers_count_every_attachment",
                   {"Content-Type: application/pdf; name=\"a.pdf\"\n\na", "Content-Type: image/gif\n\ng"},
                   Stored{{"a.pdf", "a"}, {"attachment-2.gif", "g"}}, "<missing>"},
    AttachmentCase{"text_attachment_is_no_body",
                   {"Content-Type: text/plain\n\nthe text",
                    "Content-Type: text/plain\nContent-Disposition: attachment; filename=\"notes.txt\"\n\nnotes"},
                   Stored{{"notes.txt", "notes"}}, "the text"},
    AttachmentCase{"named_text_part_stays_body", {"Content-Type: text/plain; name=\"x.txt\"\n\ninline text"},
                   Stored{}, "inline text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailConverterTest, MultipartThatCannotBeSplitKeepsItsBytes)
{
    // Content-Type says multipart but gives no boundary parameter, so the body cannot be split
    // into parts.
    const CStoredDocument document = Convert(Crlf("Content-Type: multipart/mixed\n\nraw body\n"));
    ASSERT_EQ(document.Attachments.size(), 1u);
    // The unsplit body is kept as one attachment, including its CR LF.
    EXPECT_EQ(document.Attachments[0].GetContent(), "raw body\r\n");
}

// Attachments go from the message's memory into the document. With TMPDIR an empty
// folder nothing may appear in it, and with TMPDIR a plain file (under which nothing
// can be made, not even by root) the document must still be written whole.
TEST_F(MailConverterTest, AttachmentsGoFromMemoryWithoutTempFiles)
{
    std::string allBytes;
    for (int c = 0; c < 256; ++c)
        allBytes += static_cast<char>(c);
    // every byte value, base64-encoded: the part's CR LF rewriting cannot touch them
    CMimeCodeBase64 encoder;
    encoder.SetLineBreaks(false);
    encoder.SetInput(allBytes.data(), static_cast<int64_t>(allBytes.size()), true);
    // GetOutputLength sizes the buffer, and the resize keeps only the count GetOutput reports as
    // written.
    std::string strBase64(static_cast<size_t>(encoder.GetOutputLength()), '\0');
    strBase64.resize(static_cast<size_t>(encoder.GetOutput(strBase64.data(), static_cast<int64_t>(strBase64.size()))));
    const std::string message = Mixed("Subject: a\n", {"Content-Type: text/plain\n\nbody",
                                                       "Content-Type: application/octet-stream; name=\"all.bin\"\n"
                                                       "Content-Transfer-Encoding: base64\n\n" + strBase64,
                                                       "Content-Type: application/pdf; name=\"a.pdf\"\n\na"});
    CScratchDir tmp;
    // A plain file stands where TMPDIR expects a folder, so nothing can be created under it.
    const std::string strPlainFile = tmp.Join("not-a-folder");
    { std::ofstream(strPlainFile) << "x"; }
    const std::string strEmptyFolder = tmp.Join("empty");
    std::filesystem::create_directory(strEmptyFolder);

    // Each pass converts the same message again into the same folder, and Convert reads back the
    // newest document.
    for (const std::string& strTmpDir : {strEmptyFolder, strPlainFile}) {
        SCOPED_TRACE(strTmpDir);
        const CScopedEnv tmpdir("TMPDIR", strTmpDir.c_str());
        const CStoredDocument document = Convert(message);
        ASSERT_EQ(document.Attachments.size(), 2u);
        EXPECT_EQ(document.Attachments[0].GetAttachmentName().GetBytes(), "all.bin");
        EXPECT_EQ(document.Attachments[0].GetContent(), allBytes);
        EXPECT_EQ(document.Attachments[1].GetContent(), "a");
        // Checked after both passes, the empty folder must still have no entries.
        EXPECT_TRUE(std::filesystem::is_empty(strEmptyFolder));
    }
}

// --- HTML body ----------------------------------------------------------------------

struct HtmlSplitCase {
    const char* name;
    int64_t nLength;
    std::vector<int64_t> pieces;
};

class HtmlBody : public MailConverterTest, public ::testing::WithParamInterface<HtmlSplitCase> {};

TEST_P(HtmlBody, IsStoredAsRawPiecesOfItsBytes)
{
    // The HTML is built to exactly nLength bytes. Filler is added after "<p>" until the text is at
    // least nLength - 4 long, then "</p>" is appended and the resize trims or pads with '.'. For
    // 100, the filler stops at 96 bytes and "</p>" brings it to 100.
    std::string html = "<p>";
    while (static_cast<int64_t>(html.size()) < GetParam().nLength - 4)
        html += (html.size() % 7 == 0) ? ' ' : 'a';
    html += "</p>";
    html.resize(static_cast<size_t>(GetParam().nLength), '.');
    const std::string message =
        "Content-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" + html;

    const CStoredDocument document = Convert(message, 1);
    std::vector<int64_t> pieces;
    std::string joined;
    // Every item named Body is one piece, taken in stored order, and each must be raw with the
    // fixed type and flags.
    for (const LNItem& item : document.Items) {
        if (item.GetName().GetBytes() != "Body")
            continue;
        EXPECT_EQ(item.GetKind(), LNITEMKIND_RAW);
        EXPECT_EQ(item.GetRawType(), 21);
        EXPECT_EQ(item.GetFlags(), 8u);
        pieces.push_back(static_cast<int64_t>(item.GetRawBytes().size()));
        joined += item.GetRawBytes();
    }
    EXPECT_EQ(pieces, GetParam().pieces);
    EXPECT_TRUE(joined == html) << "the bytes are stored exactly";
}

// Lengths up to 65533 stay as one piece. From 65534 on, the bytes are cut into 32768-byte pieces
// with the remainder last. So 65534 gives 32768 + 32766, 70000 gives 32768 + 32768 + 4464, and
// 98305 gives three full pieces plus 1.
INSTANTIATE_TEST_SUITE_P(Rows, HtmlBody, ::testing::Values(
    HtmlSplitCase{"small", 100, {100}},
    HtmlSplitCase{"just_below_the_split", 65533, {65533}},
    HtmlSplitCase{"at_the_split", 65534, {32768, 32766}},
    HtmlSplitCase{"two_full_pieces", 65536, {32768, 32768}},
    HtmlSplitCase{"three_pieces", 70000, {32768, 32768, 4464}},
    HtmlSplitCase{"one_byte_over_three_pieces", 98305, {32768, 32768, 32768, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailConverterTest, HtmlBodyIsStoredAsUtf8DeclaringUtf8)
{
    // The koi8-r bytes are expected back as the same UTF-8 bytes the koi8r_encoded_word header row
    // expects. The meta tag's charset is rewritten to utf-8 to match.
    const std::string message = "Content-Type: text/html; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                                "<meta charset=koi8-r><p>\xF0\xD2\xC9\xD7\xC5\xD4</p>";
    const CStoredDocument document = Convert(message, 1);
    const LNItem* pBody = FindItem(document, "Body");
    ASSERT_NE(pBody, nullptr);
    EXPECT_EQ(pBody->GetRawBytes(), "<meta charset=utf-8><p>\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82</p>");
}

TEST_F(MailConverterTest, HtmlModeStopsAtTheFirstNulByte)
{
    // In HTML mode the body ends at the NUL; the bytes after it are not stored.
    const std::string message = "Content-Type: text/html\r\n\r\n<p>a</p>" + std::string(1, '\0') + "<p>b</p>";
    const CStoredDocument document = Convert(message, 1);
    const LNItem* pBody = FindItem(document, "Body");
    ASSERT_NE(pBody, nullptr);
    EXPECT_EQ(pBody->GetRawBytes(), "<p>a</p>");
}

struct BodyCase {
    const char* name;
    int nHtml;
    std::string message;
    std::string body;  // UTF-8; "<missing>" when there is no Body
};

class BodyText : public MailConverterTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyText, FollowsTheBodyRules)
{
    const CStoredDocument document = Convert(GetParam().message, GetParam().nHtml);
    EXPECT_EQ(ItemText(document, "Body"), GetParam().body);
    // Whenever Body exists here, it is plain text, even in HTML mode when only a text/plain part
    // is found.
    if (const LNItem* pBody = FindItem(document, "Body")) {
        EXPECT_EQ(pBody->GetKind(), LNITEMKIND_TEXT);
    }
}

// One alternative with a plain and an HTML part, used to show that text mode picks the plain one.
const std::string kAlternative = Crlf(
    "Content-Type: multipart/alternative; boundary=\"a\"\n\n--a\nContent-Type: text/plain\n\nplain words\n"
    "--a\nContent-Type: text/html\n\n<p>html words</p>\n--a--\n");

// In text mode, HTML becomes text as traced from the rows. Title, style and script are dropped,
// paragraphs are separated by a blank line, list items get a bullet prefix, and a link becomes its
// text followed by <url>. The declared charset is decoded and &amp; becomes &. A second text/plain
// part in multipart/mixed is joined after a blank line. A single-part body keeps its final CR LF,
// while parts end without it.
INSTANTIATE_TEST_SUITE_P(Rows, BodyText, ::testing::Values(
    BodyCase{"text_mode_prefers_plain", 0, kAlternative, "plain words"},
    BodyCase{"text_mode_html_only", 0,
             Crlf("Content-Type: text/html; charset=utf-8\n\n<html><head><title>t</title><style>p{}</style></head>"
                  "<body><p>Caf\xC3\xA9</p><ul><li>one</li></ul><a href=\"https://example.org/\">site</a>"
                  "<script>alert(1)</script></body></html>\n"),
             "Caf\xC3\xA9\r\n\r\n\xE2\x80\xA2 one\r\n\r\nsite <https://example.org/>"},
    BodyCase{"text_mode_html_in_declared_charset", 0,
             Crlf("Content-Type: text/html; charset=windows-1252\n\n<p>Caf\xE9 &amp; more</p>\n"),
             "Caf\xC3\xA9 & more"},
    BodyCase{"text_mode_html_without_text", 0, Crlf("Content-Type: text/html\n\n<script>x()</script>\n"),
             "<missing>"},
    BodyCase{"upper_case_declared_type", 0, Crlf("Content-Type: TEXT/PLAIN\n\nshouted\n"), "shouted\r\n"},
    BodyCase{"footer_part_joined", 0,
             Crlf("Content-Type: multipart/mixed; boundary=\"m\"\n\n--m\nContent-Type: text/plain\n\nmine\n"
                  "--m\nContent-Type: text/plain\n\nfooter\n--m--\n"),
             "mine\r\n\r\nfooter"},
    BodyCase{"html_mode_plain_only", 1, Crlf("Content-Type: text/plain\n\nonly plain\n"), "only plain\r\n"},
    BodyCase{"html_mode_no_body", 1, Crlf("Content-Type: image/png\n\npng\n"), "<missing>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixtures whose body or attachments a careless reading of the part tree gets wrong.
struct FixtureDocumentCase {
    const char* name;
    const char* file;  // in tests/data
    std::string body;
    Stored stored;
};

// This lets gtest print a row by its name rather than as the struct's bytes.
void PrintTo(const FixtureDocumentCase& c, std::ostream* os) { *os << c.name; }

class FixtureDocuments : public MailConverterTest, public ::testing::WithParamInterface<FixtureDocumentCase> {};

TEST_P(FixtureDocuments, HoldTheBodyAndTheAttachments)
{
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(std::string(ORVANE_TEST_DATA_DIR) + "/" + GetParam().file, buffer), EReadFileStatus::Ok);
    // The file's bytes are converted exactly as read, with Length giving the size, so an embedded
    // NUL would not cut the message short.
    const CStoredDocument document = Convert(std::string(buffer.Data.get(), size_t(buffer.Length)));
    EXPECT_EQ(ItemText(document, "Body"), GetParam().body);
    Stored stored;
    for (const LNAttachment& attachment : document.Attachments)
        stored.emplace_back(attachment.GetAttachmentName().GetBytes(), attachment.GetContent());
    EXPECT_EQ(stored, GetParam().stored);
}

// The digest row expects the nested message stored as an .eml attachment and its text also joined
// into the body. The blank-alternative row expects the blank last alternative not to replace the
// text "one" and to produce no attachment.
INSTANTIATE_TEST_SUITE_P(Rows, FixtureDocuments, ::testing::Values(
    // the digest's untyped part is the embedded message: kept whole, not read as text
    FixtureDocumentCase{"digest_parts_without_header_are_messages", "digest-parts-without-header-are-messages.eml",
                        "intro\r\n\r\nnested text",
                        Stored{{"attachment-1.eml", "From: x@y\r\nSubject: one\r\n\r\nmsg one"}}},
    FixtureDocumentCase{"blank_alternative_hides_no_text", "alternative-blank-last-part.eml", "one", Stored{}},
    FixtureDocumentCase{"charset_label_korean_is_cp949", "body-charset-label-korean.eml",
                        "\xED\x95\x9C\xEA\xB8\x80 \xEB\x98\xA0\r\n", Stored{}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a document that cannot be written ----------------------------------------------

TEST_F(MailConverterTest, MessageWhosePartsCannotBeHeldIsNotWritten)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer maps more address space than any limit here leaves";
#endif
    // That is 64 MiB of body. The address space limit below leaves only half of that on top of
    // what is already mapped, while decoding needs a second full copy.
    constexpr int64_t kBodyBytes = 64 << 20;
    const std::string message = "Subject: too big\r\n\r\n" + std::string(size_t(kBodyBytes), 'x');
    std::u16string strError;
    int nConverted = -1;
    {
        // the message is in memory already; its decoded part needs as much again
        const CAddressSpaceLimit limit(GetMappedBytes() + kBodyBytes / 2);
        ASSERT_TRUE(limit.IsSet());
        nConverted = m_converter.ConvertMessage(message.data(), static_cast<int64_t>(message.size()), CMailReadOptions(), m_folder, &strError);
    }
    // The failed message is reported as 0 with kMessageNotHeldText, not as a crash or a partial
    // document.
    EXPECT_EQ(nConverted, 0);
    EXPECT_EQ(strError, kMessageNotHeldText);
    (void)m_converter.TargetDatabase.Close();
    // The database is closed first so that ReadDatabaseContent opens output.nsf by its path. No
    // document may be left for the failed message.
    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(m_dir.Join("output.nsf"), content));
    EXPECT_TRUE(content.vecAllUnids.empty()) << "no empty document for the message that failed";
}

TEST_F(MailConverterTest, FullDatabaseFailsOneDocumentAndHarmsNothingSaved)
{
    (void)Convert(Crlf("Subject: first\n\nsmall\n"));
    ASSERT_EQ(m_converter.TargetDatabase.SetSizeLimit(1), LNNOERROR);  // no room to grow
    // The 300000-byte attachment cannot fit once the limit leaves no room to grow.
    const std::string big = Mixed("Subject: big\n", {"Content-Type: application/octet-stream; name=\"big.bin\"\n\n"
                                                     + std::string(300000, 'x')});
    std::u16string strError;
    // The failure must carry the text of LNERR_DISK_FULL.
    EXPECT_EQ(m_converter.ConvertMessage(big.data(), static_cast<int64_t>(big.size()), CMailReadOptions(), m_folder, &strError), 0);
    EXPECT_EQ(Utf16ToUtf8(strError), LNGetErrorMessageText(LNERR_DISK_FULL));
    (void)m_converter.TargetDatabase.Close();

    CDatabaseContent content;
    ASSERT_TRUE(ReadDatabaseContent(m_dir.Join("output.nsf"), content));
    // The first message, written before the limit was set, must be the only document and stay
    // readable in folder Test with its Subject.
    ASSERT_EQ(content.vecAllUnids.size(), 1u);
    ASSERT_EQ(content.mapFolders["Test"].size(), 1u);
    EXPECT_EQ(ItemText(content.mapFolders["Test"][0], "Subject"), "first");
}

TEST(CollectAttachmentParts, FollowsThePartTree)
{
    // This uses no fixture and no database: only the parsing and the walk over the parts are
    // tested. The part list has a plain body, an HTML body, an inline calendar without a name, and
    // a pdf without a name.
    const std::string message = Mixed("", {"Content-Type: text/plain\n\nbody", "Content-Type: text/html\n\n<p>b</p>",
                                           "Content-Type: text/calendar\n\ninline invitation",
                                           "Content-Type: application/pdf\n\nnameless pdf"});
    CMimeMessage parsed;
    (void)parsed.Load(message.data(), static_cast<int64_t>(message.size()));
    const std::vector<const CMimeBody*> parts = CollectAttachmentParts(parsed, CMailReadOptions());
    // Only the nameless pdf counts as an attachment. Its content view holds the part's bytes
    // without the CR LF that belongs to the next delimiter.
    ASSERT_EQ(parts.size(), 1u) << "body texts and an inline calendar without a name are no attachments";
    EXPECT_EQ(std::string(parts[0]->GetContentView()), "nameless pdf");
}

} // namespace
