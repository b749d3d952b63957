/*
 * Checks DecodeAttachmentName on single-part messages that CMimeMessage loads from header text
 * alone. The name may come from the name parameter of Content-Type or the filename parameter of
 * Content-Disposition, plain, percent-encoded or as an encoded word. Only the part after the last
 * slash or backslash is kept.
 */
#include "mail/attachment_names.h"

#include "mime/mime_message.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace {

struct DecodedNameCase
{
    const char* name;
    // The row's header fields; the test adds the blank line and a body.
    std::string header;  // the part's header fields, each ending in CR LF
    std::u16string decoded;
};

void PrintTo(const DecodedNameCase& c, std::ostream* pOut)
{
    *pOut << c.name;
}

class DecodeAttachmentNameCases : public ::testing::TestWithParam<DecodedNameCase> {};

TEST_P(DecodeAttachmentNameCases, GivesTheNameAFileIsSavedUnder)
{
    // The blank line ends the header, so each row's fields are read as the whole header of one
    // part.
    const std::string data = GetParam().header + "\r\nbody\r\n";
    CMimeMessage message;
    (void)message.Load(data.data(), static_cast<int64_t>(data.size()));
    EXPECT_EQ(DecodeAttachmentName(message), GetParam().decoded);
}

// A name ending in a separator gives an empty name. An encoded NUL becomes U+FFFD and keeps what
// follows it. Escaped and unescaped backslashes give the same last component.
INSTANTIATE_TEST_SUITE_P(Rows, DecodeAttachmentNameCases, ::testing::Values(
    DecodedNameCase{"plain", "Content-Type: image/png; name=\"a.png\"\r\n", u"a.png"},
    DecodedNameCase{"windows_path_unescaped",
                    "Content-Disposition: attachment; filename=\"C:\\TEMP\\nsmailEG.png\"\r\n", u"nsmailEG.png"},
    DecodedNameCase{"windows_path_escaped",
                    "Content-Disposition: attachment; filename=\"C:\\\\TEMP\\\\nsmailEG.png\"\r\n", u"nsmailEG.png"},
    DecodedNameCase{"unix_path", "Content-Type: image/png; name=\"/tmp/x/a.png\"\r\n", u"a.png"},
    DecodedNameCase{"rfc2231_windows_path",
                    "Content-Disposition: attachment; filename*=utf-8''C%3A%5CDocs%5C%E2%82%AC.pdf\r\n", u"\u20AC.pdf"},
    DecodedNameCase{"encoded_word_path",
                    "Content-Type: image/png; name=\"=?utf-8?Q?dir/=C3=A4.png?=\"\r\n", u"\u00E4.png"},
    DecodedNameCase{"ends_in_separator", "Content-Type: image/png; name=\"dir/\"\r\n", u""},
    DecodedNameCase{"encoded_nul_after_path", "Content-Type: a/b; name=\"=?utf-8?Q?d/c=00d.txt?=\"\r\n",
                    u"c\uFFFDd.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
