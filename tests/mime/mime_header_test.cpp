/*
 * Checks CMimeHeaderField and CMimeHeader: loading one field and a whole header block, finding
 * fields by name, reading parameters, sorting the media type, extracting attachment names in plain
 * and RFC 2231 forms, and storing a header back out. Most checks are table-driven, and CRowName
 * turns each row's name into its test's name. Inputs are copied into a CExactBuffer, a heap block
 * with no byte after the data, so a parser that reads one byte too far trips AddressSanitizer.
 * Field tests call CMimeHeaderField::Load on its own; block tests let CMimeHeader::Load collect
 * the fields until the header ends.
 */
#include <gtest/gtest.h>

#include "mime/mime_header.h"
#include "mime_test_util.h"

namespace {

// Load's return value is dropped because callers of this helper check only the fields it
// collected.
CMimeHeader LoadHeader(std::string_view bytes)
{
    CExactBuffer buffer(bytes);
    CMimeHeader header;
    (void)header.Load(buffer.Data(), buffer.Length());
    return header;
}

} // namespace

// ---------------------------------------------------------------- one field

struct FieldCase {
    // Becomes the test name suffix through CRowName, so it must be unique within the table.
    const char* name;
    std::string data;
    int64_t nConsumed;      // 0: the field fails
    std::string fieldName;
    // The expected value after encoded words are decoded; blanks after the colon are dropped, but
    // folding line breaks and trailing blanks stay.
    std::string value;
    // The charset named by an encoded word in the value; it is empty when the value has none.
    std::string charset;
};

class HeaderFieldLoad : public ::testing::TestWithParam<FieldCase> {};

TEST_P(HeaderFieldLoad, ParsesOneField)
{
    const FieldCase& row = GetParam();
    CExactBuffer buffer(row.data);
    CMimeHeaderField field;
    // The count includes the CRLF that ends the field and any folded lines. For example, "Subject:
    // a\r\n  b\r\n\r\n" consumes 17 bytes: 12 for the first line and 5 for the continuation,
    // leaving the blank line for the header to read.
    EXPECT_EQ(field.Load(buffer.Data(), buffer.Length()), row.nConsumed);
    if (row.nConsumed == 0) return;
    EXPECT_EQ(field.GetFieldName(), row.fieldName);
    EXPECT_EQ(field.GetValue(), row.value);
    EXPECT_EQ(field.GetCharset(), row.charset);
    // Reads the byte at the value's length, which must be NUL, so the value's buffer also works as
    // a C string.
    EXPECT_EQ(field.GetValue().c_str()[field.GetValue().size()], '\0');
}

