// Every real message of the shared corpus through the code path of `inspect`: no
// crash, no sanitizer finding, valid JSON; and what a reader sees in a few of them.
#include "cli/inspect_command.h"

#include "mail/eml_file.h"
#include "mail/mail_summary.h"
#include "mime/mime_message.h"

#include "platform/utf_convert.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Uses the error_code overload of is_directory, so a missing or unreadable corpus path yields
// false instead of throwing, and the callers skip rather than fail.
bool HasCorpus()
{
    std::error_code ec;
    return fs::is_directory(ORVANE_CORPUS_DIR, ec);
}

TEST(Corpus, EveryMessageInspectsToValidJson)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS_DIR;
    std::vector<fs::path> files;
    // Walks every subfolder and keeps only regular files whose extension is exactly .eml; the sort
    // that follows fixes the order in which files are inspected and reported.
    for (const auto& entry : fs::recursive_directory_iterator(ORVANE_CORPUS_DIR)) {
        if (entry.is_regular_file() && entry.path().extension() == ".eml")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    // Guards against a corpus folder that exists but holds no messages, which would otherwise pass
    // with nothing checked.
    ASSERT_FALSE(files.empty());

    std::string json;
    for (const fs::path& file : files) {
        // Tags every failure inside this iteration with the file's path.
        SCOPED_TRACE(file.string());
        std::string strError;
        // ASSERT ends the test at the first file that cannot be read and prints its error text;
        // json::accept then only checks that the output parses, without building a tree.
        ASSERT_EQ(InspectEmlFile(file.string(), CMailReadOptions(), json, &strError), EReadFileStatus::Ok) << strError;
        EXPECT_TRUE(nlohmann::json::accept(json));
    }
}

// One expected view of a corpus message: name becomes the test's name, the header fields are UTF-8
// as a reader should see them, and attachments is the comma-joined list of names BuildMailPreview
// reports, empty when there are none.
struct CorpusCase {
    const char* name;
    const char* file;  // below the corpus folder
    const char* to;
    const char* from;
    const char* subject;
    const char* date;
    bool hasAttachment;
    const char* attachments;
};

// Lets gtest print a failing parameter as its case name instead of the struct's raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.name; }

class CorpusMessages : public ::testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusMessages, ShowAsExpected)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus at " << ORVANE_CORPUS_DIR;
    const CorpusCase& c = GetParam();
    CEmlBuffer buffer;
    ASSERT_EQ(ReadEmlFile(std::string(ORVANE_CORPUS_DIR) + "/" + c.file, buffer), EReadFileStatus::Ok);
    // Load's return value is discarded; only what the summary and preview built from the message
    // show is compared.
    CMimeMessage message;
    (void)message.Load(buffer.Data.get(), buffer.Length);
    const CMailSummary summary = BuildMailSummary(message, CMailReadOptions());
    // Each summary text is UTF-16, so it is converted to UTF-8 before comparison with the
    // literals.
    EXPECT_EQ(Utf16ToUtf8(summary.ToText), c.to);
    EXPECT_EQ(Utf16ToUtf8(summary.FromText), c.from);
    EXPECT_EQ(Utf16ToUtf8(summary.SubjectText), c.subject);
    EXPECT_EQ(Utf16ToUtf8(summary.DateText), c.date);
    EXPECT_EQ(summary.HasAttachment, c.hasAttachment);
    EXPECT_EQ(Utf16ToUtf8(BuildMailPreview(message, CMailReadOptions()).AttachmentNames), c.attachments);
}

// Each case pairs a file below the corpus with what a reader sees, and the last argument turns the
// name field into the test name, e.g. Named/CorpusMessages.ShowAsExpected/plain_headers. The koi8r
// case expects empty To, From and Date and checks only its subject, attachment flag and attachment
// name.
INSTANTIATE_TEST_SUITE_P(
    Named, CorpusMessages,
    ::testing::Values(
        CorpusCase{"plain_headers", "mimekit/dkim__rfc8463-example.eml",
                   "Suzie Q <suzie@shopping.example.net>", "Joe SixPack <joe@football.example.com>",
                   "Is dinner ready?", "Fri, 11 Jul 2003 21:00:37 -0700 (PDT)", false, ""},
        CorpusCase{"latin1_words_and_four_images", "zbateson-mail-mime-parser/m2005.eml",
                   "Heinz M\u00FCller <mueller@example.com>", "Doug Sauder <dwsauder@example.com>",
                   "Die Hasen und die Fr\u00F6sche", "Fri, 19 May 2000 00:36:58 -0400", true,
                   "2aa3ed95.png,2aa3edd1.png,blueball.png,greenball.png"},
        CorpusCase{"chinese_utf8_words_and_filename", "mailcore2/summary__4489-to-field-chinese.eml",
                   "\u738B \u7426\u541B <19509328@qq.com>", "Naiqi Xiao <naiqi.xiao@utoronto.ca>",
                   "\u6D4B\u8BD5\u8D39\u8868\u683C", "Sun, 9 Oct 2011 09:37:46 +0800", true,
                   "\u6D4B\u8BD5\u8D39 1009.xls"},
        CorpusCase{"koi8r_name_of_text_attachment",
                   "james-mime4j/core__mimetools-testmsgs__russian.eml", "", "", "Greetings", "",
                   true, "\u0421\u043F\u0438\u0441\u043E\u043A.doc"},
        CorpusCase{"koi8_r_label_folded_subject", "mailcore2/summary__6144-russian.eml",
                   "geeksputnik <PashaGSTV@gmail.com>", "YouTube Service <noreply@youtube.com>",
                   "Comment posted on \"\u0427\u0442\u043E \u043B\u0443\u0447\u0448\u0435 Android "
                   "\u0438\u043B\u0438 iOS..?!\"",
                   "Tue, 19 Jun 2012 20:31:03 +0000", false, ""},
        CorpusCase{"windows1251_words_over_three_lines", "mailcore2/summary__989-encoding-7.eml",
                   "foxinushkatest@gmail.com", "Viktor Gedzenko <foxinushkatest@gmail.com>",
                   "\u0422\u0435\u0441\u0442\u043E\u0432\u043E\u0435 "
                   "\u0441\u043E\u043E\u0431\u0449\u0435\u043D\u0438\u0435 \u0432 "
                   "\u043A\u043E\u0434\u0438\u0440\u043E\u0432\u043A\u0435 windows-1251",
                   "Tue, 16 Dec 2014 17:48:17 +0200", false, ""},
        CorpusCase{"raw_utf8_name_of_text_attachment",
                   "mikel-mail/attachment_emails__attachment_nonascii_filename.eml",
                   "blah@example.com", "foo@example.com", "testing",
                   "Mon, 6 Jun 2005 22:21:22 +0200", true, "ci\u00EBle.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
