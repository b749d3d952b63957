// A NUL byte written in a header field's value is dropped when the field is read: the
// message means what it means without it.

#include "mail/mail_record.h"

#include "platform/utf_convert.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

// One row: a message with NUL bytes in its header fields, and how its record should read.
struct NulCase {
    const char* name;
    std::string message;  // holds NUL bytes in its header fields
    std::string read;     // DescribeRecord of the message
};

// Prints only the row name, since the message holds NULs.
void PrintTo(const NulCase& c, std::ostream* pOut) { *pOut << c.name; }

// What the record says of the header: texts, attachment flag, names and body text.
std::string DescribeRecord(const CMailRecord& record)
{
    // A missing From, To or Subject prints as "-". The expected strings can then tell an absent
    // field from an empty one.
    std::string strOut = "from=" + Utf16ToUtf8(record.From.value_or(u"-")) + "|to=" + Utf16ToUtf8(record.To.value_or(u"-"))
        + "|subject=" + Utf16ToUtf8(record.Subject.value_or(u"-")) + "|attached=" + (record.HasAttachment ? "yes" : "no");
    // Each attachment adds its name, so an attachment without a name still shows as "name=" and
    // the count of attachments shows too.
    for (const CMailAttachment& attachment : record.Attachments)
        strOut += "|name=" + Utf16ToUtf8(attachment.Name);
    return strOut + "|plain=" + Utf16ToUtf8(record.Bodies.PlainText);
}

// Asks for plain text and attachments. DescribeRecord reads both, together with the header fields.
CMailRecord ReadRecord(const std::string& strMessage)
{
    CMailRecordNeeds needs;
    needs.Parts.PlainText = true;
    needs.Parts.Attachments = true;
    return BuildMailRecord(strMessage, needs, CMailReadOptions());
}

std::string WithoutNuls(std::string strText)
{
    // Removes every NUL byte, giving the message as it would be with the NULs simply dropped.
    strText.erase(std::remove(strText.begin(), strText.end(), '\0'), strText.end());
    return strText;
}

class HeaderNul : public ::testing::TestWithParam<NulCase> {};

TEST_P(HeaderNul, FieldMeansWhatItMeansWithoutTheNul)
{
    const std::string& strMessage = GetParam().message;
    // Makes sure the row really holds a NUL. A literal cut short at its first NUL would otherwise
    // pass both checks without testing anything.
    ASSERT_NE(strMessage.find('\0'), std::string::npos);
    // The same description is expected with and without the NULs. Each row thus shows that the NUL
    // is dropped rather than ending or splitting the value.
    EXPECT_EQ(DescribeRecord(ReadRecord(strMessage)), GetParam().read);
    EXPECT_EQ(DescribeRecord(ReadRecord(WithoutNuls(strMessage))), GetParam().read);
}

using namespace std::string_literals;

// The s suffix builds each message as a std::string holding the whole literal. A plain char
// pointer would stop at the first NUL and lose the rest of the header.
INSTANTIATE_TEST_SUITE_P(Rows, HeaderNul, ::testing::Values(
    NulCase{"disposition_after_nul",
            "Subject: s\r\nContent-Type: application/pdf\r\nContent-Disposition: \0attachment\r\n\r\nx\r\n"s,
            "from=-|to=-|subject=s|attached=yes|name=|plain="},
    NulCase{"disposition_word_split",
            "Content-Type: text/plain\r\nContent-Disposition: attach\0ment; filename=a.txt\r\n\r\nx\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=a.txt|plain="},
    NulCase{"nul_before_colon_blank",
            "Content-Type: text/plain\r\nContent-Disposition:\0 attachment\r\n\r\nx\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=|plain="},
    NulCase{"charset_parameter",
            "Content-Type: text/plain; charset=\0iso-8859-2\r\n\r\n\xB3\r\n"s,
            "from=-|to=-|subject=-|attached=no|plain=\xC5\x82\r\n"},
    NulCase{"boundary_parameter",
            "Content-Type: multipart/mixed; boundary=\"b\0b\"\r\n\r\n--bb\r\nContent-Type: text/plain\r\n\r\n"
            "one\r\n--bb\r\nContent-Type: image/png; name=p.png\r\n\r\nq\r\n--bb--\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=p.png|plain=one"},
    NulCase{"media_type",
            "Content-Type: image\0/png; name=p.png\r\n\r\nq\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=p.png|plain="},
    NulCase{"attachment_name",
            "Content-Type: image/png; name=\"a\0b.png\"\r\n\r\nq\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=ab.png|plain="},
    NulCase{"folded_name",
            "Content-Disposition: attachment;\r\n \0filename=\"c.txt\"\r\n\r\nq\r\n"s,
            "from=-|to=-|subject=-|attached=yes|name=c.txt|plain="},
    NulCase{"addresses",
            "From: Ann <a\0n@example.com>\r\nTo: \0bo@example.com\r\n\r\nx\r\n"s,
            "from=Ann <an@example.com>|to=bo@example.com|subject=-|attached=no|plain=x\r\n"},
    NulCase{"subject_goes_on_after_nul",
            "Subject: one\0 two\r\n\r\nx\r\n"s,
            "from=-|to=-|subject=one two|attached=no|plain=x\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A NUL that an encoded word stands for neither ends the value nor vanishes: the name
// shows U+FFFD in its place and keeps what follows.
TEST(HeaderNul, EncodedNulBecomesReplacementInTheName)
{
    // In a Q encoded word "=00" stands for a NUL byte. Unlike a raw NUL, it is kept in the name as
    // U+FFFD.
    const CMailRecord record =
        ReadRecord("Content-Type: application/octet-stream; name=\"=?utf-8?Q?c=00d.txt?=\"\r\n\r\nm\r\n");
    // Exactly one attachment, so the check on its name cannot pass by reading a different part.
    ASSERT_EQ(record.Attachments.size(), 1u);
    EXPECT_EQ(record.Attachments[0].Name, u"c\uFFFDd.txt");
}

}  // namespace