// Only CRLF ends a field, so a bare LF stays inside the value, and "Subject: a\n" fails along with
// a lone CR at the end. A field also fails if it or its continuation runs into the end of the
// data, or if the first line is blank. White-space lines before a field are skipped and counted: "
// junk\r\n\tmore\r\n" adds 13 bytes, making 26 in total. A NUL stops the search for the colon, so
// that row has no name, and NULs are dropped from the value.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderFieldLoad, ::testing::Values(
    FieldCase{"folded_value_keeps_its_line_break", "Subject: a\r\n  b\r\n\r\n", 17, "Subject", "a\r\n  b", ""},
    FieldCase{"leading_blanks_skipped_trailing_kept", "Subject:   x  \r\nTo: y\r\n", 16, "Subject", "x  ", ""},
    FieldCase{"tab_after_colon", "To:\tb\r\n", 7, "To", "b", ""},
    FieldCase{"line_without_colon_is_all_value", "just text\r\n", 11, "", "just text", ""},
    FieldCase{"space_before_colon_stays_in_name", "Subject :x\r\n", 12, "Subject ", "x", ""},
    FieldCase{"bare_lf_stays_in_value", "Subject: a\nb\r\n", 14, "Subject", "a\nb", ""},
    FieldCase{"value_starts_on_continuation_line", "Content-Type:\r\n text/plain\r\n", 28, "Content-Type", "\r\n text/plain", ""},
    FieldCase{"empty_value", "X-Empty:\r\n", 10, "X-Empty", "", ""},
    FieldCase{"white_space_lines_before_field_skipped", " junk\r\n\tmore\r\nSubject: a\r\n", 26, "Subject", "a", ""},
    FieldCase{"colon_search_stops_at_nul", std::string("Sub\0ject: a\r\n", 13), 13, "", "Subject: a", ""},
    FieldCase{"nul_bytes_dropped_from_value", std::string("X-A:\0 a\0b\r\n \0c\r\n", 16), 16, "X-A", "ab\r\n c", ""},
    FieldCase{"encoded_word_decoded", "Subject: =?utf-8?B?SGk=?= there\r\n", 33, "Subject", "Hi there", "utf-8"},
    FieldCase{"field_ending_at_data_end", "Subject: a\r\n", 12, "Subject", "a", ""},
    FieldCase{"no_line_end", "Subject: a", 0, "", "", ""},
    FieldCase{"bare_lf_line_end_only", "Subject: a\n", 0, "", "", ""},
    FieldCase{"continuation_runs_into_data_end", "Subject: a\r\n b", 0, "", "", ""},
    FieldCase{"blank_line", "\r\nSubject: a\r\n", 0, "", "", ""},
    FieldCase{"white_space_lines_run_into_blank_line", "  \r\n\r\nX: y\r\n", 0, "", "", ""},
    FieldCase{"white_space_lines_run_into_data_end", " a\r\n\t", 0, "", "", ""},
    FieldCase{"lone_cr_at_end", "Subject: a\r", 0, "", "", ""},
    FieldCase{"empty", "", 0, "", "", ""}),
    CRowName());

// ---------------------------------------------------------------- a header block

struct BlockCase {
    const char* name;
    std::string data;
    // The offset just past the header, including the blank line that ends it, or 0 on failure.
    int64_t nResult;
    size_t nFields;
};

class HeaderBlockLoad : public ::testing::TestWithParam<BlockCase> {};

TEST_P(HeaderBlockLoad, ReturnsOffsetAfterTheHeader)
{
    CExactBuffer buffer(GetParam().data);
    CMimeHeader header;
    // For example, "A: 1\r\nB: 2\r\n\r\nbody" gives 14: two 6-byte fields plus the 2-byte blank
    // line, so the body starts at offset 14.
    EXPECT_EQ(header.Load(buffer.Data(), buffer.Length()), GetParam().nResult);
    // Fields parsed before a failure stay in the list, as the unfinished_field row shows by
    // expecting 1 field with result 0.
    EXPECT_EQ(header.GetFields().size(), GetParam().nFields);
}

// A NUL or the end of the data ends the header without taking a blank line, so "A: 1\r\n\0rest"
// returns 6. A CR after the last field counts as a two-byte blank line without checking the byte
// after it, so "A: 1\r\n\rX..." returns 8. A lone CR at the data end takes only its one byte,
// giving 7. A NUL in the first byte returns 0, while a blank line in the first bytes returns 2.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderBlockLoad, ::testing::Values(
    BlockCase{"blank_line_ends_header", "A: 1\r\nB: 2\r\n\r\nbody", 14, 2},
    BlockCase{"nul_ends_header", std::string("A: 1\r\n\0rest", 11), 6, 1},
    BlockCase{"data_end_ends_header_as_nul_does", "A: 1\r\nB: 2\r\n", 12, 2},
    BlockCase{"lone_cr_at_data_end_takes_one_byte", "A: 1\r\n\r", 7, 1},
    BlockCase{"cr_blank_line_takes_two_bytes_unseen", "A: 1\r\n\rX: 2\r\n", 8, 1},
    BlockCase{"blank_line_first", "\r\nbody", 2, 0},
    BlockCase{"nul_first_is_failure", std::string("\0A: 1\r\n", 7), 0, 0},
    BlockCase{"unfinished_field_fails_keeping_earlier_ones", "A: 1\r\nB: 2", 0, 1},
    BlockCase{"empty_data", "", 0, 0}),
    CRowName());

