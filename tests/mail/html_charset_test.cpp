// HTML bodies are decoded by their own charset and come out declaring UTF-8: one row
// per charset family, each a small message that shows where the guess went wrong.
#include "mail/html_charset.h"
#include "mail/mail_parts.h"
#include "mime/mime_message.h"
#include "platform/utf_convert.h"

#include <gtest/gtest.h>

namespace {

// One row per charset family. MakeMessage builds the message from partCharset, head and bodyBytes,
// and the test rebuilds the same HTML skeleton from headUtf8 and bodyUtf8 as the expected result.
// A row whose head is empty has an empty headUtf8 too, so only the body changes.
struct HtmlCharsetCase {
    const char* name;
    std::string partCharset;  // the Content-Type parameter, "" for none
    std::string head;         // what the HTML's <head> holds
    std::string bodyBytes;
    std::string bodyUtf8;      // what the body must read
    std::string headUtf8;      // the head once it declares UTF-8
};

// Lets gtest name a failing row by its name instead of printing its raw bytes.
void PrintTo(const HtmlCharsetCase& c, std::ostream* os) { *os << c.name; }

// The charset parameter is added only when partCharset is non-empty, so a row with "" leaves the
// HTML's own meta as the only label; "koi8-r" gives "text/html; charset=koi8-r". The value is
// pasted as given, which is how the euc-kr row passes a quoted parameter.
std::string MakeMessage(const HtmlCharsetCase& c)
{
    std::string strType = "text/html";
    if (!c.partCharset.empty())
        strType += "; charset=" + c.partCharset;
    return "Subject: x\r\nContent-Type: " + strType + "\r\n\r\n<html><head>" + c.head + "</head><body>" + c.bodyBytes
        + "</body></html>";
}

class HtmlBodyCharset : public ::testing::TestWithParam<HtmlCharsetCase> {};

TEST_P(HtmlBodyCharset, DecodesAndDeclaresUtf8)
{
    const HtmlCharsetCase& c = GetParam();
    const std::string strMessage = MakeMessage(c);
    CMimeMessage message;
    (void)message.Load(strMessage.data(), static_cast<int64_t>(strMessage.size()));
    const CMailBodies bodies = BuildMailBodies(message, CMailReadOptions());
    const std::string strExpected = "<html><head>" + c.headUtf8 + "</head><body>" + c.bodyUtf8 + "</body></html>";
    // Both outputs must equal the one expected string, the UTF-16 text after conversion and the
    // UTF-8 bytes, so the meta rewrite to utf-8 has to appear in each.
    EXPECT_EQ(Utf16ToUtf8(bodies.HtmlText), strExpected);
    EXPECT_EQ(bodies.HtmlBytes, strExpected);
}

// A part charset beats a conflicting meta. A meta is still read when the part says us-ascii, or
// says utf-8 but the bytes do not fit it. Bytes that read as valid UTF-8 are taken as UTF-8 under
// a latin-1 meta, which is relabelled. A meta inside a comment is neither read nor rewritten.
INSTANTIATE_TEST_SUITE_P(
    Rows, HtmlBodyCharset,
    ::testing::Values(
        HtmlCharsetCase{"big5_declared", "big5", "", "\xA4\xA4\xA4\xE5", "中文", ""},
        HtmlCharsetCase{"gb2312_declared", "gb2312", "", "\xD6\xD0\xCE\xC4", "中文", ""},
        HtmlCharsetCase{"euc_kr_declared", "\"euc-kr\"", "", "\xC7\xD1\xB1\xB9", "한국", ""},
        HtmlCharsetCase{"koi8_r_declared", "koi8-r", "", "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет", ""},
        HtmlCharsetCase{"windows_1251_declared", "windows-1251", "", "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет", ""},
        HtmlCharsetCase{"part_charset_wins_over_meta", "koi8-r", "<meta charset=\"windows-1251\">",
                        "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет", "<meta charset=\"utf-8\">"},
        HtmlCharsetCase{"meta_charset_alone", "", "<META CHARSET=big5>", "\xA4\xA4\xA4\xE5", "中文",
                        "<META CHARSET=utf-8>"},
        HtmlCharsetCase{"meta_http_equiv_alone", "",
                        "<meta http-equiv='Content-Type' content='text/html; charset=windows-1251'>",
                        "\xCF\xF0\xE8\xE2\xE5\xF2", "Привет",
                        "<meta http-equiv='Content-Type' content='text/html; charset=utf-8'>"},
        HtmlCharsetCase{"meta_read_when_part_says_us_ascii", "us-ascii", "<meta charset=gb2312>", "\xD6\xD0\xCE\xC4",
                        "中文", "<meta charset=utf-8>"},
        HtmlCharsetCase{"meta_read_when_utf8_label_is_wrong", "utf-8", "<meta charset=euc-kr>",
                        "\xC7\xD1\xB1\xB9", "한국", "<meta charset=utf-8>"},
        HtmlCharsetCase{"utf8_meta_naming_latin1_is_relabelled", "", "<meta charset=iso-8859-1>",
                        "J\xC3\xB6rg", "Jörg", "<meta charset=utf-8>"},
        HtmlCharsetCase{"meta_in_comment_is_left_alone", "koi8-r", "<!-- <meta charset=big5> -->",
                        "\xF0\xD2\xC9\xD7\xC5\xD4", "Привет", "<!-- <meta charset=big5> -->"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HtmlMetaCharset, FoundOnlyInMetaTags)
{
    // Only a real meta element counts: name=charset is not a charset attribute and metaz is
    // another tag, so the value b of the third tag is the one found.
    EXPECT_EQ(FindHtmlMetaCharset("<meta name=charset content=x><metaz charset=a><meta charset=b>"), "b");
    EXPECT_EQ(FindHtmlMetaCharset("<p>charset=koi8-r</p>"), "");
    // A charset inside the content of an http-equiv other than Content-Type is not taken.
    EXPECT_EQ(FindHtmlMetaCharset("<meta http-equiv=refresh content='0; charset=x'>"), "");
    // The padding is exactly kHtmlCharsetScanBytes long, so the meta starts at the first byte past
    // the scanned prefix and is not seen.
    EXPECT_EQ(FindHtmlMetaCharset(std::string(kHtmlCharsetScanBytes, ' ') + "<meta charset=big5>"), "");
}

} // namespace
