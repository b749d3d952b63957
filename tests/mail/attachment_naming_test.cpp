/*
 * Table tests of three naming helpers. MakeSafeFileName swaps characters that are unsafe in a file
 * name: a blank for slashes, colons, wildcards and line breaks, and a control picture for NUL, tab
 * and the other C0 controls and delete. It uses a fullwidth quote for the double quote and an
 * underscore for trailing dots and blanks and for noncharacters. GetMediaTypeExtension maps a
 * media type to an extension, from a table or from a short, plain subtype. MakeAttachmentName
 * keeps a safe name that fits in 255 UTF-8 bytes and otherwise builds "attachment-N" with the
 * type's extension.
 */
#include "mail/attachment_naming.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct SafeNameCase
{
    // Row name, printed instead of the texts.
    const char* name;
    std::u16string in;
    std::u16string out;
};

void PrintTo(const SafeNameCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class MakeSafeFileNameCases : public ::testing::TestWithParam<SafeNameCase> {};

TEST_P(MakeSafeFileNameCases, ReplacesOnlyTheUnsafeCharacters)
{
    // The expected output is exact, so characters that should stay must come back unchanged.
    EXPECT_EQ(MakeSafeFileName(GetParam().in), GetParam().out);
}

// Only trailing dots and blanks become underscores; inner ones and a leading dot stay. The C1
// control U+0085, non-ASCII letters, a surrogate pair and the fullwidth solidus all pass through.
INSTANTIATE_TEST_SUITE_P(Rows, MakeSafeFileNameCases, ::testing::Values(
    SafeNameCase{"plain_name_unchanged", u"report.pdf", u"report.pdf"},
    SafeNameCase{"every_unsafe_character", u"a\nb\rc/d:e*f?g<h>i|j\\k", u"a b c d e f g h i j k"},
    SafeNameCase{"nul_shown", std::u16string(u"a\0b.txt", 7), u"a\u2400b.txt"},
    SafeNameCase{"path_traversal", u"../../etc/passwd", u".. .. etc passwd"},
    SafeNameCase{"double_quote_shown", u"say \"hi\".txt", u"say \uFF02hi\uFF02.txt"},
    SafeNameCase{"leading_dot_stays", u".profile", u".profile"},
    SafeNameCase{"tab_shown", u"a\tb", u"a\u2409b"},
    SafeNameCase{"escape_bell_delete_shown", u"\x1B[1m\x07\x7F.txt", u"\u241B[1m\u2407\u2421.txt"},
    SafeNameCase{"trailing_dots_shown", u"report..", u"report__"},
    SafeNameCase{"trailing_blank_and_dot_shown", u"a. .", u"a___"},
    SafeNameCase{"inner_dots_and_blanks_stay", u"a. b.txt", u"a. b.txt"},
    SafeNameCase{"noncharacters_shown", u"a\uFFFEb\uFFFF.txt", u"a_b_.txt"},
    SafeNameCase{"c1_control_stays", u"a\u0085b", u"a\u0085b"},
    SafeNameCase{"non_ascii_stays", u"R\u00e9sum\u00e9 \u65e5\u672c.doc", u"R\u00e9sum\u00e9 \u65e5\u672c.doc"},
    SafeNameCase{"surrogate_pair_stays", u"\U0001F600.png", u"\U0001F600.png"},
    SafeNameCase{"fullwidth_solidus_stays", u"a\uFF0Fb", u"a\uFF0Fb"},
    SafeNameCase{"empty", u"", u""}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: the media type as it may appear in a header, and the extension expected.
struct ExtensionCase
{
    const char* name;
    std::string mediaType;
    std::u16string extension;
};

void PrintTo(const ExtensionCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class MediaTypeExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(MediaTypeExtension, ComesFromTheTableOrTheSubtype)
{
    // The rows show that case, parameters and surrounding blanks are ignored.
    EXPECT_EQ(GetMediaTypeExtension(GetParam().mediaType), GetParam().extension);
}

// An empty type counts as text/plain. Subtypes outside the table give their own extension only
// when short and plain, as webp and mp4 do. A long subtype, a dot, a path or no subtype at all
// gives .bin.
INSTANTIATE_TEST_SUITE_P(Rows, MediaTypeExtension, ::testing::Values(
    ExtensionCase{"message_rfc822", "message/rfc822", u".eml"},
    ExtensionCase{"text_plain", "text/plain", u".txt"},
    ExtensionCase{"text_html", "text/html", u".html"},
    ExtensionCase{"image_jpeg", "image/jpeg", u".jpg"},
    ExtensionCase{"image_png", "image/png", u".png"},
    ExtensionCase{"image_gif", "image/gif", u".gif"},
    ExtensionCase{"application_pdf", "application/pdf", u".pdf"},
    ExtensionCase{"text_calendar", "text/calendar", u".ics"},
    ExtensionCase{"application_zip", "application/zip", u".zip"},
    ExtensionCase{"octet_stream", "application/octet-stream", u".bin"},
    ExtensionCase{"any_case", "Message/RFC822", u".eml"},
    ExtensionCase{"parameters_and_blanks_ignored", " image/JPEG ; name=\"x.jpg\"", u".jpg"},
    ExtensionCase{"empty_type_is_text_plain", "", u".txt"},
    ExtensionCase{"short_subtype", "image/webp", u".webp"},
    ExtensionCase{"subtype_with_digits", "audio/mp4", u".mp4"},
    ExtensionCase{"long_subtype", "application/x-whatever-format", u".bin"},
    ExtensionCase{"subtype_with_dot", "application/a.b", u".bin"},
    ExtensionCase{"subtype_with_path", "image/../x", u".bin"},
    ExtensionCase{"no_subtype", "image/", u".bin"},
    ExtensionCase{"no_slash", "image", u".bin"}),
    [](const auto& info) { return std::string(info.param.name); });

// One row: a proposed name, the part's media type, the number used in a generated name, and the
// expected result.
struct AttachmentNameCase
{
    const char* name;
    std::u16string in;
    std::string mediaType;
    int64_t number;
    std::u16string out;
};

void PrintTo(const AttachmentNameCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class MakeAttachmentNameCases : public ::testing::TestWithParam<AttachmentNameCase> {};

TEST_P(MakeAttachmentNameCases, KeepsUsableNamesAndNamesTheRest)
{
    const AttachmentNameCase& c = GetParam();
    // The number only shows up when the name is generated.
    EXPECT_EQ(MakeAttachmentName(c.in, c.mediaType, c.number), c.out);
}

// ASCII units are one UTF-8 byte each, so 255 units sit exactly on the limit and 256 are one byte
// over.
const std::u16string k255Bytes(255, u'x');
const std::u16string k256Bytes(256, u'x');
// 85 characters of three UTF-8 bytes each: 255 bytes; one more is over.
const std::u16string k255BytesWide(85, u'\u65e5');
// 86 characters of three bytes each make 258 bytes, over the limit.
const std::u16string k258BytesWide(86, u'\u65e5');
// 63 emoji of four bytes (two UTF-16 units each) and three ASCII: 255 bytes.
const std::u16string k255BytesEmoji = std::u16string(u"abc") + [] {
    std::u16string s;
    for (int i = 0; i < 63; ++i)
        s += u"\U0001F600";
    return s;
}();

// The limit is measured after the name is made safe. Each tab becomes a three-byte control
// picture, so 85 tabs give 255 bytes and are kept, while 86 give 258 and get a generated name.
// Names of only dots, blanks, separators or line breaks are replaced, but "__" counts as a name.
INSTANTIATE_TEST_SUITE_P(Rows, MakeAttachmentNameCases, ::testing::Values(
    AttachmentNameCase{"usable_name_kept", u"invoice.pdf", "application/pdf", 1, u"invoice.pdf"},
    AttachmentNameCase{"name_made_safe", u"a/b:c.txt", "text/plain", 1, u"a b c.txt"},
    AttachmentNameCase{"empty_name", u"", "image/png", 2, u"attachment-2.png"},
    AttachmentNameCase{"forwarded_message", u"", "message/rfc822", 3, u"attachment-3.eml"},
    AttachmentNameCase{"dot", u".", "application/pdf", 1, u"attachment-1.pdf"},
    AttachmentNameCase{"dot_dot", u"..", "application/pdf", 4, u"attachment-4.pdf"},
    AttachmentNameCase{"only_separators", u"/", "image/gif", 5, u"attachment-5.gif"},
    AttachmentNameCase{"only_line_breaks", u"\r\n", "text/calendar", 6, u"attachment-6.ics"},
    AttachmentNameCase{"only_dots_and_blanks", u"./..", "text/plain", 1, u"attachment-1.txt"},
    AttachmentNameCase{"underscores_are_a_name", u"__", "text/plain", 1, u"__"},
    AttachmentNameCase{"control_pictures_count_three_bytes", std::u16string(85, u'\t'), "text/plain", 1,
                       std::u16string(85, u'\u2409')},
    AttachmentNameCase{"control_pictures_over", std::u16string(86, u'\t'), "text/plain", 2, u"attachment-2.txt"},
    AttachmentNameCase{"limit_exactly", k255Bytes, "text/plain", 1, k255Bytes},
    AttachmentNameCase{"one_byte_over", k256Bytes, "application/zip", 7, u"attachment-7.zip"},
    AttachmentNameCase{"wide_limit_exactly", k255BytesWide, "text/plain", 1, k255BytesWide},
    AttachmentNameCase{"wide_over", k258BytesWide, "text/html", 8, u"attachment-8.html"},
    AttachmentNameCase{"surrogate_pairs_count_four_bytes", k255BytesEmoji, "text/plain", 1, k255BytesEmoji},
    AttachmentNameCase{"surrogate_pairs_over", k255BytesEmoji + u"d", "image/jpeg", 9, u"attachment-9.jpg"},
    AttachmentNameCase{"unknown_type", u"", "application/x-unknown-thing", 10, u"attachment-10.bin"},
    AttachmentNameCase{"no_type", u"", "", 11, u"attachment-11.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