// Load adds to the existing field list rather than replacing it; only Clear empties the list.
TEST(HeaderBlockLoad, AppendsToFieldsAlreadyThere)
{
    CMimeHeader header = LoadHeader("A: 1\r\n\r\n");
    const std::string more = "B: 2\r\n\r\n";
    // The 8 bytes are the 6-byte "B: 2\r\n" field plus the 2-byte blank line.
    EXPECT_EQ(header.Load(more.data(), static_cast<int64_t>(more.size())), 8);
    ASSERT_EQ(header.GetFields().size(), 2u);
    EXPECT_EQ(header.GetFields()[1].GetFieldName(), "B");
    header.Clear();
    EXPECT_TRUE(header.GetFields().empty());
}

TEST(HeaderLookup, FirstFieldOfTheNameIgnoringCase)
{
    const CMimeHeader header = LoadHeader("To: first\r\nSubject :x\r\nTO: second\r\nCC: c\r\n\r\n");
    EXPECT_EQ(header.GetFields().size(), 4u);
    // Starts at -1, so the check on it fails if GetFieldValue never writes the length.
    int64_t nLength = -1;
    ASSERT_NE(header.GetFieldValue("to", &nLength), nullptr);
    EXPECT_STREQ(header.GetFieldValue("to"), "first");
    // 5 is the length of "first", taken from the first "To" field even though "TO: second" also
    // matches when case is ignored.
    EXPECT_EQ(nLength, 5);
    // Names are compared whole and case is ignored, but the stored name "Subject " keeps the space
    // written before its colon, so "Subject" misses and "Subject " hits.
    EXPECT_EQ(header.GetFieldValue("Subject"), nullptr);
    EXPECT_NE(header.GetFieldValue("Subject "), nullptr);
    // "T" is a prefix of "To" yet finds nothing, so a lookup never matches a name by its prefix.
    EXPECT_EQ(header.GetFieldValue("T"), nullptr);
    // FindField returns a pointer to the element inside the header's own field list, here the
    // fourth field.
    EXPECT_EQ(header.FindField("cc"), &header.GetFields()[3]);
    EXPECT_EQ(header.FindField("Date"), nullptr);
}

// ---------------------------------------------------------------- parameters

struct ParameterCase {
    const char* name;
    std::string value;   // the Content-Type value
    std::string parameter;
    bool bFound;
    // The expected text, or empty when the parameter is absent.
    std::string result;
};

class HeaderParameter : public ::testing::TestWithParam<ParameterCase> {};

TEST_P(HeaderParameter, ReadsTheValue)
{
    const ParameterCase& row = GetParam();
    CMimeHeaderField field;
    field.SetFieldName("Content-Type");
    field.SetValue(row.value);
    // Starts as "stale" so that rows that find nothing prove GetParameter also clears the result.
    std::string result = "stale";
    EXPECT_EQ(field.GetParameter(row.parameter, result), row.bFound);
    EXPECT_EQ(result, row.result);

    int nPos = -1, nSize = -1;
    // FindParameter reports a position and size that must lie inside the value, checked only when
    // the parameter is found.
    EXPECT_EQ(field.FindParameter(row.parameter, nPos, nSize), row.bFound);
    if (row.bFound) {
        EXPECT_GE(nPos, 0);
        EXPECT_LE(static_cast<size_t>(nPos + nSize), row.value.size());
    }
}

// An unquoted value stops at a blank or at '=', and an unclosed quote yields an empty value.
// Parameter names are compared whole and case is ignored, so "filename" never matches "name", and
// the extended "name*" form is not found by a plain lookup. Parameters are searched only after the
// first semicolon, while a semicolon inside quotes stays in the value. A backslash inside quotes
// is dropped and the next character is kept as it is, so "\a\b" gives "ab".
INSTANTIATE_TEST_SUITE_P(Rows, HeaderParameter, ::testing::Values(
    ParameterCase{"quoted_with_space", "text/plain; name=\"a b.txt\"", "name", true, "a b.txt"},
    ParameterCase{"unquoted_stops_at_space", "text/plain; name=a b.txt", "name", true, "a"},
    ParameterCase{"unquoted_stops_at_equals", "multipart/mixed; boundary=abc=def", "boundary", true, "abc"},
    ParameterCase{"unclosed_quote_is_empty", "multipart/mixed; boundary=\"xyz", "boundary", true, ""},
    ParameterCase{"no_space_after_semicolon", "application/pdf;name=x.pdf", "name", true, "x.pdf"},
    ParameterCase{"name_ignores_case", "a; NAME=x", "name", true, "x"},
    ParameterCase{"blanks_around_equals", "a; name = x", "name", true, "x"},
    ParameterCase{"folded_parameter", "a;\r\n\tname=x", "name", true, "x"},
    ParameterCase{"quoted_semicolon", "a; x=1; name=\"q;r\"", "name", true, "q;r"},
    ParameterCase{"text_after_closing_quote_dropped", "a; name=\"x\"y", "name", true, "x"},
    ParameterCase{"empty_quoted", "a; name=\"\"", "name", true, ""},
    ParameterCase{"empty_at_end", "a; name=", "name", true, ""},
    ParameterCase{"later_parameter", "a; nam=1; name=2", "name", true, "2"},
    ParameterCase{"suffix_does_not_match", "a; filename=x", "name", false, ""},
    ParameterCase{"prefix_does_not_match", "a; name=x", "filename", false, ""},
    ParameterCase{"extended_form_is_not_plain", "a; name*=utf-8''x", "name", false, ""},
    ParameterCase{"only_after_first_semicolon", "name=x", "name", false, ""},
    ParameterCase{"nul_inside_a_quoted_name", std::string("a; name=\"a\0b.txt\"", 17), "name", true,
                  std::string("a\0b.txt", 7)},
    ParameterCase{"quoted_pair_quote", "a; filename=\"x\\\"y.txt\"", "filename", true, "x\"y.txt"},
    ParameterCase{"quoted_pair_backslash", "a; name=\"x\\\\\"; b=1", "name", true, "x\\"},
    ParameterCase{"quoted_pair_then_semicolon", "a; name=\"q\\\";r\"; z=1", "name", true, "q\";r"},
    ParameterCase{"quoted_pair_of_a_letter", "a; name=\"\\a\\b\"", "name", true, "ab"},
    ParameterCase{"absent", "a; charset=x", "name", false, ""}),
    CRowName());

// The plain value is the text before the first semicolon, with blanks before that semicolon
// trimmed. A trailing blank with no semicolon after it stays, so "text/plain " is unchanged.
TEST(HeaderParameter, PlainValueDropsParameters)
{
    CMimeHeaderField field;
    std::string out;
    for (const auto& [value, plain] : std::initializer_list<std::pair<const char*, const char*>>{
             {"text/plain; charset=x", "text/plain"},
             {"text/plain \t;x", "text/plain"},
             {"text/plain ", "text/plain "},
             {"; x", ""},
             {"", ""}}) {
        // One field object is reused for every row, so SetValue must fully replace the previous
        // value.
        field.SetValue(value);
        field.GetPlainValue(out);
        EXPECT_EQ(out, plain) << value;
        // The out-parameter and returning forms of GetPlainValue must agree for each input.
        EXPECT_EQ(field.GetPlainValue(), plain) << value;
    }
}

TEST(HeaderParameter, AccessorsUseTheirFields)
{
    // The header holds two Content-Type fields, and these accessors must read from the first one.
    const CMimeHeader header = LoadHeader(
        "Content-Type: multipart/mixed; boundary=\"=_b\"; name=n.txt\r\n"
        "Content-Disposition: attachment; filename=\"f.txt\"\r\n"
        "Content-Type: text/plain; name=second\r\n\r\n");
    EXPECT_EQ(header.GetBoundary(), "=_b");
    // Reads "name" from the first Content-Type, so the "second" from the later field is never
    // returned.
    EXPECT_EQ(header.GetName(), "n.txt");
    EXPECT_EQ(header.GetFilename(), "f.txt");
    // Both the field name and the parameter name are matched while ignoring case.
    EXPECT_EQ(header.GetFieldParameter("content-disposition", "FILENAME"), "f.txt");
    // A missing field or a missing parameter both give an empty string.
    EXPECT_EQ(header.GetFieldParameter("X-None", "name"), "");
    EXPECT_EQ(header.GetFieldParameter("Content-Type", "charset"), "");
    // GetContentType returns the whole raw value, parameters included, as a C string.
    EXPECT_STREQ(header.GetContentType(), "multipart/mixed; boundary=\"=_b\"; name=n.txt");
    // Returns null because no Content-Transfer-Encoding field is present.
    EXPECT_EQ(header.GetTransferEncoding(), nullptr);
}

// ---------------------------------------------------------------- media type

struct MediaCase {
    const char* name;
    std::string header;
    MediaType media;
    // The text before the slash, with its case kept as written, such as "TEXT" or "Multipart".
    std::string mainType;
};

class HeaderMediaType : public ::testing::TestWithParam<MediaCase> {};

TEST_P(HeaderMediaType, FromTheFirstContentType)
{
    // The appended CRLF forms the blank line that ends each row's header.
    const CMimeHeader header = LoadHeader(GetParam().header + "\r\n");
    EXPECT_EQ(header.GetMediaType(), GetParam().media);
    EXPECT_EQ(header.GetMainType(), GetParam().mainType);
}

// The main type is matched by prefix while ignoring case, so "textual" gives MediaText. A header
// with no Content-Type counts as text, but an empty value gives MediaUnknown. A value folded onto
// the next line is found after its leading line break and blanks are skipped. When two
// Content-Type fields exist, only the first counts.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderMediaType, ::testing::Values(
    MediaCase{"no_content_type_is_text", "Subject: x\r\n", MediaText, "text"},
    MediaCase{"text", "Content-Type: text/plain\r\n", MediaText, "text"},
    MediaCase{"upper_case", "content-type: TEXT/PLAIN\r\n", MediaText, "TEXT"},
    MediaCase{"image", "Content-Type: image/png\r\n", MediaImage, "image"},
    MediaCase{"audio", "Content-Type: audio/ogg\r\n", MediaAudio, "audio"},
    MediaCase{"video", "Content-Type: video/mp4\r\n", MediaVideo, "video"},
    MediaCase{"application", "Content-Type: application/pdf; name=x\r\n", MediaApplication, "application"},
    MediaCase{"multipart", "Content-Type: Multipart/Mixed; boundary=b\r\n", MediaMultipart, "Multipart"},
    MediaCase{"message", "Content-Type: message/rfc822\r\n", MediaMessage, "message"},
    MediaCase{"unknown", "Content-Type: model/x\r\n", MediaUnknown, "model"},
    MediaCase{"prefix_match", "Content-Type: textual/x\r\n", MediaText, "textual"},
    MediaCase{"no_slash", "Content-Type: multipart\r\n", MediaMultipart, "multipart"},
    MediaCase{"empty_value", "Content-Type:\r\n", MediaUnknown, ""},
    MediaCase{"value_on_continuation_line", "Content-Type:\r\n  text/plain\r\n", MediaText, "text"},
    MediaCase{"folded_multipart", "Content-Type:\r\n\tmultipart/mixed;\r\n boundary=b\r\n", MediaMultipart, "multipart"},
    MediaCase{"first_field_counts", "Content-Type: image/gif\r\nContent-Type: text/plain\r\n", MediaImage, "image"}),
    CRowName());

// ---------------------------------------------------------------- attachment names

struct AttachmentCase {
    const char* name;
    std::string header;
    std::string attachmentName;
    std::string charset;
    // Expects true only when the Content-Disposition value, with case and surrounding blanks
    // ignored, is exactly "attachment"; "attachments" and "inline" give false.
    bool bDisposition;
};

class HeaderAttachmentName : public ::testing::TestWithParam<AttachmentCase> {};

TEST_P(HeaderAttachmentName, PlainThenRfc2231)
{
    const CMimeHeader header = LoadHeader(GetParam().header + "\r\n");
    // Starts as "stale" so that rows expecting an empty charset prove the call overwrites it.
    std::string charset = "stale";
    EXPECT_EQ(header.GetAttachmentName(&charset), GetParam().attachmentName);
    EXPECT_EQ(charset, GetParam().charset);
    // The call without a charset pointer must return the same name.
    EXPECT_EQ(header.GetAttachmentName(), GetParam().attachmentName);
    EXPECT_EQ(header.HasAttachmentDisposition(), GetParam().bDisposition);
}

// Lookup order is a plain Content-Type name, then a plain Disposition filename, and only then the
// RFC 2231 forms; an empty name falls through to the next source. RFC 2231 sections are joined in
// number order from 0 and stop at the first gap, so sections 0 and 2 give "a" and a lone section 1
// gives nothing. The charset comes from the text before the first quote mark. Bad percent escapes
// are kept as written. A backslash before a letter is kept here, but "\\" and "\"" are unescaped.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderAttachmentName, ::testing::Values(
    AttachmentCase{"content_type_name", "Content-Type: application/pdf; name=\"a.pdf\"\r\n", "a.pdf", "", false},
    AttachmentCase{"disposition_filename_only", "Content-Disposition: attachment; filename=b.txt\r\n", "b.txt", "", true},
    AttachmentCase{"name_before_filename",
                   "Content-Disposition: inline; filename=f.txt\r\nContent-Type: text/plain; name=n.txt\r\n", "n.txt", "", false},
    AttachmentCase{"empty_name_falls_back_to_filename",
                   "Content-Type: text/plain; name=\"\"\r\nContent-Disposition: attachment; filename=f.txt\r\n", "f.txt", "", true},
    AttachmentCase{"encoded_word_name_gives_its_charset",
                   "Content-Type: text/plain; name=\"=?iso-8859-1?Q?J=F6rg.txt?=\"\r\n", "J\xf6rg.txt", "iso-8859-1", false},
    AttachmentCase{"rfc2231_whole", "Content-Disposition: attachment; filename*=utf-8''%E2%82%AC.pdf\r\n",
                   "\xe2\x82\xac.pdf", "utf-8", true},
    AttachmentCase{"rfc2231_quoted_and_lower_case_hex", "Content-Type: x/y; NAME*=\"UTF-8'de'a%c3%a4\"\r\n",
                   "a\xc3\xa4", "UTF-8", false},
    AttachmentCase{"rfc2231_sections",
                   "Content-Type: application/pdf; name*0*=utf-8'en'%E2%82; name*1*=%AC; name*2=\".pdf\"\r\n",
                   "\xe2\x82\xac.pdf", "utf-8", false},
    AttachmentCase{"rfc2231_sections_out_of_order", "Content-Type: a/b; name*1=\"b\"; name*0=\"a\"\r\n", "ab", "", false},
    AttachmentCase{"rfc2231_sections_stop_at_a_gap", "Content-Type: a/b; name*0=a; name*2=c\r\n", "a", "", false},
    AttachmentCase{"rfc2231_sections_need_the_first", "Content-Type: a/b; name*1=b\r\n", "", "", false},
    AttachmentCase{"rfc2231_folded_sections",
                   "Content-Disposition: attachment;\r\n filename*0*=utf-8''a%20;\r\n filename*1*=b\r\n", "a b", "utf-8", true},
    AttachmentCase{"rfc2231_bad_escapes_kept", "Content-Disposition: attachment; filename*=utf-8''a%2g%2\r\n",
                   "a%2g%2", "utf-8", true},
    AttachmentCase{"rfc2231_without_charset", "Content-Disposition: attachment; filename*=a%20b\r\n", "a b", "", true},
    AttachmentCase{"plain_before_rfc2231",
                   "Content-Type: a/b; name*=utf-8''x; name=plain\r\n", "plain", "", false},
    AttachmentCase{"disposition_case_and_blanks", "Content-Disposition:  ATTACHMENT \r\n", "", "", true},
    AttachmentCase{"disposition_folded", "Content-Disposition:\r\n attachment;\r\n size=3\r\n", "", "", true},
    AttachmentCase{"disposition_inline", "Content-Disposition: inline\r\n", "", "", false},
    AttachmentCase{"disposition_longer_word", "Content-Disposition: attachments\r\n", "", "", false},
    AttachmentCase{"windows_path_backslashes_kept",
                   "Content-Disposition: attachment; filename=\"C:\\TEMP\\nsmailEG.png\"\r\n",
                   "C:\\TEMP\\nsmailEG.png", "", true},
    AttachmentCase{"escaped_quote_and_backslash_unescaped",
                   "Content-Type: a/b; name=\"x\\\\y\\\"z\"\r\n", "x\\y\"z", "", false},
    AttachmentCase{"nothing", "Content-Type: text/plain\r\n", "", "", false}),
    CRowName());

// ---------------------------------------------------------------- storing

TEST(HeaderStore, WritesFieldsAndBlankLine)
{
    CMimeHeader header = LoadHeader("Subject: hi\r\nX-A: 1\r\n\r\n");
    // GetStoreLength gives the exact byte count Store needs, so the string is sized to fit
    // precisely.
    std::string out(static_cast<size_t>(header.GetStoreLength()), '\0');
    const int64_t n = header.Store(out.data(), static_cast<int64_t>(out.size()));
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, "Subject: hi\r\nX-A: 1\r\n\r\n");
    EXPECT_EQ(header.GetStoreLength(), n);

    // When the buffer is too small, Store returns 0 rather than a partial count.
    char small[8];
    EXPECT_EQ(header.Store(small, sizeof small), 0);   // "Subject" plus 4 bytes does not fit
}

TEST(HeaderStore, EncodesWithTheFieldCharset)
{
    CMimeHeaderField field;
    field.SetFieldName("Subject");
    // Byte 0xE9 is not ASCII, so with a charset set Store must write the value as an encoded word.
    field.SetValue("caf\xe9");
    field.SetCharset("iso-8859-1");
    std::string out(static_cast<size_t>(field.GetStoreLength()), '\0');
    out.resize(static_cast<size_t>(field.Store(out.data(), static_cast<int64_t>(out.size()))));
    // Q encoding writes the high byte as "=E9" and keeps plain letters as they are.
    EXPECT_EQ(out, "Subject: =?iso-8859-1?Q?caf=E9?=\r\n");

    CMimeHeaderField reloaded;
    // The stored text reloads as one complete field that uses all of its bytes, and both the value
    // and the charset survive the round trip.
    EXPECT_EQ(reloaded.Load(out.data(), static_cast<int64_t>(out.size())), static_cast<int64_t>(out.size()));
    EXPECT_EQ(reloaded.GetValue(), "caf\xe9");
    EXPECT_EQ(reloaded.GetCharset(), "iso-8859-1");
}
